// Symbol objects: the painter that draws a logo of the logo directories
// through the font manager's glyph interface, or, for a logo holding
// objects (layout 0x500), its container layer by layer.
#include "exchange/sym.h"

#include "core/dlg.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/docdialog.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/container.h"
#include "render/draw.h"
#include "render/out.h"
#include "text/textarc.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "%ld Punkte"
constexpr int STR_POINT_COUNT = 2313;
// Undo action of the point-data dialog.
constexpr intptr_t PT_ACT_SIZE = 28;

// A font unit that stands for a zero one (a logo without extent).
double or_one(float v)
{
    // A zero divisor becomes 1, so the scales in sym_draw_object stay finite; a negative value
    // passes through unchanged.
    return v != 0.0f ? double(v) : 1.0;
}

// The job's flags for the contour lines of the object.
void contour_flags(DocContext* doc, DocObject* obj, OutlineJob* job, int32_t count)
{
    // Both the object's own switch and the view's must be on; otherwise the job keeps the flags it
    // had.
    if (!obj->contour_on || !(doc->view_flags & VIEW_AUX_CONTOURS)) return;
    job->flags |= OJF_TEMPFILE_AFTER;
    // A copy of the points is requested only when the contour is stale or the document is
    // printing, with room for one entry more than the glyph's point count.
    if (obj->contour_dirty || (doc->doc_flags & DOC_PRINTING)) {
        job->flags |= OJF_COPY;
        job->copy_capacity = count + 1;
    }
}

}  // namespace

void sym_draw_object(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return;
    // font_open cuts the extension in the name it is given.
    char name[sizeof obj->name];
    std::snprintf(name, sizeof name, "%s", obj->name);
    // An empty name skips the open and is reported as missing, just like a logo that fails to
    // open.
    FontHandle* font = name[0] ? font_open(FONT_LIST_LOGOS, name, obj->style_name, 0) : nullptr;
    if (!font) {
        logo_report_missing(doc, obj->name);
        return;
    }
    OutlineJob job{};
    job.fd = -1;
    OutlineContainer* source = nullptr;
    if (font_has_preview(font)) {
        obj->flags |= OBJF_OUTLINE;
        // The container is read on the first paint and kept in the object, so later paints reuse
        // it and nothing here frees it.
        if (!obj->outline) obj->outline = font_get_objects(font);
        source = obj->outline;
        job.flags = OJF_CONTAINER | OJF_POINT20;
        job.source = source;
        if ((doc->output_kind & OUT_SCREEN) && !(doc->output_kind & (OUT_EXPORT | OUT_DEVICE)))
            job.layers = out_screen_new_paths(2);
    } else {
        job.flags = OJF_GLYPH | OJF_POINT10;
    }
    GlyphInfo info{};
    Glyph* glyph = nullptr;
    // This case leaves glyph null, so it ends in the same cleanup as a failed metrics lookup.
    if ((job.flags & OJF_CONTAINER) && !source) {
        // The logo's objects cannot be read: nothing to draw.
    } else if (glyph_get_info(font, obj->tail.sym.symbol_name, &info) == 0) {
        glyph = glyph_new(font, obj->tail.sym.symbol_name, -1);
    }
    // A glyph is required even when a container is drawn, because the scales below come from its
    // metrics.
    if (!glyph) {
        if (job.layers) cnta_free(job.layers);
        font_close(font);
        return;
    }
    job.count = info.point_count;
    contour_flags(doc, obj, &job, info.point_count);
    job.mirror_x_ref = obj->frame.right - obj->frame.left;
    job.mirror_y_ref = obj->frame.top - obj->frame.bottom;
    // The object's width excludes the width factor, so it is multiplied in here: width 50, factor
    // 2 and advance 1000 give 0.1 per font unit.
    job.scale_x = obj->width * obj->width_factor / or_one(info.advance);
    job.scale_y = obj->height / or_one(info.units);
    // Only a mirrored axis is shifted, by twice its scaled minimum: xmin 50 at scale 0.1 gives
    // -10.
    job.offset_x = obj->mirror_x ? -2.0 * info.xmin * job.scale_x : 0.0;
    job.offset_y = obj->mirror_y ? -2.0 * info.ymin * job.scale_y : 0.0;

    // Saved before drawing begins and restored after it ends; the early returns above come before
    // this point and need no restore.
    const int32_t saved_mode = doc->draw_mode;
    draw_outline_begin(&job, doc, obj);
    // The collector owns the container once it took it; one that was never
    // started leaves it to us.
    if (job.layers && out_screen_paths() != job.layers) {
        cnta_free(job.layers);
        job.layers = nullptr;
    }
    ArcTextLayout* arc = nullptr;
    // Angles of either sign count, and those below 0.001 are drawn straight. The layout is tied to
    // the job, not passed to the drawing calls, so it must exist before them.
    if (std::fabs(obj->arc_angle) >= 0.001) {
        arc = text_arc_new(doc, obj, &job);
        if (arc) {
            arc->ascent = obj->height;
            arc->advance = obj->width;
            arc->y_offset = 0.0;
        }
    }
    if (source) {
        logo_draw_container(doc, obj, &job, source, true);
    } else {
        job.glyph = glyph;
        draw_outline_points(&job);
    }
    // Release runs in reverse order of dependence: the layout built on the job, the job itself,
    // the glyph it may point to, then the font that glyph came from.
    if (arc) text_arc_free(arc);
    draw_outline_end(&job);
    glyph_free(glyph);
    font_close(font);
    doc->draw_mode = saved_mode;
}

