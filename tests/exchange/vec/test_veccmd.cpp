// The vectorising command on real bitmap files written through the imaging
// kit: the file dialog and dialog 1001, the grey conversions of 4-bit and
// 1-bit pictures, the selected bitmap object replaced in one undo step,
// and the settings across a restart.
#include "../../exchange/logo_env.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/impcmd.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "exchange/vec.h"
#include "platform/imaging/image.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "../../support/window_faces.h"
#include "../../support/plain_doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace logo_test;

// A BMP file of the size and depth: table entries (blue, green, red) and
// the index of pixel (x, y), y from the top.
std::string write_bmp(const std::string& path, int w, int h, int bits, const std::vector<uint32_t>& table,
                      const std::function<int(int, int)>& index, int dpi = 100)
{
    BmpInfoHeader hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = uint16_t(bits);
    const uint32_t stride = img_row_stride(w, bits);
    hd.biSizeImage = stride * uint32_t(h);
    hd.biXPelsPerMeter = hd.biYPelsPerMeter = dpi;
    hd.biClrUsed = uint32_t(table.size());
    std::vector<uint8_t> dib(40 + 4 * table.size() + hd.biSizeImage);
    img_put_info_header(dib.data(), hd);
    for (size_t i = 0; i < table.size(); i++) {
        dib[40 + 4 * i] = uint8_t(table[i]);
        dib[41 + 4 * i] = uint8_t(table[i] >> 8);
        dib[42 + 4 * i] = uint8_t(table[i] >> 16);
    }
    uint8_t* px = dib.data() + 40 + 4 * table.size();
    for (int y = 0; y < h; y++) {
        uint8_t* row = px + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; x++) {
            const int v = index(x, y);
            const int per = 8 / bits, shift = (per - 1 - x % per) * bits;
            row[x / per] = uint8_t(row[x / per] | (v << shift));
        }
    }
    const int img = IMG_create_handle(dib.data(), dib.size());
    EXPECT_GE(img, 0) << IMG_last_error();
    std::vector<uint8_t> file(IMG_save_size(img));
    const int n = IMG_save_bitmap_mem(img, file.data(), file.size(), 1);
    EXPECT_GT(n, 0);
    file.resize(size_t(std::max(n, 0)));
    IMG_delete_bitmap(img);
    write_bytes(path, file);
    return path;
}

std::vector<uint32_t> grey_table(int n)
{
    std::vector<uint32_t> t;
    for (int i = 0; i < n; i++) {
        const uint32_t g = uint32_t(i * 255 / (n - 1));
        t.push_back(g | g << 8 | g << 16);
    }
    return t;
}

// A disc of radius r in the middle of a w x w picture.
std::function<int(int, int)> disc(int w, double r, int ink, int paper)
{
    return [=](int x, int y) { return std::hypot(x + 0.5 - w / 2.0, y + 0.5 - w / 2.0) < r ? ink : paper; };
}

class VecCmd : public LogoEnv {
  protected:
    void SetUp() override
    {
        LogoEnv::SetUp();
        window_faces::install_dialogs();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        testdoc::plain_document(doc, 400, 300);
        doc.draw_mode = 1;
        undo_create(&doc);
        imp_command_reset();
        ASSERT_EQ(vec_init(), 0);
        rec.tag = MSGREC_MENU;
        rec.size = int32_t(sizeof rec);
        rec.doc = &doc;
    }
    void TearDown() override
    {
        vec_exit();
        undo_destroy(&doc);
        while (doc.last_object) obj_unlink_free(&doc, doc.last_object, 0, 1);
        logo_exit();
        out_screen_exit();
        window_faces::remove_all();
        LogoEnv::TearDown();
    }

    // Dialog 1001 answered with OK after `before` ran on it.
    void answer_dialog(std::function<void(WINDOW)> before = nullptr)
    {
        xvt_headless_push_step([=](WINDOW dlg) {
            if (before) before(dlg);
            xvt_headless_click_id(dlg, VEC_CTL_OK);
        });
    }

    // Loads and traces the file as the command would: the layer's box.
    DRect traced_box(const std::string& path)
    {
        VecState* s = vec_state();
        std::snprintf(s->path, sizeof s->path, "%s", path.c_str());
        answer_dialog();
        EXPECT_EQ(vec_load_bitmap(), VEC_LOADED);
        DRect box{};
        if (!s->layer) return box;
        layr_update_bbox(s->layer);
        layr_query(s->layer, LAYRQ_BBOX, &box);
        pools = layr_pool_count(s->layer);
        layr_free(s->layer);
        s->layer = nullptr;
        return box;
    }

