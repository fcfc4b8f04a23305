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

# What Windows itself says of the game's window during a long walk.
add_executable(tilvex-hungwatch hungwatch_win.cpp)
set_target_properties(tilvex-hungwatch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_options(tilvex-hungwatch PRIVATE -static)

tilvex_add_e2e_driver(tilvex_windows.py "${TILVEX_PYTHON3}")
set_tests_properties(${TILVEX_E2E_ADDED} PROPERTIES
    FIXTURES_REQUIRED wine_e2e RESOURCE_LOCK wine_e2e
    ENVIRONMENT "${TILVEX_E2E_FACTS};TILVEX_WINE_STATE=${state};TILVEX_PLANTED_DIR=${PROJECT_BINARY_DIR}/planted")
