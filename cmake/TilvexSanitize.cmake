# AddressSanitizer and UndefinedBehaviorSanitizer for every target, and the
# run-time options that make any report fail the test that caused it.
set(sanitizers -fsanitize=address,undefined)
add_compile_options(${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(${sanitizers})

set(supp ${PROJECT_SOURCE_DIR}/tools/sanitizers)
# CTest hands these to every test that tilvex_add_test registers.
set(TILVEX_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:check_initialization_order=1:exitcode=23"
    "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=24"
)
