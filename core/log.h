// Log file and debug trace.
#pragma once

// One debug trace line (printf format); silent unless the program's debug
// flag is set. Returns 1.
int log_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
