# The Windows program: its resources (icon, version, manifest), and the two
# ways it is handed out: build/tilvex-<version>-win64.zip, the .exe alone, and
# build/tilvex-<version>-setup.exe, an installer made with NSIS.
# Included from ui/, where the tilvex target is defined; the app id and the
# publisher come from cmake/TilvexFacts.cmake.

# The product name is the program title, read from its one definition.
file(STRINGS ${PROJECT_SOURCE_DIR}/game/title.h title_line ENCODING UTF-8 REGEX "QStringLiteral\\(\".+\"\\)")
string(REGEX REPLACE ".*QStringLiteral\\(\"(.+)\"\\).*" "\\1" TILVEX_TITLE "${title_line}")
if(NOT TILVEX_TITLE OR TILVEX_TITLE MATCHES "[\"\\\\]")
    message(FATAL_ERROR "no program title found in game/title.h")
endif()

set(TILVEX_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/resources/tilvex.ico)
set(TILVEX_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/tilvex.manifest)
configure_file(resources/tilvex.manifest.in ${TILVEX_MANIFEST_FILE} @ONLY)
configure_file(resources/tilvex.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tilvex.rc @ONLY)
target_sources(tilvex PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tilvex.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tilvex.rc PROPERTIES
    OBJECT_DEPENDS "${TILVEX_ICON_FILE};${TILVEX_MANIFEST_FILE}")
# A window program: no console opens beside it. Symbols stripped: players run it.
set_target_properties(tilvex PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(tilvex PRIVATE -s)

# Windows looks for an imported DLL in the .exe's own folder first, unless it
# is one of the KnownDLLs, and a portable tilvex.exe lives in a downloads
# folder. So the other DLLs that Qt links (TILVEX_DELAY_LOADED_DLLS) are
# imported lazily, through delay-import libraries found before MinGW-w64's
# own, and the entry point narrows the search to System32 before anything
# can load them. windows_imports keeps the static imports to the KnownDLLs.
find_program(TILVEX_NM NAMES ${CMAKE_NM} ${MINGW_TRIPLE}-nm REQUIRED)
find_program(TILVEX_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${MINGW_TRIPLE}-dlltool REQUIRED)
set(delay_dir ${CMAKE_CURRENT_BINARY_DIR}/delayimport)
set(delay_libs)
foreach(dll IN LISTS TILVEX_DELAY_LOADED_DLLS)
    find_library(TILVEX_IMPORT_LIB_${dll} ${dll} REQUIRED)
    # Named as the import library, so Qt's -l${dll} finds it first.
    set(lib ${delay_dir}/lib${dll}.a)
    add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_COMMAND} -DNM=${TILVEX_NM} -DDLLTOOL=${TILVEX_DLLTOOL}
                -DIMPORT_LIB=${TILVEX_IMPORT_LIB_${dll}} -DOUTPUT=${lib}
                -P ${PROJECT_SOURCE_DIR}/cmake/TilvexDelayImport.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/TilvexDelayImport.cmake
        COMMENT "Delay-import library for lib${dll}.a"
        VERBATIM)
    list(APPEND delay_libs ${lib})
endforeach()
add_custom_target(tilvex_delay_imports DEPENDS ${delay_libs})
add_dependencies(tilvex tilvex_delay_imports)
target_link_directories(tilvex BEFORE PRIVATE ${delay_dir})
set_property(TARGET tilvex APPEND PROPERTY LINK_DEPENDS ${delay_libs})
target_sources(tilvex PRIVATE entry_win.cpp)
target_link_options(tilvex PRIVATE -Wl,--entry=tilvexEntry)

set(TILVEX_EXE_FILE $<TARGET_FILE:tilvex>)
set(zip ${PROJECT_BINARY_DIR}/tilvex-${PROJECT_VERSION}-win64.zip)
add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip $<TARGET_FILE_NAME:tilvex>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:tilvex>
    DEPENDS tilvex
    COMMENT "Zipping tilvex.exe"
    VERBATIM)
add_custom_target(tilvex_zip ALL DEPENDS ${zip})

find_program(TILVEX_MAKENSIS makensis)
if(TILVEX_MAKENSIS)
    set(TILVEX_SETUP_FILE ${PROJECT_BINARY_DIR}/tilvex-${PROJECT_VERSION}-setup.exe)
    configure_file(resources/tilvex.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/tilvex.nsi.in @ONLY)
    # The .exe's path is known only at generation time.
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tilvex.nsi
        INPUT ${CMAKE_CURRENT_BINARY_DIR}/tilvex.nsi.in)
    add_custom_command(OUTPUT ${TILVEX_SETUP_FILE}
        COMMAND ${TILVEX_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${CMAKE_CURRENT_BINARY_DIR}/tilvex.nsi
        DEPENDS tilvex ${CMAKE_CURRENT_BINARY_DIR}/tilvex.nsi ${TILVEX_ICON_FILE}
        COMMENT "Making the installer with NSIS"
        VERBATIM)
    add_custom_target(tilvex_setup ALL DEPENDS ${TILVEX_SETUP_FILE})
else()
    message(STATUS "makensis not found: no installer (tools/deps windows)")
endif()
