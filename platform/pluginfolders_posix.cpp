// The running program's file on Linux: the kernel's name for it.
#include "platform/pluginfolders.h"

#include <QFileInfo>

QString runningProgramFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
