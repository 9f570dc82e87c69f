// Every dialog field that other fields depend on, typed and OK pressed at
// once, without leaving the field first: the dialog takes the value typed
// (and what follows from it), through the window's own menu and keys. Once
// "Kreiskopie" took a typed count or radius only when its field lost the
// focus, and kept OK disabled until then.
#include "../text/tedit_fixture.h"

#include "core/tooldesc.h"
#include "text/textdlg.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tedit_test;
using docwin_test::box;

namespace {

constexpr MENU_TAG CMD_CIRCLE_COPY = 528, CMD_ARC = 774, CMD_LAYOUT = 262, CMD_SPHERE = 775;

class TypedThenOk : public TeditSession {
  protected:
    DocObject* star()
    {
        DocObject* o = add_object(d, {box(20, 20, 60, 60)}, 0xF0C800);
        o->x = 20;
        o->y = 20;
        o->width = 40;
        o->height = 40;
        o->width_factor = 1;
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }
};

// A field typed: the text goes into the field as the user types it.
struct Typed {
    int field;
    const char* text;
};

struct Row {
    const char* what;
    bool text;         // on a text, else on a star (point data)
    MENU_TAG command;  // 0: the object's own dialog (Enter)
    int first_click;   // a radio or check clicked before typing, 0 none
    std::vector<Typed> typed;
    int ok;
    std::function<bool(DocContext*, DocObject*, int objects_before, std::string* got)> holds;
};

TEST_F(TypedThenOk, EveryDependentFieldTypedIsTakenByOk)
{
    const std::vector<Row> rows = {
        {"Texteingabe: height (the width computed)", true, 0, 17, {{5, "20"}}, 25,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->height);
             return std::fabs(o->height - 20) < 1e-9;
         }},
        {"Texteingabe: width (the width factor computed)", true, 0, 18, {{6, "100"}}, 25,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->width) + " wide, factor " + std::to_string(o->width_factor);
             return std::fabs(o->width - 100) < 0.01 && o->width_factor > 1.5;
         }},
        {"Bogensatz: radius", true, CMD_ARC, 0, {{4, "150"}}, 1,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->arc_radius);
             return std::fabs(o->arc_radius - 150) < 1e-6;
         }},
        {"Bogensatz: angle", true, CMD_ARC, 0, {{5, "90"}}, 1,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->arc_angle);
             return std::fabs(std::fabs(o->arc_angle) - 0.7853981634) < 1e-6;
         }},
        {"Kreiskopie: count and radius", false, CMD_CIRCLE_COPY, 0, {{12, "4"}, {16, "30"}}, 1,
         [](DocContext* d, DocObject*, int before, std::string* got) {
             *got = std::to_string(d->object_count - before) + " objects more";
             return d->object_count == before + 3;
         }},
        {"Kreiskopie: count, radius and distance", false, CMD_CIRCLE_COPY, 0, {{12, "3"}, {16, "30"}, {13, "20"}},
         1,
         [](DocContext* d, DocObject* o, int before, std::string* got) {
             // Neighbours 20 mm apart: each copy turned about the centre
             // by the angle the star's width covers at its near corners
             // (R from the centre) and the gap of that chord.
             const double r = std::hypot(30.0, 20.0);
             const double step = 2 * std::asin(20.0 / r) + std::acos(1 - 400.0 / (2 * r * r));
             DocObject* copy = o->next;
             *got = std::to_string(d->object_count - before) + " objects more";
             if (d->object_count != before + 2 || !copy) return false;
             const double apart = std::hypot(copy->x - o->x, copy->y - o->y);
             *got += ", the first copy " + std::to_string(apart) + " mm away, not " +
                     std::to_string(2 * r * std::sin(step / 2));
             return std::fabs(apart - 2 * r * std::sin(step / 2)) < 0.01;
         }},
        {"Layout: the page's width and height", false, CMD_LAYOUT, 0, {{5, "420"}, {4, "250"}}, 1,
         [](DocContext* d, DocObject*, int, std::string* got) {
             *got = std::to_string(d->page_width) + " x " + std::to_string(d->page_height);
             return std::fabs(d->page_width - 420) < 1e-6 && std::fabs(d->page_height - 250) < 1e-6;
         }},
        {"Kugelsatz: the height, the width tied to it", false, CMD_SPHERE, 0, {{6, "30"}}, 1,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->sphere_height) + " high, " + std::to_string(o->sphere_width) + " wide";
             return std::fabs(o->sphere_height - 30) < 1e-6 && std::fabs(o->sphere_width - 30) < 1e-6;
         }},
        {"Punktdaten: height", false, 0, 0, {{4, "80"}}, 1,
         [](DocContext*, DocObject* o, int, std::string* got) {
             *got = std::to_string(o->height) + " high, " + std::to_string(o->width) + " wide";
             return std::fabs(o->height - 80) < 1e-6;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sel_clear(d, 0);
        DocObject* o = row.text ? add_text("AB", 50.0, 40.0, 10.0) : star();
        sel_add(d, o, 1, 1);
        const int before = d->object_count;
        const size_t faults = xvt_headless_faults().size();
        xvt_headless_clear_shown();
        bool ok_enabled = false;
        xvt_headless_push_step([&](WINDOW dlg) {
            if (row.first_click) xvt_headless_click_id(dlg, row.first_click);
            // Each field clicked into (the desktop tells the focus), then
            // typed into.
            for (const Typed& t : row.typed) {
                xvt_headless_focus(xvt_win_get_ctl(dlg, t.field));
                xvt_headless_type_id(dlg, t.field, t.text);
            }
            ok_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, row.ok));
            xvt_headless_click_id(dlg, row.ok);
        });
        if (row.command)
            command(row.command);
        else
            key(K_ENTER);
        EXPECT_EQ(xvt_headless_steps_left(), 0) << "the dialog did not open";
        EXPECT_TRUE(ok_enabled) << "OK is not offered for the values typed";
        EXPECT_EQ(xvt_headless_faults().size(), faults) << "the dialog stayed open after OK: " << xvt_headless_faults().back();
        std::string got;
        std::string shown;
        for (const XvtShown& x : xvt_headless_shown()) shown += x.text + " | ";
        EXPECT_TRUE(row.holds(d, o, before, &got)) << "the dialog took " << got << "; shown: " << shown;
        xvt_headless_drop_answers();
    }
}

}  // namespace
