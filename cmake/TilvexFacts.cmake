# The facts that the program, its tests, tools and packages share, each written
# once. CMake includes this file; shell tools read it through tools/facts, so
# each fact stays one set() on one line. The version is the project() line's.

# Names the desktop entry, the software-centre metadata and the Windows
# uninstall key, and is what the program tells the platform: all must agree.
set(TILVEX_APP_ID ru.tilvex.tilvex)
# The icon sizes the desktop asks for, each drawn from ui/resources/tilvex.svg
# by ui/resources/make-icon into ui/resources/icons/tilvex-<size>.png.
set(TILVEX_ICON_SIZES 16 24 32 48 64 128 256)
# The images of tilvex.exe's icon, in their order: the 32 x 32 16-colour
# picture first, then renders of the same drawing (the 256 one PNG-compressed).
set(TILVEX_WINDOWS_ICON_SIZES 32 16 24 48 64 256)
# Who hands the game out, as the about box, the package, the metadata,
# Windows' version block and its installed-apps list name it: in Russian, as
# every text of the program.
set(TILVEX_PUBLISHER "Команда Тилвекс")
# The DLLs Windows always takes from System32 (its KnownDLLs), ntdll and
# kernelbase with them: the only ones tilvex.exe may import statically.
# shcore is left out: planted beside the .exe it loaded under Wine.
set(TILVEX_WINDOWS_KNOWN_DLLS advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 kernelbase msctf msvcrt normaliz nsi ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32)
# The Windows libraries Qt links whose DLLs tilvex.exe loads at first use,
# from System32 alone: the DLLs that are not KnownDLLs, and the KnownDLLs
# whose loading pulls in others (Wine's own DLLs would take those from the
# .exe's folder); runtimeobject is API sets.
set(TILVEX_DELAY_LOADED_DLLS authz comdlg32 d3d9 d3d11 dwmapi dxgi gdi32 imm32 netapi32 ole32 oleaut32 runtimeobject shcore shell32 shlwapi user32 userenv uxtheme version winmm wtsapi32)
# The file an install puts beside the program: that copy keeps each player's
# settings in the player's own folder, never in the folder it was installed into.
set(TILVEX_INSTALLED_MARKER tilvex.installed)

# buildfacts.h: the same facts for C++, through the tilvex_facts library.
list(JOIN TILVEX_ICON_SIZES ", " TILVEX_ICON_SIZES_CXX)
list(JOIN TILVEX_WINDOWS_ICON_SIZES ", " TILVEX_WINDOWS_ICON_SIZES_CXX)
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildfacts.h.in ${PROJECT_BINARY_DIR}/facts/buildfacts.h @ONLY)
add_library(tilvex_facts INTERFACE)
target_include_directories(tilvex_facts INTERFACE ${PROJECT_BINARY_DIR}/facts)
