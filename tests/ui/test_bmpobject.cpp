// Bitmap objects: the dialog's size arithmetic and texts, a bitmap placed
// through the bitmap tool and its dialog, painted where it lies, its frame
// in the measuring pass, the icon strip's cells.
#include "docwin_fixture.h"

#include "../support/files.h"

#include "core/syspict.h"
#include "docfile/docfile.h"
#include "document/rescheck.h"
#include "document/undo.h"
#include "platform/toolkit/headless.h"
#include "render/bmp.h"
#include "render/bmpdlg.h"
#include "ui/bmptool.h"
#include "render/bmpfill.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/select.h"
#include "platform/draw/dc.h"
#include "platform/os/bytes.h"

#include <png.h>
#include <unistd.h>

#include <cstring>

using namespace docwin_test;

namespace {

// A PNG of one colour with a resolution.
void write_png(const std::string& path, int w, int h, uint32_t rgb, int dpi)
{
    // Written with libpng's simplified interface. A fatal assertion in here leaves only this
    // helper, and the calling test goes on. The dpi argument has no effect on the file.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    // Three bytes a pixel without padding between rows, which is what the row stride of 0 in the
    // write call stands for. The colour is split from the top: 0xFF0000 becomes 255, 0, 0.
    std::vector<png_byte> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = png_byte(rgb >> 16), px[i + 1] = png_byte(rgb >> 8), px[i + 2] = png_byte(rgb);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr));
    (void)dpi;
}

// Adds the bitmap cache and a scratch directory to the document window. The cache is started after
// the base and ended before it, so it lives entirely within the time the user interface is up.
class BmpObject : public DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        bmp_cache_init();
        dir = test_files::make_scratch_dir("bmpobj");
    }
    void TearDown() override
    {
        bmp_cache_exit();
        test_files::remove_scratch_dir(dir);
        DocWinTest::TearDown();
    }
    std::string dir;
};

}  // namespace

// Pure arithmetic, so no window or session is needed. The sizes are in millimetres: 3000 pixels at
// 300 dpi are 10 inches, 254 mm wide, and 2000 pixels are 169.333 mm high.
TEST(BmpDialogArithmetic, SizesFromTheFileAndComputedValues)
{
    double h = 0, w = 0;
    ASSERT_TRUE(bmp_size_from_file(3000, 2000, 300, 300, &h, &w));
    EXPECT_NEAR(h, 169.333, 0.001);
    EXPECT_NEAR(w, 254.0, 1e-9);
    EXPECT_FALSE(bmp_size_from_file(3000, 2000, 10, 300, &h, &w)) << "10 dpi is too coarse";
    EXPECT_FALSE(bmp_size_from_file(0, 2000, 300, 300, &h, &w));

    // Height, width and width factor go in as they stand in the dialog, then the pixel width and
    // height; want is the new value of the one field named by choice.
    struct Case {
        int32_t choice;
        double h, w, f;
        int32_t pw, ph;
        double want;
    } cases[] = {
        {BMP_CALC_WIDTH, 50, 0, 1, 200, 100, 100},     // 2:1, the width twice the height
        {BMP_CALC_WIDTH, 50, 0, 0.5, 200, 100, 50},    // with half the width factor
        {BMP_CALC_WIDTH, 50, 7, 1, 200, 0, 0},         // no pixel height
        {BMP_CALC_HEIGHT, 0, 100, 1, 200, 100, 50},
        {BMP_CALC_HEIGHT, 9, 100, 0, 200, 100, 0},     // factor 0
        {BMP_CALC_FACTOR, 50, 100, 0, 200, 100, 1},
        {BMP_CALC_FACTOR, 0, 100, 3, 200, 100, 1},     // height 0
    };
    for (const Case& c : cases) {
        // The function writes its result over its input, so it works on copies and the table row
        // stays intact for the failure message. Second row: 50 high, 200:100 pixels and factor 0.5
        // give 50 * 2 * 0.5 = 50 wide. A zero divisor yields 0 for a width or height and 1 for the
        // factor.
        double hh = c.h, ww = c.w, ff = c.f;
        bmp_compute_value(c.choice, &hh, &ww, &ff, c.pw, c.ph);
        const double got = c.choice == BMP_CALC_HEIGHT ? hh : c.choice == BMP_CALC_WIDTH ? ww : ff;
        EXPECT_DOUBLE_EQ(got, c.want) << c.choice << " " << c.h << " " << c.w << " " << c.f;
    }

    // The unit follows the uncompressed size, counted in steps of 1024. 20000 x 20000 x 4 bytes
    // are 1.6 thousand million, 1.49 and so "1.5 GB"; the same size in bits would not fit 32 bits.
    // 1000 x 1000 x 3 bytes are 2.86, shown as 2.9 MB. Kilobytes are cut, not rounded: 10000 bytes
    // are 9.77, shown as 9.
    struct Text {
        int bits, w, h;
        const char* want;
    } texts[] = {{32, 20000, 20000, "32  (1.5 GB)"}, {24, 1000, 1000, "24  (2.9 MB)"}, {8, 100, 100, "8  (9 kB)"}};
    for (const Text& t : texts) {
        char out[64];
        bmp_size_text(t.bits, t.w, t.h, out, sizeof out);
        EXPECT_STREQ(out, t.want);
    }
}

