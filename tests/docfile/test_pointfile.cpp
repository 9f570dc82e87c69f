// Object point files: the embedded point file of documents in every form,
// the copy of point files into and out of streams with their offsets,
// undo and clipboard streams, adopting point files of the geometry code,
// refused symbol names and the temporary-file services.
#include "../exchange/logo_env.h"

#include "docfile/pointfile.h"
#include "document/object.h"
#include "exchange/logoobj.h"
#include "geometry/vecfile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace logo_test;

namespace {

// One point as the file stores it in 10 bytes: the code at 0, x at 2 and y at 6. The struct itself
// is padded, so records are decoded field by field and not copied over it.
struct Record {
    int16_t code;
    float x, y;
};

// The point records of a layout-0x400 file.
std::vector<Record> records_of(const Bytes& file)
{
    std::vector<Record> out;
    // Anything shorter than the 128-byte header has no count or offset to read and gives an empty
    // list.
    if (file.size() < 128) return out;
    const int32_t n = int32_t(get_le32(&file[8]));
    const uint32_t first = get_le32(&file[12]);
    // The count comes from byte 8 and the start of the points from byte 12. The loop also stops
    // before a record that would run past the end: with points from 128, a count of 3 and 150
    // bytes, the records ending at 138 and 148 are read and the one ending at 158 is not. A test
    // therefore sees a cut file as a wrong number of records.
    for (int32_t i = 0; i < n && first + 10 * size_t(i + 1) <= file.size(); ++i) {
        const uint8_t* r = &file[first + 10 * size_t(i)];
        out.push_back({int16_t(get_le16(r)), get_le_f32(r + 2), get_le_f32(r + 6)});
    }
    return out;
}

// Leaves the descriptor's position at the end, as the size is found by seeking there. A caller
// that goes on streaming must seek first. The read itself starts at 0 whatever the position is.
Bytes fd_bytes(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    Bytes b(static_cast<size_t>(n));
    if (n > 0) pread(fd, b.data(), b.size(), 0);
    return b;
}

// Feeds the text reader from a list. A false return marks the end of input, which is how the cases
// below run out of point or path lines.
class TextLines : public DocTextLines {
  public:
    explicit TextLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool next(std::string* line) override
    {
        if (at_ >= lines_.size()) return false;
        *line = lines_[at_++];
        return true;
    }

  private:
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

// Gives a test one vector object with a single point file reference that names no file yet.
// TearDown frees the object and its reference array, so a test that hangs a container on the
// object has to free that itself.
class PointFile : public LogoEnv {
  protected:
    void SetUp() override
    {
        LogoEnv::SetUp();
        // Zeroed memory gives empty names, null pointers and clear flags. The width factor is set
        // by hand because 0 would be no usable scale.
        obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        obj->type = OBJ_VECTOR;
        obj->width_factor = 1.0;
        ASSERT_EQ(logo_obj_alloc_ref(nullptr, obj), 0);
        // The header and the reference index that the reader uses live outside the object, so
        // values from an earlier test would otherwise carry over.
        doc_point_reset();
        // Taken after the set-up, so tests compare against this number and not against 0.
        temps_at_start = sys_temp_count;
    }
    void TearDown() override
    {
        std::free(obj->logo_refs);
        std::free(obj);
        LogoEnv::TearDown();
    }
    // Meaningful once the reference has a name; with an empty one it gives the directory itself.
    std::string ref_path() const { return temp + obj->logo_refs[0].file; }
    // Files of the temporary directory.
    std::vector<std::string> temp_files() const { return font_test::names_in(temp); }

