// The euro sign typed in the in-place editor: stored as 0xFE, and drawn as
// the euro by a TrueType font (DejaVu Sans, against FreeType's own U+20AC
// glyph) and by an own vector font (its euro glyph), after saving and
// reopening the document, through the render stage that screen and
// plotter share (the outline conversion captures what it draws).
#include "tedit_fixture.h"

#include "freetype_box.h"

#include "docfile/docfile.h"
#include "document/outconv.h"
#include "fonts/drivers/tt.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"

using namespace tedit_test;

namespace {

using freetype_box::Box;
using freetype_box::DEJAVU;

// Every point of the container.
std::vector<PathPoint> points_of(OutlineContainer* c)
{
    std::vector<PathPoint> out;
    const int layers = cnta_query(c, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(c, i, &layer);
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int j = 0; j < pools; ++j) {
            PointPool* pool = nullptr;
            layr_get_pool(layer, j, &pool);
            const PathPoint* p = pool_points(pool);
            out.insert(out.end(), p, p + pool_query(pool, POOLQ_COUNT, nullptr));
        }
    }
    return out;
}

class TeditEuro : public TeditSession {
  protected:
    // Types the text into a new text object of the font, ends the editor,
    // saves the document, opens the file in a new window and answers the
    // text object read back.
    DocObject* type_save_and_reopen(const char* font, const char* dir, const char* file)
    {
        DocObject* o = add_text("P");
        std::snprintf(o->name, sizeof o->name, "%s", font);
        std::snprintf(o->style_name, sizeof o->style_name, "%s", dir);
        text_measure(o);
        TextEditState* st = edit(o);
        EXPECT_NE(st, nullptr);
        if (!st) return nullptr;
        st->caret = 1;
        tedit_place_caret(d);
        type("reis 12,50 ");
        key(0x80);  // the euro key (Windows-1252)
        EXPECT_EQ(buffer(), "Preis 12,50 \xFE\r");
        tedit_end(d);
        EXPECT_STREQ(o->tail.text.text, "Preis 12,50 \xFE");
        const std::string path = root + "/" + file;
        EXPECT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 1);
        FILE_SPEC fs{};
        EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
        DocContext* before = doc_current;
        EXPECT_EQ(docwin_open_by_name(&fs), 0);
        EXPECT_NE(doc_current, before);
        DocObject* back = doc_current ? doc_current->first_object : nullptr;
        while (back && back->type != OBJ_TEXT) back = back->next;
        EXPECT_NE(back, nullptr);
        if (back) {
            EXPECT_STREQ(back->tail.text.text, "Preis 12,50 \xFE");
        }
        return back;
    }

    // The box of what the render stage draws of the text's last character:
    // the points of the whole text right of everything the text without
    // that character draws.
    Box last_character(DocObject* text)
    {
        DocContext* doc = doc_current;
        DocObject* shorter = obj_create(doc, OBJ_TEXT);
        std::memcpy(shorter->name, text->name, sizeof shorter->name);
        std::memcpy(shorter->style_name, text->style_name, sizeof shorter->style_name);
        shorter->height = text->height;
        shorter->width_factor = text->width_factor;
        shorter->x = text->x;
        shorter->y = text->y;
        shorter->vref = text->vref;
        shorter->text_align = text->text_align;
        shorter->tail.text.line_spacing = text->tail.text.line_spacing;
        shorter->tail.text.text = strdup("Preis 12,50 ");
        text_count_lines(shorter);
        text_measure(shorter);
        obj_calc_frame(shorter);
        obj_calc_handles(doc, shorter, shorter->frame, shorter->handles);
        const int32_t flags = GEO_NO_UNDO | GEO_NO_CURSOR | GEO_ANY_OBJECT | GEO_NOT_SELECTED;
        EXPECT_EQ(geo_convert_to_outline(doc, shorter, 0, flags, 1, 0, 0, 0), 1);
        EXPECT_EQ(geo_convert_to_outline(doc, text, 0, flags, 1, 0, 0, 0), 1);
        double right = -DBL_MAX;
        for (const PathPoint& p : points_of(shorter->outline)) right = std::max(right, p.x);
        Box b;
        for (const PathPoint& p : points_of(text->outline))
            if (p.x > right + 1e-6) b.add(p.x, p.y);
        return b;
    }
};

TEST_F(TeditEuro, TheTypedEuroIsTheEuroOfATrueTypeFont)
{
    const Box want = freetype_box::of(0x20AC);
    ASSERT_LT(want.xmin, want.xmax) << DEJAVU << " (fonts-dejavu-core) is missing";
    const Box question = freetype_box::of('?');
    ASSERT_GT(std::fabs(question.ratio() - want.ratio()), 0.1) << "the euro and the question mark tell apart";
    DocObject* back = type_save_and_reopen("DejaVu Sans", TT_DIR_NAME, "preis-tt.mor");
    ASSERT_NE(back, nullptr);
    const Box got = last_character(back);
    ASSERT_LT(got.xmin, got.xmax) << "the euro is drawn";
    EXPECT_NEAR(got.ratio(), want.ratio(), 0.03 * want.ratio());
}

TEST_F(TeditEuro, TheTypedEuroIsTheEuroOfAnOwnVectorFont)
{
    // A font with letters and a tall, narrow euro glyph (code 254).
    FntFile f = text_test::test_font();
    font_test::add_glyph(f, 'P', text_test::rect(0, 0, 4800, 9600), 6000);
    font_test::add_glyph(f, 0xFE, text_test::rect(0, 0, 2400, 7200), 3600);
    ASSERT_EQ(fnt_write_file((fonts_ + "/EUROFONT.FNT").c_str(), f), 0);
    font_exit();
    ASSERT_EQ(font_init(), 0);
    DocObject* back = type_save_and_reopen("EUROFONT", "", "preis-fnt.mor");
    ASSERT_NE(back, nullptr);
    const Box got = last_character(back);
    ASSERT_LT(got.xmin, got.xmax) << "the euro is drawn";
    EXPECT_NEAR(got.ratio(), 2400.0 / 7200.0, 0.01);
}

}  // namespace
