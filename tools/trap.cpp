// Overlap and trapping. Stages: the two objects' outlines in world
// millimetres (effgeom_world_outline), the layer booleans against the
// upper object's only layer (combine_layers, overfill_layers), and the
// replacement of the objects in one undo list (replace_objects).
#include "tools/trap.h"

#include "core/colour.h"
#include "core/dlg.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/outlinecmd.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "tools/effdlg.h"
#include "tools/effgeom.h"
#include "tools/effobj.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <cmath>
#include <vector>

namespace {

// A pair other than (0, 0) and (1, 1) becomes a difference, so trap_apply has to deal with the
// overfill pair (1, 0) before it calls this.
int32_t op_of(int16_t rule_a, int16_t rule_b)
{
    if (rule_a == 0 && rule_b == 0) return BOOL_UNION;
    if (rule_a == 1 && rule_b == 1) return BOOL_INTERSECTION;
    return BOOL_DIFFERENCE;
}

int32_t action_of(int32_t op)
{
    return op == BOOL_UNION ? TRAP_ACT_SILHOUETTE : op == BOOL_INTERSECTION ? TRAP_ACT_INSIDE : TRAP_ACT_OVERLAP;
}

// True when a comes before b in the object list.
bool is_before(DocContext* doc, DocObject* a, DocObject* b)
{
    // The first of the two met on the walk decides. When neither is in the list the answer is
    // false, and trap_apply then takes b as the lower object.
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o == a) return true;
        if (o == b) return false;
    }
    return false;
}

// The combined layers of the lower outline with the upper layer.
OutlineContainer* combine_layers(OutlineContainer* lower, PathLayer* upper, int32_t op, double distance)
{
    OutlineContainer* out = cnta_new(cnta_layer_count(lower) + 1);
    for (int l = 0; out && l < cnta_layer_count(lower); ++l) {
        PathLayer* src = cnta_layer(lower, l);
        ColorSpec colour{};
        layr_get_colour(src, &colour);
        // The distance counts for the difference alone: above 0 it grows the cutting shape, below
        // 0 it shrinks it. A fresh copy is made for each layer because effgeom_boolean takes its
        // operands over.
        PathLayer* cut = op == BOOL_DIFFERENCE && distance != 0 ? effgeom_offset(upper, distance) : layr_clone(upper);
        PathLayer* mine = layr_clone(src);
        PathLayer* r = cut && mine ? effgeom_boolean(mine, cut, op) : nullptr;
        // Once effgeom_boolean has been called, both operands are its own even if it fails. They
        // are freed here just when one of them was missing and the call never happened.
        if (!r && (!cut || !mine)) {
            if (cut) layr_free(cut);
            if (mine) layr_free(mine);
        }
        // One failed layer gives up the whole result, so the caller never replaces an object with
        // half of its colours.
        if (!r) {
            cnta_free(out);
            return nullptr;
        }
        layr_set_colour(r, &colour);
        // A layer with nothing left is dropped, so the result can have fewer layers than the lower
        // object, or none.
        if (layr_pool_count(r) == 0 || cnta_append_layer(out, &r) < 0) layr_free(r);
    }
    return out;
}

}  // namespace

// The order of a and b does not matter, as the object list decides which is the lower. Everything
// that can fail is done before effobj_replace, so an error return leaves the document as it was.
int trap_apply(DocContext* doc, DocObject* a, DocObject* b, const OverlapParams* params)
{
    if (!doc || !a || !b || a == b || !params) return TRAP_ERR_REFUSED;
    DocObject* lower = is_before(doc, a, b) ? a : b;
    DocObject* upper = lower == a ? b : a;
    if (upper->flags & (OBJF_FITTED | OBJF_ONPATH)) return TRAP_ERR_REFUSED;
    int16_t ra = params->rule_a, rb = params->rule_b;
    // With (1, 0) and -0.5 the overfill variant runs. With 0 or more there is nothing to grow, and
    // the pair is turned into (0, 1), the plain cut.
    if (ra == 1 && rb == 0) {
        if (params->distance < 0) return trap_overfill(doc, lower, upper, params->distance);
        ra = 0, rb = 1;
    }
    const int32_t op = op_of(ra, rb);
    DocWaitCursor wait(doc);
    OutlineContainer* up = effgeom_world_outline(doc, upper);
    if (!up) {
        dlg_message_res(EFFECT_MSG_FAILED);
        return TRAP_ERR_GEOMETRY;
    }
    // combine_layers cuts with a single layer, so an upper object of several colours is refused.
    // This is reported by the code alone, without a message.
    if (cnta_layer_count(up) != 1) {
        cnta_free(up);
        return TRAP_ERR_UPPER_LAYERS;
    }
    OutlineContainer* low = effgeom_world_outline(doc, lower);
    // A missing lower outline leaves result null as well, so both failures share the exit below.
    OutlineContainer* result = low ? combine_layers(low, cnta_layer(up, 0), op, params->distance) : nullptr;
    if (low) cnta_free(low);
    cnta_free(up);
    if (!result) {
        dlg_message_res(EFFECT_MSG_FAILED);
        return TRAP_ERR_GEOMETRY;
    }
    // The objects that go. A difference uses the upper object just as a cutter, so it stays; union
    // and intersection absorb it.
    std::vector<DocObject*> leave{lower};
    if (op != BOOL_DIFFERENCE) leave.push_back(upper);
    // Happens, for instance, when the upper object covers the lower one completely in a
    // difference. The replacement is then given a null outline instead of a container without
    // layers.
    if (cnta_layer_count(result) == 0) {
        cnta_free(result);
        result = nullptr;
    }
    effobj_replace(doc, action_of(op), leave, {{result, lower}}, effobj_below(lower));
    return 0;
}