TEST(BmpStrip, CellsInRowsOfTen)
{
    // Cells 15 wide and 12 high. The row is the cell number divided by ten, the column the
    // remainder: cell 23 is row 2, column 3, thus v = 2 * 12 = 24 and h = 3 * 15 = 45. Cell 9 is
    // the last of its row, and 10 starts the next at h = 0.
    IconStrip strip{nullptr, 15, 12};
    struct Case {
        int cell;
        short v, h;
    } cases[] = {{0, 0, 0}, {9, 0, 135}, {10, 12, 0}, {23, 24, 45}};
    for (const Case& c : cases) {
        const PNT p = bmp_strip_cell(&strip, c.cell);
        EXPECT_EQ(p.v, c.v) << c.cell;
        EXPECT_EQ(p.h, c.h) << c.cell;
    }
    // A null strip is reported by a negative code, a different one for freeing and for drawing.
    EXPECT_EQ(bmp_strip_free(nullptr), -1);
    const RCT r{0, 0, 10, 10};
    EXPECT_EQ(bmp_strip_draw(nullptr, 0, 3, NULL_WIN, &r, 0, 0), -10);
    // a missing resource: a record without picture, drawing nothing
    IconStrip* missing = bmp_strip_load(31999, 15, 15);
    // The record exists even though the picture does not, so the result has to be freed in this
    // case too. Its cell width is 0 although 15 was asked for, so callers can tell by pict or by
    // the width.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->pict, nullptr);
    EXPECT_EQ(missing->cell_width, 0);
    EXPECT_EQ(bmp_strip_free(missing), 0);
    IconStrip* panel = bmp_strip_load(600, 15, 15);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->pict, nullptr);
    EXPECT_EQ(panel->cell_width, 15);
    EXPECT_EQ(bmp_strip_free(panel), 0);
}

