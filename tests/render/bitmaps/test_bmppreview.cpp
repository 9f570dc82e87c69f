// The bitmap preview cache: the cache directory, the stored form of its
// files (read back field by field and the image part by netpbm), the names,
// the status bits, trimming and what survives a restart.
#include "img_fixture.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "render/bitmaps/bmppreview.h"

#include "../../support/env_var.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <set>

using namespace bmp_test;

namespace {

FILE_SPEC spec(const std::string& path)
{
    FILE_SPEC fs{};
    EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
    return fs;
}

std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class Preview : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        xvt_headless_open();
        ASSERT_EQ(ini_set_file((dir / "MORVEK7.INI").c_str()), 0);
        cache = dir / "cache";
        ini_write_string("Morvek", "BMPPREVIEW_PATH", cache.c_str());
    }
    void TearDown() override
    {
        bmp_preview_exit();
        ini_free_file();
        xvt_headless_close();
        EXPECT_EQ(IMG_count(), 0);
    }
    // A source bitmap file (PNG) of the picture.
    std::string source(const std::string& name, int w = 30, int h = 20, bool noisy = false)
    {
        write_file(dir / "src.ppm", ppm_bytes(noisy ? noise(w, h) : pattern(w, h)));
        std::string path = dir / name;
        EXPECT_EQ(run("pnmtopng '" + dir / "src.ppm" + "' > '" + path + "' 2>/dev/null"), 0);
        return path;
    }
    // Stores a preview of the source; the cache file's name.
    std::string store(const std::string& path)
    {
        FILE_SPEC fs = spec(path);
        ImageHandle h = bmp_preview_get(&fs, 0);
        EXPECT_GE(h, 0);
        bmp_free(h);
        BitmapPreviewEntry* e = bmp_preview_find(&fs);
        return e ? e->name : "";
    }
    ScratchDir dir;
    std::string cache;
};

TEST_F(Preview, DefaultDirectoryIsMadeInTheDataDirectory)
{
    EnvVar data("XDG_DATA_HOME", (dir / "share").c_str());
    ASSERT_EQ(init_app_record(), 0);
    ini_write_string(app_get_ini_section(), "BMPPREVIEW_PATH", nullptr);
    ASSERT_EQ(bmp_preview_init(), 0);
    EXPECT_EQ(std::string(bmp_preview_dir()), std::string(app_get_data_dir()) + "/BMPPVIEW");
    struct stat st;
    EXPECT_EQ(stat(bmp_preview_dir(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(bmp_preview_enabled(), 1);
    bmp_preview_exit();
    // the settings are written back at exit
    char buf[300];
    ini_read_string(app_get_ini_section(), "BMPPREVIEW_LIMIT", buf, sizeof buf, "");
    EXPECT_STREQ(buf, "200");
    ini_read_string(app_get_ini_section(), "BMPPREVIEW_SIZE", buf, sizeof buf, "");
    EXPECT_STREQ(buf, "500");
    ini_read_string(app_get_ini_section(), "BMPPREVIEW_PATH", buf, sizeof buf, "");
    EXPECT_EQ(std::string(buf), std::string(app_get_data_dir()) + "/BMPPVIEW");
    app_free_record();
}

TEST_F(Preview, DirectoryThatCannotBeMadeDisablesTheCache)
{
    write_file(dir / "plain", "a file, not a directory");
    ini_write_string("Morvek", "BMPPREVIEW_PATH", (dir / "plain/cache").c_str());
    ASSERT_EQ(bmp_preview_init(), 0);
    EXPECT_EQ(bmp_preview_enabled(), 0);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().text,
              "Verzeichniss '" + dir / "plain/cache" + "' f\xFCr Bitmap-Vorschau kann nicht angelegt werden !");
    // previews are still made from the source, nothing is stored
    std::string src = source("a.png");
    FILE_SPEC fs = spec(src);
    ImageHandle h = bmp_preview_get(&fs, 0);
    EXPECT_GE(h, 0);
    bmp_free(h);
    EXPECT_EQ(bmp_preview_count(), 0);
    EXPECT_EQ(bmp_preview_status(&fs) & PREVIEW_CACHED, 0);
}

TEST_F(Preview, CacheFileNamesComeFromTheSourceName)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    struct {
        const char* source;
        const char* stem;
    } cases[] = {{"photo.large.tif", "phot"}, {"ab.bmp", "ab"}, {"x", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string name = store(source(c.source));
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.rfind(c.stem, 0), 0u) << name;
        std::string counter = name.substr(std::strlen(c.stem), name.size() - std::strlen(c.stem) - 4);
        EXPECT_GE(counter.size(), 4u);
        EXPECT_EQ(counter.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".qpf");
        EXPECT_LT(name.size(), size_t(PREVIEW_NAME_SIZE));
    }
}

// The stored form field by field; the image after the 292-byte header is a
// BMP that netpbm reads.
TEST_F(Preview, CacheFileLayout)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string src = source("layout.png", 40, 25);
    time_t before = time(nullptr);
    std::string name = store(src);
    std::string bytes = read_file(cache + "/" + name);
    ASSERT_GT(bytes.size(), size_t(PREVIEW_IMAGE_OFFSET));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 4), "fpqQ");
    EXPECT_EQ(get_le32(p + 4), 256u);
    EXPECT_EQ(get_le32(p + 8), 280u);
    EXPECT_EQ(get_le32(p + 12), 0u);
    EXPECT_GE(int64_t(get_le64(p + 16)), int64_t(before));
    struct stat st;
    ASSERT_EQ(stat(src.c_str(), &st), 0);
    EXPECT_EQ(get_le32(p + 24), uint32_t(st.st_size));
    EXPECT_EQ(int64_t(get_le64(p + 28)), int64_t(st.st_mtime));
    EXPECT_EQ(std::string(bytes.data() + 36), src);
    BitmapPreviewEntry* e = bmp_preview_find(nullptr);
    EXPECT_EQ(e, nullptr);
    FILE_SPEC fs = spec(src);
    e = bmp_preview_find(&fs);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(size_t(e->size), bytes.size());

    write_file(dir / "image.bmp", bytes.substr(PREVIEW_IMAGE_OFFSET));
    Rgb theirs;
    ASSERT_TRUE(netpbm_read("bmptopnm", dir / "image.bmp", theirs));
    ImageHandle ours = bmp_preview_read(&fs, 0);
    ASSERT_GE(ours, 0);
    EXPECT_EQ(max_diff(kit_pixels(ours), theirs), 0);
    // a preview: the source reduced by f = sqrt(size / limit) + 1
    EXPECT_LT(theirs.width, 40);
    bmp_free(ours);
}

