// The writer's bytes: the header and its offset table, string counts, the
// records written or left out by condition, mode 3 point files, the
// document block alone, failures, and the stored preview read back by
// Pillow.
#include "docfile_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace docfile_test;

namespace {

// Adds nothing to DocFileTest except a suite name of its own. The tests below share one path:
// build a DocContext, write it to bytes, parse the bytes into records and check tags, offsets,
// counts and payloads.
class DocWrite : public DocFileTest {};

// Takes the whole payload by its size and does not stop at a zero, so the terminating zero and any
// pad byte stay in the result and can be compared. The record must come from parsing these same
// bytes, since payload is an offset into them.
std::string text_at(const Bytes& b, const Rec& r)
{
    return std::string(reinterpret_cast<const char*>(&b[r.payload]), r.size);
}

// Reads the first four payload bytes only, low byte first. For a record with several elements this
// is the first one.
int32_t int_at(const Bytes& b, const Rec& r)
{
    return int32_t(get_le32(&b[r.payload]));
}

TEST_F(DocWrite, ADocumentWithoutObjectsHasOneTableEntryPointingBehindTheHeader)
{
    DocContext* d = new_doc();
    d->page_width = 210;
    d->page_height = 297;
    const Bytes b = write(d);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 4), "XWQQ");
    EXPECT_EQ(p.version, 257);
    EXPECT_EQ(p.blocks, 1);
    ASSERT_EQ(p.table.size(), 1u);
    // Magic, version and block count take 4 bytes each and the table has one 4-byte entry: 12 + 4
    // * 1 = 16, the first byte behind the header.
    EXPECT_EQ(p.table[0], 16);
    // Block markers are the bare tag; the document block is all there is.
    ASSERT_GE(p.recs.size(), 2u);
    EXPECT_EQ(p.recs.front().tag, TAG_BLOCK_BEGIN);
    EXPECT_EQ(p.recs.front().at, 16u);
    // The begin marker has no count and no payload, so the next record starts 4 bytes on, at 16 +
    // 4 = 20.
    EXPECT_EQ(p.recs[1].at, 20u);
    EXPECT_EQ(p.recs.back().tag, TAG_BLOCK_END);
    // The end marker is 4 bytes as well, so this proves that nothing follows it.
    EXPECT_EQ(p.recs.back().at + 4, b.size());
    // The vectors are compared element by element, so the order of the records is fixed here as
    // well as their presence.
    const std::vector<uint32_t> want = {TAG_BLOCK_BEGIN,  TAG_PAGE_WIDTH,  TAG_PAGE_HEIGHT,     TAG_PAGE_MARGINS,
                                        TAG_UNIT,         TAG_DRAW_MODE,   TAG_VIEW_SMOOTH,     TAG_VIEW_GRID,
                                        TAG_VIEW_SNAP,    TAG_VIEW_GUIDES, TAG_VIEW_DIMENSIONS, TAG_SHEET,
                                        TAG_EDITOR,       TAG_DATE,        TAG_VERSION,         TAG_VERSION_PREVIOUS,
                                        TAG_MEASUREMENTS, TAG_BLOCK_END};
    EXPECT_EQ(tags_of(p), want);
    // Without dimension lines the record holds an empty set.
    const Rec* m = find_tag(p, TAG_MEASUREMENTS);
    ASSERT_NE(m, nullptr);
    // Little-endian words: the tag 0xE92E, the count 0x18, then the payload. 4 + 4 + 24 = 32
    // bytes, the length used here and in the offset check below.
    EXPECT_EQ(hex(&b[m->at], 32), "2ee90000180000000100000000000000"
                                  "0c000000010000000000000000000000");
    EXPECT_EQ(m->at + 32, p.recs.back().at);
}