TEST_F(BmpObject, TheToolPlacesAFileThroughTheDialogAndPaintsIt)
{
    DocContext* d = window_doc(400, 300);
    ASSERT_NE(d, nullptr);
    d->page_width = 300;
    d->page_height = 200;
    set_view(d, 0, 0, 1.0);
    const std::string png = dir + "/rot.png";
    write_png(png, 200, 100, 0xFF0000, 0);
    // the dialog opens the file dialog by itself after 200 ms, then the
    // size and position are typed
    xvt_headless_push_step([](WINDOW) { xvt_headless_advance(250); });
    // All answers are queued before the insert is called, because that call runs the dialog and
    // returns only when it has been closed.
    xvt_headless_push_file(png.c_str());
    // By this step the file has been chosen, so the pixel width field already shows 200. Only the
    // height is typed; the width of 80 checked below comes from the picture's 2:1 proportions.
    xvt_headless_push_step([](WINDOW dlg) {
        char text[64] = {};
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, BMPDLG_PIXEL_WIDTH), text, sizeof text);
        EXPECT_STREQ(text, "200");
        xvt_headless_type_id(dlg, BMPDLG_HEIGHT, "40");
        xvt_headless_type_id(dlg, BMPDLG_X, "20");
        xvt_headless_type_id(dlg, BMPDLG_Y, "30");
        xvt_headless_click_id(dlg, BMPDLG_OK);
    });
    ASSERT_EQ(bmp_insert_object(d), 1);
    DocObject* o = d->current_object;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, OBJ_BITMAP);
    // The name holds the file name alone, without its directory.
    EXPECT_STREQ(o->name, "rot.png");
    EXPECT_NEAR(o->height, 40, 1e-9);
    EXPECT_NEAR(o->width * o->width_factor, 80, 1e-9) << "2:1";
    EXPECT_NEAR(o->x, 20, 1e-9);
    EXPECT_EQ(o->tail.bmp.image_a, 200);
    // Position plus drawn width: 20 + 80 = 100.
    EXPECT_EQ(o->frame.right, 100);
    EXPECT_TRUE(d->doc_flags & DOC_CAN_UNDO) << "Bitmap einfügen";
    // painted red inside its frame, white outside
    repaint(d);
    const PngPixels px = pixels(d->window);
    // The frame is converted by the same view the window was painted with, so the probes follow
    // any offset of the client area. One lies in the middle, the other five pixels past the right
    // edge.
    const RCT r = view_world_to_window_rect(d, o->frame);
    EXPECT_EQ(px.at((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0xFF0000u);
    EXPECT_NE(px.at(r.right + 5, (r.top + r.bottom) / 2), 0xFF0000u);
    // the measuring pass sets the frame from the placed corners: the
    // frame's size at the object's position
    o->frame = DRect{40, 0, 0, 80};
    // The document's draw mode selects the measuring pass, and it is set back straight after the
    // call.
    d->draw_mode = BMP_DRAW_FRAME_ONLY;
    bmp_draw_object(d, o, nullptr, nullptr, 0);
    d->draw_mode = DRAW_OUTLINE;
    // DRect is ordered top, left, bottom, right, so the frame handed in was 80 wide and 40 high at
    // the origin. Moved to the object's position 20, 30 it runs from 20 to 100 across and from 30
    // to 70 upwards.
    EXPECT_NEAR(o->frame.left, 20, 1e-9);
    EXPECT_NEAR(o->frame.right, 100, 1e-9);
    EXPECT_NEAR(o->frame.top, 70, 1e-9);
    EXPECT_NEAR(o->frame.bottom, 30, 1e-9);
}

// A document whose placed picture was moved away: its dialog offers the
// size the picture is stored with and keeps its proportions (from the
// pixel sizes the object keeps, or, without them, as they stand), and
// Escape removes it as one undo step, the window showing the document
// marked changed from the start.
TEST_F(BmpObject, APictureMovedAwayIsOfferedAtItsSizeAndItsRemovalIsOneUndoStep)
{
    for (const bool sizes_kept : {true, false}) {
        SCOPED_TRACE(sizes_kept ? "the pixel sizes kept" : "no pixel sizes kept");
        DocContext* d = window_doc(400, 300);
        ASSERT_NE(d, nullptr);
        const std::string png = dir + "/weg.png";
        write_png(png, 400, 300, 0x00FF00, 0);
        xvt_headless_push_step([](WINDOW) { xvt_headless_advance(250); });
        xvt_headless_push_file(png.c_str());
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_type_id(dlg, BMPDLG_HEIGHT, "80");
            xvt_headless_type_id(dlg, BMPDLG_X, "20");
            xvt_headless_type_id(dlg, BMPDLG_Y, "30");
            xvt_headless_click_id(dlg, BMPDLG_OK);
        });
        ASSERT_EQ(bmp_insert_object(d), 1);
        // Cleared before the document is saved, so that the file itself carries no pixel sizes and
        // the reopened object has none to fall back on.
        if (!sizes_kept) d->current_object->tail.bmp.image_a = d->current_object->tail.bmp.image_b = 0;
        // A copy by value, for comparing after the undo. Pointers in it still refer to the
        // original's data, so only the plain fields are used.
        const DocObject placed = *d->current_object;
        // 400:300 pixels at a height of 80 give 80 * 4 / 3 = 106.667.
        ASSERT_NEAR(placed.width * placed.width_factor, 106.667, 0.001);
        const std::string path = dir + "/schild.mor";
        ASSERT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 1);
        // With the picture file gone, opening the document has to report it and bring up the
        // dialog.
        ASSERT_EQ(std::remove(png.c_str()), 0);

        // The width offered as the dialog opens, and after the height is
        // typed as it stands (the desktop's fields report their text set
        // as typed).
        static double offered_width, offered_height, kept_width;
        // Statics can be used by the step's lambda without a capture. They are not initialised
        // again on the second pass, so the last pass's numbers are cleared here.
        offered_width = offered_height = kept_width = 0;
        obj_check_resources_reset();
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });  // the message
        xvt_headless_push_step([](WINDOW dlg) {
            auto number = [dlg](int id) {
                char text[64] = "";
                xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), text, sizeof text);
                return std::atof(text);
            };
            offered_width = number(BMPDLG_WIDTH);
            offered_height = number(BMPDLG_HEIGHT);
            xvt_headless_type_id(dlg, BMPDLG_HEIGHT, "80");
            // Read after the height was typed, so this is the recomputed width. Without pixel
            // sizes the plain calculation would give 0, as the arithmetic test shows; the
            // proportions then have to come from the stored size, 106.667 to 80.
            kept_width = number(BMPDLG_WIDTH);
            xvt_headless_key(dlg, K_ESC);
        });
        FILE_SPEC fs{};
        ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
        ASSERT_EQ(docwin_open_by_name(&fs), 0);
        xvt_app_process_pending_events();
        // Opening makes the new document the current one; the original stays open beside it.
        DocContext* opened = doc_current;
        ASSERT_NE(opened, d);
        // No step left over means that the message and the dialog both really appeared.
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_NEAR(offered_width, 106.667, 0.001) << "the stored width";
        EXPECT_NEAR(offered_height, 80, 0.001);
        EXPECT_NEAR(kept_width, 106.667, 0.001) << "the stored picture's proportions";
        // Searches the list afresh on each call, because undo and redo change which objects are in
        // it; a pointer kept from before could be stale.
        auto bitmap = [&]() -> DocObject* {
            for (DocObject* o = opened->first_object; o; o = o->next)
                if (o->type == OBJ_BITMAP) return o;
            return nullptr;
        };
        EXPECT_EQ(bitmap(), nullptr) << "Escape removed the picture";
        EXPECT_EQ(title(opened->window), std::string(opened->file.name) + " *");
        ASSERT_NE(opened->undo, nullptr);
        // Removing the picture while the document opens leaves exactly one entry, so a single undo
        // is enough to bring it back.
        EXPECT_EQ(opened->undo->count, 1);
        ASSERT_EQ(undo_undo(opened), 0);
        const DocObject* back = bitmap();
        ASSERT_NE(back, nullptr) << "undo brings the picture back";
        EXPECT_STREQ(back->name, "weg.png");
        // Compared as practically exact doubles: position and size must come through saving,
        // loading, removal and undo without rounding.
        for (const double DocObject::*f :
             {&DocObject::x, &DocObject::y, &DocObject::width, &DocObject::height, &DocObject::width_factor})
            EXPECT_DOUBLE_EQ(back->*f, placed.*f);
        ASSERT_EQ(undo_redo(opened), 0);
        EXPECT_EQ(bitmap(), nullptr) << "redo removes it again";
        EXPECT_TRUE(xvt_headless_faults().empty());
        close(opened);
        close(d);
    }
}

