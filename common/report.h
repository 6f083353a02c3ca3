// How both programs end on an error: one line on standard error, in the form
// "wordpick: write error: No space left on device", and a named exit status.
#pragma once

#include <string_view>

enum ExitStatus : int { exit_ok = 0, exit_failure = 1, exit_usage = 2 };

// Writes `message`, then the text for `error` when it is not 0, as one line on standard error, and
// exits with `status`.
[[noreturn]] void fail(ExitStatus status, std::string_view message, int error = 0);