int trap_overfill(DocContext* doc, DocObject* lower, DocObject* upper, double distance)
{
    DocWaitCursor wait(doc);
    OutlineContainer* low = effgeom_world_outline(doc, lower);
    OutlineContainer* up = effgeom_world_outline(doc, upper);
    // The null test comes first because the layer counts need both outlines. If both objects have
    // several layers, the lower one is reported.
    const int rc = !low || !up                  ? TRAP_ERR_GEOMETRY
                   : cnta_layer_count(low) != 1 ? TRAP_ERR_LOWER_LAYERS
                   : cnta_layer_count(up) != 1  ? TRAP_ERR_UPPER_LAYERS
                                                : 0;
    if (rc < 0) {
        if (low) cnta_free(low);
        if (up) cnta_free(up);
        if (rc == TRAP_ERR_GEOMETRY) dlg_message_res(EFFECT_MSG_FAILED);
        return rc;
    }
    PathLayer* a = cnta_layer(low, 0);
    PathLayer* b = cnta_layer(up, 0);
    // Copied now, since a and b belong to the containers and are gone once those are freed.
    ColorSpec ca{}, cb{};
    layr_get_colour(a, &ca);
    layr_get_colour(b, &cb);
    // The lower object's area within the upper one grown by |d| ...
    PathLayer* grown = effgeom_offset(b, std::fabs(distance));
    // For a distance of -0.3, grown is the upper shape plus 0.3 mm all round, and reach is the
    // part of the lower shape inside it.
    PathLayer* reach = grown ? effgeom_boolean(layr_clone(a), grown, BOOL_INTERSECTION) : nullptr;
    // ... joins the upper object; the lower one loses the upper's area.
    PathLayer* rest = effgeom_boolean(layr_clone(a), layr_clone(b), BOOL_DIFFERENCE);
    PathLayer* over = reach ? effgeom_boolean(reach, layr_clone(b), BOOL_UNION) : nullptr;
    cnta_free(low);
    cnta_free(up);
    // Either result can exist without the other, so each is freed by itself before giving up.
    if (!rest || !over) {
        if (rest) layr_free(rest);
        if (over) layr_free(over);
        dlg_message_res(EFFECT_MSG_FAILED);
        return TRAP_ERR_GEOMETRY;
    }
    layr_set_colour(rest, &ca);
    layr_set_colour(over, &cb);
    // A lower object lying wholly under the upper one leaves no area; its empty layer is freed
    // here and null passed on.
    OutlineContainer* lower_new = layr_pool_count(rest) > 0 ? effgeom_single(rest) : (layr_free(rest), nullptr);
    OutlineContainer* upper_new = effgeom_single(over);
    // The place is looked up while the lower object is still in the list, as the replacement takes
    // it out.
    DocObject* after = effobj_below(lower);
    effobj_replace(doc, TRAP_ACT_OVERLAP, {lower, upper}, {{lower_new, lower}, {upper_new, upper}}, after);
    return 0;
}

// Makes the same refusals as trap_apply, but before the dialog, so the user is not asked for
// values that could not be used.
int trap_command(DocContext* doc, DocObject* obj, DocObject* second)
{
    if (!doc || !obj || !second || obj == second) {
        xvt_scr_beep();
        return TRAP_ERR_REFUSED;
    }
    DocObject* upper = is_before(doc, obj, second) ? second : obj;
    if (upper->flags & (OBJF_FITTED | OBJF_ONPATH)) {
        xvt_scr_beep();
        return TRAP_ERR_REFUSED;
    }
    // All zero, so the dialog opens on "Silhouette" with distance 0.
    OverlapParams p{doc, 0, 0, 0};
    if (!dlg_run_modal(DLG_OVERLAP, overlap_dlg_cb, reinterpret_cast<long>(&p))) return TRAP_ERR_CANCELLED;
    return trap_apply(doc, obj, second, &p);
}

// ----------------------------------------------------------------- dialog 154

