// The bundled sample document.
#include "samplegen/docsample.h"

#include "colour/grad.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/colour.h"
#include "document/group.h"
#include "document/guide.h"
#include "document/moddata.h"
#include "document/object.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "render/bitmaps/bmpimage.h"
#include "render/draw.h"
#include "render/vcache.h"
#include "text/text.h"
#include "text/textdlg.h"
#include "tools/meas.h"
#include "ui/doccontext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ids are fixed so that the file is the same on every run.
constexpr int32_t FIRST_ID = 100;
constexpr char TABLE[] = "RAL-Folien";

// A colour of the colour table: its CMYK values, its name and the table.
void table_colour(DocObject* o, int32_t rgb, const char* name)
{
    o->color = uint32_t(rgb);
    std::memset(&o->color_spec, 0, sizeof o->color_spec);
    col_rgb_to_cmyk(&rgb, &o->color_spec);
    o->color_spec.model = COLOR_MODEL_CMYK;
    std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "%s", name);
    std::snprintf(o->color_spec.source, sizeof o->color_spec.source, "%s", TABLE);
}

DocObject* place(DocContext* doc, int32_t type, int32_t id, double x, double y, double w, double h)
{
    DocObject* o = obj_create_as(doc, type, id);
    if (!o) return nullptr;
    o->x = x;
    o->y = y;
    o->width = w;
    o->height = h;
    o->width_factor = 1.0;
    return o;
}

// The fonts of the sample: installed families of Debian's font packages
// (fonts-liberation2, fonts-dejavu-core), served by the TrueType driver's
// directory, so that a fresh machine shows every text.
constexpr char SANS[] = "Liberation Sans";
constexpr char SERIF[] = "DejaVu Serif";
constexpr char BOLD[] = "DejaVu Sans Bold";
constexpr char FONT_DIR[] = "TrueType";

// A sign frame: a ring of 4 mm with rounded corners (radius 8), or a plain
// plate.
DocObject* frame(DocContext* doc, int32_t id, double x, double y, double w, double h, bool ring)
{
    DocObject* o = place(doc, OBJ_FRAME, id, x, y, w, h);
    if (!o) return nullptr;
    ObjFrameTail& f = o->tail.frame;
    f.frame_style = ring ? 2 : 0;
    f.frame_param = ring ? 2 : 1;
    f.frame_values[0] = ring ? 4 : 0;
    f.frame_values[1] = 0;
    f.frame_values[2] = 0;
    f.frame_extra_a = ring ? 8 : 0;
    f.frame_extra_b = 0;
    table_colour(o, 0x1E4B8C, "RAL 5005");
    return o;
}

// The text measured as a text without runs in its first run's font: the
// height factors and the line widths (mm); false when the font cannot be
// opened (the estimates stay).
bool measure_plain(DocObject* o)
{
    ObjTextTail& t = o->tail.text;
    const int32_t runs = t.run_count;
    t.run_count = 0;
    text_measure(o);
    t.run_count = runs;
    return t.line_widths != nullptr;
}

// Baseline to baseline, in character heights.
constexpr double LINE_PITCH = 1.3;

// One run per entry of `fonts`, starting at the given characters.
struct Run {
    const char* font;
    int32_t start;
    double size;
    int32_t rgb;
    const char* colour;
};

DocObject* text(DocContext* doc, int32_t id, double x, double y, double h, const char* chars, const Run* runs,
                int n_runs)
{
    DocObject* o = place(doc, OBJ_TEXT, id, x, y, 10, h);
    if (!o) return nullptr;
    ObjTextTail& t = o->tail.text;
    std::snprintf(o->name, sizeof o->name, "%s", runs[0].font);
    std::snprintf(o->style_name, sizeof o->style_name, "%s", FONT_DIR);
    std::free(t.text);
    t.text = strdup(chars);
    t.spacing_mode = TEXT_SPACING_MM;  // as the runs: the font's own spacing
    t.line_spacing = LINE_PITCH * h;   // millimetres
    t.top_factor = 0.72;
    t.bottom_factor = 0.21;
    table_colour(o, runs[0].rgb, runs[0].colour);
    std::free(t.runs);
    t.runs = static_cast<TextAttr*>(std::calloc(size_t(n_runs), sizeof(TextAttr)));
    if (!t.text || !t.runs) return nullptr;
    t.run_count = t.run_capacity = n_runs;
    for (int i = 0; i < n_runs; ++i) {
        TextAttr& a = t.runs[i];
        std::snprintf(a.font_name, sizeof a.font_name, "%s", runs[i].font);
        std::snprintf(a.font_dir, sizeof a.font_dir, "%s", FONT_DIR);
        a.size_factor = runs[i].size;
        a.width_factor = 1.0;
        a.colour_value = uint32_t(runs[i].rgb);
        int32_t rgb = runs[i].rgb;
        col_rgb_to_cmyk(&rgb, &a.colour);
        a.colour.model = COLOR_MODEL_CMYK;
        std::snprintf(a.colour.name, sizeof a.colour.name, "%s", runs[i].colour);
        std::snprintf(a.colour.source, sizeof a.colour.source, "%s", TABLE);
        a.start = runs[i].start;
    }
    // One line record per line, as the layout keeps them: measured in the
    // font when the font manager runs (the generator starts it), so that
    // the stored frame is the one the installed font draws.
    text_count_lines(o);
    const bool measured = font_manager() && measure_plain(o);
    std::free(t.lines);
    t.line_capacity = t.line_count;
    t.lines = static_cast<TextLine*>(std::calloc(size_t(t.line_count), sizeof(TextLine)));
    if (!t.lines) return nullptr;
    TextLineSplitter s;
    TextLineSpan span;
    text_lines_begin(&s, t.text);
    double widest = 0;
    for (int i = 0; i < t.line_count && text_lines_next(&s, &span); ++i) {
        t.lines[i].width = measured && t.line_widths ? t.line_widths[i] / h : 0.6 * double(span.length);
        t.lines[i].spacing = i ? LINE_PITCH : 0;
        t.lines[i].chars = int32_t(span.length);
        widest = std::max(widest, t.lines[i].width * h);
    }
    // The width the text dialog computes for the text, so that its OK
    // without a change keeps it.
    const double fitted = measured ? text_fit_width(o) : 0.0;
    o->width = fitted > 0 ? fitted : widest;
    return o;
}