// The count is the length plus one for the zero, rounded up to an even number: "ab" gives 3 and is
// padded to 4, while "abc" gives exactly 4 and gets no pad. Even the empty text takes 2 bytes.
TEST_F(DocWrite, StringsCountTheirZeroAndAPadToAnEvenCount)
{
    struct Case {
        const char* text;
        uint32_t count;
        const char* payload;
        size_t payload_size;
    };
    const Case cases[] = {
        {"", 2, "\0\0", 2},     {"a", 2, "a\0", 2},         {"ab", 4, "ab\0\0", 4},
        {"abc", 4, "abc\0", 4}, {"abcd", 6, "abcd\0\0", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DocContext* d = new_doc();
        std::snprintf(d->creator, sizeof d->creator, "%s", c.text);
        const Bytes b = write(d);
        const Parsed p = parse(b);
        const Rec* r = find_tag(p, TAG_EDITOR);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count, c.count);
        // The expected string is built with an explicit length, because construction from a plain
        // pointer would end at the first zero and lose the bytes under test.
        EXPECT_EQ(text_at(b, *r), std::string(c.payload, c.payload_size));
        forget(d);
    }
}

TEST_F(DocWrite, ObjectBlocksStartWithTheTypeAndTheTableFindsThem)
{
    DocContext* d = new_doc();
    fill_document(d);
    add_object(d, OBJ_FRAME, 1);
    add_object(d, OBJ_TEXT, 2);
    add_object(d, OBJ_PLUGIN, 3);
    settle(d);
    const Bytes b = write(d);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);
    // One document block and the three objects added above.
    ASSERT_EQ(p.blocks, 4);
    int begins = 0;
    bool open = false;
    for (size_t i = 0; i < p.recs.size(); ++i) {
        const Rec& r = p.recs[i];
        if (r.tag == TAG_BLOCK_BEGIN) {
            EXPECT_FALSE(open) << "a block begins inside another";
            open = true;
            // At this point begins still holds the number of blocks seen before this one, which is
            // the block's index in the table.
            EXPECT_EQ(size_t(p.table[size_t(begins)]), r.at);
            // The old value is tested and the counter then advanced. Block 0 is the document block
            // and has no object type, so only the later blocks are checked for one.
            if (begins++ > 0) {
                ASSERT_LT(i + 1, p.recs.size());
                EXPECT_EQ(p.recs[i + 1].tag, TAG_OBJECT_TYPE);
            }
        } else if (r.tag == TAG_BLOCK_END) {
            EXPECT_TRUE(open);
            open = false;
        }
    }
    EXPECT_EQ(begins, 4);
    // The last argument picks the occurrence, counted from 0. 1 is therefore the second object
    // block, which must be the second object added: blocks keep the order of the objects.
    EXPECT_EQ(int_at(b, *find_tag(p, TAG_OBJECT_TYPE, 1)), OBJ_TEXT);
}