namespace {

// The dialog's working state. The caller's record is reached through p and written in confirm
// alone, so cancelling leaves it untouched.
struct OverlapWork {
    OverlapParams* p;
    int radio;  // 0 "Silhouette", 1 "Überlappung", 2 "Innen"
    int shown;  // the index last shown, -1 for none
    long timer;
};

// Millimetres times this factor give the displayed unit, and confirm divides by it again. With
// 0.1, 5 mm show as 0.5. The fallback to 1 keeps that division away from zero.
double unit_factor(const OverlapParams* p)
{
    const double f = view_unit_factor(p->document ? p->document->unit : 0);
    return f > 0 ? f : 1.0;
}

void refresh(WINDOW dlg, OverlapWork* w)
{
    // Does nothing while the choice is unchanged; callers that need the controls set again put
    // shown to -1 first.
    if (w->radio == w->shown) return;
    w->shown = w->radio;
    // Relies on the three radio buttons having consecutive ids in the order of the radio values.
    for (int i = 0; i < 3; ++i) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_SILHOUETTE + i), i == w->radio);
    for (int ctl : {OVERLAP_CTL_DISTANCE, OVERLAP_CTL_UNDERFILL, OVERLAP_CTL_OVERFILL})
        xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, ctl), w->radio == 1);
    effdlg_select_field(dlg, OVERLAP_CTL_DISTANCE);
}

void create(WINDOW dlg)
{
    auto* p = reinterpret_cast<OverlapParams*>(xvt_vobj_get_data(dlg));
    auto* w = effdlg_new_copy<OverlapWork>(dlg, "overlap_dlg_cb");
    if (!w) return;
    w->p = p;
    // (1, 1) gives 2, (0, 1) gives 1 and (0, 0) gives 0.
    w->radio = w->p->rule_a == 1 ? 2 : w->p->rule_b == 1 ? 1 : 0;
    w->shown = -1;
    // The field shows the amount without its sign; confirm derives the sign from the two check
    // boxes.
    dlg_set_double(dlg, OVERLAP_CTL_DISTANCE, std::fabs(w->p->distance) * unit_factor(w->p));
    dlg_restore_pos(dlg, DLG_OVERLAP);
    refresh(dlg, w);
    w->timer = xvt_timer_create(dlg, 200);
}

void confirm(WINDOW dlg, OverlapWork* w)
{
    static const int16_t rules[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    const double d = dlg_get_double(dlg, OVERLAP_CTL_DISTANCE) / unit_factor(w->p);
    // A negative entry keeps the dialog open and the record unchanged, because the sign is
    // reserved for the check boxes.
    if (d < 0) {
        xvt_scr_beep();
        effdlg_select_field(dlg, OVERLAP_CTL_DISTANCE);
        return;
    }
    OverlapParams* p = w->p;
    p->rule_a = rules[w->radio][0];
    p->rule_b = rules[w->radio][1];
    p->distance = d;
    // An entry of 0.5 mm becomes (0, 1) with -0.5 for underfill, and (1, 0) with -0.5 for
    // overfill.
    if (w->radio == 1 && xvt_ctl_is_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_UNDERFILL))) {
        p->distance = -d;
    } else if (w->radio == 1 && xvt_ctl_is_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_OVERFILL))) {
        p->distance = -d;
        p->rule_a = 1;
        p->rule_b = 0;
    }
    dlg_end_ok(dlg);
}

void on_control(WINDOW dlg, OverlapWork* w, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case OVERLAP_CTL_SILHOUETTE:
    case OVERLAP_CTL_INSIDE:
        // The boxes belong to the overlap choice, so they are cleared when another one is picked.
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_UNDERFILL), false);
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_OVERFILL), false);
        [[fallthrough]];
    case OVERLAP_CTL_OVERLAP:
        w->radio = id - OVERLAP_CTL_SILHOUETTE;
        w->shown = -1;  // the radios are checked again
        break;
    case OVERLAP_CTL_UNDERFILL:
    case OVERLAP_CTL_OVERFILL:
        // Checking one box clears the other; both may be off, which is the plain overlap.
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id)))
            xvt_ctl_set_checked(
                xvt_win_get_ctl(dlg, id == OVERLAP_CTL_UNDERFILL ? OVERLAP_CTL_OVERFILL : OVERLAP_CTL_UNDERFILL),
                false);
        break;
    case OVERLAP_CTL_OK:
        confirm(dlg, w);
        // Returns without the refresh below, since confirm may have ended the dialog.
        return;
    case OVERLAP_CTL_CANCEL:
        dlg_end_cancel(dlg);
        return;
    default:
        break;
    }
    refresh(dlg, w);
}

// The radios are checked anew once the dialog shows, and the pictures
// drawn.
void shown(WINDOW dlg, OverlapWork* w)
{
    w->shown = -1;
    refresh(dlg, w);
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

void draw_pictures(WINDOW dlg, OverlapWork*)
{
    static const int bitmaps[] = {OVERLAP_BITMAP_FIRST, OVERLAP_BITMAP_FIRST + 1, OVERLAP_BITMAP_FIRST + 2,
                                  OVERLAP_BITMAP_FIRST + 3};
    effdlg_draw_pictures(dlg, OVERLAP_CTL_PICTURE, bitmaps, 4);
}

constexpr EffdlgStages<OverlapWork> OVERLAP_STAGES{.shown = shown, .update = draw_pictures, .control = on_control};

}  // namespace

long overlap_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return effdlg_event(dlg, ev, DLG_OVERLAP, create, OVERLAP_STAGES);
}