// A star of five points as the outline of point data.
DocObject* star(DocContext* doc, int32_t id, double x, double y)
{
    DocObject* o = place(doc, OBJ_VECTOR, id, x, y, 40, 40);
    if (!o) return nullptr;
    OutlineContainer* c = cnta_new(1);
    PathLayer* layer = layr_new(1);
    PointPool* pool = pool_new(11);
    if (!c || !layer || !pool) return nullptr;
    static const double pts[11][2] = {{20, 40}, {25, 26}, {40, 26}, {28, 17}, {32, 2}, {20, 11},
                                      {8, 2},   {12, 17}, {0, 26},  {15, 26}, {20, 40}};
    for (int i = 0; i < 11; ++i) {
        const PathPoint p{i == 0 ? PT_MOVE : PT_LINE, pts[i][1], pts[i][0]};
        pool_append_point(pool, &p);
    }
    layr_append_pool(layer, &pool);
    ColorSpec cs{};
    col_rgb_to_spec(0xF0C800, &cs);
    layr_set_colour(layer, &cs);
    cnta_append_layer(c, &layer);
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    o->outline = c;
    o->flags |= OBJF_OUTLINE | OBJF_FLOATPOINTS;
    ObjSymbolTail& s = o->tail.sym;
    s.src_box[0] = s.src_box[1] = 0;
    s.src_box[2] = s.orig_width = 40;
    s.src_box[3] = s.orig_height = 38;
    table_colour(o, 0xF0C800, "RAL 1023");
    return o;
}

}  // namespace

int docsample_build(DocContext* doc)
{
    if (!doc) return -1;
    doc->page_width = 600;
    doc->page_height = 300;
    doc->margin_top = doc->margin_bottom = doc->margin_left = doc->margin_right = 10;
    doc->unit = 0;
    doc->draw_mode = 1;
    doc->view_flags |= VIEW_GRID | VIEW_SMOOTH;
    std::snprintf(doc->creator, sizeof doc->creator, "Musterbetrieb");
    std::snprintf(doc->created, sizeof doc->created, "01.03.2024");
    // Saved by this program over an earlier save of its own, as saving in
    // the program sets them.
    char version[256] = "";
    app_get_version(nullptr, version, 0);
    std::snprintf(doc->saved_version, sizeof doc->saved_version, "%.*s", int(sizeof doc->saved_version) - 1, version);
    std::memcpy(doc->previous_version, doc->saved_version, sizeof doc->previous_version);
    obj_create_page(doc, doc->page_width, doc->page_height);
    if (!doc->sheet_object) return -1;
    // The margin guides a document window gives the page, saved with it.
    doc->guides = arry_create(1, GUIDE_STORED_SIZE, GUIDE_ARRAY_TYPE);
    if (!doc->guides || guide_add_margin_guides(doc) != 0) return -1;
    doc->sheet_in_use = 1;
    table_colour(doc->sheet_object, 0xFFFFFF, "RAL 9010");

    int32_t id = FIRST_ID;
    const Run title[] = {{SANS, 0, 1.0, 0x1E4B8C, "RAL 5005"}, {SANS, 6, 1.0, 0xF0C800, "RAL 1023"}};
    const Run lines[] = {{SERIF, 0, 1.0, 0x1E4B8C, "RAL 5005"}};
    bool ok = frame(doc, id++, 10, 10, 580, 280, true) &&
              text(doc, id++, 40, 200, 50, "Muster Schilder", title, 2) &&
              text(doc, id++, 40, 110, 20, "Werbetechnik\r\nund Beschriftung", lines, 1) && star(doc, id++, 530, 200);
    // A group: a small plate with its label.
    DocObject* g = ok ? place(doc, OBJ_GROUP, id++, 380, 40, 180, 50) : nullptr;
    if (g) {
        g->tail.group.ref_width = 180;
        g->tail.group.ref_height = 50;
        table_colour(g, 0x1E4B8C, "RAL 5005");
        const Run label[] = {{BOLD, 0, 1.0, 0xFFFFFF, "RAL 9010"}};
        // Members lie in the group's own coordinates (its lower left corner
        // at 0, 0).
        DocObject* plate = frame(doc, id++, 0, 0, 180, 50, false);
        DocObject* name = text(doc, id++, 15, 15, 20, "Eingang", label, 1);
        ok = plate && name;
        for (DocObject* m : {plate, name})
            if (m) {
                m->flags |= OBJF_MEMBER;
                m->group_id = g->id;
            }
        if (ok) grp_link_members(doc, g);
    }
    return ok && g ? 0 : -1;
}

