// New objects that the pointer places land where the user clicks, whatever
// was clicked before: a vectorised picture's symbol, an imported symbol, a
// symbol of the symbol tool, a module's object and a paste, each begun
// after a click on another object, follow the pointer from its place and
// come down exactly at the click that ends their placing. On the headless
// toolkit, through the window's own event handler and its menu.
#include "drag_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../exchange/dxf_text.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/tooldesc.h"
#include "document/plugin.h"
#include "document/statusface.h"
#include "document/plugin_api.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "exchange/vec.h"
#include "fonts/fontmgr.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "ui/menu.h"
#include "ui/tool.h"

using namespace drag_test;

namespace {

constexpr MENU_TAG CMD_IMPORT = 275, CMD_COPY = 522, CMD_PASTE = 523;
// A module's own menu command, beyond the program's ids.
constexpr MENU_TAG CMD_MODULE = 0x7F00;
constexpr int32_t MODULE_ID = 0x4242;
// Fields of the dialogs played: the name dialog's name, the placement
// dialog's height, x and y, the symbol dialog's list, height and x.
constexpr int NAME_FIELD = 4;
constexpr int PLACE_HEIGHT = 4, PLACE_X = 7, PLACE_Y = 8;
constexpr int SYM_LIST = 4, SYM_HEIGHT = 6, SYM_X = 9;
constexpr int ID_OK = 1;

// What a module does on its menu command: a new object of its own through
// the host, which the pointer places.
int module_on_message(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<MsgRecMenu*>(data);
    if (code != MENU_MSG_COMMAND || !rec || rec->command != int16_t(CMD_MODULE)) return 0;
    char path[PLUGOBJ_PATH_SIZE] = "";
    HostPlugObjRec ask{HOSTREC_PLUGOBJ, sizeof ask, rec->doc, nullptr, MODULE_ID, 0, 9, 0, 0, path};
    plugin_host(0x1201, &ask, nullptr);
    return 1;
}

class PlaceAtClick : public DragTest {
  protected:
    DocObject* plate = nullptr;
    BusSubscriber* module = nullptr;

    void before_menus() override
    {
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(ini_set_file((root + "/config/morvek7.ini").c_str()), 0);
        const std::string fonts = root + "/data/Fonts", logos = root + "/data/Logos";
        for (const std::string& dir : {fonts, logos}) mkdir(dir.c_str(), 0700);
        std::snprintf(app_dir_table[DIR_FONTS], sizeof app_dir_table[DIR_FONTS], "%s", fonts.c_str());
        std::snprintf(app_dir_table[DIR_SYMBOLS], sizeof app_dir_table[DIR_SYMBOLS], "%s", logos.c_str());
        ASSERT_EQ(font_init(), 0);
        ASSERT_EQ(logo_init(), 0);
        ASSERT_EQ(vec_init(), 0);
        module = bus_subscribe(module_on_message, MSG_CLASS_MENU, 100, 0);
        // A logo 40 wide and 20 high for the symbol tool.
        PathLayer* layer = layr_new(2);
        PointPool* pool = pool_new(6);
        for (const PathPoint& p : {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_LINE, 40, 0}, PathPoint{PT_LINE, 40, 20},
                                   PathPoint{PT_LINE, 0, 20}, PathPoint{PT_LINE, 0, 0}})
            pool_append_point(pool, &p);
        layr_append_pool(layer, &pool);
        char name[] = "RECHTECK";
        ASSERT_EQ(logo_write_points(layer, name, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr, nullptr, 0), 0);
        ASSERT_EQ(font_scan_dirs(FONT_LIST_LOGOS), 0);
    }
    void SetUp() override
    {
        DragTest::SetUp();
        plate = add_object(d, {box(20, 20, 60, 50)}, 0x2050A0);
        ASSERT_NE(plate, nullptr);
        repaint(d);
    }
    void TearDown() override
    {
        close(d);
        bus_unsubscribe(module);
        vec_exit();
        logo_exit();
        font_exit();
        ini_close();
        settings_exit();
        DragTest::TearDown();
    }

