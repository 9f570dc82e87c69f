// Starting outside programs: an argument vector through posix_spawn, never
// a shell, so no text of the user is ever read as shell syntax.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (an absolute path to an executable file; a relative one
// is refused, it would be looked up in the start directory) with the
// arguments as they stand (Windows-1252, converted for the system), in the
// directory dir when it is not empty. The child inherits standard input,
// output and error and no other descriptor. It is not waited for: it is
// reaped in the background when it ends (only the children started here,
// so code that waits for a child of its own still gets it). 0, or -1 when
// it could not be started.
int os_spawn(const std::vector<std::string>& argv, const std::string& dir);
// Splits a parameter text by the shell's quoting rules ('...', "...", \)
// without any expansion (no variables, globs or command substitution):
// false for unbalanced quotes.
bool os_split_args(const std::string& text, std::vector<std::string>* out);
// A file name as an argument of a started program: a name beginning with
// "-" gets "./" in front, so that the program cannot take it for an
// option; any other name stays as it is.
std::string os_file_arg(const std::string& name);
