// A document window with the test font installed and texts of that font
// to open in the in-place editor; keys, clicks and menu commands go
// through the window's own event handling.
#pragma once

#include "../ui/docwin_fixture.h"

#include "text_fixture.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "fonts/fontmgr.h"
#include "text/tedit.h"
#include "text/teditattr.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "ui/docwin.h"

namespace tedit_test {

class TeditSession : public docwin_test::DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        fonts_ = root + "/fonts";
        mkdir(fonts_.c_str(), 0700);
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", fonts_.c_str());
        ASSERT_EQ(fnt_write_file((fonts_ + "/TESTFONT.FNT").c_str(), text_test::test_font()), 0);
        ASSERT_EQ(font_init(), 0);
        d = window_doc(window_width, window_height);
        ASSERT_NE(d, nullptr);
        set_view(d, 0.0, 0.0, 1.0);
        doc_current = d;
        xvt_headless_focus(d->window);
    }
    void TearDown() override
    {
        if (d && tedit_state(d)) tedit_end(d);
        font_exit();
        DocWinTest::TearDown();
    }

    // A text of the test font whose first baseline starts at (x, y).
    DocObject* add_text(const char* s, double x = 50.0, double y = 40.0, double height = 10.0)
    {
        DocObject* o = obj_create(d, OBJ_TEXT);
        std::snprintf(o->name, sizeof o->name, "%s", "TESTFONT");
        o->height = height;
        o->width_factor = 1.0;
        o->x = x;
        o->y = y;
        o->vref = TEXT_VANCHOR_FIRST_BASE;
        o->text_align = TEXT_ALIGN_LEFT;
        o->color = 0x000000;
        col_rgb_to_spec(0x000000, &o->color_spec);
        o->tail.text.line_spacing = 1.5 * height;
        o->tail.text.text = strdup(s);
        text_count_lines(o);
        text_measure(o);
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
        return o;
    }

    TextEditState* edit(DocObject* o)
    {
        sel_clear(d, 0);
        sel_add(d, o, 1, 0);
        if (tedit_start(d) != 1) return nullptr;
        return tedit_state(d);
    }

    // The editor's buffer as a string (line ends as '\r').
    std::string buffer() const
    {
        const TextEditState* st = tedit_state(d);
        return st ? std::string(st->text, size_t(st->count)) : std::string();
    }

    void key(int code, bool shift = false, bool control = false) { xvt_headless_key(d->window, code, shift, control); }
    void type(const char* s)
    {
        for (; *s; ++s) key(uint8_t(*s));
    }
    void command(MENU_TAG tag) { xvt_headless_menu(d->window, tag); }

    // The window point of a point of the (unturned) text frame.
    using DocWinTest::at;
    PNT at(double x, double y)
    {
        const DPoint p{y, x};
        return view_world_to_window(d, &p);
    }
    void click(double x, double y, bool control = false)
    {
        const PNT p = at(x, y);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v, false, control);
        xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v, false, control);
    }

    // The run index of every character.
    std::vector<int> run_of_chars() const
    {
        std::vector<int> v;
        const TextEditState* st = tedit_state(d);
        for (int i = 0; st && i < st->count; ++i) v.push_back(st->chars[i].run);
        return v;
    }

    std::string fonts_;
    DocContext* d = nullptr;
    int window_width = 600, window_height = 400;  // set before SetUp for another size
};

}  // namespace tedit_test
