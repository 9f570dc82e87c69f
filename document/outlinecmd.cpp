// The outline commands on outline objects, and the contour command.
#include "document/outlinecmd.h"

#include "document/statusface.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/object.h"
#include "document/waitcursor.h"
#include "document/objframe.h"
#include "document/outconv.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/cntacmd.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/round.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Flags of the conversion of a new piece: the collected outline, no undo
// of its own, the selection's handles left alone, no wait cursor.
constexpr int32_t PIECE_CONVERSION = 0x1 | GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NO_CURSOR;
// The same for a contour object, which may be of any kind.
constexpr int32_t CONTOUR_CONVERSION =
    0x2 | GEO_ANY_OBJECT | GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NO_CURSOR;
constexpr double ZERO_DISTANCE = 0.001;

// A copy of the object at the end of the list, without partner; null when
// it cannot be made.
DocObject* copy_of(DocContext* doc, DocObject* obj)
{
    DocObject* copy = nullptr;
    obj_clone(doc, obj, nullptr, &copy, 0, 0, 0, OCL_NO_PARTNER);
    return copy;
}

// A new object, with its group's members, recorded as created into the
// open list record.
void record_created(DocContext* doc, DocObject* o)
{
    undo_record_made(doc, o, URF_QUIET);
}

// The original leaves: recorded as deleted into the open list record and
// freed.
void record_and_free(DocContext* doc, DocObject* obj)
{
    undo_record_selection(doc, obj, 0);
    obj_unlink_free(doc, obj, 1, 1);
}

// The object leaves the selection, its handles erased.
void deselect(DocContext* doc, DocObject* obj)
{
    sel_draw_handles(doc, nullptr, nullptr);
    sel_remove(doc, obj);
}

// A piece of the original becomes an object of its own: a copy of the
// template holding the container, converted so that its position and
// size are those of its own geometry.
DocObject* make_piece(DocContext* doc, DocObject* tmpl, OutlineContainer* piece)
{
    DocObject* copy = copy_of(doc, tmpl);
    if (!copy) {
        cnta_free(piece);
        return nullptr;
    }
    if (copy->outline) cnta_free(copy->outline);
    copy->outline = piece;
    DRect box{};
    cnta_query(piece, CNTAQ_BBOX, &box);
    copy->opmask &= ~uint32_t(OPM_COLOR);
    obj_recompute(doc, copy);
    if (!geo_convert_to_outline(doc, copy, 0, PIECE_CONVERSION, 0, 0, 0, 0)) {
        obj_unlink_free(doc, copy, 0, 1);
        return nullptr;
    }
    return copy;
}

}  // namespace

// ----------------------------------------------------------------- split

int32_t geo_split_by_layers(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!obj) return -20;
    OutlineContainer* c = obj->outline;
    if (!c || !(obj->flags & OBJF_OUTLINE)) return -30;
    const int layers = cnta_layer_count(c);
    if (layers == 0) return -40;
    DocWaitCursor cursor(doc);
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);

    std::vector<OutlineContainer*> pieces;
    for (int i = 0; i < layers; ++i) {
        OutlineContainer* piece = cnta_new(1);
        PathLayer* layer = piece ? layr_clone(cnta_layer(c, i)) : nullptr;
        if (!layer || cnta_append_layer(piece, &layer) < 0) {
            if (layer) layr_free(layer);
            if (piece) cnta_free(piece);
            for (OutlineContainer* p : pieces) cnta_free(p);
            return -40;
        }
        pieces.push_back(piece);
    }

    undo_begin_list(doc, layers + undo_blocks_of(doc, obj), OUTL_ACT_SPLIT);
    deselect(doc, obj);
    for (OutlineContainer* piece : pieces) {
        ColorSpec colour = cnta_layer(piece, 0)->colour;
        DocObject* o = make_piece(doc, obj, piece);
        if (!o) continue;
        o->color_spec = colour;
        int32_t packed = 0;
        col_spec_to_rgb(&colour, &packed);
        o->color = uint32_t(packed);
        record_created(doc, o);
    }
    record_and_free(doc, obj);
    sel_draw_handles(doc, nullptr, nullptr);
    undo_end_list(doc);
    doc_set_modified(doc, 1);
    return 0;
}