    DocObject* obj = nullptr;
    int32_t temps_at_start = 0;
};

TEST_F(PointFile, LegacyPointsBecomeMillimetresThatBeginAtZero)
{
    // The same three points in the little- and the big-endian form; a path
    // count from record 0x9115 does not add to the paths the points have.
    for (int form : {DOC_FORM_CURRENT, DOC_FORM_BIG}) {
        // Reading sets OBJF_FLOATPOINTS, as checked below. Without this reset the second pass
        // would take its 16-bit points for floats.
        obj->flags = 0;
        obj->logo_refs[0].file[0] = 0;
        doc_point_reset();
        // The points hold one move and so make one path. Adding this 1 to it would give 2 in the
        // header, which the check of byte 16 would show.
        doc_point_header()->path_count = 1;
        ByteWriter w;
        // Three points of code, x and y. 40 units make a millimetre and the smallest coordinate
        // moves to zero, so x = 80 becomes (80 - 40) / 40 = 1.
        for (int16_t v : {1, 40, 40, 2, 80, 40, 2, 80, 80})
            form == DOC_FORM_BIG ? w.be16(uint16_t(v)) : w.le16(uint16_t(v));
        BufferReader in(w.data().data(), w.size());
        ASSERT_EQ(doc_read_point_file(obj, in, form, 3), 0) << form;
        // The 18 bytes of the points are used up and no path record is looked for, although the
        // header claims a path.
        EXPECT_EQ(in.remaining(), 0u);
        ASSERT_NE(obj->logo_refs[0].file[0], 0);
        const Bytes file = read_bytes(ref_path());
        const std::vector<Record> r = records_of(file);
        ASSERT_EQ(r.size(), 3u);
        const Record want[] = {{1, 0, 0}, {2, 1, 0}, {2, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r[size_t(i)].code, want[i].code);
            EXPECT_FLOAT_EQ(r[size_t(i)].x, want[i].x);
            EXPECT_FLOAT_EQ(r[size_t(i)].y, want[i].y);
        }
        EXPECT_TRUE(obj->flags & OBJF_FLOATPOINTS);
        EXPECT_EQ(obj->tail.sym.orig_width, 1);
        EXPECT_EQ(obj->tail.sym.orig_height, 1);
        EXPECT_EQ(obj->tail.sym.src_box[2], 1);
        EXPECT_EQ(get_le_f32(&file[52]), 1.0f);
        EXPECT_EQ(get_le_f32(&file[56]), 1.0f);
        EXPECT_EQ(get_le16(&file[16]), 1) << "one path";
        // Header, three 10-byte points and one 40-byte path record, which makes 198 bytes. The
        // path index starts behind the points at 128 + 30 = 158.
        ASSERT_EQ(file.size(), 128u + 30 + 40);
        EXPECT_EQ(get_le32(&file[158 + 8]), 3u);
        // A path's offset points behind its first record: the path starts at 128, so the entry
        // holds 138.
        EXPECT_EQ(get_le32(&file[158 + 12]), 138u);
        EXPECT_EQ(obj->stat_points, 3);
        // The name is cleared at the top of the next pass, so the file has to go while it is still
        // known.
        doc_remove_tempfile(obj->logo_refs[0].file);
    }
}

TEST_F(PointFile, FloatPointsAndPathRecordsOfEveryFormGiveOneFile)
{
    // Two paths: a move with two lines, then a move alone. The second begins at 128 + 3 * 10 =
    // 158, so its offset, which lies one record further, is 168.
    const Record pts[] = {{1, 0, 0}, {2, 4, 0}, {2, 4, 3}, {1, 1, 1}};
    const struct {
        int32_t count, offset;
        float box[4];
    } paths[] = {{3, 138, {0, 0, 4, 3}}, {1, 168, {1, 1, 1, 1}}};
    Bytes first;
    for (int form : {DOC_FORM_CURRENT, DOC_FORM_OLDER, DOC_FORM_BIG}) {
        const bool big = form == DOC_FORM_BIG;
        ByteWriter w;
        auto i16 = [&](int16_t v) { big ? w.be16(uint16_t(v)) : w.le16(uint16_t(v)); };
        auto i32 = [&](int32_t v) { big ? w.be32(uint32_t(v)) : w.le32(uint32_t(v)); };
        auto f32 = [&](float v) { big ? w.be_f32(v) : w.le_f32(v); };
        for (const Record& p : pts) {
            i16(p.code);
            f32(p.x);
            f32(p.y);
        }
        for (const auto& p : paths) {
            // In the current form a path record has 32-bit integers throughout and takes 40 bytes.
            // The two other forms keep four of the fields in 16 bits and take 32 bytes. The file
            // written from them has 40-byte records in either case.
            if (form == DOC_FORM_CURRENT) {
                i32(0), i32(0), i32(p.count), i32(p.offset), i32(0);
            } else {
                i16(0), i16(0), i32(p.count), i32(p.offset), i16(0);
            }
            for (float v : p.box) f32(v);
            form == DOC_FORM_CURRENT ? i32(0) : i16(0);
        }
        // With this flag the reader expects float points, followed by as many path records as the
        // header's path_count says.
        obj->flags = OBJF_FLOATPOINTS;
        obj->tail.sym.orig_width = 4;
        obj->tail.sym.orig_height = 3;
        obj->logo_refs[0].file[0] = 0;
        doc_point_reset();
        LgoHeader* h = doc_point_header();
        h->max_x = 4;
        h->max_y = 3;
        h->point_count = 4;
        h->path_count = 2;
        BufferReader in(w.data().data(), w.size());
        ASSERT_EQ(doc_read_point_file(obj, in, form, 4), 0) << form;
        EXPECT_EQ(in.remaining(), 0u) << form;
        const Bytes file = read_bytes(ref_path());
        // The first form's file is checked by its numbers, the later ones byte for byte against
        // it. A field lost in just one form shows up as a difference.
        if (first.empty()) {
            first = file;
            ASSERT_EQ(file.size(), 128u + 40 + 80);
            EXPECT_EQ(get_le32(&file[18]), 168u) << "the index behind the points";
            EXPECT_EQ(get_le16(&file[16]), 2);
            EXPECT_EQ(get_le_f32(&file[52]), 4.0f);
            // The second path's offset. It equals the index position above by chance: 128 + 4 * 10
            // for the index, 158 + 10 for the path.
            EXPECT_EQ(get_le32(&file[168 + 40 + 12]), 168u);
        } else {
            EXPECT_EQ(file, first) << "form " << form;
        }
        EXPECT_EQ(obj->stat_segments, 2);
        doc_remove_tempfile(obj->logo_refs[0].file);
    }
}

TEST_F(PointFile, ShortPayloadsAndIndexesOutOfRangeLeaveNoFile)
{
    const std::vector<std::string> before = temp_files();
    ByteWriter w;
    // These 4 bytes stand against the 18 that three legacy points need.
    w.le16(1);
    w.le16(0);  // one and a half legacy points, three claimed
    BufferReader in(w.data().data(), w.size());
    EXPECT_EQ(doc_read_point_file(obj, in, DOC_FORM_CURRENT, 3), DOCPT_ERR_SHORT);

    obj->flags = OBJF_FLOATPOINTS;
    // The payload below has its one complete point, so the error has to come from the missing path
    // records and not from the points.
    doc_point_header()->path_count = 5;  // path records that are not there
    ByteWriter f;
    f.le16(1);
    f.le_f32(0);
    f.le_f32(0);
    BufferReader in2(f.data().data(), f.size());
    EXPECT_EQ(doc_read_point_file(obj, in2, DOC_FORM_CURRENT, 1), DOCPT_ERR_SHORT);
    EXPECT_EQ(obj->logo_refs[0].file[0], 0);

    // Index 1 is one past the object's single reference. The call still answers 0 but gives the
    // reference no file.
    doc_point_set_index(1);  // the object has one reference
    BufferReader in3(f.data().data(), f.size());
    EXPECT_EQ(doc_read_point_file(obj, in3, DOC_FORM_CURRENT, 1), 0);
    EXPECT_EQ(obj->logo_refs[0].file[0], 0);
    // The directory listing and the counter are compared separately: a file left behind shows in
    // the first, a removal that was not counted in the second.
    EXPECT_EQ(temp_files(), before);
    EXPECT_EQ(sys_temp_count, temps_at_start);
}

TEST_F(PointFile, TheTextFormNeedsItsPointLinesAndAtLeastOnePathLine)
{
    // The points reach 2.5, so the 2.0 expected in the header below can come from this reference
    // width and not from their extent.
    obj->tail.sym.orig_width = 2;
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int rc;
    } cases[] = {
        {"path count 0 reads one path line",
         {"9018 3 1 0.0 0.0", "9018 3 2 2.5 0.0", "9018 3 2 2.5 1.5", "9019 10 0 0 3 138 0 0 0 2.5 1.5 0"},
         0},
        {"no path line", {"9018 3 1 0.0 0.0", "9018 3 2 2.5 0.0", "9018 3 2 2.5 1.5"}, DOCPT_ERR_LINE_PATH},
        {"another record among the points",
         {"9018 3 1 0.0 0.0", "d503 1 12.5 30", "9018 3 2 2.5 1.5"},
         DOCPT_ERR_LINE_POINT},
        {"a point line short of values", {"9018 3 1 0.0"}, DOCPT_ERR_LINE_POINT},
    };
    // The number behind the record code counts the values that follow: 3 for a point (code, x, y)
    // and 10 for a path (five integers, four box values and a last one).
    for (const Case& c : cases) {
        obj->flags = 0;
        obj->logo_refs[0].file[0] = 0;
        doc_point_reset();
        TextLines lines(c.lines);
        EXPECT_EQ(doc_read_point_file_text(obj, lines, 3), c.rc) << c.what;
        // A failed read must leave the reference unnamed, so there is nothing to remove before the
        // next case.
        if (c.rc != 0) {
            EXPECT_EQ(obj->logo_refs[0].file[0], 0) << c.what;
            continue;
        }
        const Bytes file = read_bytes(ref_path());
        const std::vector<Record> r = records_of(file);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_FLOAT_EQ(r[2].x, 2.5f);
        // The header started with a path count of 0, and the one path line that was read makes it
        // 1.
        EXPECT_EQ(get_le16(&file[16]), 1);
        EXPECT_EQ(get_le32(&file[158 + 12]), 138u);
        // The box starts 20 bytes into the path record, behind five 32-bit integers. Its third
        // value, the right edge, is therefore at 28.
        EXPECT_FLOAT_EQ(get_le_f32(&file[158 + 28]), 2.5f);
        EXPECT_EQ(get_le_f32(&file[52]), 2.0f) << "the reference width";
        EXPECT_TRUE(obj->flags & OBJF_FLOATPOINTS);
        doc_remove_tempfile(obj->logo_refs[0].file);
    }
    EXPECT_EQ(sys_temp_count, temps_at_start);
}

TEST_F(PointFile, ACopyAtPosition1000MovesEveryOffsetBy1000)
{
    char name[LOGO_NAME_MAX] = "";
    // Five points in two paths, so the path index lies at 128 + 50 = 178 and the paths' own
    // offsets are 138 and 168.
    ASSERT_EQ(logo_write_points(layer_of({{{1, 0, 0}, {2, 10, 0}, {2, 10, 5}}, {{1, 2, 3}, {2, 4, 3}}}), name, nullptr,
                                LOGO_KIND_TEMP, nullptr, nullptr, 0),
              0);
    const Bytes original = read_bytes(temp + name);
    const int src = open((temp + name).c_str(), O_RDONLY);
    const int stream = memfd_create("stream", 0);
    // Filler that puts the copy at position 1000. Offsets in a copied point file count from the
    // start of the stream, not from the copied header.
    const Bytes junk(1000, 0x5A);
    ASSERT_EQ(write(stream, junk.data(), junk.size()), 1000);
    ASSERT_EQ(doc_copy_point_file(src, stream), 0);
    EXPECT_EQ(lseek(src, 0, SEEK_CUR), off_t(original.size())) << "the source is read to its end";
    EXPECT_EQ(lseek(stream, 0, SEEK_CUR), off_t(1000 + original.size()));
    close(src);

    const Bytes copied = fd_bytes(stream);
    ASSERT_EQ(copied.size(), 1000 + original.size());
    const uint8_t* h = &copied[1000];
    EXPECT_EQ(get_le32(h + 12), 1128u);
    EXPECT_EQ(get_le32(h + 18), 1128u + 10 * 5);
    // The path entries are moved as well as the header's two offsets. Leaving them out would give
    // a header that is right and paths that point 1000 bytes too low.
    EXPECT_EQ(get_le32(&copied[1178 + 12]), 138u + 1000);
    EXPECT_EQ(get_le32(&copied[1178 + 40 + 12]), 168u + 1000);
    // The rest of the header is copied unchanged. Bytes 20 and 21 are the upper half of the index
    // offset, and they stay 0 because both 178 and 1178 fit in the lower 16 bits.
    EXPECT_EQ(Bytes(h + 20, h + 128), Bytes(&original[20], &original[128]));

    // Back out of the stream: the file as it was.
    lseek(stream, 1000, SEEK_SET);
    // The source now stands at 1000 and the target at 0, so the offsets move down again: 1128
    // becomes 128 and the bytes match the original.
    const int back = memfd_create("back", 0);
    ASSERT_EQ(doc_copy_point_file(stream, back), 0);
    EXPECT_EQ(fd_bytes(back), original);
    close(back);

    // A header whose points lie past the stream's end is refused.
    Bytes lying = copied;
    // Byte 8 of the header is the point count. 100000 points would need 1000000 bytes, far more
    // than the stream holds.
    put_le32(&lying[1000 + 8], 100000);
    const int bad = memfd_create("bad", 0);
    write(bad, lying.data(), lying.size());
    // The copy begins at the current position, so the descriptor has to stand on the header and
    // not at the end where the write left it.
    lseek(bad, 1000, SEEK_SET);
    const int sink = memfd_create("sink", 0);
    EXPECT_EQ(doc_copy_point_file(bad, sink), DOCPT_ERR_SHORT);
    close(bad);
    close(sink);
    close(stream);
}

TEST_F(PointFile, UndoStreamsCarryPointFilesContainersAndMissingFiles)
{
    char name[LOGO_NAME_MAX] = "";
    ASSERT_EQ(logo_write_points(layer_of({{{1, 1, 1}, {2, 5, 1}, {2, 5, 4}}}), name, nullptr, LOGO_KIND_TEMP, nullptr,
                                nullptr, 0),
              0);
    std::snprintf(obj->logo_refs[0].file, sizeof obj->logo_refs[0].file, "%s", name);
    const Bytes original = read_bytes(ref_path());
    const int stream = memfd_create("undo", 0);
    // Seven bytes in front make sure that saving and loading work from the current position and
    // not from 0.
    write(stream, "0123456", 7);
    ASSERT_EQ(doc_save_object_points(obj, stream, 0), 0);
    const off_t end = lseek(stream, 0, SEEK_CUR);
    // The original has 128 + 30 + 40 = 198 bytes. Overwriting it with 300 means that the load must
    // replace the content and shorten the file too.
    write_bytes(ref_path(), Bytes(300, 1));  // the point data changed since
    lseek(stream, 7, SEEK_SET);
    ASSERT_EQ(doc_load_object_points(obj, stream, 0), 0);
    // Several objects can follow one another in a stream, so a load has to stop exactly where the
    // save did.
    EXPECT_EQ(lseek(stream, 0, SEEK_CUR), end) << "the stream is left behind the data";
    EXPECT_EQ(read_bytes(ref_path()), original);

    // A reference without file goes as an empty point file.
    char other[LOGO_NAME_MAX];
    // The name is put aside because the save needs an empty reference, while the load needs a
    // named one to write to.
    std::snprintf(other, sizeof other, "%s", obj->logo_refs[0].file);
    obj->logo_refs[0].file[0] = 0;
    const off_t at = lseek(stream, 0, SEEK_END);
    ASSERT_EQ(doc_save_object_points(obj, stream, 0), 0);
    std::snprintf(obj->logo_refs[0].file, sizeof obj->logo_refs[0].file, "%s", other);
    lseek(stream, at, SEEK_SET);
    ASSERT_EQ(doc_load_object_points(obj, stream, 0), 0);
    const Bytes empty = read_bytes(ref_path());
    // A bare header: no points, and the offset at byte 12 still gives 128, where they would begin.
    ASSERT_EQ(empty.size(), 128u);
    EXPECT_EQ(get_le32(&empty[8]), 0u);
    EXPECT_EQ(get_le32(&empty[12]), 128u);
    EXPECT_EQ(doc_save_object_points(obj, stream, 3), DOCPT_ERR_ARG) << "no such reference";

    // An object with a container carries the container.
    obj->flags = OBJF_OUTLINE;
    obj->outline = container_of({layer_of({{{1, 0, 0}, {2, 3, 3}}}, 0xFF0000)});
    const off_t c_at = lseek(stream, 0, SEEK_END);
    ASSERT_EQ(doc_save_object_points(obj, stream, 0), 0);
    // The container is freed before the load, so the one found afterwards must have been built
    // from the stream.
    cnta_free(obj->outline);
    obj->outline = nullptr;
    lseek(stream, c_at, SEEK_SET);
    ASSERT_EQ(doc_load_object_points(obj, stream, 0), 0);
    ASSERT_NE(obj->outline, nullptr);
    EXPECT_EQ(cnta_query(obj->outline, CNTAQ_POINTS, nullptr), 2);
    cnta_free(obj->outline);
    obj->outline = nullptr;
    close(stream);
    // The reference's name was put back after the empty save, and name still holds the same file.
    doc_remove_tempfile(name);
}

TEST_F(PointFile, SymbolNamesThatLeaveTheSymbolDirectoryAreRefused)
{
    // A file beside the symbol directory that a name from a document aims at.
    write_bytes(root + "/victim", Bytes(10, 7));
    // The source exists, so a missing file cannot be the reason why the adoption below fails.
    write_bytes(temp + "SRC.TMP", Bytes(90, 0));
    DocObject sym{};
    sym.type = OBJ_LOGO;
    const int stream = memfd_create("undo", 0);
    // Four ways out of a flat directory: climbing up, a subdirectory, an absolute path and the
    // parent itself. Save, load and adopt each have to check the name, as each is called on its
    // own.
    for (const char* bad : {"../../../victim", "sub/x", "/etc/passwd", ".."}) {
        std::snprintf(sym.name, sizeof sym.name, "%s", bad);
        EXPECT_EQ(doc_save_object_points(&sym, stream, 0), DOCPT_ERR_ARG) << bad;
        EXPECT_EQ(doc_load_object_points(&sym, stream, 0), DOCPT_ERR_ARG) << bad;
        EXPECT_FALSE(doc_adopt_point_file(&sym, "SRC.TMP")) << bad;
    }
    // A refused save must fail before it writes, or a later load would find half a record in the
    // stream.
    EXPECT_EQ(fd_bytes(stream).size(), 0u);
    EXPECT_EQ(read_bytes(root + "/victim"), Bytes(10, 7));
    close(stream);
}

// A point file of the geometry code (layout 0x200) from points.
std::string vector_file(const std::string& path, const std::vector<PathPoint>& pts)
{
    // The mode truncates, so the cases below can reuse one name without leftovers from a longer
    // file. The path is returned so that the call can stand inside the adopting call.
    FILE* f = std::fopen(path.c_str(), "w+b");
    vecfile_write(f, pts.data(), int(pts.size()));
    std::fclose(f);
    return path;
}

// A symbol's points go into the symbol directory, made on first use.
TEST_F(PointFile, ASymbolIsStoredInASymbolDirectoryMadeOnFirstUse)
{
    // The directory is removed first, so the adoption must create it before it can write NEU.LGO.
    ASSERT_EQ(std::system(("rm -rf '" + logos + "'").c_str()), 0);
    DocObject sym{};
    sym.type = OBJ_LOGO;
    sym.width_factor = 1.0;
    std::snprintf(sym.name, sizeof sym.name, "NEU");
    ASSERT_TRUE(doc_adopt_point_file(&sym, vector_file(temp + "neu.tmp", {{1, 1, 2}, {2, 5, 2}, {2, 5, 6}}).c_str()));
    EXPECT_EQ(records_of(read_bytes(logos + "/NEU.LGO")).size(), 3u);
}

TEST_F(PointFile, AdoptingAPointFileFollowsItsRules)
{
    // Stored points are relative to the object's position, so (1, 2) becomes (0, 0) in the
    // expected records.
    obj->x = 1;
    obj->y = 2;
    // 400 spline points: the 181st and the 362nd are written as knots.
    std::vector<PathPoint> run{{1, 1, 2}};
    // The last point is (1 + 4, 2 + 8), which gives (4, 8) relative to the object.
    for (int i = 1; i <= 400; ++i) run.push_back({PT_SPLINE, 1 + i * 0.01, 2 + i * 0.02});
    ASSERT_TRUE(doc_adopt_point_file(obj, vector_file(temp + "run.tmp", run).c_str()));
    std::vector<Record> r = records_of(read_bytes(ref_path()));
    ASSERT_EQ(r.size(), 401u);
    // A knot has code 3 and the other spline points keep 5. The distance is 181 points, and the
    // next knot would be the 543rd, beyond this run.
    for (size_t i = 1; i <= 400; ++i) EXPECT_EQ(r[i].code, (i == 181 || i == 362) ? 3 : 5) << i;
    EXPECT_FLOAT_EQ(r[0].x, 0) << "relative to the object";
    EXPECT_FLOAT_EQ(r[400].y, 8);
    EXPECT_NEAR(obj->width, 4, 1e-5) << "the size from the points";
    EXPECT_NEAR(obj->tail.sym.orig_height, 8, 1e-5);
    EXPECT_EQ(obj->width_factor, 1.0);

    struct Case {
        const char* what;
        std::vector<PathPoint> in;
        std::vector<Record> out;
    } cases[] = {
        {"a path ends with a line point before the next move",
         {{129, 1, 2}, {5, 2, 2}, {1, 5, 5}, {2, 6, 6}},
         {{1, 0, 0}, {2, 1, 0}, {1, 4, 3}, {2, 5, 4}}},
        {"a repeated point is dropped",
         {{1, 1, 2}, {2, 2, 2}, {2, 2, 2}, {2, 3, 3}},
         {{1, 0, 0}, {2, 1, 0}, {2, 2, 1}}},
        {"a repeated point ends a spline run with its own code",
         {{1, 1, 2}, {4, 2, 2}, {2, 2, 2}},
         {{1, 0, 0}, {2, 1, 0}}},
        {"a move at the end of the last path still starts a path",
         {{1, 1, 2}, {2, 2, 2}, {1, 2, 2}, {2, 3, 3}},
         {{1, 0, 0}, {2, 1, 0}, {1, 1, 0}, {2, 2, 1}}},
    };
    for (const Case& c : cases) {
        // Clears the reference height left by the previous adoption, so that it is not taken for
        // one the object brought along.
        obj->tail.sym.orig_height = 0;
        ASSERT_TRUE(doc_adopt_point_file(obj, vector_file(temp + "case.tmp", c.in).c_str())) << c.what;
        r = records_of(read_bytes(ref_path()));
        ASSERT_EQ(r.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].code, c.out[i].code) << c.what << " " << i;
            EXPECT_FLOAT_EQ(r[i].x, c.out[i].x) << c.what << " " << i;
            EXPECT_FLOAT_EQ(r[i].y, c.out[i].y) << c.what << " " << i;
        }
    }
    // A reference size the object has is kept in the header.
    obj->tail.sym.orig_width = 50;
    obj->tail.sym.orig_height = 60;
    // The file still holds the last case, whose points span 2 by 1. The object's size must
    // nevertheless come out as the 50 by 60 set here.
    ASSERT_TRUE(doc_adopt_point_file(obj, (temp + "case.tmp").c_str()));
    EXPECT_EQ(obj->width, 50);
    EXPECT_EQ(obj->height, 60);
    EXPECT_FALSE(doc_adopt_point_file(obj, "missing.tmp"));
    doc_remove_tempfile(obj->logo_refs[0].file);
}

