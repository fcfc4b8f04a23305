# One static library per source folder, and a build-time check that each one's
# sources include only its own files and those of the tilvex libraries it links.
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

# The tilvex libraries among those target links, directly or through others.
function(_tilvex_linked target libraries out)
    set(found)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link IN_LIST libraries AND NOT link IN_LIST found)
                list(APPEND found ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# tilvex_check_includes(<libraries...>): call once every library has its
# sources. Before each library builds, its quoted includes must resolve to its
# own files or to files of the listed libraries it links.
function(tilvex_check_includes)
    set(libraries ${ARGN})
    set(work ${CMAKE_BINARY_DIR}/include-check)
    foreach(library IN LISTS libraries)
        _tilvex_library_files(${library} own)
        _tilvex_linked(${library} "${libraries}" linked)
        set(allowed ${own})
        foreach(other IN LISTS linked)
            _tilvex_library_files(${other} files)
            list(APPEND allowed ${files})
        endforeach()
        file(CONFIGURE OUTPUT ${work}/${library}.cmake CONTENT [=[
set(LIBRARY "@library@")
set(LINKED "@linked@")
set(ROOT "@TILVEX_SOURCE_ROOT@")
set(SOURCES "@own@")
set(ALLOWED "@allowed@")
]=] @ONLY)
        add_custom_command(OUTPUT ${work}/${library}.stamp
            COMMAND ${CMAKE_COMMAND} -DLISTS=${work}/${library}.cmake
                    -DSTAMP=${work}/${library}.stamp
                    -P ${TILVEX_SOURCE_ROOT}/cmake/TilvexIncludeCheck.cmake
            DEPENDS ${own} ${work}/${library}.cmake
                    ${TILVEX_SOURCE_ROOT}/cmake/TilvexIncludeCheck.cmake
            COMMENT "Checking what ${library} includes"
            VERBATIM)
        add_custom_target(${library}_includes DEPENDS ${work}/${library}.stamp)
        add_dependencies(${library} ${library}_includes)
    endforeach()
endfunction()
