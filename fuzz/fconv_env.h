// Surroundings of the converter's fuzz targets: a scratch directory (in
// memory where /dev/shm is there) with its own private temporary
// directory, and the check that a conversion left no temporary file.
#pragma once

#include "fuzz/fuzz_file.h"
#include "core/appinfo.h"
#include "core/tempfile.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Makes the scratch directory once (stem: a word naming the target) and
// returns it; `cleanup` runs at exit after the target removed its files.
inline const std::string& fconv_fuzz_dir(const char* stem, void (*cleanup)())
{
    static std::string dir;
    if (!dir.empty()) return dir;
    std::string shm = std::string("/dev/shm/morvek-fuzz-") + stem + "-XXXXXX";
    std::string tmp = (fuzz_temp_dir() + "/morvek-fuzz-") + stem + "-XXXXXX";
    char* made = mkdtemp(shm.data());
    if (!made) made = mkdtemp(tmp.data());
    if (!made) std::abort();
    dir = made;
    const std::string run = dir + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    if (init_app_record() != 0 || sys_init_temp_dir() != 0) std::abort();
    std::atexit(cleanup);
    return dir;
}

// Removes the private temporary directory and the scratch directory (the
// target's files removed before).
inline void fconv_fuzz_remove_dirs(const std::string& dir)
{
    rmdir(app_dir_table[DIR_TEMP]);
    rmdir((dir + "/run").c_str());
    rmdir(dir.c_str());
}

// True when a converter's temporary file stayed in the private directory.
inline bool fconv_fuzz_temp_left()
{
    DIR* d = opendir(app_dir_table[DIR_TEMP]);
    if (!d) return false;
    bool left = false;
    while (dirent* e = readdir(d)) left = left || std::strncmp(e->d_name, "TEMP", 4) == 0;
    closedir(d);
    return left;
}
