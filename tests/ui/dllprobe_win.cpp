// Asks Windows for each DLL named on the command line by name alone, as a program that never
// narrowed its DLL search does.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

// Exit status: how many of them could not be loaded at all. Which file came
// is for the caller to tell: Wine names the file it found even when it maps
// its own DLL instead.
int wmain(int argc, wchar_t *argv[])
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!LoadLibraryW(argv[i])) {
            std::wprintf(L"%ls: not loaded (%lu)\n", argv[i], GetLastError());
            ++failed;
        }
    }
    return failed;
}