TEST_F(BmpObject, OkWithoutAFileOrSizeStaysAndCancelRemovesTheObject)
{
    DocContext* d = window_doc(400, 300);
    ASSERT_NE(d, nullptr);
    // The insert must leave the document with as many objects as before, whichever way it is given
    // up.
    const int before = d->object_count;
    xvt_headless_clear_shown();
    // the file dialog cancelled: the insert is cancelled too
    xvt_headless_push_step([](WINDOW) { xvt_headless_advance(250); });
    EXPECT_EQ(bmp_insert_object(d), 0);
    EXPECT_EQ(d->object_count, before);
    // a file that is no bitmap: message 2031, then OK says 2030
    const std::string bad = dir + "/kaputt.png";
    test_files::spit(bad, "no picture");
    xvt_headless_push_step([](WINDOW) { xvt_headless_advance(250); });
    xvt_headless_push_file(bad.c_str());
    // each message box takes the step that answers it
    auto answer = [](WINDOW box) { xvt_headless_click_id(box, 1); };
    // The queue is used in order: the message about the file, OK in the dialog, the message that
    // no bitmap is given, Cancel. The last step works only if the dialog is still open after OK.
    xvt_headless_push_step(answer);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, BMPDLG_OK); });
    xvt_headless_push_step(answer);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, BMPDLG_CANCEL); });
    EXPECT_EQ(bmp_insert_object(d), 0);
    // Steps left over would mean that a message box did not come up or that the dialog closed too
    // early.
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    for (const std::string& f : xvt_headless_faults()) ADD_FAILURE() << f;
    std::string said;
    for (const XvtShown& s : xvt_headless_shown()) said += s.text + "|";
    EXPECT_NE(said.find("Falsche Bitmap-Datei angegeben"), std::string::npos) << said;
    EXPECT_NE(said.find("Keine Bitmap angegeben"), std::string::npos) << said;
    EXPECT_EQ(d->object_count, before);
}