int32_t geo_dissolve_elements(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    if (!obj) return -20;
    OutlineContainer* c = obj->outline;
    if (!c || !(obj->flags & OBJF_OUTLINE)) return -30;
    if (cnta_query(c, CNTAQ_POOLS, nullptr) < 2) return -50;
    DocWaitCursor cursor(doc);
    OutlineContainer* work = cnta_clone(c);
    if (!work) return -10;
    std::vector<OutlineContainer*> pieces;
    const int rc = geo_split_outermost(work, &pieces);
    cnta_free(work);
    if (rc < 0 || pieces.size() < 2) {
        for (OutlineContainer* p : pieces) cnta_free(p);
        return -10;
    }

    undo_begin_list(doc, int32_t(pieces.size()) + undo_blocks_of(doc, obj), OUTL_ACT_SPLIT);
    deselect(doc, obj);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        if (DocObject* o = make_piece(doc, obj, *it)) record_created(doc, o);
    record_and_free(doc, obj);
    sel_draw_handles(doc, nullptr, nullptr);
    undo_end_list(doc);
    doc_set_modified(doc, 1);
    return 0;
}

// ------------------------------------------------------------------- cut

DocObject* geo_new_outline_object(DocContext* doc, OutlineContainer* container, const double* position)
{
    if (!doc || !container) {
        if (container) cnta_free(container);
        return nullptr;
    }
    DocObject* o = obj_create(doc, OBJ_VECTOR);
    if (!o) {
        cnta_free(container);
        return nullptr;
    }
    DRect box{};
    cnta_query(container, CNTAQ_BBOX, &box);
    o->width = std::max(box.right - box.left, 0.001);
    o->height = std::max(box.top - box.bottom, 0.001);
    doc_set_outline(doc, o, container);
    if (!o->logo_refs) doc_alloc_outline_ref(doc, o);
    if (position) {
        o->y = position[0];
        o->x = position[1];
    }
    obj_recompute(doc, o);
    obj_invalidate(doc, o, 1);
    return o;
}

void geo_take_new_object(DocContext* doc, DocObject* obj, intptr_t action)
{
    // Clearing takes the handles off the screen.
    sel_clear(doc, 0);
    sel_add(doc, obj, 1, 0);
    obj_recompute(doc, obj);
    obj_invalidate(doc, obj, 1);
    sel_draw_handles(doc, nullptr, nullptr);
    undo_begin_list(doc, 1, action);
    record_created(doc, obj);
    undo_end_list(doc);
    doc_set_modified(doc, 1);
}

int32_t geo_cut_object_by_lines(DocContext* doc, DocObject* obj, PathLayer* lines, int32_t)
{
    if (!doc || !obj || !(obj->flags & OBJF_OUTLINE) || !obj->outline || !lines) {
        if (lines) layr_free(lines);
        return 0;
    }
    std::vector<OutlineContainer*> work, result;
    if (OutlineContainer* copy = cnta_clone(obj->outline)) work.push_back(copy);
    cnta_cut_by_lines(&work, &result, lines);
    layr_free(lines);
    for (OutlineContainer* w : work) cnta_free(w);
    if (result.size() < 2) {
        for (OutlineContainer* r : result) cnta_free(r);
        return 0;
    }
    deselect(doc, obj);
    undo_begin_list(doc, int32_t(result.size()) + undo_blocks_of(doc, obj), OUTL_ACT_SPLIT);
    const double position[2] = {obj->y, obj->x};
    for (OutlineContainer* r : result) {
        DocObject* o = geo_new_outline_object(doc, r, position);
        if (!o) continue;
        record_created(doc, o);
        sel_add(doc, o, 0, 0);
    }
    record_and_free(doc, obj);
    undo_end_list(doc);
    sel_draw_handles(doc, nullptr, nullptr);
    doc_set_modified(doc, 1);
    return 0;
}

// --------------------------------------------------------------- contour

int contour_copy_entry(const ContourEntry* source, ContourEntry* target)
{
    if (!source || !target) return 0;
    target->distance = source->distance;
    col_spec_copy(&source->colour, &target->colour);
    return 1;
}