TEST_F(PointFile, TemporaryFilesAreCopiedRemovedAndCounted)
{
    write_bytes(temp + "A.TMP", Bytes(3000, 9));
    char dest[LOGO_NAME_MAX] = "";
    // The name is given without its extension and finds A.TMP. The name of the new copy comes back
    // in dest.
    EXPECT_EQ(doc_copy_to_dir(DOC_KIND_TEMP, "A", dest), 0);
    ASSERT_NE(dest[0], 0);
    EXPECT_EQ(read_bytes(temp + dest), Bytes(3000, 9));
    EXPECT_EQ(sys_temp_count, temps_at_start + 1);
    // Both failing calls must leave dest as it was, since the lines below still use it for the
    // first copy.
    EXPECT_EQ(doc_copy_to_dir(DOC_KIND_TEMP, "", dest), -1);
    EXPECT_EQ(doc_copy_to_dir(DOC_KIND_TEMP, "MISSING", dest), -1);
    EXPECT_TRUE(doc_file_exists((temp + dest).c_str()));
    EXPECT_FALSE(doc_file_exists((temp + "MISSING.TMP").c_str()));
    EXPECT_FALSE(doc_file_exists(""));

    doc_remove_tempfile("");
    // An empty name removes nothing and must not lower the counter either.
    EXPECT_EQ(sys_temp_count, temps_at_start + 1);
    // Only files of the temporary directory go.
    write_bytes(root + "/outside.tmp", Bytes(1, 0));
    // An absolute path and one that climbs out of the directory are both ignored, and the counter
    // must not change for them: after the one real removal it has to be back at its start value.
    doc_remove_tempfile((root + "/outside.tmp").c_str());
    doc_remove_tempfile("../outside.tmp");
    EXPECT_TRUE(test_files::exists(root + "/outside.tmp"));
    doc_remove_tempfile(dest);
    EXPECT_FALSE(test_files::exists(temp + dest));
    EXPECT_EQ(sys_temp_count, temps_at_start);
}

