// Surroundings of the text tests: the font manager on a scratch home with
// a small .FNT font written by the program's own writer (boxes of known
// sizes, so that every expected position can be worked out by hand), a
// document context whose drawing callbacks record every point the render
// stage hands out, and text objects made in the test.
#pragma once

#include "../support/font_fixture.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/xform.h"
#include "fonts/drivers/tt.h"
#include "geometry/layer.h"
#include "render/draw.h"
#include "text/text.h"
#include "text/texttabs.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace text_test {

using namespace font_test;

// Units of the test font's letter height, and the character height the
// tests use: one font unit is 1/960 mm.
constexpr double U = 9600.0;
constexpr double H = 10.0;

// A rectangle contour in font units.
inline std::vector<FntPoint> rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    return {{2, x0, y0}, {2, x1, y0}, {2, x1, y1}, {2, x0, y1}, {2, x0, y0}};
}

// The test font "TESTFONT": every glyph a rectangle.
//   blank  advance 2400, no points
//   A      0..6000 x 0..9600, advance 7200
//   B      1200..6000 x -2400..7200, advance 7200 (starts right of its origin, descends)
//   H      0..4800 x 0..9600, advance 6000
//   1, 2   0..3600 / 0..4800 x 0..9600, advance 4800
//   ,      0..1200 x -1200..1200, advance 2400
//   x      scale 2 (4800 units): 0..2400 x 0..2400, advance 3000
// Kerning A-B -3 steps (-120 units), H-A +5 steps (+200 units).
inline FntFile test_font()
{
    FntFile f = fnt_create_empty("TESTFONT");
    f.index.resize(size_t(FNT_CHARS_CREATED));
    f.kerning.assign(size_t(FNT_CHARS_CREATED) * size_t(FNT_CHARS_CREATED), 0);
    add_glyph(f, ' ', {}, 2400);
    add_glyph(f, 'A', rect(0, 0, 6000, 9600), 7200);
    add_glyph(f, 'B', rect(1200, -2400, 6000, 7200), 7200);
    add_glyph(f, 'H', rect(0, 0, 4800, 9600), 6000);
    add_glyph(f, '1', rect(0, 0, 3600, 9600), 4800);
    add_glyph(f, '2', rect(0, 0, 4800, 9600), 4800);
    add_glyph(f, ',', rect(0, -1200, 1200, 1200), 2400);
    add_glyph(f, 'x', rect(0, 0, 2400, 2400), 3000, 2.0f);
    auto kern = [&f](char l, char r, int8_t steps) {
        f.kerning[size_t(FntCharMap[uint8_t(l)]) * FNT_CHARS_CREATED + FntCharMap[uint8_t(r)]] = steps;
    };
    kern('A', 'B', -3);
    kern('H', 'A', 5);
    return f;
}

// Millimetres of font units at the test height.
constexpr double mm(double units)
{
    return units / U * H;
}

struct Captured {
    std::vector<std::vector<PathPoint>> paths;
};
inline Captured* g_captured = nullptr;

inline void capture_move(DocContext*, const PathPoint* p)
{
    g_captured->paths.push_back({*p});
}
inline void capture_draw(DocContext*, const PathPoint* p)
{
    if (g_captured->paths.empty()) g_captured->paths.emplace_back();
    g_captured->paths.back().push_back(*p);
}

// While it stands, a font that cannot be opened has no replacement either
// (the font lists propose one for a family they know of).
struct NoFontReplacement {
    decltype(DocServices::font_replacement) kept = doc_services().font_replacement;
    NoFontReplacement() { doc_services().font_replacement = nullptr; }
    ~NoFontReplacement() { doc_services().font_replacement = kept; }
    NoFontReplacement(const NoFontReplacement&) = delete;
    NoFontReplacement& operator=(const NoFontReplacement&) = delete;
};

class TextEnv : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        write_font(fonts, "TESTFONT.FNT", test_font());
        ASSERT_EQ(font_init(), 0);
        ASSERT_EQ(layr_init(), 0);
        xform_init(&doc.xform);
        doc.kind = WINKIND_DOCUMENT;
        doc.output_kind = 0;  // no collector: the points reach the callbacks only
        doc.draw_mode = DRAW_OUTLINE;
        doc.draw.move_to = capture_move;
        doc.draw.draw_to = capture_draw;
        g_captured = &captured;
    }
    void TearDown() override
    {
        for (DocObject* o : objects_) free_object(o);
        objects_.clear();
        g_captured = nullptr;
        layr_exit();
        FontEnv::TearDown();
    }

    static void free_object(DocObject* o)
    {
        ObjTextTail& t = o->tail.text;
        std::free(t.text);
        std::free(t.line_widths);
        std::free(t.runs);
        std::free(t.lines);
        if (t.tabs) arry_destroy(t.tabs);
        std::free(o);
    }

    // A text object of the document: left-aligned, anchored at its first
    // baseline's left end (x, y), the lines counted.
    DocObject* make_text(const std::string& s, const char* font = "TESTFONT", double height = H, const char* dir = "")
    {
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        objects_.push_back(o);
        o->type = OBJ_TEXT;
        o->doc = &doc;
        std::snprintf(o->name, sizeof o->name, "%s", font);
        std::snprintf(o->style_name, sizeof o->style_name, "%s", dir);
        o->height = height;
        o->width_factor = 1.0;
        o->vref = TEXT_VANCHOR_FIRST_BASE;
        o->tail.text.line_spacing = 1.5 * height;
        o->tail.text.text = static_cast<char*>(std::calloc(s.size() + 1, 1));
        std::memcpy(o->tail.text.text, s.data(), s.size());
        text_count_lines(o);
        return o;
    }

    static void add_tab(DocObject* o, int32_t kind, double position, const char* decimal = ",")
    {
        ObjTextTail& t = o->tail.text;
        if (!t.tabs) t.tabs = text_tabs_new();
        TabStop s{kind, position, {}};
        std::strncpy(s.decimal, decimal, sizeof s.decimal);
        ASSERT_EQ(text_tab_set(t.tabs, arry_count(t.tabs), s), 0);
        text_tabs_sort(o);
    }

    // Measures and paints the text; the paths the render stage handed out.
    std::vector<std::vector<PathPoint>> paint(DocObject* o, int32_t mode = DRAW_OUTLINE)
    {
        captured.paths.clear();
        doc.draw_mode = mode;
        text_outline(&doc, o);
        doc.draw_mode = DRAW_OUTLINE;
        return captured.paths;
    }

    // The smallest x and y of a captured path.
    static PathPoint low_corner(const std::vector<PathPoint>& path)
    {
        PathPoint m{0, 1e300, 1e300};
        for (const PathPoint& p : path) {
            m.x = std::min(m.x, p.x);
            m.y = std::min(m.y, p.y);
        }
        return m;
    }

    DocRecord doc{};
    Captured captured;

  private:
    std::vector<DocObject*> objects_;
};

}  // namespace text_test