int contour_copy_settings(const ContourSettings* source, ContourSettings* target)
{
    if (!source || !target) return 0;
    target->context = source->context;
    target->flags = source->flags;
    target->corner_angle = source->corner_angle;
    for (int i = 0; i < 6; ++i) contour_copy_entry(&source->entries[i], &target->entries[i]);
    return 1;
}

static double effective(double d)
{
    return std::fabs(d) < ZERO_DISTANCE ? 0.0 : d;
}

int contour_cmp_distance(const void* a, const void* b)
{
    const double x = effective(static_cast<const ContourEntry*>(a)->distance);
    const double y = effective(static_cast<const ContourEntry*>(b)->distance);
    if (x == y) return 0;
    if (x == 0) return 1;
    if (y == 0) return -1;
    return x < y ? -1 : 1;
}

void contour_settings_of(DocContext* doc, const DocObject* obj, ContourSettings* out)
{
    std::memset(out, 0, sizeof(*out));
    out->context = doc;
    if (!obj) return;
    if (obj->contour_mode) out->flags |= CONT_ORIGINAL;
    if (obj->contour_on) out->flags |= CONT_ADDITIONAL;
    if (obj->contour_corner_limit) out->flags |= CONT_CUT_CORNERS;
    out->flags |= obj->flags2 & (CONT_LOOP_DIRECTION | CONT_MERGE);
    out->corner_angle = obj->contour_corner_angle;
    for (int i = 0; i < 6; ++i) col_spec_copy(&obj->color_spec, &out->entries[i].colour);
    for (int i = 0; i < 5; ++i) out->entries[i + 1].distance = obj->contour_on ? obj->contour_dist[i] : 0.0;
}