TEST_F(PointFile, APointStreamBecomesTheObjectsContainer)
{
    OutlineContainer* c =
        container_of({layer_of({{{1, 0, 0}, {2, 1, 1}}}, 0xFF0000), layer_of({{{1, 5, 5}, {2, 6, 6}}}, 0x00FF00)});
    const int fd = memfd_create("stream", 0);
    cnta_write(c, fd);
    // The container was written from position 0, so the position now is its length.
    const int64_t size = lseek(fd, 0, SEEK_CUR);
    cnta_free(c);

    lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(doc_read_point_stream(obj, fd, 0), DOCPT_ERR_ARG);
    // The container needs more bytes than half its size, so the given record length has to limit
    // the read.
    EXPECT_EQ(doc_read_point_stream(obj, fd, size / 2), DOCPT_ERR_ARG) << "a container longer than its record";
    EXPECT_EQ(obj->outline, nullptr);
    // The refused calls may have moved the position, so the good one starts again from 0.
    lseek(fd, 0, SEEK_SET);
    ASSERT_EQ(doc_read_point_stream(obj, fd, size), 0);
    ASSERT_NE(obj->outline, nullptr);
    EXPECT_EQ(cnta_query(obj->outline, CNTAQ_LAYERS, nullptr), 2);
    EXPECT_TRUE(obj->opmask & OPM_COLOR) << "several layers refuse colour changes";
    // The object's container belongs to the test here, as the fixture's TearDown does not free it.
    cnta_free(obj->outline);
    obj->outline = nullptr;
    close(fd);
}

}  // namespace
