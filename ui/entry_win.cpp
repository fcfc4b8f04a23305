// The executable's entry point on Windows: where DLLs may come from, settled before anything runs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The C runtime's own entry for a window program (crtexe.c).
extern "C" int WinMainCRTStartup();

// Named by the linker's --entry, so it runs before the C runtime starts and
// before any static constructor: the loader has mapped nothing but the
// KnownDLLs the .exe imports statically. From here on a DLL asked for by name
// (the delay-load helper's LoadLibraryA among them) comes from System32 alone,
// never from the .exe's folder, the current one or PATH.
extern "C" int tilvexEntry()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}
