# The Windows build played under Wine on a private X server with real input,
# through tilvex_windows.py; the installer installed and removed again. The
# cases share one Wine prefix per account, made once by the wine_e2e fixture,
# and run one at a time, each with its own Wine session.
if(NOT CMAKE_HOST_UNIX)
    return()
endif()
set(state ${PROJECT_BINARY_DIR}/wine-e2e)
foreach(step IN ITEMS prepare stop)
    add_test(NAME wine_e2e_${step}
        COMMAND sh -c "\"$0\" \"$1\" --${step} && \"$0\" \"$1\" --player --${step}"
                ${TILVEX_WINE_RUN} ${state})
endforeach()
set_tests_properties(wine_e2e_prepare PROPERTIES FIXTURES_SETUP wine_e2e LABELS windows TIMEOUT 600)
set_tests_properties(wine_e2e_stop PROPERTIES FIXTURES_CLEANUP wine_e2e LABELS windows TIMEOUT 120)

set(driver tilvex_windows.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${driver})
execute_process(COMMAND ${TILVEX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${driver} --list
    OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT listed)
    message(FATAL_ERROR "${driver} listed no cases (${status}): ${errors}")
endif()
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" listed "${listed}")
foreach(line IN LISTS listed)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 case)
    list(GET line 1 limit)
    math(EXPR timeout "${limit} + 20")
    add_test(NAME e2e_${case}
        COMMAND ${TILVEX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${driver}
                --program $<TARGET_FILE:tilvex> ${case})
    set_tests_properties(e2e_${case} PROPERTIES
        LABELS windows TIMEOUT ${timeout}
        FIXTURES_REQUIRED wine_e2e RESOURCE_LOCK wine_e2e
        ENVIRONMENT "TILVEX_WINE_STATE=${state};TILVEX_VERSION=${PROJECT_VERSION}")
endforeach()
