// The program title: the main window's caption, and its caption again after every shuffle.
#pragma once

#include <QString>

inline QString programTitle()
{
    return QStringLiteral("Тилвекс");
}
