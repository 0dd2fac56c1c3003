// Settings built into every test executable, so that a test behaves the same whether CTest runs it
// or a developer starts it by hand: the sanitizer options, the leak suppressions for system
// libraries that the program cannot free (driver and font caches; by library name only), and SDL's
// headless drivers, so that no test opens a display or a sound card even when the machine has one.

#include "support/support.h"

namespace {

// Runs before main: a test that starts SDL, however indirectly, finds the headless drivers set.
const bool g_headless = [] {
    testsupport::UseHeadlessSdl();
    return true;
}();

} // namespace

// Defined by a test executable that runs with options of its own (support.h).
extern "C" __attribute__((weak)) const char* testsupport_asan_options();

extern "C" const char* __asan_default_options() {
    // Called before any constructor runs: the option strings are literals.
    if (testsupport_asan_options) return testsupport_asan_options();
    return TESTSUPPORT_ASAN_OPTIONS;
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libfontconfig\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libX11\n";
}
