// What the import fuzz targets share: a private temporary directory that
// receives the conversion's output and point files, the input written as a
// file in another private directory, and the check that the conversion
// leaves nothing behind in the temporary directory, whatever its result.
#pragma once

#include "core/tempfile.h"
#include "exchange/impconv.h"
#include "exchange/impdetect.h"
#include "geometry/container.h"
#include "geometry/layer.h"

#include "fuzz_file.h"
#include "ui/floorserve.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace import_fuzz {

struct Dirs {
    std::string temp;   // the temporary directory, with its '/'
    std::string input;  // the input file
};

inline const Dirs* set_up(const char* name)
{
    static Dirs dirs;
    if (layr_init() != 0) return nullptr;
    floors_serve_document();
    const std::string base = fuzz_temp_dir() + "/fuzz_" + std::string(name) + "_" + std::to_string(getpid());
    dirs.temp = base + "_tmp/";
    mkdir(dirs.temp.c_str(), 0700);
    mkdir(base.c_str(), 0700);
    dirs.input = base + "/input.dat";
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s", dirs.temp.c_str());
    static std::string base_dir = base;
    std::atexit([] {
        std::remove(dirs.input.c_str());
        rmdir(base_dir.c_str());
        rmdir(dirs.temp.c_str());
    });
    return &dirs;
}

// A job for the input file, its output file in the temporary directory.
inline ImportJob job_for(const Dirs& dirs)
{
    ImportJob job{};
    job.type = IMP_TYPE_NONE;
    job.creator_index = -1;
    xvt_fsys_convert_str_to_fspec(dirs.input.c_str(), &job.input);
    std::snprintf(job.output.dir.path, sizeof job.output.dir.path, "%.*s", int(dirs.temp.size() - 1),
                  dirs.temp.c_str());
    std::snprintf(job.output.name, sizeof job.output.name, "IMPORT.TMP");
    std::snprintf(job.output.type, sizeof job.output.type, "TMP");
    job.mode = 9;
    job.insert_directly = 1;
    return job;
}

// Converts the job: any result is fine, a container is freed; a file left
// in the temporary directory is a finding.
inline void convert_and_check(ImportJob* job, const Dirs& dirs)
{
    OutlineContainer* out = nullptr;
    const int rc = imp_convert(job, nullptr, &out);
    if (rc != 0 && out) std::abort();  // a failure hands out no container
    if (out) cnta_free(out);
    if (DIR* d = opendir(dirs.temp.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            std::fprintf(stderr, "the conversion left %s in the temporary directory\n", e->d_name);
            std::abort();
        }
        closedir(d);
    }
}

}  // namespace import_fuzz