TEST_F(DocWrite, ConditionalRecordsFollowTheirConditions)
{
    DocContext* d = new_doc();
    fill_document(d);
    // Plain: no colour name, no distortion, no fit, no spherize.
    DocObject* plain = add_object(d, OBJ_FRAME, 2);
    // Clearing the colour spec must drop the name and model records but not TAG_OBJ_COLOUR itself,
    // which is still expected below.
    std::memset(&plain->color_spec, 0, sizeof plain->color_spec);
    plain->freeform = plain->perspective = 0;
    plain->sphere = 0;
    // A text with runs and lines but no characters, and no tab stops.
    DocObject* empty = add_object(d, OBJ_TEXT, 4);
    empty->tail.text.text[0] = 0;
    arry_destroy(empty->tail.text.tabs);
    // The array is gone, so the pointer must not be left for the writer to follow.
    empty->tail.text.tabs = nullptr;
    // A text without runs.
    DocObject* bare = add_object(d, OBJ_TEXT, 6);
    std::free(bare->tail.text.runs);
    bare->tail.text.runs = nullptr;
    // The counts go to zero together with the pointer, so that no loop over the runs touches the
    // freed memory.
    bare->tail.text.run_count = bare->tail.text.run_capacity = 0;
    // Fitted, spherized, four corners and perspective.
    DocObject* all = add_object(d, OBJ_FRAME, 3);
    all->flags |= OBJF_FITTED;
    all->fit_options = 5;
    // The sphere and the colour spec are not set here. The sphere and colour name records expected
    // for this object rely on the values it already has from add_object.
    all->freeform = all->perspective = 1;
    const Bytes b = write(d);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);

    // The records of each object block.
    std::vector<std::vector<uint32_t>> blocks;
    for (const Rec& r : p.recs) {
        // The first record must be a begin marker, or back() on the next line would be called on
        // an empty vector.
        if (r.tag == TAG_BLOCK_BEGIN) blocks.emplace_back();
        blocks.back().push_back(r.tag);
    }
    // Index 0 is the document block, so blocks[1] to blocks[4] are the objects in the order they
    // were added.
    ASSERT_EQ(blocks.size(), 5u);
    auto has = [](const std::vector<uint32_t>& tags, uint32_t t) {
        return std::find(tags.begin(), tags.end(), t) != tags.end();
    };
    const auto& b_plain = blocks[1];
    EXPECT_TRUE(has(b_plain, TAG_OBJ_COLOUR));
    for (uint32_t t : {TAG_OBJ_COLOUR_NAME, TAG_OBJ_COLOUR_C, TAG_OBJ_COLOUR_MODEL, TAG_OBJ_COLOUR_SOURCE,
                       TAG_OBJ_FOUR_CORNER, TAG_OBJ_CORNERS, TAG_OBJ_PERSPECTIVE, TAG_OBJ_FIT, TAG_OBJ_SPHERE})
        EXPECT_FALSE(has(b_plain, t)) << std::hex << t;
    const auto& b_empty = blocks[2];
    // 0xC401 is missing here but present in the text without runs. 0xC109 and 0xC11A are the other
    // way round, so both outcomes of each of these conditions are covered.
    EXPECT_FALSE(has(b_empty, 0xC401));
    EXPECT_FALSE(has(b_empty, 0xC927));
    for (uint32_t t : {0xC109u, 0xC40Au, 0xC426u, 0xC11Au, 0xC21Bu, 0xC11Eu})
        EXPECT_TRUE(has(b_empty, t)) << std::hex << t;
    const auto& b_bare = blocks[3];
    EXPECT_TRUE(has(b_bare, 0xC401));
    EXPECT_FALSE(has(b_bare, 0xC109));
    EXPECT_FALSE(has(b_bare, 0xC11A));
    const auto& b_all = blocks[4];
    for (uint32_t t : {TAG_OBJ_COLOUR_NAME, TAG_OBJ_FOUR_CORNER, TAG_OBJ_CORNERS, TAG_OBJ_PERSPECTIVE, TAG_OBJ_PERSP_A,
                       TAG_OBJ_PERSP_B, TAG_OBJ_FIT, TAG_OBJ_SPHERE, TAG_OBJ_SPHERE_A, TAG_OBJ_SPHERE_B})
        EXPECT_TRUE(has(b_all, t)) << std::hex << t;

    // The document's module blocks: the one marked not to be stored is left
    // out; the other's size and data follow its owner.
    const Rec* owner = find_tag(p, TAG_DOC_MODULE_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(uint32_t(int_at(b, *owner)), 0x11000001u);
    // The search runs over the whole file, yet object blocks cannot add hits because they use
    // other tags. A second owner record would mean that the block marked not to be stored was
    // written.
    EXPECT_EQ(find_tag(p, TAG_DOC_MODULE_OWNER, 1), nullptr);
    const Rec* data = find_tag(p, TAG_DOC_MODULE_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->count, 12u);
    // Object blocks use the document's tags minus 0x0FEB.
    EXPECT_TRUE(has(b_plain, TAG_OBJ_MODULE_OWNER));
    EXPECT_TRUE(has(b_plain, TAG_OBJ_MODULE_DATA));
}

