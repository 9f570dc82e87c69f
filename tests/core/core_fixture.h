// Scratch surroundings for the core tests: a private directory under /tmp
// with a settings file path in it, environment variables set for one test,
// and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include "../support/env_var.h"
#include "../support/files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace core_test {

using ::EnvVar;
using namespace test_files;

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
