// The point editor's clipboard exchange file: the bytes a copy writes
// (golden), what a paste makes of them, and damaged files refused whole.
#include <fstream>

#include "digi_edit_fixture.h"
#include "document/clip.h"
#include "document/undo.h"
#include "pointedit/digiclip.h"
#include "pointedit/digiobj.h"

using namespace digi_test;

namespace {

// Exercises the editor's copy and paste of loops, first through a file at a given path and then
// through the menu's clipboard calls. Each test builds squares, selects points, copies, and reads
// the result back from the raw file bytes or from the loop table. The selection has to be made
// before the copy, since it decides which loops are written and which of their points a paste
// keeps. Pasted loops are appended to the table, so tests find them at the indices after the
// original ones.
class DigiClip : public DigiEdit {
  protected:
    std::string path() const { return root + "/digiclip.tmp"; }
    static std::vector<uint8_t> file(const std::string& p)
    {
        // Binary mode keeps the bytes untranslated for the exact comparison. A file that can't be
        // opened gives an empty vector.
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& p, const std::vector<uint8_t>& b)
    {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
};

TEST_F(DigiClip, TheCopyWritesTheLoopsWithSelectedPointsWhole)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0x00FF00, {square(80, 20, 40)}}});
    select_points(1, {1, 2});
    // An older, longer file must not leave its tail behind.
    put(path(), std::vector<uint8_t>(4000, 0xEE));
    // The result counts points, not loops: only the green square has a selection, but all 5 of its
    // points are written, not just the 2 selected ones.
    EXPECT_EQ(digi_clip_write(d, path().c_str()), 5);
    EXPECT_EQ(digi_state()->clip_points, 5);
    // The expected layout is a 32-bit loop count, then for each loop its colour, a 32-bit point
    // count and the points. Coordinates are stored unshifted and the selection flag stays in the
    // code, because the paste needs it to choose its points.
    Bytes want;
    want.put<int32_t>(1).colour(0x00FF00).put<uint32_t>(5);
    want.point(PT_MOVE, 80, 20).point(PTF_SELECTED | PT_LINE, 120, 20).point(PTF_SELECTED | PT_LINE, 120, 60);
    want.point(PT_LINE, 80, 60).point(PT_LINE, 80, 20);
    const std::vector<uint8_t> got = file(path());
    EXPECT_EQ(first_difference(got, want.b), -1) << got.size() << " bytes";
    // Nothing selected: a count of 0 and no points.
    select_points(1, {});
    EXPECT_EQ(digi_clip_write(d, path().c_str()), 0);
    EXPECT_EQ(file(path()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(DigiClip, APasteHoldsOnlyTheSelectedPointsTwentyMillimetresAway)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    select_points(0, {1, 2, 3});
    select_points(1, {2});
    ASSERT_EQ(digi_clip_write(d, path().c_str()), 10);
    // The second round reads the same file again, so its loops start at index 4 instead of 2 but
    // must land on the same coordinates.
    for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(digi_clip_read(d, path().c_str()), 0);
        const int base = 2 + 2 * time;
        ASSERT_EQ(digi_state()->table.count, uint32_t(base + 2));
        const Points a = loop_points(base), b = loop_points(base + 1);
        ASSERT_EQ(a.size(), 3u);
        // This point was a line point in the source square. It becomes the move because the
        // square's own first point was not selected and is dropped.
        EXPECT_EQ(a[0].code, PTF_SELECTED | PT_MOVE);
        EXPECT_EQ(a[1].code, PTF_SELECTED | PT_LINE);
        EXPECT_EQ(a[2].code, PTF_SELECTED | PT_LINE);
        // Points 1 to 3 of the first square are (60,20), (60,60) and (20,60); adding 20 to both
        // coordinates gives these values.
        EXPECT_EQ(xs(base), (std::vector<double>{80, 80, 40})) << "the same place for every paste";
        EXPECT_EQ(ys(base), (std::vector<double>{40, 80, 80}));
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].code, PTF_SELECTED | PT_LINE) << "a one-point loop ends as it begins";
        EXPECT_EQ(b[0].x, 140);
        EXPECT_EQ(digi_state()->table.loops[base].layer, digi_state()->table.loops[base + 1].layer)
            << "one colour: one layer";
    }
}

TEST_F(DigiClip, ADifferentColourGetsALayerOfItsOwn)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0x00FF00, {square(80, 20, 40)}}});
    digi_select_all(d, 1);
    ASSERT_GT(digi_clip_write(d, path().c_str()), 0);
    ASSERT_EQ(digi_clip_read(d, path().c_str()), 0);
    ASSERT_EQ(digi_state()->table.count, 4u);
    // Loops 2 and 3 are the pasted black and green squares, in the order of their sources.
    EXPECT_NE(digi_state()->table.loops[2].layer, digi_state()->table.loops[3].layer);
    EXPECT_STREQ(digi_state()->table.loops[3].layer->colour.name, digi_state()->table.loops[1].layer->colour.name);
}