TEST_F(DocWrite, Mode3EmbedsThePointFileAndWritesTheFlagsWithoutTheOutlineBit)
{
    DocContext* d = new_doc();
    fill_document(d);
    DocObject* o = add_outline_object(d, 4, {0x102030, 0xFF0000});
    settle(d);
    // Kept from before the write, because the writer must clear the outline bit in the bytes only
    // and leave the object's own flags as they were.
    const uint32_t flags = o->flags;
    const Bytes b = write(d, DOC_MODE_POINTFILE);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(has_tag(p, TAG_POINT_STREAM));
    const Rec* index = find_tag(p, TAG_POINT_INDEX);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(int_at(b, *index), 0);
    // The six header records follow the index in order, then the points.
    std::vector<uint32_t> after;
    for (const Rec& r : p.recs)
        if (r.at > index->at && after.size() < 7) after.push_back(r.tag);
    const std::vector<uint32_t> want = {TAG_POINTS_MIN_X, TAG_POINTS_MIN_Y, TAG_POINTS_MAX_X,   TAG_POINTS_MAX_Y,
                                        TAG_POINTS_COUNT, TAG_POINTS_PATHS, TAG_EMBEDDED_POINTS};
    EXPECT_EQ(after, want);
    const Rec* points = find_tag(p, TAG_EMBEDDED_POINTS);
    // The record's count is in points, not bytes, and must agree with the count given in the
    // header record.
    EXPECT_EQ(int32_t(points->count), int_at(b, *find_tag(p, TAG_POINTS_COUNT)));
    EXPECT_EQ(int_at(b, *find_tag(p, TAG_POINTS_PATHS)), 2);
    EXPECT_FLOAT_EQ(get_le_f32(&b[find_tag(p, TAG_POINTS_MAX_X)->payload]), 45.0f);
    const Rec* written_flags = find_tag(p, TAG_OBJ_FLAGS);
    EXPECT_EQ(uint32_t(int_at(b, *written_flags)) & OBJF_OUTLINE, 0u);
    // The object keeps its flag and container; the temporary file is gone.
    EXPECT_EQ(o->flags, flags);
    EXPECT_NE(o->outline, nullptr);
    EXPECT_FALSE(o->logo_refs[0].file[0]);
    const std::vector<std::string> left = list_dir(temp);
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(left.empty()) << left.front();

    // Mode 0 writes the container inline instead.
    const Parsed p0 = parse(write(d, DOC_MODE_CURRENT));
    // Writing the same object a second time also shows that the mode 3 write left its container
    // usable.
    EXPECT_TRUE(has_tag(p0, TAG_POINT_STREAM));
    EXPECT_FALSE(has_tag(p0, TAG_EMBEDDED_POINTS));
}

TEST_F(DocWrite, VersionTextsAreWrittenAsTheDocumentHoldsThem)
{
    DocContext* d = new_doc();
    std::snprintf(d->saved_version, sizeof d->saved_version, "7.1");
    std::snprintf(d->previous_version, sizeof d->previous_version, "6.0 Demo");
    const Bytes b = write(d);
    const Parsed p = parse(b);
    EXPECT_EQ(text_at(b, *find_tag(p, TAG_VERSION)), std::string("7.1\0", 4));
    // Eight characters and the zero make 9, padded to 10. "7.1" needs 3 + 1 = 4 and gets no pad.
    EXPECT_EQ(text_at(b, *find_tag(p, TAG_VERSION_PREVIOUS)), std::string("6.0 Demo\0\0", 10));
    // The previous version is never read back.
    DocContext* back = read(b);
    EXPECT_STREQ(back->saved_version, "7.1");
    EXPECT_STREQ(back->previous_version, "");
}

TEST_F(DocWrite, TheDocumentBlockAloneReadsAsADocumentWithoutObjects)
{
    DocContext* d = new_doc();
    fill_document(d);
    // A preview is asked for, and objects are added below, so that this kind of write has
    // something to leave out.
    d->doc_flags |= DOC_PREVIEW;
    add_object(d, OBJ_FRAME, 1);
    add_object(d, OBJ_TEXT, 2);
    settle(d);
    const Bytes b = write(d, DOC_MODE_CURRENT, DOC_WRITE_DOC_BLOCK);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);
    // The header must count the blocks written, not the objects in memory. With a count above the
    // blocks present, the reader would report the file as cut short.
    EXPECT_EQ(p.blocks, 1);
    EXPECT_FALSE(has_tag(p, TAG_OBJECT_TYPE));
    EXPECT_FALSE(has_tag(p, TAG_DOC_MODULE_OWNER));
    EXPECT_FALSE(has_tag(p, TAG_PREVIEW));
    int rc = 0;
    DocContext* back = read(b, 0, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(back->object_count, 0);
    EXPECT_EQ(back->page_width, 600);
    EXPECT_TRUE(shown().empty());
}

