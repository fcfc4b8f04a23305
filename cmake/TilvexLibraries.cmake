# One static library per source folder, and a build-time check that each one's
# sources include only its own files and those of the tilvex libraries it links;
# the tests, benchmarks and fuzzers are checked the same way.
# Every header sits under one include root, so linking alone would let a wrong
# #include compile; the check makes the link graph the one rule for imports.

set(TILVEX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH TILVEX_SOURCE_ROOT)
string(REGEX REPLACE "/$" "" TILVEX_SOURCE_ROOT "${TILVEX_SOURCE_ROOT}")

# tilvex_add_library(<name>): an empty static library whose headers are found
# from the source root ("game/board.h"); the folder adds its sources.
function(tilvex_add_library name)
    add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${TILVEX_SOURCE_ROOT})
endfunction()

# The library's own files in the source tree, as real paths.
function(_tilvex_library_files target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${dir}/${source}")
        endif()
        file(REAL_PATH "${source}" source)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE generated)
        cmake_path(IS_PREFIX TILVEX_SOURCE_ROOT "${source}" NORMALIZE ours)
        if(ours AND NOT generated)
            list(APPEND files "${source}")
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The checked targets among those target links, directly or through others.
function(_tilvex_linked target out)
    get_property(checked GLOBAL PROPERTY TILVEX_CHECKED_TARGETS)
    set(found)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link IN_LIST checked AND NOT link IN_LIST found)
                list(APPEND found ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Before target builds, its includes of our own files must be in quotes and
# resolve to its own files, to files of the checked targets it links, or to
# files under one of the follow folders, whose includes are checked in turn.
function(_tilvex_check_target target follow)
    set(work ${CMAKE_BINARY_DIR}/include-check)
    _tilvex_library_files(${target} own)
    _tilvex_linked(${target} linked)
    set(allowed ${own})
    foreach(other IN LISTS linked)
        _tilvex_library_files(${other} files)
        list(APPEND allowed ${files})
    endforeach()
    set(followed)
    foreach(folder IN LISTS follow)
        file(GLOB_RECURSE files ${folder}/*.h ${folder}/*.cpp)
        list(APPEND followed ${files})
    endforeach()
    file(CONFIGURE OUTPUT ${work}/${target}.cmake CONTENT [=[
set(TARGET "@target@")
set(LINKED "@linked@")
set(ROOT "@TILVEX_SOURCE_ROOT@")
set(SOURCES "@own@")
set(ALLOWED "@allowed@")
set(FOLLOW "@follow@")
]=] @ONLY)
    add_custom_command(OUTPUT ${work}/${target}.stamp
        COMMAND ${CMAKE_COMMAND} -DLISTS=${work}/${target}.cmake
                -DSTAMP=${work}/${target}.stamp
                -P ${TILVEX_SOURCE_ROOT}/cmake/TilvexIncludeCheck.cmake
        DEPENDS ${own} ${followed} ${work}/${target}.cmake
                ${TILVEX_SOURCE_ROOT}/cmake/TilvexIncludeCheck.cmake
        COMMENT "Checking what ${target} includes"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${work}/${target}.stamp)
    add_dependencies(${target} ${target}_includes)
endfunction()

# tilvex_check_includes(<libraries...>): call once every library has its
# sources. Before each library builds, its includes must resolve to its own
# files or to files of the listed libraries it links.
function(tilvex_check_includes)
    set_property(GLOBAL APPEND PROPERTY TILVEX_CHECKED_TARGETS ${ARGN})
    foreach(library IN LISTS ARGN)
        _tilvex_check_target(${library} "")
    endforeach()
endfunction()

# tilvex_check_program_includes(<target> [FOLLOW <folders...>]): the same for
# a test, benchmark or fuzzer, once it links what it will: besides the files
# of the libraries it links, it may include the files under the FOLLOW
# folders (its own helpers), whose includes are checked in turn. A library
# among them (a benchmark's harness) is then allowed to what links it.
function(tilvex_check_program_includes target)
    cmake_parse_arguments(arg "" "" "FOLLOW" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TILVEX_CHECKED_TARGETS ${target})
    _tilvex_check_target(${target} "${arg_FOLLOW}")
endfunction()
