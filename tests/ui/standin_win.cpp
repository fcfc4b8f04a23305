// A DLL planted beside tilvex.exe in place of one of Windows' own: once loaded, it leaves <its
// path>.loaded.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Every export of the DLL it stands in for is this one function: the loader
// must find each name the .exe imports, or it would refuse the file before
// DllMain ran and nothing would show that it had been taken.
extern "C" long long standinStub()
{
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t marker[MAX_PATH + 16] = {};
    const DWORD length = GetModuleFileNameW(self, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    lstrcatW(marker, L".loaded");
    const HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}