int16_t point_obj_dlg(DocContext* doc)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    if (!obj || obj->type != OBJ_VECTOR) return 0;
    int64_t points = 0;
    if (obj->flags & OBJF_OUTLINE) {
        // An unreadable container or a negative query result leaves the count at 0, and the dialog
        // still opens.
        if (OutlineContainer* c = logo_obj_get_container(doc, obj))
            points = std::max(0, cnta_query(c, CNTAQ_POINTS, nullptr));
    } else {
        int32_t n = 0;
        if (logo_read_header(obj, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr)) points = n;
    }
    const bool inserting = doc->placing != 0;
    SizeRequest rq{};
    rq.doc = doc;
    rq.y = obj->y;
    rq.x = obj->x;
    rq.base_width = obj->width;
    rq.height = obj->height;
    // A zero or negative factor is offered as 1.0, which is written back on confirmation.
    rq.factor = obj->width_factor > 0 ? obj->width_factor : 1.0;
    rq.natural_width = obj->tail.sym.orig_width;
    rq.natural_height = obj->tail.sym.orig_height;
    char format[256] = "";
    sys_load_string(STR_POINT_COUNT, format);
    char count[24];
    std::snprintf(count, sizeof count, "%lld", static_cast<long long>(points));
    dlg_res_fill(STR_POINT_COUNT, count, rq.content, sizeof rq.content);
    const int result = doc_point_data(&rq);
    // Anything but 1 returns here, before the object or the undo record is touched.
    if (result != 1) return int16_t(result);
    // The undo step must open before the fields change, so that it can hold the old values.
    if (!inserting) undo_begin_objects(doc, obj, URF_COMMON | URF_SYMBOL, PT_ACT_SIZE);
    // The old screen rectangle is copied before the recompute, so the area the object leaves is
    // repainted along with its new one.
    int16_t old_rect[4];
    for (int i = 0; i < 4; ++i) old_rect[i] = obj->screen_rect[i];
    obj->y = rq.y;
    obj->x = rq.x;
    obj->width = rq.base_width;
    obj->height = rq.height;
    obj->width_factor = rq.factor;
    obj->flags |= OBJF_FLOATPOINTS;
    obj_recompute(doc, obj);
    if (!inserting) {
        doc_invalidate_rect(doc, old_rect);
        obj_invalidate(doc, obj, 1);
        undo_end_objects(doc, nullptr);
    }
    return int16_t(result);
}

int16_t point_obj_edit(DocContext* doc)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    const std::vector<uint8_t> before = undo_object_state(doc, obj);
    const int16_t result = point_obj_dlg(doc);
    // Equal snapshots leave the document unmarked even after a confirmation, while an empty first
    // snapshot counts as a change. A result of 1 also implies that doc and obj are not null.
    if (result == 1 && (before.empty() || undo_object_state(doc, obj) != before)) {
        doc_set_modified(doc, 1);
        obj->contour_dirty = 1;
    }
    return result;
}