namespace {

// The sorted entries 1-5 of the settings.
void sorted_entries(const ContourSettings* s, ContourEntry out[5])
{
    for (int i = 0; i < 5; ++i) {
        contour_copy_entry(&s->entries[i + 1], &out[i]);
        out[i].distance = effective(out[i].distance);
    }
    std::qsort(out, 5, sizeof(ContourEntry), contour_cmp_distance);
}

void set_corner_fields(DocObject* o, const ContourSettings* s)
{
    o->contour_corner_limit = (s->flags & CONT_CUT_CORNERS) ? 1 : 0;
    o->contour_corner_angle = s->corner_angle;
    o->flags2 =
        (o->flags2 & ~uint32_t(CONT_LOOP_DIRECTION | CONT_MERGE)) | (s->flags & (CONT_LOOP_DIRECTION | CONT_MERGE));
}

// The contour attribute of the object, with an object record: whether it
// changed (a record of no change is dropped).
bool apply_attribute(DocContext* doc, DocObject* obj, const ContourSettings* s)
{
    const std::vector<uint8_t> before = undo_object_state(doc, obj);
    undo_begin_objects(doc, obj, URF_COMMON, OUTL_ACT_CONTOUR);
    ContourEntry e[5];
    sorted_entries(s, e);
    for (int i = 0; i < 5; ++i) obj->contour_dist[i] = e[i].distance;
    if (obj->contour_dist[0] == 0) {
        obj->contour_on = 0;
        obj->contour_mode = 1;
    } else {
        obj->contour_on = (s->flags & CONT_ADDITIONAL) ? 1 : 0;
        obj->contour_mode = (s->flags & CONT_ORIGINAL) ? 1 : 0;
    }
    set_corner_fields(obj, s);
    obj->contour_dirty = 1;
    undo_end_objects(doc, nullptr);
    if (undo_object_state(doc, obj) == before) return false;
    obj_invalidate(doc, obj, 1);
    return true;
}

// Every pool of the container with its corners rounded (the round-corners
// module's radius and limit).
void round_outline_corners(OutlineContainer* c)
{
    for (int l = 0; l < cnta_layer_count(c); ++l) round_layer_corners(cnta_layer(c, l), nullptr);
}

// A group or a placed document draws its members, each with its own
// contour attribute: its own contour is drawn only once it is one outline.
bool draws_own_contour(const DocObject* o)
{
    return o->type != OBJ_GROUP && o->type != OBJ_DOCREF;
}

// One contour as an outline object of the entry's colour at its own
// place, behind what follows in the list.
DocObject* contour_object(DocContext* doc, DocObject* obj, const ContourSettings* s, const ContourEntry& e)
{
    DocObject* copy = copy_of(doc, obj);
    if (!copy) return nullptr;
    bool ok = draws_own_contour(copy) || geo_convert_to_outline(doc, copy, 0, CONTOUR_CONVERSION, 0, 0, 0, 0);
    std::fill(std::begin(copy->contour_dist), std::end(copy->contour_dist), 0.0);
    copy->contour_dist[0] = e.distance;
    copy->contour_on = 1;
    copy->contour_mode = 0;
    set_corner_fields(copy, s);
    copy->contour_dirty = 1;
    ok = ok && geo_convert_to_outline(doc, copy, 0, CONTOUR_CONVERSION, 0, 0, 0, 0);
    if (!ok) {
        obj_unlink_free(doc, copy, 0, 1);
        return nullptr;
    }
    if (s->flags & CONT_ROUND_CORNERS) round_outline_corners(copy->outline);
    col_spec_copy(&e.colour, &copy->color_spec);
    int32_t packed = 0;
    col_spec_to_rgb(&e.colour, &packed);
    copy->color = uint32_t(packed);
    for (int l = 0; l < cnta_layer_count(copy->outline); ++l) layr_set_colour(cnta_layer(copy->outline, l), &e.colour);
    return copy;
}

// The contours as objects of their own, the original (as a copy) in front
// of them: whether anything changed (no contour to make and no attribute
// to clear leave the object as it is, without a step).
bool apply_as_objects(DocContext* doc, DocObject* obj, const ContourSettings* s)
{
    ContourEntry e[5];
    sorted_entries(s, e);
    // The original goes with its attribute as it was; its copies are made
    // with the attribute cleared.
    double dist[5];
    std::copy(std::begin(obj->contour_dist), std::end(obj->contour_dist), dist);
    const int16_t on = obj->contour_on, mode = obj->contour_mode;
    const std::vector<uint8_t> before = undo_object_state(doc, obj);
    std::fill(std::begin(obj->contour_dist), std::end(obj->contour_dist), 0.0);
    obj->contour_on = 0;
    obj->contour_mode = 1;
    const bool cleared = undo_object_state(doc, obj) != before;
    std::vector<DocObject*> made;
    if (s->flags & CONT_ADDITIONAL)
        for (int i = 4; i >= 0; --i)
            if (e[i].distance != 0)
                if (DocObject* o = contour_object(doc, obj, s, e[i])) made.push_back(o);
    DocObject* front = made.empty() && !cleared ? nullptr : copy_of(doc, obj);
    if (front) {
        obj_recompute(doc, front);
        made.push_back(front);
    }
    std::copy(std::begin(dist), std::end(dist), obj->contour_dist);
    obj->contour_on = on;
    obj->contour_mode = mode;
    if (!front) return false;
    deselect(doc, obj);
    int32_t blocks = undo_blocks_of(doc, obj);
    for (DocObject* o : made) blocks += undo_blocks_of(doc, o);
    undo_begin_list(doc, blocks, OUTL_ACT_CONTOUR);
    for (DocObject* o : made) record_created(doc, o);
    record_and_free(doc, obj);
    undo_end_list(doc);
    for (DocObject* o : made) {
        obj_recompute(doc, o);
        obj_invalidate(doc, o, 1);
    }
    sel_add(doc, front, 1, 0);
    sel_draw_handles(doc, nullptr, nullptr);
    return true;
}

}  // namespace

int32_t contour_apply(DocContext* doc, DocObject* obj, const ContourSettings* settings)
{
    if (!doc) return -10;
    if (!obj || !settings) return -20;
    const bool changed = (settings->flags & CONT_AS_OBJECTS) ? apply_as_objects(doc, obj, settings)
                                                             : apply_attribute(doc, obj, settings);
    if (changed) doc_set_modified(doc, 1);
    return 0;
}

int32_t contour_cmd(DocContext* doc)
{
    if (!doc) return -10;
    DocObject* obj = doc->current_object;
    if (!obj) return -20;
    ContourSettings s;
    contour_settings_of(doc, obj, &s);
    if (doc_contour_dialog(doc, &s) != 1) return 0;
    return contour_apply(doc, obj, &s);
}