    // A picture of a black disc on white, 60 pixels across.
    std::string disc_picture(const std::string& name = "scheibe")
    {
        const std::string path = root + "/" + name + ".png";
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 60);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_arc(cr, 30, 30, 20, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_destroy(cr);
        EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
        return path;
    }
    // A drawing of a square and a circle.
    std::string drawing(const std::string& name = "zeichnung")
    {
        const std::string path = root + "/" + name + ".dxf";
        test_files::spit(path, dxf_text::file({dxf_text::line(0, 0, 30, 0), dxf_text::line(30, 0, 30, 30),
                                               dxf_text::line(30, 30, 0, 30), dxf_text::line(0, 30, 0, 0),
                                               dxf_text::circle(15, 15, 10)}));
        return path;
    }
    struct Command {
        const char* what;
        std::function<void()> run;
    };
    // Every command whose new object the pointer places (a new symbol
    // each time it runs).
    std::vector<Command> placing_commands()
    {
        return {
            {"vectorised symbol",
             [&] {
                 const std::string name = "scheibe" + std::to_string(++symbols);
                 xvt_headless_push_file(disc_picture(name).c_str());
                 name_symbol(name.c_str());
                 xvt_headless_menu(d->window, vec_state()->menu_id);
             }},
            {"symbol of an import",
             [&] {
                 const std::string name = "zeichnung" + std::to_string(++symbols);
                 xvt_headless_push_file(drawing(name).c_str());
                 name_symbol(name.c_str());
                 xvt_headless_menu(d->window, CMD_IMPORT);
             }},
            {"symbol tool",
             [&] {
                 xvt_headless_push_step([](WINDOW dlg) {
                     xvt_headless_select(xvt_win_get_ctl(dlg, SYM_LIST), 0);
                     xvt_headless_type_id(dlg, SYM_HEIGHT, "20");
                     xvt_headless_type_id(dlg, SYM_X, "0");
                     xvt_headless_click_id(dlg, ID_OK);
                 });
                 tool_select(d, TOOL_SYMBOL);
             }},
            {"module's object",
             [&] {
                 xvt_headless_push_step([](WINDOW dlg) {
                     xvt_headless_type_id(dlg, PLACE_X, "0");
                     xvt_headless_type_id(dlg, PLACE_Y, "0");
                     xvt_headless_type_id(dlg, PLACE_HEIGHT, "10");
                     xvt_headless_click_id(dlg, ID_OK);
                 });
                 menu_command(d->window, CMD_MODULE, false, false);
             }},
            {"paste",
             [&] {
                 xvt_headless_menu(d->window, CMD_COPY);
                 xvt_headless_menu(d->window, CMD_PASTE);
             }},
        };
    }
    int symbols = 0;
    // The name dialog of a new symbol takes the name.
    static void name_symbol(const char* name)
    {
        xvt_headless_push_step([name = std::string(name)](WINDOW dlg) {
            xvt_headless_type_id(dlg, NAME_FIELD, name.c_str());
            xvt_headless_click_id(dlg, ID_OK);
        });
    }
};