TEST_F(Preview, StatusBits)
{
    ini_write_string("Morvek", "BMPPREVIEW_SIZE", "1");  // 1 KB: sources over 2 KB are large
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string src = source("s.png", 40, 40, true);  // some 5 KB of PNG
    FILE_SPEC fs = spec(src);
    EXPECT_EQ(bmp_preview_status(&fs), PREVIEW_SOURCE_LARGE);
    store(src);
    EXPECT_EQ(bmp_preview_status(&fs), PREVIEW_CACHED | PREVIEW_SOURCE_LARGE);
    // a newer source: stale, still served
    utimbuf later{time(nullptr) + 100, time(nullptr) + 100};
    ASSERT_EQ(utime(src.c_str(), &later), 0);
    EXPECT_EQ(bmp_preview_status(&fs), PREVIEW_CACHED | PREVIEW_STALE | PREVIEW_SOURCE_LARGE);
    ImageHandle h = bmp_preview_get(&fs, 0);
    EXPECT_GE(h, 0);
    bmp_free(h);
    EXPECT_TRUE(bmp_preview_status(&fs) & PREVIEW_STALE);
    // rebuilt: fresh again
    EXPECT_EQ(bmp_preview_rebuild(&fs), 0);
    EXPECT_EQ(bmp_preview_status(&fs), PREVIEW_CACHED | PREVIEW_SOURCE_LARGE);
    EXPECT_EQ(files_in(cache).size(), 1u);  // the old cache file went with its entry
    // a missing source sets that bit alone
    std::remove(src.c_str());
    EXPECT_EQ(bmp_preview_status(&fs), PREVIEW_SOURCE_MISSING);
    EXPECT_EQ(bmp_preview_rebuild(nullptr), -10);
}

TEST_F(Preview, TrimmingDeletesTheLeastRecentlyUsed)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::vector<std::string> sources, names;
    for (int i = 0; i < 5; i++) {
        sources.push_back(source("t" + std::to_string(i) + ".png"));
        names.push_back(store(sources.back()));
    }
    // give the entries distinct times of last use: t3 oldest, then t0, t1 ...
    const int64_t order[5] = {20, 30, 40, 10, 50};
    int64_t file_size = 0;
    for (int i = 0; i < 5; i++) {
        FILE_SPEC fs = spec(sources[size_t(i)]);
        BitmapPreviewEntry* e = bmp_preview_find(&fs);
        ASSERT_NE(e, nullptr);
        e->info.last_use = order[i];
        e->flags |= PREVIEW_ENTRY_CHANGED;
        file_size = e->size;
    }
    bmp_preview_exit();  // the times go into the files
    // a limit of exactly the sum: trimming at the next start keeps at most 90 %
    int64_t sum = 5 * file_size;
    ini_write_string("Morvek", "BMPPREVIEW_LIMIT", "1");
    ASSERT_LT(sum, 1 << 20);
    // the limit is given in MB: pad the files so that they sum to 1 MB exactly
    for (const std::string& n : names) {
        std::string path = cache + "/" + n;
        ASSERT_EQ(truncate(path.c_str(), (1 << 20) / 5 + (n == names[0] ? (1 << 20) % 5 : 0)), 0);
    }
    ASSERT_EQ(bmp_preview_init(), 0);
    EXPECT_LE(bmp_preview_total(), int64_t(1 << 20) * 9 / 10);
    std::vector<std::string> left = files_in(cache);
    EXPECT_EQ(left.size(), 4u);                                    // one file (a fifth) brings it below 90 %
    EXPECT_EQ(std::count(left.begin(), left.end(), names[3]), 0);  // the oldest went
    EXPECT_EQ(std::count(left.begin(), left.end(), names[0]), 1);
}

