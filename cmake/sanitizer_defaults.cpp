// Sanitizer settings built into every program of a sanitizer tree, so that
// ctest, the program the end-to-end tests start, and a run by hand all check
// alike. The environment (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) can still
// override any of them. Each runtime reads only its own.
//
// A report ends the process with status 23: the program's own failures end
// with 1, and a test that expects 1 must not take a sanitizer's death for it.
// SDL and its add-ons are built without frame pointers, so the fast unwinder
// stops inside them; the slow one reaches our callers, which the suppressions
// name.
//
// Weak, so that a program may choose its own (the end-to-end driver does).

extern "C" {

__attribute__((weak)) const char* __asan_default_options() {
  return "exitcode=23:fast_unwind_on_malloc=0:detect_leaks=1";
}

__attribute__((weak)) const char* __lsan_default_options() {
  return "suppressions=" TOLVANE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

__attribute__((weak)) const char* __ubsan_default_options() { return "print_stacktrace=1:exitcode=23"; }

__attribute__((weak)) const char* __tsan_default_options() { return "exitcode=23:halt_on_error=1"; }

}
