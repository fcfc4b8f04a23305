# The include check against planted includes: each row writes a small tree,
# runs cmake/TilvexIncludeCheck.cmake on one source and compares what it
# says with the row's expectation.
# Usage: cmake -DCHECK=<TilvexIncludeCheck.cmake> -DWORK=<folder> -P includecheck.cmake
cmake_minimum_required(VERSION 3.25)

# Each row: a name, the line the source holds, and "pass" or what the error must name.
set(rows
    "own header in quotes|#include \"lib/own.h\"|pass"
    "own header beside it, in quotes|#include \"own.h\"|pass"
    "header of a linked library|#include \"linked/api.h\"|pass"
    "system header in angle brackets|#include <vector>|pass"
    "header of a library not linked|#include \"other/api.h\"|lib/main.cpp: #include \"other/api.h\""
    "own header in angle brackets|#include <lib/own.h>|lib/main.cpp: #include <lib/own.h>: our own headers go in quotes"
    "linked header in angle brackets|#include <linked/api.h>|#include <linked/api.h>: our own headers go in quotes"
    "helper that includes a library not linked|#include \"tests/common/helper.h\"|tests/common/helper.h: #include \"other/api.h\""
    "helper that includes what is linked|#include \"tests/common/clean.h\"|pass"
)

set(failures)
set(index 0)
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 line)
    list(GET fields 2 expected)
    math(EXPR index "${index} + 1")
    set(root ${WORK}/row${index})
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/lib/own.h "#pragma once\n")
    file(WRITE ${root}/lib/main.cpp "${line}\nint main() { return 0; }\n")
    file(WRITE ${root}/linked/api.h "#pragma once\n")
    file(WRITE ${root}/other/api.h "#pragma once\n")
    file(WRITE ${root}/tests/common/helper.h "#pragma once\n#include \"other/api.h\"\n")
    file(WRITE ${root}/tests/common/clean.h "#pragma once\n#include \"linked/api.h\"\n")
    file(REAL_PATH ${root} root)
    file(WRITE ${root}.cmake "
set(TARGET \"planted\")
set(LINKED \"linked\")
set(ROOT \"${root}\")
set(SOURCES \"${root}/lib/main.cpp\")
set(ALLOWED \"${root}/lib/main.cpp;${root}/lib/own.h;${root}/linked/api.h\")
set(FOLLOW \"${root}/tests/common\")
")
    execute_process(COMMAND ${CMAKE_COMMAND} -DLISTS=${root}.cmake -DSTAMP=${root}.stamp -P ${CHECK}
        RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
    if(expected STREQUAL "pass")
        if(NOT status EQUAL 0 OR NOT EXISTS ${root}.stamp)
            list(APPEND failures "${name}: refused (${status}): ${said}")
        endif()
    else()
        string(FIND "${said}" "${expected}" at)
        if(status EQUAL 0 OR at EQUAL -1)
            list(APPEND failures "${name}: wanted an error naming '${expected}', got (${status}): ${said}")
        endif()
    endif()
    message(STATUS "${name}: checked")
endforeach()

if(failures)
    list(JOIN failures "\n" listed)
    message(FATAL_ERROR "${listed}")
endif()