    // A selected bitmap object of a scanned disc at 50, 60, 40 x 40 mm.
    DocObject* bitmap_object()
    {
        write_bmp(temp + "scan.bmp", 60, 60, 8, grey_table(256), disc(60, 20, 0, 255));
        DocObject* bmp = obj_create(&doc, OBJ_BITMAP);
        if (!bmp) return nullptr;
        std::snprintf(bmp->name, sizeof bmp->name, "scan.bmp");
        std::snprintf(bmp->tail.bmp.dir, sizeof bmp->tail.bmp.dir, "%s", temp.substr(0, temp.size() - 1).c_str());
        bmp->x = 50;
        bmp->y = 60;
        bmp->width = 40;
        bmp->height = 40;
        bmp->width_factor = 1.0;
        obj_recompute(&doc, bmp);
        sel_add(&doc, bmp, 1, 0);
        doc.current_object = bmp;
        return bmp;
    }

    bool file_dialog_shown() const
    {
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_FILE_OPEN) return true;
        return false;
    }

    DocRecord doc{};
    MsgRecMenu rec{};
    int pools = 0;
};

// 4-bit pictures are traced on index x 16, 1-bit ones on 0 and 255, 8-bit
// colour tables by brightness: each gives the one disc, 20 pixels across
// (100 dpi: 0.254 mm a pixel).
TEST_F(VecCmd, DepthsAreTracedOnTheirGreyLevels)
{
    struct Row {
        const char* name;
        int bits;
        std::vector<uint32_t> table;
        int ink, paper;
    } rows[] = {
        // Raw indices 3 and 13 would put every pixel at or below the
        // threshold: one loop round the whole picture.
        {"4 bits", 4, grey_table(16), 3, 13},
        {"1 bit, white first", 1, {0xFFFFFF, 0x000000}, 1, 0},
        {"1 bit, black first", 1, {0x000000, 0xFFFFFF}, 0, 1},
        {"8 bits with colours", 8, {0xFFFFFF, 0x0000C0, 0x40FFFF}, 1, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path =
            write_bmp(temp + "pic.bmp", 60, 60, r.bits, r.table, disc(60, 10, r.ink, r.paper));
        const DRect box = traced_box(path);
        EXPECT_EQ(pools, 1);
        EXPECT_NEAR(box.right - box.left, 20 * 0.254, 0.6);
        EXPECT_NEAR(box.top - box.bottom, 20 * 0.254, 0.6);
    }
}

// File, dialog (level 0 for this run, point data), insertion as an import
// waiting for placement; the folder and choice are kept, level 0 is not
// after a restart.
TEST_F(VecCmd, FromAFileWithTheDialog)
{
    // The picture lies in a folder of the user's (the program's own
    // temporary folder is never where a chooser starts).
    const std::string pictures = root + "/Bilder/";
    test_files::make_dir(pictures);
    const std::string path = write_bmp(pictures + "logo.bmp", 80, 60, 8, grey_table(256), disc(60, 20, 0, 255));
    int shown_level = -1;
    xvt_headless_push_chooser_play([](XvtFileChooser& fc) { fc.extra_selection = 1; });
    xvt_headless_push_file(path.c_str());
    answer_dialog([&](WINDOW dlg) {
        shown_level = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, VEC_CTL_LEVEL));
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, VEC_CTL_DELETE))) << "no bitmap object";
        xvt_headless_select(xvt_win_get_ctl(dlg, VEC_CTL_LEVEL), 0);
    });
    EXPECT_EQ(vec_command(&rec), IMP_INSERTED);
    EXPECT_EQ(shown_level, VEC_LEVEL_DEFAULT);
    EXPECT_TRUE(file_dialog_shown());
    ASSERT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.first_object->type, OBJ_VECTOR);
    EXPECT_EQ(vec_state()->curve_fit, 0) << "the run used level 0";
    EXPECT_EQ(vec_state()->import_type, 1);

    vec_exit();
    ASSERT_EQ(vec_init(), 0);
    EXPECT_EQ(vec_state()->curve_fit, VEC_LEVEL_DEFAULT) << "a stored 0 counts as missing";
    EXPECT_EQ(vec_state()->import_type, 1);
    EXPECT_EQ(std::string(vec_state()->last_dir) + "/", pictures);

    // The next command's chooser starts there and offers point data.
    std::string start;
    int offered = -1;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        start = fc.path;
        offered = fc.extra_selection;
    });
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(vec_command(&rec), 1);
    EXPECT_EQ(start.rfind(pictures.substr(0, pictures.size() - 1), 0), 0u) << start;
    EXPECT_EQ(offered, 1);
}

