# The facts that the program, its tests, tools and packages share, each written
# once. CMake includes this file; shell tools read it through tools/facts, so
# each fact stays one set() on one line. The version is the project() line's.

# Names the desktop entry, the software-centre metadata and the Windows
# uninstall key, and is what the program tells the platform: all must agree.
set(TILVEX_APP_ID ru.tilvex.tilvex)
# The icon sizes the desktop asks for, each drawn from ui/resources/tilvex.svg
# by ui/resources/make-icon into ui/resources/icons/tilvex-<size>.png.
set(TILVEX_ICON_SIZES 16 24 32 48 64 128 256)
# Who hands the game out, as the metadata and Windows' version block name it.
set(TILVEX_PUBLISHER "Tilvex team")
# The file an install puts beside the program: that copy keeps each player's
# settings in the player's own folder, never in the folder it was installed into.
set(TILVEX_INSTALLED_MARKER tilvex.installed)

# buildfacts.h: the same facts for C++, through the tilvex_facts library.
list(JOIN TILVEX_ICON_SIZES ", " TILVEX_ICON_SIZES_CXX)
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildfacts.h.in ${PROJECT_BINARY_DIR}/facts/buildfacts.h @ONLY)
add_library(tilvex_facts INTERFACE)
target_include_directories(tilvex_facts INTERFACE ${PROJECT_BINARY_DIR}/facts)
