// Running an outside tool of the tests (ghostscript, hp2xx, python3, ...)
// through the shell, with standard input from /dev/null, and quoting a path
// for its command line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace run_tool {

// Whether the shell finds the tool on the path.
inline bool on_path(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of the command; its wait status in *status.
inline std::string run_output(const std::string& cmd, int* status)
{
    std::string out;
    // The whole command reads nothing (a pipeline inside keeps its pipes).
    FILE* p = popen(("{ " + cmd + "\n} </dev/null").c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

// The text in single quotes for the shell.
inline std::string shell_quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace run_tool