// A cancelled file dialog or dialog 1001 inserts nothing; an unreadable
// file ends the command with 2.
TEST_F(VecCmd, CancelAndUnreadable)
{
    EXPECT_EQ(vec_command(&rec), 1) << "the file dialog's answer";
    const std::string path = write_bmp(temp + "a.bmp", 30, 30, 8, grey_table(256), disc(30, 8, 0, 255));
    xvt_headless_push_file(path.c_str());
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, VEC_CTL_CANCEL); });
    EXPECT_EQ(vec_command(&rec), 2);
    write_bytes(temp + "broken.bmp", Bytes{'B', 'M', 1, 2, 3});
    xvt_headless_push_file((temp + "broken.bmp").c_str());
    EXPECT_EQ(vec_command(&rec), 2);
    EXPECT_EQ(doc.object_count, 0);
}

// Values outside 0 .. 1000 keep the dialog open with the field selected;
// "Standard" shows 20 and "Normal".
TEST_F(VecCmd, DialogChecksTheMinimumLoopSize)
{
    bool open_after_bad = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, VEC_CTL_LEVEL), 4);
        xvt_headless_type_id(dlg, VEC_CTL_MIN_PIXELS, "1001");
        xvt_headless_click_id(dlg, VEC_CTL_OK);
        open_after_bad = xvt_vobj_is_valid(dlg);
        xvt_headless_type_id(dlg, VEC_CTL_MIN_PIXELS, "-1");
        xvt_headless_click_id(dlg, VEC_CTL_OK);
        open_after_bad = open_after_bad && xvt_vobj_is_valid(dlg);
        xvt_headless_click_id(dlg, VEC_CTL_DEFAULTS);
        EXPECT_EQ(dlg_get_item_int(dlg, VEC_CTL_MIN_PIXELS), 20);
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, VEC_CTL_LEVEL)), 2);
        xvt_headless_type_id(dlg, VEC_CTL_MIN_PIXELS, "0");
        xvt_headless_click_id(dlg, VEC_CTL_OK);
    });
    EXPECT_EQ(vec_dlg_run(), 1);
    EXPECT_TRUE(open_after_bad);
    EXPECT_EQ(vec_state()->min_pixels, 0);
    EXPECT_EQ(vec_state()->curve_fit, 2);
}

// With a bitmap object selected: no file dialog, point data over the
// object, and "Bitmapobjekt löschen" replaces it in one undo step named as
// an import.
TEST_F(VecCmd, SelectedBitmapObjectIsReplacedInOneUndoStep)
{
    DocObject* bmp = bitmap_object();
    ASSERT_NE(bmp, nullptr);
    const int32_t bitmap_id = bmp->id;
    const int steps = doc.undo->count;

    bool delete_enabled = false, fade_after = true;
    answer_dialog([&](WINDOW dlg) {
        delete_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, VEC_CTL_DELETE));
        xvt_headless_click_id(dlg, VEC_CTL_FADE);
        xvt_headless_click_id(dlg, VEC_CTL_DELETE);
        fade_after = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, VEC_CTL_FADE));
    });
    EXPECT_EQ(vec_command(&rec), IMP_INSERTED);
    EXPECT_FALSE(file_dialog_shown());
    EXPECT_TRUE(delete_enabled);
    EXPECT_FALSE(fade_after) << "the two switches exclude each other";
    ASSERT_EQ(doc.object_count, 1);
    DocObject* o = doc.first_object;
    EXPECT_EQ(o->type, OBJ_VECTOR);
    EXPECT_EQ(o->x, 50);
    EXPECT_EQ(o->y, 60);
    EXPECT_EQ(o->width, 40);
    EXPECT_EQ(o->height, 40);
    ASSERT_EQ(doc.undo->count, steps + 1);
    EXPECT_EQ(doc.undo->entries[doc.undo->count - 1].action, IMP_ACT_IMPORT);

    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(doc.object_count, 1);
    EXPECT_EQ(doc.first_object->id, bitmap_id);
}

// "Bitmap abblenden": the point data goes over the bitmap object, which
// stays and is shown as its frame only.
TEST_F(VecCmd, FadedBitmapObjectStaysAsAFrame)
{
    DocObject* bmp = bitmap_object();
    ASSERT_NE(bmp, nullptr);
    answer_dialog([](WINDOW dlg) { xvt_headless_click_id(dlg, VEC_CTL_FADE); });
    EXPECT_EQ(vec_command(&rec), IMP_INSERTED);
    ASSERT_EQ(doc.object_count, 2);
    EXPECT_NE(bmp->flags & OBJF_FRAMEONLY, 0u);
    DocObject* made = doc.first_object == bmp ? doc.last_object : doc.first_object;
    EXPECT_EQ(made->type, OBJ_VECTOR);
    EXPECT_EQ(made->x, 50);
    EXPECT_EQ(made->width, 40);
}

}  // namespace
