# Run by CTest: fails when PROGRAM imports at start a DLL that is not among
# KNOWN_DLLS (comma-separated), the KnownDLLs that Windows always takes from
# System32, or an API set (api-ms-win-*, a contract name the Windows loader
# maps to its own DLLs, never a file it looks for); or imports none at all.
# Lists them.
# Usage: cmake -DOBJDUMP=<objdump> -DPROGRAM=<.exe> -DKNOWN_DLLS=<a,b,...> -P windows_imports.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" known "${KNOWN_DLLS}")
if(NOT known)
    message(FATAL_ERROR "no KnownDLLs given")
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
    # Windows' names ignore case.
    string(TOLOWER "${name}" file)
    string(REGEX REPLACE "\\.dll$" "" stem "${file}")
    if(NOT stem IN_LIST known AND NOT file MATCHES "^(api|ext)-ms-win-.*\\.dll$")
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
    message(FATAL_ERROR "imported at start but not KnownDLLs, so looked for beside the .exe "
        "first: ${shown}")
endif()
