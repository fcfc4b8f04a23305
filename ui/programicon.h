// The program icon, compiled into the program from ui/resources.
#pragma once

#include <QString>

inline QString ProgramIconPath()
{
    return QStringLiteral(":/tilvex/tilvex.png");
}