TEST_F(DigiClip, AShortOrOversizedFileIsRefusedWithItsNameAndNothingPasted)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_all(d, 1);
    ASSERT_GT(digi_clip_write(d, path().c_str()), 0);
    const std::vector<uint8_t> good = file(path());
    std::vector<uint8_t> longer = good, huge_count = good;
    longer.push_back(0);
    // Together with the next line this turns the little-endian loop count 1 into 0x7F0000FF, far
    // more loops than the file holds.
    huge_count[0] = 0xFF;
    huge_count[3] = 0x7F;
    std::vector<uint8_t> many_points = good;
    // After the 4-byte loop count and 123 bytes of colour comes the point count; index 130 is its
    // highest byte, so 5 becomes 0x40000005.
    many_points[4 + 123 + 3] = 0x40;
    // The remaining cases are an empty file, one that ends inside the loop count, one lacking its
    // last byte, and a loop count of -1.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {1, 0},
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        longer,
        huge_count,
        many_points,
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& b : bad) {
        put(path(), b);
        // Cleared in each round so that the message checked below can't be one left by the
        // previous file.
        xvt_headless_clear_shown();
        EXPECT_EQ(digi_clip_read(d, path().c_str()), DIGI_CLIP_DAMAGED) << b.size();
        EXPECT_EQ(digi_state()->table.count, 1u) << b.size();
        ASSERT_FALSE(xvt_headless_shown().empty()) << b.size();
        EXPECT_NE(xvt_headless_shown().back().text.find(path()), std::string::npos);
    }
}

TEST_F(DigiClip, FailuresHaveTheirCodes)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    EXPECT_EQ(digi_clip_read(nullptr, path().c_str()), DIGI_CLIP_NO_WINDOW);
    EXPECT_EQ(digi_clip_read(d, nullptr), DIGI_CLIP_NULL_PATH);
    EXPECT_EQ(digi_clip_read(d, ""), DIGI_CLIP_EMPTY_PATH);
    EXPECT_EQ(digi_clip_read(d, "/nonexistent/dir/clip"), DIGI_CLIP_NO_FILE);
    // Zero is also the result when nothing is selected, so a caller can't tell the two apart by
    // the return value.
    EXPECT_EQ(digi_clip_write(d, "/nonexistent/dir/clip"), 0);
}

}  // namespace

namespace {

// Copy and paste of the editor's menu through the desktop clipboard: the
// "MOR2" record says where the loops are, the paste adds them selected as
// one undo step.
TEST_F(DigiClip, TheMenuCopyAndPasteGoThroughTheClipboard)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    d->kind |= WINKIND_POINT_EDIT;
    // All five points are selected, so the paste keeps the whole square and its first point is
    // still the corner at x = 80.
    select_points(1, {0, 1, 2, 3, 4});
    clip_copy(d);
    ASSERT_TRUE(xvt_cb_open(false));
    long size = 0;
    const char* rec = xvt_cb_get_data(CB_APPL, "MOR2", &size);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(size, 56);
    EXPECT_STREQ(rec, "DIGI_CLIPBOARD");
    EXPECT_EQ(get_le_f64(reinterpret_cast<const uint8_t*>(rec) + 40), 1.0);
    xvt_cb_free_data();
    xvt_cb_close();
    EXPECT_EQ(clip_can_paste(d), 1);

    const uint32_t before = digi_state()->table.count;
    clip_paste(d);
    ASSERT_EQ(digi_state()->table.count, before + 1);
    EXPECT_TRUE(digi_state()->table.loops[before].flags & DLF_SELECTED);
    EXPECT_FALSE(digi_state()->table.loops[1].flags & DLF_SELECTED) << "the old loops were deselected";
    const Points pasted = loop_points(int(before));
    ASSERT_FALSE(pasted.empty());
    EXPECT_DOUBLE_EQ(pasted[0].x, 80 + DIGI_CLIP_OFFSET);
    EXPECT_GT(digi_state()->table.loops[before].selected, 0) << "its points count as selected";
    // The pasted loop becomes an object of its own like any selected loop.
    const int objects_before = d->object_count;
    // The modifier state is global to the headless toolkit, so it is reset right after the call to
    // keep it out of later steps.
    xvt_headless_modifiers(true, false);
    EXPECT_EQ(digi_loops_to_object(d), 1);
    xvt_headless_modifiers(false, false);
    EXPECT_EQ(d->object_count, objects_before + 1);
    // The first undo takes back the new object, the second the paste.
    undo_undo(d);
    undo_undo(d);
    EXPECT_EQ(digi_state()->table.count, before) << "the paste is one undo step";

    // Other data on the clipboard paste no loops.
    ASSERT_TRUE(xvt_cb_open(true));
    // The record keeps the format name and the size of 56 bytes, and this text is as long as the
    // real one, so only its wording can make the paste refuse it. The 15 bytes include the
    // terminating zero.
    std::memcpy(xvt_cb_alloc(56), "SOMETHING_ELSE", 15);
    xvt_cb_put_data(CB_APPL, "MOR2", 56, nullptr);
    xvt_cb_close();
    clip_paste(d);
    EXPECT_EQ(digi_state()->table.count, before);
}

}  // namespace