namespace {

// A square letter from 10 to 60 lying within a picture from 0 to 70, and a second vector object
// off to the right. The picture names no file, since these tests look only at flags, groups and
// module data. The fill module is started after the cache and ended before it.
class BmpFill : public BmpObject {
  protected:
    void SetUp() override
    {
        BmpObject::SetUp();
        ASSERT_EQ(bmp_fill_init(), 0);
        d = window_doc(400, 300);
        ASSERT_NE(d, nullptr);
        letter = add_object(d, {box(10, 10, 60, 60)}, 0x000000);
        other = add_object(d, {box(100, 10, 150, 60)}, 0x000000);
        pic = obj_create(d, OBJ_BITMAP);
        pic->x = 0, pic->y = 0, pic->height = 70, pic->width = 70, pic->width_factor = 1;
        obj_calc_frame(pic);
        obj_calc_bbox(d, pic);
    }
    void TearDown() override
    {
        bmp_fill_exit();
        BmpObject::TearDown();
    }
    // Clears first, so that exactly the listed objects are selected, whatever an earlier case left
    // behind.
    void select(std::initializer_list<DocObject*> objs)
    {
        sel_clear(d, 0);
        for (DocObject* o : objs) sel_add(d, o, 0, 0);
    }
    bool filled() const
    {
        // An object without module data has a null pointer there, so that is tested before the
        // search; an index of 0 or more means the block was found.
        return letter->module_data && module_data_find(letter->module_data, BMPFILL_DATA_ID) >= 0;
    }
    DocContext* d = nullptr;
    DocObject *letter = nullptr, *other = nullptr, *pic = nullptr;
};

}  // namespace

TEST_F(BmpFill, OnlyOneVectorObjectWithBitmapsAndNothingLockedIsFilled)
{
    // The one case that succeeds stands last: the refused ones need a letter that is still
    // unfilled, and the checks after the loop look at the fill it made.
    struct Case {
        const char* what;
        bool two_vectors, with_bitmap, locked, made;
    } cases[] = {
        {"two vector objects", true, true, false, false},
        {"no bitmap", false, false, false, false},
        {"a locked object", false, true, true, false},
        {"one vector object and a bitmap", false, true, false, true},
    };
    for (const Case& c : cases) {
        // The lock bit is cleared and then set as the case wants, so the last case also lifts the
        // lock of the one before.
        letter->flags = (letter->flags & ~uint32_t(OBJF_LOCKED)) | (c.locked ? uint32_t(OBJF_LOCKED) : 0u);
        if (c.two_vectors)
            select({letter, other, pic});
        else if (c.with_bitmap)
            select({letter, pic});
        else
            select({letter});
        EXPECT_EQ(bmp_fill_make(d), c.made ? 1 : 0) << c.what;
        EXPECT_EQ(filled(), c.made) << c.what;
    }
    // the bitmap is hidden and grouped with the letter; the block's header
    EXPECT_TRUE(pic->flags & OBJF_HIDDEN);
    // A group id of 0 means not grouped, so this has to hold before the two ids are compared; two
    // ungrouped objects would be equal as well.
    EXPECT_NE(letter->group_id, 0);
    EXPECT_EQ(pic->group_id, letter->group_id);
    const ModuleDataItem& b = letter->module_data->items[module_data_find(letter->module_data, BMPFILL_DATA_ID)];
    // Three 32-bit words are read at offsets 0, 4 and 8, so a shorter block must end the test
    // here.
    ASSERT_GE(b.size, 12);
    EXPECT_EQ(get_le32(b.data), 0x500u);
    EXPECT_EQ(get_le32(b.data + 4), uint32_t(BMPFILL_DATA_ID));
    EXPECT_EQ(get_le32(b.data + 8), 1u);
}

