// The main window's state as tests compare it, and the settings they start from.
#pragma once

#include "settings/globals.h"
#include "tests/common/boardcells.h"
#include "ui/tform1.h"

inline Cells cells(TForm1 &form)
{
    return boardCells(form.board());
}

// The values in force when there is no settings file.
inline void useDefaultSettings()
{
    Globals::setSettings({32, 0, false});
}