TEST_F(Preview, TimeOfLastUseSurvivesARestart)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string src = source("r.png");
    std::string name = store(src);
    FILE_SPEC fs = spec(src);
    BitmapPreviewEntry* e = bmp_preview_find(&fs);
    ASSERT_NE(e, nullptr);
    e->info.last_use = 12345;                 // long ago
    EXPECT_EQ(bmp_preview_write_info(e), 1);  // nothing changed: nothing written
    time_t before = time(nullptr);
    ImageHandle h = bmp_preview_read(&fs, 0);  // reading touches the entry
    ASSERT_GE(h, 0);
    bmp_free(h);
    EXPECT_TRUE(e->flags & PREVIEW_ENTRY_CHANGED);
    bmp_preview_exit();
    PreviewInfo info{};
    ImageHandle again = bmp_preview_read_path((cache + "/" + name).c_str(), &info);
    EXPECT_GE(again, 0);
    bmp_free(again);
    EXPECT_GE(info.last_use, int64_t(before));
    ASSERT_EQ(bmp_preview_init(), 0);
    e = bmp_preview_find(&fs);
    ASSERT_NE(e, nullptr);
    EXPECT_GE(e->info.last_use, int64_t(before));
    EXPECT_EQ(e->flags, 0);
}

TEST_F(Preview, ScanDeletesOrphansAndForeignFiles)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string kept = source("kept.png"), gone = source("gone.png");
    std::string kept_name = store(kept), gone_name = store(gone);
    bmp_preview_exit();
    std::remove(gone.c_str());
    write_file(cache + "/wrong.qpf", std::string("qpfQ\0\1\0\0\x18\1\0\0", 12) + std::string(300, '\0'));
    std::string old_version = read_file(cache + "/" + kept_name);
    old_version[4] = 1;  // version 257
    write_file(cache + "/old1.qpf", old_version);
    write_file(cache + "/short.qpf", "fpqQ\0\1\0\0");
    std::string long_name = "averylongname1234.qpf";  // longer than the name field: left alone
    write_file(cache + "/" + long_name, "whatever");
    write_file(cache + "/notes.txt", "not a cache file");
    ASSERT_EQ(bmp_preview_init(), 0);
    std::vector<std::string> left = files_in(cache);
    std::set<std::string> expect{kept_name, long_name, "notes.txt"};
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expect);
    EXPECT_EQ(bmp_preview_count(), 1);
}

TEST_F(Preview, ReplacingAnEntryDeletesItsFile)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string src = source("twice.png");
    store(src);
    FILE_SPEC fs = spec(src);
    ImageHandle h = bmp_load(&fs, BMP_LOAD_PREVIEW);
    ASSERT_EQ(bmp_preview_store(&fs, h), 0);
    bmp_free(h);
    EXPECT_EQ(bmp_preview_count(), 1);
    EXPECT_EQ(files_in(cache).size(), 1u);
    // dropping without deleting keeps the file, with deleting removes it
    EXPECT_EQ(bmp_preview_drop(&fs, 0), 0);
    EXPECT_EQ(files_in(cache).size(), 1u);
    EXPECT_EQ(bmp_preview_drop(&fs, 1), -1);  // the entry is gone already
    EXPECT_EQ(bmp_preview_delete_file("../MORVEK7.INI"), -1);
    EXPECT_EQ(bmp_preview_delete_file(""), -1);
}

// A damaged cache file gives way to a new preview from the source.
TEST_F(Preview, DamagedCacheFileIsMadeAnew)
{
    ASSERT_EQ(bmp_preview_init(), 0);
    std::string src = source("dmg.png");
    std::string name = store(src);
    std::string bytes = read_file(cache + "/" + name);
    write_file(cache + "/" + name, bytes.substr(0, PREVIEW_IMAGE_OFFSET + 20));
    FILE_SPEC fs = spec(src);
    ImageHandle h = bmp_preview_get(&fs, 0);
    ASSERT_GE(h, 0);
    bmp_free(h);
    BitmapPreviewEntry* e = bmp_preview_find(&fs);
    ASSERT_NE(e, nullptr);
    ImageHandle back = bmp_preview_read_file(e);
    EXPECT_GE(back, 0);
    bmp_free(back);
}

}  // namespace
