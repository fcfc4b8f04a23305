// Watches the game's window through a long walk the way Windows judges it: IsHungAppWindow.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// The walk's caption starts so: "Расчёт (".
const wchar_t WalkCaption[] = L"\u0420\u0430\u0441\u0447\u0451\u0442 (";

struct Found
{
    HWND window = nullptr;
};

BOOL CALLBACK findWalk(HWND window, LPARAM param)
{
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    if (IsWindowVisible(window) &&
        std::wcsncmp(caption, WalkCaption, std::wcslen(WalkCaption)) == 0) {
        reinterpret_cast<Found *>(param)->window = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Usage: tilvex-hungwatch SECONDS. Waits up to a minute for a window whose
// caption shows a walk's progress, then asks every 100 ms for SECONDS whether
// Windows counts it hung. Exit 0: never hung, and still walking at the end;
// 1: hung; 2: no walk found; 3: the walk ended before SECONDS.
int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    Found found;
    for (int tries = 0; tries < 600 && !found.window; ++tries) {
        EnumWindows(findWalk, reinterpret_cast<LPARAM>(&found));
        if (!found.window)
            Sleep(100);
    }
    if (!found.window) {
        std::puts("no walk found");
        return 2;
    }
    const ULONGLONG start = GetTickCount64();
    int hung = 0;
    while (GetTickCount64() - start < ULONGLONG(seconds) * 1000) {
        if (IsHungAppWindow(found.window))
            ++hung;
        Sleep(100);
    }
    wchar_t caption[64] = {};
    GetWindowTextW(found.window, caption, 64);
    const bool walking = std::wcsncmp(caption, WalkCaption, std::wcslen(WalkCaption)) == 0;
    std::printf("hung in %d of %d looks; %s\n", hung, seconds * 10,
                walking ? "still walking" : "the walk ended");
    std::fflush(stdout);
    return hung ? 1 : walking ? 0 : 3;
}