TEST_F(BmpFill, UndoAndRedoOfTheFillAndOfTheUngrouping)
{
    select({letter, pic});
    ASSERT_EQ(bmp_fill_make(d), 1);
    // Kept for the redo, which must give the same id again, and for looking up the group object
    // below.
    const int32_t group = letter->group_id;
    undo_undo(d);
    EXPECT_FALSE(filled());
    EXPECT_FALSE(pic->flags & OBJF_HIDDEN);
    EXPECT_EQ(letter->group_id, 0);
    undo_redo(d);
    EXPECT_TRUE(filled());
    EXPECT_TRUE(pic->flags & OBJF_HIDDEN);
    EXPECT_EQ(letter->group_id, group) << "the same group id again";
    // ungrouping dissolves the fill; its undo links them again
    DocObject* grp = obj_find(d, group);
    // The group is an object of the document itself, found under the id its members carry.
    ASSERT_NE(grp, nullptr);
    // Only the group object is selected; letter and picture are reached through it.
    select({grp});
    grp_ungroup_command(d);
    EXPECT_FALSE(filled());
    EXPECT_FALSE(pic->flags & OBJF_HIDDEN);
    undo_undo(d);  // one step: the group and the fill's dissolving
    EXPECT_TRUE(filled());
    EXPECT_TRUE(pic->flags & OBJF_HIDDEN);
    EXPECT_EQ(letter->group_id, group);
    // The redo has to dissolve group and fill together again, so the picture becomes visible in
    // the same step.
    undo_redo(d);
    EXPECT_FALSE(filled());
    EXPECT_FALSE(pic->flags & OBJF_HIDDEN);
}

