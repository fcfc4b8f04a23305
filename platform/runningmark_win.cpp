// The running mark on Windows: a named mutex in the session's namespace.
#include "platform/runningmark.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

void holdRunningMark(const QString &name)
{
    // Never closed: Windows closes it when the process ends, however it ends,
    // which is when the installer may replace or remove the .exe. Only its
    // existence counts, so a copy already running makes no difference.
    CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
}
