# Run at build time: writes a delay-import library in place of MinGW-w64's
# import library IMPORT_LIB, with every function it names, so that a link
# against it loads each DLL at the first call rather than at start. An import
# library that serves several DLLs (API sets) gets one delay-import library
# per DLL, joined by a linker script under OUTPUT's name. With DEF_ONLY, writes
# the module definition of a DLL of that name alone, its exports all STUB (a
# DLL that stands in for the real one).
# Usage: cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIB=<lib*.a> -DOUTPUT=<lib.a|.def>
#              [-DDEF_ONLY=ON -DSTUB=<function>] -P TilvexDelayImport.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -A -g --defined-only ${IMPORT_LIB}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${IMPORT_LIB}: ${errors}")
endif()
# Each function is a member lib<dll>s<n>.o that defines __imp_<function>,
# the pointer the loader fills.
string(REGEX MATCHALL "[^\r\n]*:lib[^:\r\n]+s[0-9]+\\.o:[0-9a-f]+ I __imp_[A-Za-z0-9_@?$]+"
    found "${symbols}")
set(dlls)
foreach(entry IN LISTS found)
    string(REGEX REPLACE ".*:lib([^:]+)s[0-9]+\\.o:.*" "\\1" dll "${entry}")
    string(REGEX REPLACE ".* I __imp_" "" name "${entry}")
    string(MAKE_C_IDENTIFIER "${dll}" key)
    if(NOT dll IN_LIST dlls)
        list(APPEND dlls ${dll})
        set(names_${key})
    endif()
    list(APPEND names_${key} ${name})
endforeach()
if(NOT dlls)
    message(FATAL_ERROR "no functions in ${IMPORT_LIB}")
endif()
set(parts)
foreach(dll IN LISTS dlls)
    string(MAKE_C_IDENTIFIER "${dll}" key)
    list(REMOVE_DUPLICATES names_${key})
    list(SORT names_${key})
    if(DEF_ONLY)
        list(TRANSFORM names_${key} APPEND "=${STUB}")
    endif()
    list(JOIN names_${key} "\n" exports)
    set(def "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    if(DEF_ONLY)
        file(WRITE ${OUTPUT} "${def}")
        return()
    endif()
    set(part ${OUTPUT})
    list(LENGTH dlls count)
    if(count GREATER 1)
        set(part ${OUTPUT}-${dll}.a)
    endif()
    file(WRITE ${part}.def "${def}")
    execute_process(COMMAND ${DLLTOOL} --input-def ${part}.def --dllname ${dll}.dll
            --output-delaylib ${part}
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${DLLTOOL} made no delay-import library for ${dll}.dll: ${errors}")
    endif()
    list(APPEND parts "\"${part}\"")
endforeach()
if(count GREATER 1)
    list(JOIN parts " " parts)
    file(WRITE ${OUTPUT} "INPUT(${parts})\n")
endif()
