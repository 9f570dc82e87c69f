// Starting outside programs: an argument vector through posix_spawn, never
// a shell, so no text of the user is ever read as shell syntax.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (a path to an executable file) with the arguments as they
// stand (Windows-1252, converted for the system), in the directory dir
// when it is not empty. The child is not waited for (it is reaped in the
// background). 0, or -1 when it could not be started.
int os_spawn(const std::vector<std::string>& argv, const std::string& dir);
// Splits a parameter text by the shell's quoting rules ('...', "...", \)
// without any expansion (no variables, globs or command substitution):
// false for unbalanced quotes.
bool os_split_args(const std::string& text, std::vector<std::string>* out);
