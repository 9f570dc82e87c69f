// The test's own temporary directory and fresh folders in it, for test
// programs with or without GoogleTest.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace test_files {

// The test's own temporary directory: $TMPDIR, which ctest sets to a fresh
// directory for every entry (tests/support/isolate.sh), else /tmp.
inline std::string temp_root()
{
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// A fresh directory <temp_root>/morvek-<name>-XXXXXX; empty on failure.
inline std::string make_scratch_dir(const char* name)
{
    std::string tmpl = temp_root() + "/morvek-" + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Removes the directory and everything in it, read-only parts included.
inline void remove_scratch_dir(const std::string& dir)
{
    if (dir.empty()) return;
    if (std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str()) != 0) {}
}

}  // namespace test_files
