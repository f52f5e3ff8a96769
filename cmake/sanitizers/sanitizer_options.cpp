// Built into every program of ours in a sanitized build: UBSan reads its
// suppressions from the repository's file, so a run needs no environment of
// its own to survive reports from code that is not ours.
extern "C" const char* __ubsan_default_options();
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:suppressions=" QUORVANE_UBSAN_SUPPRESSIONS;
}
