// Surroundings of the import tests: a scratch directory with a private
// temporary directory and a settings file, the layer module, and helpers
// that write an input file, run detection and the conversion up to the
// finished container, and read the container back as point lists.
#pragma once

#include "../support/files.h"

#include "core/ini.h"
#include "core/tempfile.h"
#include "exchange/impconv.h"
#include "exchange/impdetect.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace import_test {

struct P {
    int32_t code;
    double x, y;
};
using Path = std::vector<P>;

struct Pt {
    double x, y;
};
using Line = std::vector<Pt>;

// The container's paths as the system draws them: spline runs sampled
// finely.
inline std::vector<Line> drawn_lines(OutlineContainer* c)
{
    std::vector<Line> out;
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* l = cnta_layer(c, i);
        for (int j = 0; j < layr_pool_count(l); ++j) {
            FlattenParams req{};
            req.flags = FLAT_SPLINES;
            req.source = layr_pool(l, j);
            req.spline_code = PT_LINE;
            req.spline_res = 0.05;
            PointPool* flat = pool_flatten(&req);
            if (!flat) {
                ADD_FAILURE() << "a path cannot be flattened";
                continue;
            }
            Line line;
            for (int k = 0; k < pool_point_count(flat); ++k) {
                const PathPoint& q = pool_points(flat)[k];
                line.push_back({q.x, q.y});
            }
            if (flat != req.source) pool_free(flat);
            out.push_back(line);
        }
    }
    return out;
}

// The paths of a layer as point lists.
inline std::vector<Path> paths_of(PathLayer* l)
{
    std::vector<Path> out;
    for (int i = 0; i < layr_pool_count(l); ++i) {
        PointPool* p = layr_pool(l, i);
        Path path;
        for (int j = 0; j < pool_point_count(p); ++j) {
            const PathPoint& q = pool_points(p)[j];
            path.push_back({q.code, q.x, q.y});
        }
        out.push_back(path);
    }
    return out;
}

// Every path of every layer.
inline std::vector<Path> all_paths(OutlineContainer* c)
{
    std::vector<Path> out;
    for (int i = 0; i < cnta_layer_count(c); ++i)
        for (const Path& p : paths_of(cnta_layer(c, i))) out.push_back(p);
    return out;
}

inline std::string text_of(const std::vector<Path>& paths)
{
    std::string s;
    char buf[96];
    for (const Path& p : paths) {
        s += "[";
        for (const P& q : p) {
            std::snprintf(buf, sizeof buf, " %d:(%.4f,%.4f)", q.code, q.x, q.y);
            s += buf;
        }
        s += " ]\n";
    }
    return s;
}

// The names in a directory, "." and ".." left out.
inline std::vector<std::string> dir_entries(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

class ImportEnv : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root = test_files::make_scratch_dir("import");
        ASSERT_FALSE(root.empty());
        temp = root + "/tmp/";
        test_files::make_dir(temp);
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s", temp.c_str());
        ASSERT_EQ(ini_set_file((root + "/MORVEK7.INI").c_str()), 0);
        ASSERT_EQ(layr_init(), 0);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) start_dir = cwd;
    }
    void TearDown() override
    {
        if (!start_dir.empty() && chdir(start_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << start_dir;
        EXPECT_EQ(layr_exit(), 0);
        ini_free_file();
        app_dir_table[DIR_TEMP][0] = '\0';
        test_files::remove_scratch_dir(root);
    }

    // A settings key of the main section.
    void set_key(const char* key, const char* value) { ini_write_string("Morvek", key, value); }

    // Writes the bytes as a file in the scratch directory; its path.
    std::string write_input(const std::string& name, const std::string& bytes)
    {
        const std::string path = root + "/" + name;
        test_files::spit(path, bytes);
        return path;
    }

    // A job for the file at path, its output file in the temporary
    // directory.
    ImportJob job_for(const std::string& path)
    {
        ImportJob job{};
        job.type = IMP_TYPE_NONE;
        job.creator_index = -1;
        xvt_fsys_convert_str_to_fspec(path.c_str(), &job.input);
        std::snprintf(job.output.dir.path, sizeof job.output.dir.path, "%.*s", int(temp.size() - 1), temp.c_str());
        std::snprintf(job.output.name, sizeof job.output.name, "IMPORT.TMP");
        std::snprintf(job.output.type, sizeof job.output.type, "TMP");
        job.mode = 9;
        job.insert_directly = 1;
        return job;
    }

    // Detects and converts the bytes: the conversion's result, the
    // container in *out.
    int convert(const std::string& name, const std::string& bytes, OutlineContainer** out, int32_t want_type = 0)
    {
        ImportJob job = job_for(write_input(name, bytes));
        const int detected = imp_detect_type(&job);
        EXPECT_EQ(detected, 0) << name;
        if (want_type) {
            EXPECT_EQ(job.type, want_type) << name;
        }
        return imp_convert(&job, nullptr, out);
    }

    // The paths of the conversion of the bytes (the test fails when the
    // conversion does).
    std::vector<Path> paths(const std::string& name, const std::string& bytes, int32_t want_type = 0)
    {
        OutlineContainer* c = nullptr;
        EXPECT_EQ(convert(name, bytes, &c, want_type), 0);
        std::vector<Path> out = all_paths(c);
        if (c) cnta_free(c);
        return out;
    }

    // The temporary directory holds nothing.
    void expect_temp_empty()
    {
        const std::vector<std::string> left = dir_entries(temp);
        EXPECT_TRUE(left.empty()) << left.size() << " file(s) left, first " << (left.empty() ? "" : left[0]);
    }

    std::string root;  // scratch directory
    std::string temp;  // temporary directory, with its '/'
    std::string start_dir;
};

}  // namespace import_test