// Each placing command after a click on the plate: the new object shows
// where the pointer is, and the click at 150/120 mm puts it there, drawn
// and recorded as one step. Once an import's or a vectorised picture's
// symbol came down at the click minus the plate's click (off the page),
// and a module's object never followed the pointer at all.
TEST_F(PlaceAtClick, EveryPlacingCommandLandsWhereTheClickIs)
{
    for (const Command& c : placing_commands()) {
        SCOPED_TRACE(c.what);
        click(at(d, 40, 35));
        ASSERT_TRUE(sel_is_selected(d, plate)) << "the plate was clicked";
        const int count = d->object_count, depth = d->undo->count;
        c.run();
        ASSERT_EQ(xvt_headless_steps_left(), 0);
        ASSERT_EQ(d->object_count, count + 1);
        DocObject* placed = d->current_object;
        ASSERT_NE(placed, plate);
        EXPECT_EQ(d->interaction, IA_MOVE) << "the new object follows the pointer";

        const PNT target = at(d, 150, 120);
        mouse(E_MOUSE_MOVE, target);
        const DPoint click_at = d->pointer;
        mouse(E_MOUSE_DOWN, target);
        mouse(E_MOUSE_UP, target);
        EXPECT_EQ(d->placing, 0);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_NEAR(placed->x, click_at.x, 1e-9);
        EXPECT_NEAR(placed->y, click_at.y, 1e-9);
        EXPECT_EQ(d->undo->count, depth + 1) << "the placing is one step";
        sel_clear(d, 1);
    }
}

// A placement is taken back as the user asks: Escape, Undo and Redo while
// the new object follows the pointer leave the document as it was before
// the command (no object, no step on the undo list, no frame left on the
// window, the modified mark as it was: once a placing begun on an
// unmodified document left it marked); a click on the tool strip places nothing and the object goes
// on following the pointer. Once Escape did nothing, Undo placed the
// object first and left its frame at 0/0 on the window (Redo then put it
// where the pointer had rested), and a click on the tool strip dropped it
// under the strip.
TEST_F(PlaceAtClick, APlacementIsTakenBackAndNeverLandsOffTheDrawingArea)
{
    const struct {
        const char* how;
        std::function<void()> cancel;
    } ways[] = {
        {"Escape", [&] { xvt_headless_key(d->window, K_ESC); }},
        {"Undo", [&] { xvt_headless_menu(d->window, 513); }},
        {"Redo", [&] { xvt_headless_menu(d->window, 514); }},
    };
    ASSERT_TRUE(d->view_flags & VIEW_TOOLS);
    const RCT strip = d->view.toolstrip_rect;
    ASSERT_GT(strip.right - strip.left, 0);
    const PNT on_strip{short((strip.top + strip.bottom) / 2), short((strip.left + strip.right) / 2)};
    bool marked = true;  // the mark before the command, changing each round
    for (const Command& c : placing_commands())
        for (const auto& w : ways) {
            marked = !marked;
            SCOPED_TRACE(std::string(c.what) + ", " + w.how + (marked ? ", marked" : ", unmarked"));
            click(at(d, 40, 35));
            doc_set_modified(d, marked ? 1 : 0);
            const int count = d->object_count, depth = d->undo->count;
            xvt_headless_clear_shown();
            c.run();
            ASSERT_EQ(xvt_headless_steps_left(), 0);
            std::string told;
            for (const XvtShown& x : xvt_headless_shown()) told += x.text + " | ";
            ASSERT_EQ(d->object_count, count + 1) << "shown: " << told;
            DocObject* placed = d->current_object;
            mouse(E_MOUSE_MOVE, at(d, 150, 120));

            // Over the tool strip and clicked there: nothing lands.
            mouse(E_MOUSE_MOVE, on_strip);
            mouse(E_MOUSE_DOWN, on_strip);
            mouse(E_MOUSE_UP, on_strip);
            EXPECT_EQ(d->placing, 1) << "still following the pointer";
            EXPECT_EQ(d->interaction, IA_MOVE);
            EXPECT_EQ(d->current_object, placed);
            EXPECT_EQ(d->undo->count, depth);
            // Undo and Redo are offered (their keys reach the window).
            EXPECT_TRUE(xvt_menu_is_item_enabled(d->window, 513));
            EXPECT_TRUE(xvt_menu_is_item_enabled(d->window, 514));

            mouse(E_MOUSE_MOVE, at(d, 150, 120));
            w.cancel();
            xvt_app_process_pending_events();
            EXPECT_EQ(d->placing, 0);
            EXPECT_EQ(d->interaction, IA_NONE);
            EXPECT_EQ(d->object_count, count) << "the new object is gone";
            EXPECT_EQ(d->undo->count, depth) << "nothing on the undo list";
            EXPECT_EQ((d->doc_flags & DOC_MODIFIED) != 0, marked) << "the modified mark as before";
            char title[256] = "";
            xvt_vobj_get_title(d->window, title, sizeof title);
            EXPECT_EQ(std::string(title).find('*') != std::string::npos, marked) << title;
            EXPECT_TRUE(sel_is_selected(d, plate) || d->selected_count == 0);
            // What the window shows is what a whole repaint shows: no frame
            // is left behind.
            const std::vector<uint32_t> shown = snapshot();
            repaint(d);
            EXPECT_TRUE(shown == snapshot()) << "a frame is left on the window";

            // Redo after it brings nothing back to a place never clicked.
            xvt_headless_menu(d->window, 514);
            EXPECT_EQ(d->object_count, count);
            sel_clear(d, 1);
        }
}

