// The running program's file on Windows: its module's file name.
#include "platform/pluginfolders.h"

#include <QDir>

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

QString runningProgramFile()
{
    std::wstring buffer(MAX_PATH, L'\0');
    // The system's paths stop short of 32768 characters.
    while (buffer.size() <= 65536) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}
