// Surroundings of the document file tests: the headless toolkit, the bus
// and the layers running, a temporary directory of the test's own, fresh
// document contexts, objects of every type filled with distinctive values,
// writing to and reading from bytes, a field-by-field dump of what a
// document keeps in its file, and an independent parser of the records.
#pragma once

#include <gtest/gtest.h>

#include "../support/files.h"

#include "core/arry.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/moddata.h"
#include "document/object.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "render/bitmaps/bmpimage.h"
#include "render/vcache.h"
#include "document/objframe.h"
#include "text/text.h"
#include "text/textstore.h"
#include "text/texttabs.h"
#include "tools/meas.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace docfile_test {

using Bytes = std::vector<uint8_t>;

using test_files::hex;

// ---------------------------------------------------------------- records

// One record of a written document, found without the reader.
struct Rec {
    uint32_t tag;
    // Counts elements, not bytes. It stays 0 for a tag of type ELEM_NONE, which has no count word
    // in the file.
    uint32_t count;
    size_t at;       // offset of the tag
    // Four bytes after the tag for a bare marker, eight when a count word stands between them.
    size_t payload;  // offset of the payload
    size_t size;     // payload bytes
};

// What parse found. When ok is false, recs still holds the records that were complete before the
// walk stopped, so check ok before relying on the whole list.
struct Parsed {
    int32_t magic = 0, version = 0, blocks = 0;
    std::vector<int32_t> table;
    std::vector<Rec> recs;
    bool ok = false;
};

// Walks the header and every record; the embedded point file's payload is
// its points and the path records of the paths counted just before.
inline Parsed parse(const Bytes& b)
{
    Parsed p;
    // Without the full 12-byte header nothing is read, and the result keeps its zeros with ok
    // false.
    if (b.size() < 12) return p;
    p.magic = int32_t(get_le32(&b[0]));
    p.version = int32_t(get_le32(&b[4]));
    p.blocks = int32_t(get_le32(&b[8]));
    size_t at = 12;
    // The table has one 32-bit word per block, and the records start right behind it: with blocks
    // = 3, at moves from 12 to 24. A negative count reads no words, and a cut-off table ends the
    // loop early.
    for (int32_t i = 0; i < p.blocks && at + 4 <= b.size(); ++i, at += 4) p.table.push_back(int32_t(get_le32(&b[at])));
    // An embedded point record counts only its points, so the number of paths has to be carried
    // over from the latest TAG_POINTS_PATHS record, whose first word holds it in the low 16 bits.
    uint32_t paths = 0;
    // One to three left-over bytes end the loop too; at then differs from the size and ok stays
    // false.
    while (at + 4 <= b.size()) {
        // Starts out as a bare marker with no count and no payload; the branch below widens it for
        // tags that carry elements.
        Rec r{get_le32(&b[at]), 0, at, at + 4, 0};
        const int type = doc_tag_type(r.tag);
        if (type != ELEM_NONE) {
            if (at + 8 > b.size()) return p;
            r.count = get_le32(&b[at + 4]);
            r.payload = at + 8;
            // A point takes 10 bytes and a path record 40, so 5 points with 1 path make 5 * 10 +
            // 40 = 90 bytes. Other records take the count times the element size of their type.
            r.size = r.tag == TAG_EMBEDDED_POINTS ? size_t(r.count) * 10 + size_t(paths) * 40
                                                  : size_t(r.count) * doc_elem_size(DOC_ELEM_NATIVE, type);
        }
        if (r.tag == TAG_POINTS_PATHS) paths = get_le32(&b[r.payload]) & 0xFFFF;
        // A payload reaching past the end stops the walk, and the incomplete record is not added.
        if (r.payload + r.size > b.size()) return p;
        p.recs.push_back(r);
        at = r.payload + r.size;
    }
    // Only a walk that ends exactly on the last byte counts as a full parse.
    p.ok = at == b.size();
    return p;
}

// Keeps file order and repeated tags, so a test can compare the whole sequence of records at once.
inline std::vector<uint32_t> tags_of(const Parsed& p)
{
    std::vector<uint32_t> t;
    for (const Rec& r : p.recs) t.push_back(r.tag);
    return t;
}

inline bool has_tag(const Parsed& p, uint32_t tag)
{
    for (const Rec& r : p.recs)
        if (r.tag == tag) return true;
    return false;
}

// nth counts from 0 among the records with this tag; the result is null when there are too few.
// The pointer leads into p.recs, so p must outlive it and its list must not change meanwhile.
inline const Rec* find_tag(const Parsed& p, uint32_t tag, int nth = 0)
{
    // The decrement sits behind the tag comparison, so records with other tags do not use up nth.
    for (const Rec& r : p.recs)
        if (r.tag == tag && nth-- == 0) return &r;
    return nullptr;
}

