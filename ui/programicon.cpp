// The program icon, compiled into the program from ui/resources at every size the desktop asks for.
#include "ui/programicon.h"

#include "buildfacts.h"

QIcon programIcon()
{
    QIcon icon;
    for (const int size : BuildFacts::iconSizes)
        icon.addFile(QStringLiteral(":/tilvex/icons/tilvex-%1.png").arg(size), QSize(size, size));
    return icon;
}
