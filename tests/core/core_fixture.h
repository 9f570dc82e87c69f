// Scratch surroundings for the core tests: a private directory under /tmp
// with a settings file path in it, environment variables set for one test,
// and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include "../support/env_var.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace core_test {

using ::EnvVar;

inline std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// True where anything stands at the path (a link counts as itself).
inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A fresh directory /tmp/morvek-<name>-XXXXXX; empty on failure.
inline std::string make_scratch_dir(const char* name)
{
    std::string tmpl = std::string("/tmp/morvek-") + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Removes the directory and everything in it, read-only parts included.
inline void remove_scratch_dir(const std::string& dir)
{
    if (dir.empty()) return;
    std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
}

// A test with its own scratch directory `dir` and settings file path `path`
// (dir/MORVEK7.INI, not yet created).
class ScratchTest : public testing::Test {
  protected:
    void make_scratch(const char* name)
    {
        dir = make_scratch_dir(name);
        ASSERT_FALSE(dir.empty()) << "no scratch directory for " << name;
        path = dir + "/MORVEK7.INI";
    }
    void remove_scratch() { remove_scratch_dir(dir); }
    std::string dir, path;
};

}  // namespace core_test
