# Run by CTest: fails when PROGRAM imports a DLL that is not among SYSTEM_DLLS,
# the DLLs of Windows itself, or an API set (api-ms-win-*, a contract name the
# Windows loader maps to its own DLLs); or imports none at all. Lists them.
# Usage: cmake -DOBJDUMP=<objdump> -DPROGRAM=<.exe> -DSYSTEM_DLLS=<folder> -P windows_imports.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SYSTEM_DLLS}")
    message(FATAL_ERROR "no folder of system DLLs (\"${SYSTEM_DLLS}\"): tools/deps test installs wine64")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
set(imported)
set(foreign)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    list(APPEND imported ${name})
    # Windows' names ignore case; Wine's files are in lower case.
    string(TOLOWER "${name}" file)
    if(NOT EXISTS "${SYSTEM_DLLS}/${file}" AND NOT file MATCHES "^(api|ext)-ms-win-.*\\.dll$")
        list(APPEND foreign ${name})
    endif()
endforeach()
list(JOIN imported ", " shown)
message(STATUS "${PROGRAM} imports: ${shown}")
if(NOT imported)
    message(FATAL_ERROR "no import table found in ${PROGRAM}")
endif()
if(foreign)
    list(JOIN foreign ", " shown)
    message(FATAL_ERROR "not DLLs of Windows itself: ${shown}")
endif()