int docsample_add_mixed(DocContext* doc, int count, int32_t first_id)
{
    if (!doc) return -1;
    const Run run[] = {{SANS, 0, 1.0, 0x1E4B8C, "RAL 5005"}, {SERIF, 4, 0.8, 0xF0C800, "RAL 1023"}};
    int32_t id = first_id;
    for (int made = 0; made < count;) {
        const double x = 10 + (made % 50) * 11, y = 10 + (made / 50 % 25) * 11;
        bool ok = true;
        switch (made % 4) {
        case 0:
            ok = frame(doc, id++, x, y, 10, 6, made % 3 != 0) != nullptr;
            ++made;
            break;
        case 1:
            ok = text(doc, id++, x, y, 5, "Zeile eins\r\nZeile zwei", run, 2) != nullptr;
            ++made;
            break;
        case 2:
            ok = star(doc, id++, x, y) != nullptr;
            ++made;
            break;
        default: {
            DocObject* g = place(doc, OBJ_GROUP, id++, x, y, 10, 6);
            DocObject* plate = frame(doc, id++, 0, 0, 10, 6, false);
            DocObject* label = text(doc, id++, 1, 1, 4, "Tafel", run, 1);
            ok = g && plate && label;
            if (ok) {
                plate->flags |= OBJF_MEMBER;
                label->flags |= OBJF_MEMBER;
                plate->group_id = label->group_id = g->id;
                grp_link_members(doc, g);
            }
            made += 3;
            break;
        }
        }
        if (!ok) return -1;
    }
    return 0;
}

DocContext* docsample_empty()
{
    auto* doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
    if (!doc) return nullptr;
    doc->stored_preview = -1;
    // Drawn as a document window's document is (the preview picture).
    doc->kind = WINKIND_DOCUMENT;
    doc->output_kind = OUT_SCREEN;
    draw_default_callbacks(&doc->draw);
    doc->view.scale_x = doc->view.scale_y = 1.0;
    xform_init(&doc->xform);
    doc->object_defaults.width_factor = 1.0;
    return doc;
}

DocContext* docsample_new()
{
    DocContext* doc = docsample_empty();
    if (!doc) return nullptr;
    if (docsample_build(doc) != 0) {
        docsample_free(doc);
        return nullptr;
    }
    return doc;
}

void docsample_free(DocContext* doc)
{
    if (!doc) return;
    // As a document window frees its objects: each owner with its members
    // and partner, then whatever no owner took with it. Freeing members one
    // by one would search every group for each of them.
    std::vector<DocObject*> owners;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (!(o->flags & (OBJF_MEMBER | OBJF_FITSHAPE | OBJF_PATH))) owners.push_back(o);
    for (DocObject* o : owners) obj_unlink_free(doc, o, 0, 1);
    while (doc->first_object) obj_unlink_free(doc, doc->first_object, 0, 0);
    if (doc->sheet_object) {
        vcache_detach(doc, doc->sheet_object);
        std::free(doc->sheet_object);
    }
    if (doc->guides) arry_destroy(doc->guides);
    std::free(doc->info_note);
    for (char* t : doc->info_texts) std::free(t);
    module_data_free_all(&doc->module_data);
    meas_doc_free(doc);
    if (doc->stored_preview >= 0) bmp_free(doc->stored_preview);
    std::free(doc);
}

int docsample_add_gradient(DocContext* doc)
{
    if (!doc) return -1;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o->type != OBJ_VECTOR || o->x < 500) continue;
        auto stop = [](int32_t id, int32_t pos, uint32_t colorref, int16_t marker) {
            GradientStop s;
            s.id = id, s.position = pos, s.colour = colorref, s.marker = marker, s.balance = 50;
            grad_spec_of(colorref, &s.spec);
            return s;
        };
        GradWork w;
        grad_default(&w, 0x0000FF);
        w.head.param[0] = 90;
        w.head.stop_count = 2, w.head.marker_count = 1, w.head.last_id = 3;
        w.stops = {GradientStop{}, stop(1, 0, 0x0000FF, 0), stop(2, 50, 0x7F007F, 1), stop(3, 100, 0xFF0000, 0)};
        return grad_store(o, w) == 0 ? 0 : -1;
    }
    return -1;
}