// Appends records of the current form to hand-made files.
struct RecWriter {
    // The file so far. The methods only append to it, so the order of calls is the order in the
    // file, and header has to come first.
    Bytes b;
    // Writes four bytes, low byte first. Signed values are cast on the way in and keep their bit
    // pattern, so -1 becomes four bytes of FF.
    void i32(uint32_t v)
    {
        uint8_t x[4];
        put_le32(x, v);
        b.insert(b.end(), x, x + 4);
    }
    // Writes the layout parse expects: magic, version, block count, then one zero word per block.
    // Two blocks give 12 + 2 * 4 = 20 bytes.
    void header(int32_t blocks, int32_t version = DOC_FORMAT_VERSION)
    {
        b.insert(b.end(), DOC_MAGIC_CURRENT, DOC_MAGIC_CURRENT + 4);
        i32(uint32_t(version));
        i32(uint32_t(blocks));
        for (int32_t i = 0; i < blocks; ++i) i32(0);
    }
    // For tags of type ELEM_NONE. With another tag a reader would take the next four bytes for the
    // count.
    void mark(uint32_t tag) { i32(tag); }
    // The count is the number of values, so three values take 4 + 4 + 3 * 4 = 20 bytes.
    void ints(uint32_t tag, std::initializer_list<int32_t> v)
    {
        i32(tag);
        i32(uint32_t(v.size()));
        for (int32_t x : v) i32(uint32_t(x));
    }
    void dbl(uint32_t tag, double v)
    {
        i32(tag);
        i32(1);
        uint8_t x[8];
        put_le_f64(x, v);
        b.insert(b.end(), x, x + 8);
    }
    // The count comes from doc_string_count and the gap behind the text is filled with zeros. This
    // needs a count no smaller than the text length, since the subtraction is unsigned and would
    // wrap.
    void str(uint32_t tag, const std::string& s)
    {
        i32(tag);
        const uint32_t n = doc_string_count(s.size());
        i32(n);
        b.insert(b.end(), s.begin(), s.end());
        b.insert(b.end(), n - s.size(), 0);
    }
    // Writes the count as given, without comparing it with the payload, so a test can also build
    // records whose count and bytes disagree.
    void raw(uint32_t tag, uint32_t count, const Bytes& payload)
    {
        i32(tag);
        i32(count);
        b.insert(b.end(), payload.begin(), payload.end());
    }
};

// ---------------------------------------------------------------- files

// A file holding the bytes, positioned at its start (a memory file).
inline FILE* file_of(const Bytes& b)
{
    // The memory file has no name in any directory and vanishes when its last descriptor is
    // closed, so there is nothing to delete afterwards.
    const int fd = memfd_create("doc", 0);
    if (fd < 0) return nullptr;
    // An empty vector needs no write. A short write counts as a failure, and the descriptor is
    // closed here because no FILE has taken it over yet.
    if (!b.empty() && write(fd, b.data(), b.size()) != ssize_t(b.size())) {
        close(fd);
        return nullptr;
    }
    // The write left the offset at the end and fdopen keeps it, so without this seek the first
    // read would meet the end of the file. From fdopen on, fclose closes the descriptor as well.
    lseek(fd, 0, SEEK_SET);
    return fdopen(fd, "rb");
}