TEST_F(BmpObject, OpeningADocumentOffersToRebuildAMissingPreview)
{
    DocContext* d = window_doc(400, 300);
    ASSERT_NE(d, nullptr);
    const std::string png = dir + "/vorschau.png";
    write_png(png, 20, 10, 0x00FF00, 0);
    // Built by hand instead of through the dialog: the name and the directory are what leads the
    // check to the file.
    DocObject* o = obj_create(d, OBJ_BITMAP);
    std::snprintf(o->name, sizeof o->name, "%s", "vorschau.png");
    std::snprintf(o->tail.bmp.dir, sizeof o->tail.bmp.dir, "%s", dir.c_str());
    // drawn from the file: nothing to ask
    xvt_headless_clear_shown();
    EXPECT_EQ(bmp_check_preview(d, o), 1);
    EXPECT_TRUE(xvt_headless_shown().empty());
    // drawn from a preview that does not exist: the question, answered no
    o->flags2 |= OBJF2_BMP_PREVIEW;
    xvt_headless_push_answer(2);
    // Declining the rebuild still counts as success, because the picture file itself can be read.
    EXPECT_EQ(bmp_check_preview(d, o), 1);
    // Fatal on purpose: the lines below index the first entry, which must exist.
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("soll Vorschau neu erstellt werden"), std::string::npos);
    EXPECT_NE(xvt_headless_shown()[0].text.find("vorschau.png"), std::string::npos);
    // an unreadable file: 0, nothing asked
    std::remove(png.c_str());
    xvt_headless_clear_shown();
    // The preview flag is still set, but the missing file is noticed first, so there is no
    // question about rebuilding.
    EXPECT_EQ(bmp_check_preview(d, o), 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
    int32_t w = 0, h = 0, bits = 0;
    // On failure the outputs are overwritten with -1, which is why they start at 0 here; results
    // that are not wanted are passed as null.
    EXPECT_EQ(bmp_object_file_info(d, o, nullptr, &w, &h, &bits, nullptr, nullptr), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(bits, -1);
}

namespace {

// The module started before the menus are built, as the program does.
class BmpFillWindow : public BmpObject {
  protected:
    void before_menus() override { bmp_fill_init(); }
    // The fill module ends before the bitmap cache and the window, the reverse of the order needed
    // while they are in use.
    void TearDown() override
    {
        bmp_fill_exit();
        BmpObject::TearDown();
    }
};

}  // namespace

TEST_F(BmpFillWindow, TheMenuFillsALetterAndTheWindowHidesThePictureOutsideIt)
{
    DocContext* d = window_doc(400, 300);
    ASSERT_NE(d, nullptr);
    d->page_width = 300;
    d->page_height = 200;
    set_view(d, 0, 0, 1.0);
    ASSERT_NE(bmp_fill_state().command, 0) << "the menu item \"Bitmapfüllung\"";
    // a square ring (outer 20..80, hole 40..60) and a green picture over it
    DocObject* letter = add_object(d, {box(20, 20, 80, 80), box(40, 40, 60, 60)}, 0x000000);
    const std::string png = dir + "/gruen.png";
    write_png(png, 30, 30, 0x00C000, 0);
    DocObject* pic = obj_create(d, OBJ_BITMAP);
    std::snprintf(pic->name, sizeof pic->name, "%s", "gruen.png");
    std::snprintf(pic->tail.bmp.dir, sizeof pic->tail.bmp.dir, "%s", dir.c_str());
    // The picture covers 10 to 100 both ways, more than the letter's 20 to 80. The point 90, 50 is
    // therefore inside the picture but outside the letter, which is what the second probe needs.
    pic->x = 10, pic->y = 10, pic->width = pic->height = 90, pic->width_factor = 1;
    obj_calc_frame(pic);
    obj_calc_bbox(d, pic);
    sel_clear(d, 0);
    sel_add(d, letter, 0, 0);
    sel_add(d, pic, 0, 0);
    // Sent as a menu command to the window, so the way from the menu to the module is tested too,
    // not just the filling.
    xvt_headless_menu(d->window, bmp_fill_state().command);
    ASSERT_TRUE(letter->module_data && module_data_find(letter->module_data, BMPFILL_DATA_ID) >= 0);
    // Deselected before painting, so that no selection marks can fall on the pixels that are read.
    sel_clear(d, 1);
    repaint(d);
    const PngPixels px = pixels(d->window);
    auto at = [&](double x, double y) {
        // A point is converted as a rectangle without extent, given as top, left, bottom, right
        // and hence y, x, y, x. The mask keeps the three colour bytes.
        const RCT r = view_world_to_window_rect(d, DRect{y, x, y, x});
        return px.at(r.left, r.top) & 0xFFFFFF;
    };
    // (this fixture's painter records outlines without painting them, so
    // the letter's own black is missing here: the picture shows inverted
    // within the letter's box)
    EXPECT_NE(at(30, 50), 0xFFFFFFu) << "the picture within the letter's box";
    EXPECT_EQ(at(90, 50), 0xFFFFFFu) << "the picture outside the letter is not shown";
    EXPECT_TRUE(pic->flags & OBJF_HIDDEN) << "not drawn on its own";
}

TEST(BmpFillHouse, OneStrokeHouseOfTheSize)
{
    // Room for the whole mark with a margin: its lower left corner is put at 10, 160, the base
    // runs along y = 160 and the top of the roof reaches y = 10, 150 pixels higher.
    DrawDC* dc = dc_create_memory(120, 170);
    bmp_fill_house_mark(dc, 10, 160, 1);
    cairo_surface_t* s = dc_surface(dc);
    // Cairo may still hold drawing back; the flush has to come before the image memory is read
    // directly.
    cairo_surface_flush(s);
    auto px = [&](int x, int y) {
        // The stride counts bytes, so the row is found on the byte pointer and only then read as
        // 32-bit pixels, indexed by x.
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] &
               0xFFFFFF;
    };
    EXPECT_EQ(px(60, 160), 0xC80000u) << "the base";
    bool apex = false;
    // One hit in a field of 5 x 5 pixels is enough, as the exact pixel of the tip depends on how
    // the two roof lines are joined.
    for (int y = 8; y <= 12; y++)
        for (int x = 58; x <= 62; x++) apex = apex || px(x, y) == 0xC80000u;
    EXPECT_TRUE(apex) << "the roof's top, 150 pixels up";
    EXPECT_EQ(px(60, 5), 0xFFFFFFu) << "nothing above the roof";
    EXPECT_EQ(px(60, 110), 0xC80000u) << "where the diagonals cross";
    // The body is the square from 10, 60 to 110, 160. Its rising diagonal passes x = 35 at y =
    // 135, so this point lies in the open area between diagonal and base: white shows that lines
    // are drawn and nothing is filled.
    EXPECT_EQ(px(35, 140), 0xFFFFFFu);
    dc_free(dc);
}