// A placement begun with Shift held (the tool's cell or the command
// chosen with Shift) makes its object and nothing else follow the pointer:
// Escape and Undo take back only what it made, and the selection of before
// stays in the document, unmoved, and (where the command adds to it: the
// tools' new objects) selected again; landed, the new object is one step,
// and undoing it leaves the plate. Once Escape freed the whole selection
// with the new object, unrecorded and unmarked.
TEST_F(PlaceAtClick, APlacementBegunWithShiftTakesBackOnlyWhatItMade)
{
    const char* adding[] = {"symbol tool", "module's object"};
    const struct {
        const char* how;
        std::function<void()> end;
        bool lands;
    } ends[] = {
        {"Escape", [&] { xvt_headless_key(d->window, K_ESC); }, false},
        {"Undo", [&] { xvt_headless_menu(d->window, 513); }, false},
        {"a click, then Undo",
         [&] {
             mouse(E_MOUSE_DOWN, at(d, 150, 120));
             mouse(E_MOUSE_UP, at(d, 150, 120));
             xvt_headless_menu(d->window, 513);
         },
         true},
    };
    for (const Command& c : placing_commands())
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(c.what) + ", " + e.how);
            const bool adds = std::any_of(std::begin(adding), std::end(adding),
                                          [&](const char* a) { return std::string(a) == c.what; });
            click(at(d, 40, 35));
            ASSERT_TRUE(sel_is_selected(d, plate));
            const DPoint plate_at{plate->y, plate->x};
            const int count = d->object_count, depth = d->undo->count;
            d->shift_down = 1;
            c.run();
            ASSERT_EQ(xvt_headless_steps_left(), 0);
            ASSERT_EQ(d->object_count, count + 1);
            DocObject* placed = d->current_object;
            ASSERT_NE(placed, plate);
            if (adds) EXPECT_EQ(d->selected_count, 1) << "only the new object follows the pointer";
            mouse(E_MOUSE_MOVE, at(d, 150, 120));
            e.end();
            xvt_app_process_pending_events();
            EXPECT_EQ(d->placing, 0);
            EXPECT_EQ(d->object_count, count) << "what the placement made is gone, and only that";
            EXPECT_EQ(d->undo->count, depth);
            bool plate_there = false;
            for (DocObject* o = d->first_object; o; o = o->next) plate_there = plate_there || o == plate;
            ASSERT_TRUE(plate_there) << "the plate selected before is kept";
            EXPECT_EQ(plate->x, plate_at.x);
            EXPECT_EQ(plate->y, plate_at.y);
            if (adds && !e.lands) {
                EXPECT_TRUE(sel_is_selected(d, plate)) << "the selection of before is selected again";
                EXPECT_EQ(d->selected_count, 1);
            }
            // Redo brings back no more than the placement made.
            xvt_headless_menu(d->window, 514);
            EXPECT_EQ(d->object_count, count + (e.lands ? 1 : 0));
            EXPECT_EQ(plate->x, plate_at.x);
            sel_clear(d, 1);
        }
}

}  // namespace
