// The main window's state as tests compare it, and the settings they start from.
#pragma once

#include "game/tpanel15.h"
#include "settings/globals.h"
#include "ui/tform1.h"

// Tile numbers by cell, 0 for the empty cell.
inline QList<int> cells(TForm1 &form)
{
    QList<int> result;
    for (const TPanel15 *tile : form.board().Tiles)
        result << (tile->isHidden() ? 0 : tile->TileNumber);
    return result;
}

// The values in force when there is no settings file.
inline void useDefaultSettings()
{
    Globals::setSettings({32, 0, false});
}
