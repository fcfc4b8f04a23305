# tilvex_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS <l...>]
#                 [PLAYER] [ON_X_SERVER] [WINDOW_MANAGER <wm>])
# Builds one Qt Test executable and registers it with CTest, headless, with a
# timeout so that a modal dialog nobody answers fails fast. TILVEX_TEST_ENVIRONMENT
# adds variables for every test (the sanitizers' options). Without LABELS the
# test is labelled unit: the quick loop that CONTRIBUTING.md describes; in the
# Windows build every test is labelled windows. PLAYER: the Windows build's
# test runs under Wine as an unprivileged account, whose rights are the ones
# that permission tests need (root writes anywhere). ON_X_SERVER: the test
# runs on a private X server that tools/on-display starts for it; WINDOW_MANAGER:
# with that window manager on it (one tools/on-display knows).
function(tilvex_add_test name)
    cmake_parse_arguments(arg "PLAYER;ON_X_SERVER" "TIMEOUT;WINDOW_MANAGER" "SOURCES;LIBS;LABELS"
        ${ARGN})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 60)
    endif()
    qt_add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test)
    # Its own folder's helpers and the shared ones in tests/common, found from
    # the source root as every header of ours is.
    target_include_directories(${name} PRIVATE ${TILVEX_SOURCE_ROOT})
    tilvex_check_program_includes(${name}
        FOLLOW ${CMAKE_CURRENT_SOURCE_DIR} ${TILVEX_SOURCE_ROOT}/tests/common)
    if(arg_PLAYER AND WIN32 AND CMAKE_HOST_UNIX)
        add_test(NAME ${name}
            COMMAND ${TILVEX_WINE_RUN} ${TILVEX_WINE_STATE} --player -- $<TARGET_FILE:${name}>)
    elseif(arg_ON_X_SERVER OR arg_WINDOW_MANAGER)
        find_program(TILVEX_PYTHON3 python3 REQUIRED)
        set(manager)
        if(arg_WINDOW_MANAGER)
            set(manager --window-manager ${arg_WINDOW_MANAGER})
        endif()
        add_test(NAME ${name} COMMAND ${TILVEX_PYTHON3} ${TILVEX_SOURCE_ROOT}/tools/on-display
            ${manager} xcb $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${arg_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;${TILVEX_TEST_ENVIRONMENT}")
    if(NOT arg_LABELS)
        set(arg_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    if(WIN32)
        # Headless there too.
        qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        tilvex_windows_test(${name})
        if(arg_PLAYER AND CMAKE_HOST_UNIX)
            set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_player)
        endif()
    endif()
endfunction()

# tilvex_windows_test(<test>): in the Windows build, a run of a test program
# is labelled windows, and needs Wine's prefix where the build runs on Linux.
# Qt Test writes to stderr there, not to a debugger.
function(tilvex_windows_test name)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QT_FORCE_STDERR_LOGGING=1)
    set_tests_properties(${name} PROPERTIES LABELS windows)
    if(CMAKE_HOST_UNIX)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()

# The Windows build's tests run under Wine when it is built on Linux: each
# program through tools/wine-run, in a prefix made once per build by the
# wine fixture, whose wineserver stays up while they run. The player fixture
# does the same for the unprivileged account that permission tests run as.
# What test programs put before a path of the build machine to name it:
# Wine shows the host's / as Z:.
set(TILVEX_TEST_HOST_ROOT "")
if(WIN32 AND CMAKE_HOST_UNIX)
    set(TILVEX_TEST_HOST_ROOT Z:)
endif()
set(TILVEX_TEST_SOURCE_DIR ${TILVEX_TEST_HOST_ROOT}${PROJECT_SOURCE_DIR})
if(WIN32 AND CMAKE_HOST_UNIX)
    set(TILVEX_WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine-run)
    set(TILVEX_WINE_STATE ${PROJECT_BINARY_DIR}/wine)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${TILVEX_WINE_RUN} ${TILVEX_WINE_STATE} --)
    endif()
    foreach(fixture IN ITEMS wine wine_player)
        set(as)
        if(fixture STREQUAL wine_player)
            set(as --player)
        endif()
        add_test(NAME ${fixture}_start COMMAND ${TILVEX_WINE_RUN} ${TILVEX_WINE_STATE} ${as} --start)
        add_test(NAME ${fixture}_stop COMMAND ${TILVEX_WINE_RUN} ${TILVEX_WINE_STATE} ${as} --stop)
        set_tests_properties(${fixture}_start PROPERTIES
            FIXTURES_SETUP ${fixture} LABELS windows TIMEOUT 300)
        set_tests_properties(${fixture}_stop PROPERTIES
            FIXTURES_CLEANUP ${fixture} LABELS windows TIMEOUT 60)
    endforeach()
    # Wine's processes run with fixed addresses (why: tools/wine-run). The
    # server opens files for them, so /proc/self read through Wine is the
    # server's, which the fixture started as it starts every program.
    add_test(NAME wine_fixed_addresses
        COMMAND ${TILVEX_WINE_RUN} ${TILVEX_WINE_STATE} -- cmd /c type "Z:\\proc\\self\\personality")
    # ADDR_NO_RANDOMIZE, 0x0040000, in the eight hex digits the file holds.
    set_tests_properties(wine_fixed_addresses PROPERTIES
        FIXTURES_REQUIRED wine LABELS windows TIMEOUT 60
        PASS_REGULAR_EXPRESSION "^[0-9a-f][0-9a-f][0-9a-f][4-7c-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]")
endif()