// The names in a directory, without "." and "..".
inline std::vector<std::string> list_dir(const std::string& dir)
{
    // Stays empty also when the directory cannot be opened. The names come in the order of
    // readdir, which is not sorted.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Takes the size from the end of the file and reads from offset 0 with pread, so the caller's
// position does not matter; it is left at the end. A failed seek or a short read gives an empty
// result.
inline Bytes bytes_of_fd(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    Bytes b(size_t(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

// ---------------------------------------------------------------- the fixture

class DocFileTest : public ::testing::Test {
  protected:
    // Brings up the toolkit, then the layers, then the bus; TearDown goes the other way round. A
    // failed ASSERT leaves at once, and the test body is then not run.
    void SetUp() override
    {
        xvt_headless_open(1024, 768);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        temp = test_files::make_scratch_dir("docfile");
        ASSERT_FALSE(temp.empty());
        // Sends the program's temporary files into the scratch directory. The entry is written
        // with a slash at its end, and the directory must exist by now.
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", temp.c_str());
        // Taken before the test body makes temporary files, so a test can compare the counter with
        // it later to find files left behind.
        temps_at_start = sys_temp_count;
        // Drops what was shown during start-up, so that the first call of shown returns only the
        // test's own messages.
        xvt_headless_clear_shown();
    }

    // Frees the documents while the layers and the bus still run, since their objects hold layers
    // and other module data, and removes the scratch directory last. The checks are EXPECTs so
    // that a failing step does not keep the later ones from running.
    void TearDown() override
    {
        for (DocContext* d : docs) free_doc(d);
        docs.clear();
        // The hook outlives the fixture, so a test that replaced it would otherwise pass its own
        // function on to the next test.
        doc_render_page = docwin_render_dib_default;
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_EQ(layr_exit(), 0);
        xvt_headless_close();
        test_files::remove_scratch_dir(temp);
    }

    // A fresh document as the document windows make one (without window).
    DocContext* new_doc()
    {
        // calloc leaves pointers null and lists empty, which free_doc and the fill functions build
        // on. The lines below set the fields that need another start value.
        auto* d = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
        // Marks that there is no stored preview. Zero will not do, because free_doc treats numbers
        // from 0 up as a bitmap to free.
        d->stored_preview = -1;
        d->page_width = -1;
        d->page_height = -1;
        d->view_flags = VIEW_DEFAULT & ~uint32_t(VIEW_CACHE);
        d->kind = WINKIND_DOCUMENT;
        d->draw_mode = 1;
        d->view.scale_x = d->view.scale_y = 2.0;
        d->view.client_rect = RCT{0, 0, 600, 900};
        xform_init(&d->xform);
        d->object_defaults.width_factor = 1.0;
        // From here docs owns the document and TearDown frees it. A test that wants to be rid of
        // it sooner calls forget.
        docs.push_back(d);
        return d;
    }

    // Releases a document with all it owns but does not take it out of docs. Calling it directly
    // on a listed document would make TearDown free it a second time.
    static void free_doc(DocContext* d)
    {
        // The loop ends because obj_unlink_free takes the object off the list and last_object
        // moves on to the one before.
        while (d->last_object) {
            DocObject* o = d->last_object;
            // The last argument is 0 for an object that is a member of a group and 1 for the
            // others.
            obj_unlink_free(d, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
        }
        if (d->sheet_object) {
            // The sheet object is not in the object list and is released on its own. It is
            // detached from the cache first, while its memory is still valid.
            vcache_detach(d, d->sheet_object);
            std::free(d->sheet_object);
        }
        // free accepts null, so a note or text that was never set needs no check.
        std::free(d->info_note);
        for (char* t : d->info_texts) std::free(t);
        module_data_free_all(&d->module_data);
        meas_doc_free(d);
        if (d->stored_preview >= 0) bmp_free(d->stored_preview);
        std::free(d);
    }

    // Frees a document before the test ends and drops it from docs, so TearDown does not free it
    // again. A pointer that is not listed is ignored.
    void forget(DocContext* d)
    {
        for (size_t i = 0; i < docs.size(); ++i)
            if (docs[i] == d) {
                free_doc(d);
                docs.erase(docs.begin() + long(i));
                return;
            }
    }

    // The document as written; empty when doc_write failed.
    Bytes write(DocContext* d, int mode = DOC_MODE_CURRENT, int flags = DOC_WRITE_SAVE)
    {
        const int fd = memfd_create("out", 0);
        EXPECT_GE(fd, 0);
        const int rc = doc_write_fd(fd, d, flags, mode);
        // Only the answer 1 counts as success. The bytes must be fetched before the close, because
        // the memory file goes away with its descriptor.
        Bytes b = rc == 1 ? bytes_of_fd(fd) : Bytes();
        close(fd);
        return b;
    }

    // A fresh document read from the bytes; *rc gets doc_read's answer.
    DocContext* read(const Bytes& b, int flags = 0, int* rc = nullptr)
    {
        // The document belongs to docs and is returned even when reading failed, perhaps partly
        // filled. A test that expects failure has to look at *rc, which is 0 as well when no file
        // could be opened.
        DocContext* d = new_doc();
        FILE* f = file_of(b);
        EXPECT_NE(f, nullptr);
        const int r = f ? doc_read(f, d, flags) : 0;
        if (f) std::fclose(f);
        if (rc) *rc = r;
        return d;
    }

    // Message texts shown since the last call.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown()) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }

    // Passes its arguments on to docwin_render_dib. TearDown puts it into doc_render_page as the
    // standard renderer.
    static int32_t docwin_render_dib_default(DocContext* d, int64_t* size, int edge, int bits, int flags);

    std::string temp;
    int32_t temps_at_start = 0;
    // The documents made by new_doc, those from read included, which TearDown still has to free.
    std::vector<DocContext*> docs;
};

inline int32_t DocFileTest::docwin_render_dib_default(DocContext* d, int64_t* size, int edge, int bits, int flags)
{
    return docwin_render_dib(d, size, edge, bits, flags);
}

// ---------------------------------------------------------------- objects

inline OutlineContainer* container(std::initializer_list<uint32_t> colours, double k)
{
    OutlineContainer* c = cnta_new(int(colours.size()));
    int n = 0;
    for (uint32_t rgb : colours) {
        PathLayer* layer = layr_new(1);
        PointPool* pool = pool_new(5);
        // Each further layer is shifted by 5 in both coordinates. With k = 2 the first layer
        // reaches from (0, 0) to (20, 5) and the second from (5, 5) to (25, 10).
        const double o = 5.0 * n++;
        // The fifth point repeats the first one and so closes the rectangle.
        const PathPoint pts[5] = {{PT_MOVE, o, o},
                                  {PT_LINE, o + 10 * k, o},
                                  {PT_LINE, o + 10 * k, o + 5},
                                  {PT_LINE, o, o + 5},
                                  {PT_LINE, o, o}};
        for (const PathPoint& p : pts) pool_append_point(pool, &p);
        // Pool and layer are handed over by address and not freed here. The colour is set before
        // the layer goes into the container, while this function still holds it.
        layr_append_pool(layer, &pool);
        ColorSpec cs{};
        col_rgb_to_spec(int32_t(rgb), &cs);
        layr_set_colour(layer, &cs);
        cnta_append_layer(c, &layer);
    }
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    return c;
}

// A point file of layout 0x400 in the temporary directory; its name.
inline std::string point_file(double k)
{
    OutlineContainer* c = container({0x112233}, k);
    PathLayer* all = layr_new(1);
    PathLayer* l = nullptr;
    cnta_get_layer(c, 0, &l);
    // l is the container's layer, so it has to be appended before the container is freed.
    layr_append_layer(all, l, 0);
    cnta_free(c);
    // Empty on entry; logo_write_points fills in the name of the file it made.
    char name[LOGO_NAME_MAX] = "";
    EXPECT_EQ(logo_write_points(all, name, nullptr, LOGO_KIND_TEMP, nullptr, nullptr, 0), 0);
    return name;
}

// Sets the plain RGB value and the matching CMYK specification together. The name is made last,
// because it is built from the components and the model.
inline void set_colour(DocObject* o, uint32_t rgb, const char* table)
{
    o->color = rgb;
    // dump_object compares the specification byte by byte, so unused bytes must be zero too. With
    // a null table this also leaves the source empty.
    std::memset(&o->color_spec, 0, sizeof o->color_spec);
    const int32_t v = int32_t(rgb);
    col_rgb_to_cmyk(&v, &o->color_spec);
    o->color_spec.model = COLOR_MODEL_CMYK;
    col_spec_make_name(&o->color_spec);
    o->color_spec.value = 7;
    if (table) std::snprintf(o->color_spec.source, sizeof o->color_spec.source, "%s", table);
}

// Adds a block whose bytes are easy to tell apart: size 5 and seed 9 give 9, 12, 15, 18, 21. The
// list is passed by address because a fresh document has none yet. Bit 0 of value marks a block
// that dump_doc leaves out.
inline void add_module_block(ModuleDataList** list, int32_t owner, int size, int seed, int32_t value = 0)
{
    const int slot = module_data_add(list, owner);
    ModuleDataItem* it = &(*list)->items[slot];
    it->value = value;
    module_data_alloc(it, size);
    for (int i = 0; i < size; ++i) it->data[i] = uint8_t(seed + 3 * i);
}

// The fields every object keeps in the file, from k.
inline void fill_common(DocObject* o, int k)
{
    // Offsets and factors differ from field to field so that mixed-up fields show in the dump: k =
    // 1 gives y = 11, x = 22, width = 41, height = 13 and a width factor of 1.1.
    const double d = k;
    o->y = 10 + d;
    o->x = 20 + 2 * d;
    o->width = 40 + d;
    o->height = 12 + d;
    o->width_factor = 1 + d / 10;
    o->text_align = k % 4;
    o->rotation = 15 * d;
    o->slant = 3 * d;
    // The two mirrors are bits 0 and 1 of k, so k from 0 to 3 runs through all four combinations.
    o->mirror_x = int16_t(k & 1);
    o->mirror_y = int16_t((k >> 1) & 1);
    o->contour_mode = int16_t(k & 1);
    o->contour_on = 1;
    for (int i = 0; i < 5; ++i) o->contour_dist[i] = 0.5 * d + i;
    o->contour_corner_limit = int16_t(k & 1);
    o->contour_corner_angle = 30 + k;
    // Freeform goes with k divisible by 3 and perspective with a remainder of 1, so an object
    // never has both; k = 2 has neither. The corners are filled in any case, but the dump prints
    // them only for freeform.
    o->freeform = int16_t(k % 3 == 0);
    for (int i = 0; i < 4; ++i) o->corners[i] = DPoint{d + i, -d - i};
    o->perspective = int16_t(k % 3 == 1);
    o->persp_angle_a = o->perspective ? 0.1 * d : 0;
    o->persp_angle_b = o->perspective ? 0.2 * d : 0;
    o->sphere = k % 2 ? 3 : 0;
    o->sphere_width = o->sphere ? 30 + d : 0;
    o->sphere_height = o->sphere ? 20 + d : 0;
    o->arc_radius = 5 * d;
    o->arc_angle = 0.01 * d;
    // Assigns the whole word, so flags for a single type must be added afterwards, as add_object
    // does for bitmaps.
    o->flags2 = k & 1 ? OBJF2_LOOP_CHECK : OBJF2_CONTOUR_MERGE;
    // The factor runs from 1 to 7 and then repeats. Even the largest, 0x102030 * 7 = 0x70E150,
    // stays within 24 bits.
    set_colour(o, 0x102030u * uint32_t(k % 7 + 1), k % 2 ? "Hausfarben" : nullptr);
    add_module_block(&o->module_data, 0x10000000 + k, 3 + k, k);
}

// Creates the object, fills the common fields and then the tail of its type. The id is 1000 + k,
// so objects in one document need different values of k.
inline DocObject* add_object(DocContext* d, int32_t type, int k)
{
    DocObject* o = obj_create_as(d, type, 1000 + k);
    EXPECT_NE(o, nullptr);
    fill_common(o, k);
    const double v = k;
    switch (type) {
    case OBJ_FRAME: {
        ObjFrameTail& f = o->tail.frame;
        f.frame_style = k % 4;
        f.frame_param = 1 + k % 4;
        f.frame_values[0] = v;
        f.frame_values[1] = v + 0.5;
        f.frame_values[2] = v + 0.25;
        f.frame_extra_a = -v;
        f.frame_extra_b = 3 * v;
        break;
    }
    case OBJ_TEXT: {
        ObjTextTail& t = o->tail.text;
        std::snprintf(o->name, sizeof o->name, "Helvetica %d", k);
        std::snprintf(o->style_name, sizeof o->style_name, "Fett");
        // Contains a line break and a tab so that control characters have to survive the file as
        // well.
        const std::string text = "Schild " + std::to_string(k) + "\r\nZeile\tzwei";
        // Frees what the new object may already hold before replacing it. The extra byte from
        // calloc ends the string.
        std::free(t.text);
        t.text = static_cast<char*>(std::calloc(text.size() + 1, 1));
        std::memcpy(t.text, text.data(), text.size());
        o->href = 1;
        o->vref = 2;
        t.spacing_mode = 1;
        t.letter_spacing = 0.1 * v;
        t.italic_angle = 2 * v;
        t.line_spacing = 1.2 * v;
        t.top_factor = 0.7;
        t.bottom_factor = 0.2;
        std::free(t.runs);
        std::free(t.lines);
        std::free(t.line_widths);
        // The widths are not built anew, so the pointer must not keep leading to freed memory.
        t.line_widths = nullptr;
        // Count and capacity both have to match the two elements allocated for the runs.
        t.run_count = t.run_capacity = 2;
        t.runs = static_cast<TextAttr*>(std::calloc(2, sizeof(TextAttr)));
        for (int i = 0; i < 2; ++i) {
            TextAttr& a = t.runs[i];
            std::snprintf(a.font_name, sizeof a.font_name, "Schrift %d", k + i);
            std::snprintf(a.font_dir, sizeof a.font_dir, "Ordner %d", i);
            a.size_factor = 1 + 0.25 * i;
            a.width_factor = 0.9;
            a.spacing = 0.01 * (k + i);
            a.spacing_mode = i;
            a.slant = 3 * i;
            a.reserved = 0.5 * i;
            a.x_offset = 0.1 * i;
            a.y_offset = -0.2 * i;
            a.colour_value = 0x07000000u + uint32_t(k + i);
            a.colour.c = 10 * i + k;
            a.colour.k = 5;
            a.colour.model = COLOR_MODEL_CMYK;
            col_spec_make_name(&a.colour);
            std::snprintf(a.colour.source, sizeof a.colour.source, "Tabelle");
            // The second run starts at offset 5, inside the word "Schild", so the change of
            // attributes does not fall on a word boundary.
            a.start = 5 * i;
        }
        t.line_count = t.line_capacity = 2;
        t.lines = static_cast<TextLine*>(std::calloc(2, sizeof(TextLine)));
        for (int i = 0; i < 2; ++i) t.lines[i] = TextLine{12.5 * (i + 1), 1.2, 0, -100 * i, 0, 0, 0, 8 + i, 0};
        if (t.tabs) arry_destroy(t.tabs);
        t.tabs = text_tabs_new();
        text_tab_set(t.tabs, 0, TabStop{TAB_LEFT, 10 + v, ""});
        text_tab_set(t.tabs, 1, TabStop{TAB_DECIMAL, 30 + v, ","});
        break;
    }
    case OBJ_LOGO: {
        ObjSymbolTail& s = o->tail.sym;
        std::snprintf(o->name, sizeof o->name, "Pfeil%d", k);
        std::snprintf(o->style_name, sizeof o->style_name, "Symbole");
        std::snprintf(s.symbol_name, sizeof s.symbol_name, "arrow-%d", k);
        s.orig_width = 30 + v;
        s.orig_height = 20 + v;
        // Four different numbers, two of them negative: k = 1 gives -1, -2, 31, 21.
        s.src_box[0] = -v;
        s.src_box[1] = -2 * v;
        s.src_box[2] = 30 + v;
        s.src_box[3] = 20 + v;
        break;
    }
    case OBJ_VECTOR: {
        ObjSymbolTail& s = o->tail.sym;
        s.orig_width = 10 * v;
        s.orig_height = 5 + v;
        s.src_box[2] = s.orig_width;
        s.src_box[3] = s.orig_height;
        o->flags |= OBJF_FLOATPOINTS;
        break;
    }
    case OBJ_BITMAP:
        std::snprintf(o->name, sizeof o->name, "bild%d.png", k);
        std::snprintf(o->tail.bmp.dir, sizeof o->tail.bmp.dir, "/home/schilder/bilder");
        o->tail.bmp.image_a = 640;
        o->tail.bmp.image_b = 480;
        o->tail.bmp.image_c = 24;
        o->flags2 |= OBJF2_CACHE_EXACT;
        break;
    case OBJ_DOCREF:
        std::snprintf(o->name, sizeof o->name, "teil%d.mor", k);
        std::snprintf(o->tail.docref.dir, sizeof o->tail.docref.dir, "/home/schilder/teile");
        o->tail.docref.ref_width = 100 + v;
        o->tail.docref.ref_height = 50 + v;
        break;
    case OBJ_GROUP:
        o->tail.group.ref_width = 70 + v;
        o->tail.group.ref_height = 35 + v;
        break;
    case OBJ_PLUGIN:
        std::snprintf(o->name, sizeof o->name, "Modul %d", k);
        o->tail.plug.module_id = 0x10000040 + k;
        o->tail.plug.plugin_value_a = 1.5 * v;
        o->tail.plug.plugin_value_b = -v;
        break;
    default:
        break;
    }
    return o;
}

// The reference box of point data: the extent of its points.
inline void set_point_box(DocObject* o, int layers, int k)
{
    // Follows the geometry of container: the last layer is shifted by 5 * (layers - 1). Two layers
    // with k = 2 give a box from (0, 0) to (25, 10). The count and k must be those the points were
    // made with.
    const double far = 5.0 * (layers - 1);
    ObjSymbolTail& s = o->tail.sym;
    s.src_box[0] = s.src_box[1] = 0;
    s.src_box[2] = far + 10.0 * k;
    s.src_box[3] = far + 5;
    s.orig_width = s.src_box[2];
    s.orig_height = s.src_box[3];
}

// A point-data object with its outline container (OBJF_OUTLINE).
inline DocObject* add_outline_object(DocContext* d, int k, std::initializer_list<uint32_t> colours)
{
    DocObject* o = add_object(d, OBJ_VECTOR, k);
    o->outline = container(colours, k);
    o->flags |= OBJF_OUTLINE;
    // Replaces the box add_object set, which knows nothing of the number of layers.
    set_point_box(o, int(colours.size()), k);
    return o;
}

// A point-data object with a point file at reference 0.
inline DocObject* add_pointfile_object(DocContext* d, int k)
{
    DocObject* o = add_object(d, OBJ_VECTOR, k);
    const std::string name = point_file(k);
    std::snprintf(o->logo_refs[0].file, sizeof o->logo_refs[0].file, "%s", name.c_str());
    // point_file writes a single layer, so the box ends at (10 * k, 5).
    set_point_box(o, 1, k);
    return o;
}

// Page, view, sheet, texts and module data of a document.
inline void fill_document(DocContext* d)
{
    d->page_width = 600;
    d->page_height = 300;
    d->margin_top = 10;
    d->margin_bottom = 11;
    d->margin_left = 12;
    d->margin_right = 13;
    d->unit = 1;
    d->draw_mode = 1;
    d->view_flags = VIEW_GRID | VIEW_SMOOTH | VIEW_GUIDES | VIEW_GUIDES_MAGNETIC | VIEW_DIMENSIONS;
    std::snprintf(d->creator, sizeof d->creator, "Meier");
    std::snprintf(d->created, sizeof d->created, "01.02.2024");
    std::snprintf(d->saved_version, sizeof d->saved_version, "7.0");
    // Allocated with calloc because free_doc releases it with free.
    d->info_note = static_cast<char*>(std::calloc(DOC_TEXT_LEN, 1));
    std::snprintf(d->info_note, DOC_TEXT_LEN, "Fenster links");
    // Only slot 2 is set, so a text that comes back in another slot changes the dump.
    d->info_texts[2] = static_cast<char*>(std::calloc(DOC_INFO_TEXT_LEN, 1));
    std::snprintf(d->info_texts[2], DOC_INFO_TEXT_LEN, "Kunde Schulz");
    // Makes the sheet object that the lines below fill, so it has to run before them and after the
    // page size is set.
    obj_create_page(d, d->page_width, d->page_height);
    d->sheet_in_use = 1;
    ObjFrameTail& f = d->sheet_object->tail.frame;
    f.frame_style = 2;
    f.frame_param = 3;
    f.frame_values[0] = 4;
    f.frame_values[1] = 5;
    f.frame_values[2] = 6;
    f.frame_extra_a = 7;
    f.frame_extra_b = 8;
    set_colour(d->sheet_object, 0xF0E0D0, "Folien");
    add_module_block(&d->module_data, 0x11000001, 12, 40);
    add_module_block(&d->module_data, 0x10000077, 5, 9, 1);  // not to be stored
}

// Frames, handles and boxes of every object, as a document being edited
// has them (the arc radius of an object follows from its frame).
inline void settle(DocContext* d)
{
    for (DocObject* o = d->first_object; o; o = o->next) {
        // The frame comes first because the handles are worked out from it.
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
    }
}

// ---------------------------------------------------------------- dump

// Everything a document keeps in its file, one field per line, for
// comparing a document with the one read back. Colours compare by their
// 0xRRGGBB part, which is what the file keeps.
inline std::string dump_object(const DocObject* o)
{
    std::ostringstream s;
    // 17 significant digits tell any two different doubles apart, so even a change in the last bit
    // shows.
    s.precision(17);
    s << "type=" << o->type << " id=" << o->id << " group=" << o->group_id << " partner=" << o->partner_id
      << " flags=" << std::hex << o->flags << " flags2=" << o->flags2 << std::dec << "\n pos=" << o->y << "," << o->x
      << " size=" << o->width << "," << o->height << "," << o->width_factor << " align=" << o->text_align
      << " rot=" << o->rotation << " slant=" << o->slant << " mirror=" << o->mirror_x << o->mirror_y
      << "\n contour=" << o->contour_mode << o->contour_on << o->contour_corner_limit << "," << o->contour_corner_angle;
    for (double d : o->contour_dist) s << "," << d;
    s << "\n freeform=" << o->freeform;
    if (o->freeform)
        for (const DPoint& c : o->corners) s << " (" << c.y << "," << c.x << ")";
    s << " persp=" << o->perspective << "," << o->persp_angle_a << "," << o->persp_angle_b;
    if (o->flags & OBJF_FITTED) s << " fit=" << o->fit_options;
    s << " sphere=" << o->sphere << "," << o->sphere_width << "," << o->sphere_height << " arc=" << o->arc_radius << ","
      << o->arc_angle << "\n colour=" << std::hex << (o->color & 0xFFFFFF) << std::dec << " "
      << hex(&o->color_spec, sizeof o->color_spec) << "\n module=";
    if (o->module_data)
        for (int i = 0; i < o->module_data->count; ++i) {
            const ModuleDataItem& it = o->module_data->items[i];
            // Slots with owner 0 are skipped, so lists that differ only in those compare as equal.
            if (it.owner) s << "[" << std::hex << it.owner << std::dec << ":" << hex(it.data, size_t(it.size)) << "]";
        }
    switch (o->type) {
    case OBJ_FRAME: {
        const ObjFrameTail& f = o->tail.frame;
        s << "\n frame=" << f.frame_style << "," << f.frame_param << "," << f.frame_values[0] << ","
          << f.frame_values[1] << "," << f.frame_values[2] << "," << f.frame_extra_a << "," << f.frame_extra_b;
        break;
    }
    case OBJ_TEXT: {
        const ObjTextTail& t = o->tail.text;
        s << "\n names=" << o->name << "|" << o->style_name << " text=" << (t.text ? t.text : "(none)")
          << " anchor=" << o->href << o->vref << " spacing=" << t.spacing_mode << "," << t.letter_spacing << ","
          << t.italic_angle << "," << t.line_spacing << "," << t.top_factor << "," << t.bottom_factor;
        s << "\n runs=" << t.run_count;
        for (int i = 0; t.runs && i < t.run_count; ++i) {
            // Compares a run in its stored form, as text_attr_write produces it, not by its bytes
            // in memory.
            ByteWriter w;
            text_attr_write(w, t.runs[i]);
            s << " " << hex(w.data().data(), w.size());
        }
        s << "\n lines=" << t.line_count;
        for (int i = 0; t.lines && i < t.line_count; ++i)
            s << " " << t.lines[i].width << "," << t.lines[i].spacing << "," << t.lines[i].left << ","
              << t.lines[i].chars;
        s << "\n tabs=";
        if (t.tabs) s << hex(arry_data(t.tabs), size_t(arry_count(t.tabs)) * TAB_STOP_STORED_SIZE);
        break;
    }
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        const ObjSymbolTail& y = o->tail.sym;
        s << "\n names=" << o->name << "|" << o->style_name << "|" << y.symbol_name << " ref=" << y.orig_width << ","
          << y.orig_height << " box=" << y.src_box[0] << "," << y.src_box[1] << "," << y.src_box[2] << ","
          << y.src_box[3];
        if (o->flags & OBJF_ONPATH) s << " path=" << y.src_flags << "," << y.src_value;
        break;
    }
    case OBJ_BITMAP:
        s << "\n bitmap=" << o->name << "|" << o->tail.bmp.dir << "|" << o->tail.bmp.image_a << ","
          << o->tail.bmp.image_b << "," << o->tail.bmp.image_c;
        break;
    case OBJ_DOCREF:
        s << "\n docref=" << o->name << "|" << o->tail.docref.dir << "|" << o->tail.docref.ref_width << ","
          << o->tail.docref.ref_height;
        break;
    case OBJ_GROUP:
        s << "\n group=" << o->tail.group.ref_width << "," << o->tail.group.ref_height;
        break;
    case OBJ_PLUGIN:
        s << "\n plugin=" << o->name << "|" << std::hex << o->tail.plug.module_id << std::dec << ","
          << o->tail.plug.plugin_value_a << "," << o->tail.plug.plugin_value_b;
        break;
    default:
        break;
    }
    return s.str();
}

// Prints the document's own fields and then its objects in list order, so a changed order counts
// as a difference. Missing texts print as empty, which makes null and "" equal, and only the view
// flags within 0x17070 are compared.
inline std::string dump_doc(const DocContext* d)
{
    std::ostringstream s;
    s.precision(17);
    s << "page=" << d->page_width << "," << d->page_height << " margins=" << d->margin_top << "," << d->margin_bottom
      << "," << d->margin_left << "," << d->margin_right << " unit=" << d->unit << " mode=" << d->draw_mode
      << " view=" << std::hex << (d->view_flags & 0x17070) << std::dec << "\n texts=" << d->creator << "|" << d->created
      << "|" << d->saved_version << "|" << (d->info_note ? d->info_note : "");
    for (const char* t : d->info_texts) s << "|" << (t ? t : "");
    s << "\n sheet=" << d->sheet_in_use;
    if (const DocObject* o = d->sheet_object) {
        const ObjFrameTail& f = o->tail.frame;
        s << " " << o->width << "," << o->height << " frame=" << f.frame_style << "," << f.frame_param << ","
          << f.frame_values[0] << "," << f.frame_values[1] << "," << f.frame_values[2] << "," << f.frame_extra_a << ","
          << f.frame_extra_b << " colour=" << std::hex << (o->color & 0xFFFFFF) << std::dec << " "
          << hex(&o->color_spec, sizeof o->color_spec);
    }
    s << "\n module=";
    if (d->module_data)
        for (int i = 0; i < d->module_data->count; ++i) {
            const ModuleDataItem& it = d->module_data->items[i];
            // Blocks with bit 0 of value set are left out. The second block of fill_document is
            // such a one; if it came back from the file with that bit clear, the two dumps would
            // differ.
            if (it.owner && !(it.value & 1))
                s << "[" << std::hex << it.owner << std::dec << ":" << hex(it.data, size_t(it.size)) << "]";
        }
    for (const DocObject* o = d->first_object; o; o = o->next) s << "\n" << dump_object(o);
    return s.str();
}

}  // namespace docfile_test