TEST_F(DocWrite, AnUnknownModeWritesNothingAndFails)
{
    DocContext* d = new_doc();
    d->doc_flags |= DOC_MODIFIED;
    for (int mode : {1, 2, 4, -1}) {
        // A fresh in-memory file for each mode, so its length shows what that one call wrote.
        const int fd = memfd_create("out", 0);
        EXPECT_EQ(doc_write_fd(fd, d, DOC_WRITE_SAVE, mode), 0) << mode;
        // Seeking to the end returns the file's size. Zero means that not even the header was
        // written before the mode was refused.
        EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
        close(fd);
    }
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
}

TEST_F(DocWrite, AFailedWriteFailsTheWholeSaveAndKeepsTheModifiedMark)
{
    DocContext* d = new_doc();
    fill_document(d);
    for (int k = 0; k < 200; ++k) add_object(d, OBJ_TEXT, k);
    d->doc_flags |= DOC_MODIFIED;
    // A full disk.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(doc_write_fd(full, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT), 0);
    close(full);
    // A descriptor that cannot be written.
    const int fd = open(temp.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(doc_write_fd(fd, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT), 0);
    close(fd);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
}

// The page as a 24-bit picture of the page's proportions, 500 pixels on
// the longer edge: what the document windows' renderer gives.
int32_t test_page_picture(DocContext* d, int64_t* size, int edge, int bits, int)
{
    // The edge is used as the width, so the page must be at least as wide as it is high. A page
    // twice as wide as high gives 500 by 250 for an edge of 500.
    const int w = edge, h = int(edge * d->page_height / d->page_width);
    const ImageHandle image = bmp_create_blank(w, h, bits == 8 ? 8 : 24);
    // The size is set only when a bitmap was made and the caller wants it. A negative handle is
    // returned as it is and tells the caller there is no picture.
    if (image >= 0 && size) *size = bmp_dib_size(image);
    return image;
}

TEST_F(DocWrite, ThePreviewIsABmpFileImagePillowOpensWithItsSize)
{
    DocContext* d = new_doc();
    fill_document(d);
    d->doc_flags |= DOC_PREVIEW;
    // The writer gets its picture through this pointer, so it has to be set before the write.
    doc_render_page = test_page_picture;
    const Bytes b = write(d);
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok);
    const Rec* r = find_tag(p, TAG_PREVIEW);
    ASSERT_NE(r, nullptr);
    // 54 bytes are the 14-byte BMP file header and the 40-byte info header. Stopping here keeps
    // the reads below inside the payload.
    ASSERT_GE(r->count, 54u);
    EXPECT_EQ(b[r->payload], 'B');
    EXPECT_EQ(b[r->payload + 1], 'M');
    // The file header's size field is the record's count.
    EXPECT_EQ(get_le32(&b[r->payload + 2]), r->count);
    // Module data of the document comes first, the preview after it.
    EXPECT_LT(find_tag(p, TAG_DOC_MODULE_DATA)->at, r->at);

    const std::string bmp = temp + "/preview.bmp";
    test_files::spit(bmp, std::string(reinterpret_cast<const char*>(&b[r->payload]), r->count));
    // The script stands in single quotes for the shell, so neither it nor the path may contain
    // one. load() is needed because open() reads only the header and would not notice damaged
    // pixel data. Error output is merged into the pipe so that a failure message shows it.
    const std::string cmd = "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                            "im.load()\nprint(im.format, im.size[0], im.size[1])' '" +
                            bmp + "' 2>&1";
    FILE* py = popen(cmd.c_str(), "r");
    ASSERT_NE(py, nullptr);
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, py)) out += line;
    // An exception in the script gives a non-zero exit status, and its traceback is then in out.
    EXPECT_EQ(pclose(py), 0) << out;
    // The width is the edge passed to the test renderer, so 500 also checks the size the writer
    // asks for.
    EXPECT_EQ(out, "BMP 500 250\n");

    // Without a renderer's picture the document is saved without preview.
    doc_render_page = [](DocContext*, int64_t*, int, int, int) { return int32_t(-1); };
    const Bytes none = write(d);
    // A renderer that returns -1 may cost the preview only; the save itself must still give a
    // file.
    ASSERT_FALSE(none.empty());
    EXPECT_FALSE(has_tag(parse(none), TAG_PREVIEW));
}

}  // namespace
