// Pointer tracking, the status line's fields and the display preferences
// dialog of the document windows.
#include "ui/viewtrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "colour/colchoice.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/textfmt.h"
#include "tablet/tablet.h"
#include "document/eventstate.h"
#include "document/object.h"
#include "document/pointerface.h"
#include "geometry/container.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/guide.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"
#include "document/view.h"
#include "ui/viewlayout.h"

namespace {

// The arc and perspective angles are stored in radians and pass through this factor. Rotation and
// slant go to their fields without it.
constexpr double RAD_TO_DEG = 57.2957795131;

// The colour text that the swatches' tooltips point to.
char g_colour_text[STATUS_COLOUR_TEXT_MAX + 1];

// The kind images of the status line.
enum : int32_t {
    IMG_POSITION = 7,
    IMG_SIZE = 8,
    IMG_ROTATION = 9,
    IMG_SLANT = 10,
    IMG_MOVE = 11,
    IMG_ARC_CENTRE = 12,
    IMG_ARC_RADIUS = 13,
    IMG_PERSPECTIVE = 14,
    IMG_MARGIN_LR = 15,
    IMG_MARGIN_TB = 16,
    IMG_TEXT_RUNS = 17,
    IMG_FITTED = 18,
    IMG_ON_PATH = 19,
    IMG_MEASURE = 27,
    IMG_SPHERE = 36,
};

// What the field pass decided for items 3, 4, 6 and 7.
struct Fields {
    bool show = false;      // show 3, 4, 6, 7 at the end
    bool hide_h = false;    // hide item 7 (rotation, slant)
    bool hide_pos = false;  // hide 3 and 4 (perspective)
};

// The count texts of point data and groups as the options give them; the
// built-in ones when the options have none or one that is not the same
// format (textfmt).
const char* kind_text(int kind)
{
    return app_options ? app_options->kind_names[kind] : "";
}

const char* unit_suffix(int unit)
{
    // The built-in suffixes serve while app_options is not set. An index outside 0 to 2 is taken
    // as 0 before either table is read, so unit 5 reads entry 0 and never runs past the end.
    static const char* const fallback[3] = {" mm", " \"", " pt"};
    if (unit < 0 || unit > 2) unit = 0;
    return app_options ? app_options->unit_suffix[unit] : fallback[unit];
}

bool layout_size_swap()
{
    return app_options && app_options->layout_size_swap;
}

bool frame_size_swap()
{
    return app_options && app_options->frame_size_swap;
}

// The image of a plug-in object: its module's answer, else 81.
int32_t plugin_image(DocContext* doc, DocObject* obj)
{
    // An object without a subscription has no module to ask and gets the default image at once.
    auto* sub = static_cast<BusSubscriber*>(obj->tail.plug.subscription);
    if (!sub) return STATUS_IMAGE_PLUGIN;
    // The answer starts as 0 and is read right after bus_send, so a module has to fill it in
    // during the call. A zero answer counts as no answer.
    MsgPlugObjStatusRec rec{MSGREC_PLUGOBJ_STATUS, int32_t(sizeof(MsgPlugObjStatusRec)), doc, obj, 0};
    bus_send(sub, PLUGOBJ_STATUS, &rec);
    return rec.answer ? rec.answer : STATUS_IMAGE_PLUGIN;
}

// The order of the tests is the priority: an object that is both fitted and on a path shows the
// fitted image, and either flag hides what its type would show. An object that passes every test
// uses its type number directly as the image number, so the type values and the icon strip must
// stay in step.
int32_t kind_image(DocContext* doc, DocObject* obj)
{
    if (obj->flags & OBJF_FITTED) return IMG_FITTED;
    if (obj->flags & OBJF_ONPATH) return IMG_ON_PATH;
    if (obj->sphere) return IMG_SPHERE;
    if (obj->type == OBJ_TEXT && obj->tail.text.run_count > 0) return IMG_TEXT_RUNS;
    if (obj->type == OBJ_PLUGIN) return plugin_image(doc, obj);
    return obj->type;
}

// The colour text of the object: [table ":"] name ":" model.
void make_colour_text(const DocObject* obj)
{
    // A fitted or on-path object takes its colour from its partner when it has one. one_object
    // repeats this test for the swatch; change both together, or the swatch and its text can
    // describe different objects.
    const DocObject* from = (obj->flags & (OBJF_FITTED | OBJF_ONPATH)) && obj->partner ? obj->partner : obj;
    char name[256] = "";
    col_object_color_name(from, name, 255);
    const char* model = from->color_spec.model == 1 ? "CMYK" : "RGB";
    // The source field has a fixed size and may fill it without a closing zero. The copy is one
    // byte longer and is terminated here, because strstr would otherwise read on past the field.
    char source[COLORSPEC_SOURCE_SIZE + 1];
    std::memcpy(source, from->color_spec.source, COLORSPEC_SOURCE_SIZE);
    source[COLORSPEC_SOURCE_SIZE] = 0;
    // The tag is 8 characters long, so table + 8 is the text after it. A source of "TABName:ABC"
    // with the name "Red" and model 1 gives "ABC:Red:CMYK"; without the tag it gives "Red:CMYK".
    const char* table = std::strstr(source, "TABName:");
    // A long text is cut at the buffer's end.
    int n = table ? std::snprintf(g_colour_text, sizeof g_colour_text, "%s:%s:%s", table + 8, name, model)
                  : std::snprintf(g_colour_text, sizeof g_colour_text, "%s:%s", name, model);
    if (n < 0) g_colour_text[0] = 0;
}

// Number of colour layers of an object's outline, 0 without one.
int layer_count(DocObject* obj)
{
    return obj->outline ? cnta_query(obj->outline, CNTAQ_LAYERS, nullptr) : 0;
}

long point_count(DocObject* obj)
{
    // The container is asked when there is an outline; without one the count kept in the object
    // itself is used.
    return obj->outline ? cnta_query(obj->outline, CNTAQ_POINTS, nullptr) : obj->stat_points;
}

// Writes the four values in the fixed order X, Y, W, H. Callers have already converted them to
// what is to be shown; no unit is applied here.
void set_four(PropPanel* p, double a, double b, double c, double d)
{
    panel_set_item_double(p, STATUS_X, a);
    panel_set_item_double(p, STATUS_Y, b);
    panel_set_item_double(p, STATUS_W, c);
    panel_set_item_double(p, STATUS_H, d);
}

// The position and size fields show the current object's values, the
// ones a value typed into them changes (doc_layout_apply_field): its x
// and y, its width and its height (a text's without the width factor; a
// single frame's two exchanged when frame sizes are shown so). With
// several objects selected a typed position moves them all by as much as
// the current object.
void object_fields(DocContext* doc, PropPanel* p, const DocObject* o, double f)
{
    // The height of anything but a text is multiplied by the width factor: height 50 with factor
    // 1.2 shows as 60, while a text of height 50 stays 50.
    double w = o->width, h = o->type == OBJ_TEXT ? o->height : o->height * o->width_factor;
    // The exchange needs exactly one selected object, so with several selected a current frame
    // keeps its width in W and its height in H.
    if (o->type == OBJ_FRAME && frame_size_swap() && doc->selected_count == 1) {
        w = o->height * o->width_factor;
        h = o->width;
    }
    set_four(p, o->x * f, o->y * f, w * f, h * f);
}

// Step 4: one object selected. The description and whether the colour
// text shows; the display mode may change with the tool.
void one_object(DocContext* doc, PropPanel* p, DocObject* o, double f, char* text, size_t size, bool* colour,
                int32_t* mode)
{
    const int32_t image = kind_image(doc, o);
    panel_set_item_image(p, STATUS_KIND, image);
    panel_set_item_flags(p, STATUS_KIND, panel_get_item_flags(p, STATUS_KIND) & ~PITEM_BITMAP);
    panel_hide_item(p, STATUS_KIND, 0);

    *colour = !(o->opmask & 0x2);
    // The text is built even when the swatch will be hidden. view_update_status empties it again
    // once the final value of colour is known, which the vector case below can still change.
    make_colour_text(o);
    const DocObject* cobj = (o->flags & (OBJF_FITTED | OBJF_ONPATH)) && o->partner ? o->partner : o;
    int32_t rgb = 0;
    col_spec_to_rgb(&cobj->color_spec, &rgb);
    panel_set_item_int(p, STATUS_COLOUR, rgb);

    // These are the resting values. mode_fields runs later and overwrites some or all of them
    // while an interaction is shown.
    object_fields(doc, p, o, f);
    text[0] = 0;
    switch (o->type) {
    case OBJ_TEXT:
        std::snprintf(text, size, "%s", o->name);
        break;
    case OBJ_BITMAP:
    case OBJ_DOCREF:
    case OBJ_PLUGIN:
        std::snprintf(text, size, "%s", o->name);
        break;
    case OBJ_LOGO:
        // The symbol name is printed with its array size as the limit, so it needs no closing
        // zero. An empty one leaves out the colon as well.
        if (o->tail.sym.symbol_name[0])
            std::snprintf(text, size, "%s:%.*s", o->name, int(sizeof o->tail.sym.symbol_name), o->tail.sym.symbol_name);
        else
            std::snprintf(text, size, "%s", o->name);
        break;
    case OBJ_VECTOR: {
        char counted[64] = "";
        // The count is formatted on its own first so that the layer number can follow it. With the
        // built-in text, 12 points in 2 layers read "12 Punkte [2]".
        textfmt_format(counted, sizeof counted, kind_text(3), "%ld Punkte", point_count(o));
        if (o->outline) {
            // An outline with more than one layer has no single colour to show, so the swatch is
            // switched off even if the object's opmask allowed it.
            const int layers = layer_count(o);
            std::snprintf(text, size, "%s [%i]", counted, layers);
            if (layers > 1) *colour = false;
        } else {
            std::snprintf(text, size, "%s", counted);
        }
        break;
    }
    case OBJ_GROUP:
        textfmt_format(text, size, kind_text(6), "%d Objekte", int(o->tail.group.member_count));
        break;
    default:
        break;
    }
    // The chosen tool sets the display mode even before a drag begins, so the angle fields are
    // visible as soon as the tool is picked. Only the caller's local mode changes, not
    // doc->interaction.
    if (doc->tool == TOOL_SLANT) *mode = IA_SLANT;
    if (doc->tool == TOOL_ROTATE) *mode = IA_ROTATE;
    if (doc->tool == TOOL_DISTORT && docwin_of(doc)->tool_submode == 2) *mode = IA_PERSPECTIVE;
    if (doc->tool == TOOL_DISTORT && docwin_of(doc)->tool_submode == 0 && o->type == OBJ_TEXT) *mode = IA_ARC;
}

// Step 5: none or several objects selected.
void no_single_object(DocContext* doc, PropPanel* p, double f, char* text, size_t size)
{
    panel_hide_item(p, STATUS_KIND, 1);
    if (doc->selected_count <= 0) {
        // The page height comes first unless the layout option swaps the two. With f = 1, a page
        // 210 wide and 297 high starts with "297.000 x 210.000".
        double first = doc->page_height * f, second = doc->page_width * f;
        if (layout_size_swap()) std::swap(first, second);
        std::snprintf(text, size, "%.3lf x %.3lf %s", first, second, unit_suffix(doc->unit));
    } else {
        char noun[256] = "";
        sys_load_string(2127, noun);
        std::snprintf(text, size, "%d %s", int(doc->selected_count), noun);
    }
}

void snap_value(DocContext* doc, double* v, double step, double origin)
{
    // Without VIEW_SNAP the value stays as it is, so callers can pass every coordinate through
    // here without testing the flag themselves.
    if (doc->view_flags & VIEW_SNAP) view_snap(v, step, origin);
}

// Step 7: the fields of the display mode (no rectangle being dragged).
void mode_fields(DocContext* doc, PropPanel* p, int32_t mode, double f, Fields* fl)
{
    // o is null when nothing is selected. The modes that read the object then only set labels and
    // flags, and the four fields stay hidden unless the mode asks for them with show.
    DocObject* o = doc->selected_count > 0 ? doc->current_object : nullptr;
    const ViewTransform& v = doc->view;
    switch (mode) {
    case IA_MARGIN:
        panel_set_item_image(p, STATUS_LABEL_A, IMG_MARGIN_LR);
        panel_set_item_image(p, STATUS_LABEL_B, IMG_MARGIN_TB);
        set_four(p, doc->margin_left * f, doc->margin_right * f, doc->margin_top * f, doc->margin_bottom * f);
        // The margins belong to the page and not to an object, so the fields must appear even with
        // an empty selection.
        fl->show = true;
        break;
    case IA_ROTATE:
        panel_set_item_image(p, STATUS_LABEL_B, IMG_ROTATION);
        // The angle goes into W, and H is hidden because there is no second value. X and Y keep
        // the position that object_fields wrote.
        if (o) panel_set_item_double(p, STATUS_W, o->rotation);
        fl->hide_h = true;
        break;
    case IA_SLANT:
        panel_set_item_image(p, STATUS_LABEL_B, IMG_SLANT);
        // The sign is turned for display: a stored slant of 15 shows as -15.
        if (o) panel_set_item_double(p, STATUS_W, -o->slant);
        fl->hide_h = true;
        break;
    case IA_ARC:
        panel_set_item_image(p, STATUS_LABEL_A, IMG_ARC_CENTRE);
        panel_set_item_image(p, STATUS_LABEL_B, IMG_ARC_RADIUS);
        // The stored arc angle is doubled and turned into degrees: 0.5 becomes about 57.296. Only
        // the centre and the radius are lengths and take the unit factor.
        if (o) set_four(p, o->arc_centre.x * f, o->arc_centre.y * f, o->arc_angle * 2 * RAD_TO_DEG, o->arc_radius * f);
        break;
    case IA_MEASURE:
        panel_set_item_image(p, STATUS_LABEL_A, IMG_MOVE);
        panel_set_item_image(p, STATUS_LABEL_B, IMG_MEASURE);
        // The four values are shown as they are stored, without the unit factor. IA_NUDGE below
        // reads the same array but multiplies it by f, so the array holds different units in the
        // two modes.
        set_four(p, doc->measure[0], doc->measure[1], doc->measure[2], doc->measure[3]);
        fl->show = true;
        break;
    case IA_MOVE:
        panel_set_item_image(p, STATUS_LABEL_B, IMG_MOVE);
        if (o) {
            // The displacement runs from the corner where the drag began to pointer_prev, the
            // position before the latest view_track_pointer call.
            double dx = docwin_of(doc)->pointer_prev.x - doc->rubber_band.left;
            double dy = docwin_of(doc)->pointer_prev.y - doc->rubber_band.top;
            // X and Y show where the object would land, W and H how far it moves. Target and
            // displacement are snapped separately, so the displayed distance need not equal the
            // displayed target minus the old position.
            double nx = o->x + dx, ny = o->y + dy;
            snap_value(doc, &nx, v.snap_step_x, v.grid_offset_x);
            snap_value(doc, &ny, v.snap_step_y, v.grid_offset_y);
            snap_value(doc, &dx, v.snap_step_x, v.grid_offset_x);
            snap_value(doc, &dy, v.snap_step_y, v.grid_offset_y);
            set_four(p, nx * f, ny * f, dx * f, dy * f);
        }
        break;
    case IA_SCALE:
        if (o) {
            // The corner is snapped first and the size is then measured from the snapped corner,
            // so position and size agree with each other.
            double x = o->frame.left, y = o->frame.bottom;
            snap_value(doc, &x, v.snap_step_x, v.grid_offset_x);
            snap_value(doc, &y, v.snap_step_y, v.grid_offset_y);
            // 7 the width and 6 the height while scaling.
            double w = (o->frame.right - x) * f, h = (o->frame.top - y) * f;
            if (frame_size_swap() && o->type == OBJ_FRAME && doc->selected_count == 1) std::swap(w, h);
            // The height goes into W and the width into H. With left 10, right 60, bottom 20, top
            // 50, f = 1 and no snapping, w is 50 and h is 30, so W shows 30 and H shows 50. A
            // swapped single frame shows them the other way round.
            set_four(p, x * f, y * f, h, w);
        }
        break;
    case IA_PERSPECTIVE:
        panel_set_item_image(p, STATUS_LABEL_B, IMG_PERSPECTIVE);
        // The two angles take W and H and the position means nothing here, so X and Y are hidden
        // after the general show step in view_update_status.
        fl->hide_pos = true;
        if (o) {
            panel_set_item_double(p, STATUS_W, o->persp_angle_a * RAD_TO_DEG);
            panel_set_item_double(p, STATUS_H, o->persp_angle_b * RAD_TO_DEG);
        }
        break;
    case IA_NUDGE:
        panel_set_item_image(p, STATUS_LABEL_B, IMG_MOVE);
        set_four(p, doc->measure[0] * f, doc->measure[1] * f, doc->measure[2] * f, doc->measure[3] * f);
        break;
    default:
        break;
    }
}

// Step 7 while a rectangle is dragged open: the press point, and the
// rectangle's width and height as an object of that size shows them
// (a frame's swapped when frame sizes are shown swapped), whichever way
// the drag goes.
void rubber_fields(DocContext* doc, PropPanel* p, double f)
{
    const DRect& r = doc->rubber_band;
    // The absolute values make the direction of the drag irrelevant: left 80 and right 20 give a
    // width of 60, just as 20 and 80 do.
    double w = std::fabs(r.right - r.left) * f, h = std::fabs(r.top - r.bottom) * f;
    if (doc->tool == TOOL_FRAME && frame_size_swap()) std::swap(w, h);
    set_four(p, r.left * f, r.top * f, w, h);
}

}  // namespace

// The pointer leads to the shared buffer itself. Its content changes with the next status update
// of any window that uses the standard fields, and it is empty while no colour is shown.
const char* view_status_colour_text()
{
    return g_colour_text;
}

// ---------------------------------------------------------------------------
// Pointer

void view_track_pointer(DocContext* doc, const EVENT* ep)
{
    if (!doc) return;
    ViewTransform& v = doc->view;
    // The old position must be saved before anything below overwrites it; the move display in
    // mode_fields reads pointer_prev.
    docwin_of(doc)->pointer_prev = doc->pointer;
    docwin_of(doc)->pointer_prev_v = doc->pointer_v;
    docwin_of(doc)->pointer_prev_h = doc->pointer_h;
    double x, y;
    if (ep) {
        doc->pointer_v = ep->v.mouse.where.v;
        doc->pointer_h = ep->v.mouse.where.h;
        // Window pixels become world coordinates. Vertical pixels count downwards and world y
        // upwards, so y is measured from the bottom edge. With left 0, bottom 400, scale 2 and
        // origin 10, the pixel h = 100, v = 300 gives x = 60 and y = 60.
        x = (doc->pointer_h - v.client_rect.left) / v.scale_x + v.origin_x;
        y = (v.client_rect.bottom - doc->pointer_v) / v.scale_y + v.origin_y;
        doc->shift_down = ep->v.mouse.shift;
        doc->control_down = ep->v.mouse.control;
    } else {
        // The tablet's last position; its origin counts while it is closed.
        const TabletMapping& t = tablet_record().mapping;
        // The tablet path works the other way round: the world position comes first and the window
        // point is derived from it. Shift and Control are not touched here and keep the values of
        // the last mouse event.
        tablet_map(t, t.x ? *t.x : t.x0, t.y ? *t.y : t.y0, &x, &y);
        // The vertical coordinate comes first in this initialiser; swapping the two would mirror
        // the point.
        const DPoint world{y, x};
        const PNT at = view_world_to_window(doc, &world);
        doc->pointer_v = at.v;
        doc->pointer_h = at.h;
    }
    // The snap grid applies only from IA_MOVE upwards, so the numeric order of the interaction
    // codes matters when one is added. In other modes the position is rounded to the pointer's or
    // the tablet's own step, counted from 0.
    if ((doc->view_flags & VIEW_SNAP) && doc->interaction >= IA_MOVE) {
        view_snap(&x, v.snap_step_x, v.grid_offset_x);
        view_snap(&y, v.snap_step_y, v.grid_offset_y);
    } else if (ep) {
        view_snap(&x, v.pointer_step_x, 0);
        view_snap(&y, v.pointer_step_y, 0);
    } else {
        view_snap(&x, v.tablet_step, 0);
        view_snap(&y, v.tablet_step, 0);
    }
    doc->pointer.x = x;
    doc->pointer.y = y;
    if (doc->view_flags & VIEW_RULERS) view_ruler_markers(doc, 0);
}

// ---------------------------------------------------------------------------
// Status line

void view_update_status(DocContext* doc)
{
    // Only a document window's record has a status line (not a plot copy).
    if (!doc || !(doc->view_flags & VIEW_STATUS) || !docwin_is_record(doc)) return;
    // Works in a fixed order: reset the labels, hide the four fields if nothing is selected, fill
    // them for the selection, overwrite them for the interaction, and only then decide which are
    // visible.
    PropPanel* p = docwin_of(doc)->status_panel;
    if (!panel_is_valid(p)) return;
    if (docwin_of(doc)->status_callback) {
        docwin_of(doc)->status_callback(doc);
        return;
    }
    const double f = view_unit_factor(doc->unit);
    panel_set_item_image(p, STATUS_LABEL_A, IMG_POSITION);
    panel_set_item_image(p, STATUS_LABEL_B, IMG_SIZE);
    // A local copy, because one_object may replace it to suit the tool.
    int32_t mode = doc->interaction;
    const bool any = doc->selected_count > 0;
    if (!any)
        for (int32_t id : {STATUS_X, STATUS_Y, STATUS_W, STATUS_H}) panel_hide_item(p, id, 1);

    char text[512] = "";
    bool colour = false;
    if (doc->selected_count == 1 && doc->current_object)
        one_object(doc, p, doc->current_object, f, text, sizeof text, &colour, &mode);
    else
        no_single_object(doc, p, f, text, sizeof text);
    // With several objects the text shows the count while the fields still describe the current
    // object.
    if (doc->selected_count > 1 && doc->current_object) object_fields(doc, p, doc->current_object, f);

    // Cuts the description to what a panel item takes. PANEL_TEXT_MAX must stay below the buffer's
    // 512 bytes.
    text[PANEL_TEXT_MAX] = 0;
    panel_set_item_text(p, STATUS_TEXT, text);
    panel_hide_item(p, STATUS_COLOUR, colour ? 0 : 1);
    if (!colour) g_colour_text[0] = 0;
    panel_set_item_double(p, STATUS_POINTER_X, doc->pointer.x * f);
    panel_set_item_double(p, STATUS_POINTER_Y, doc->pointer.y * f);

    Fields fl;
    // A rectangle being dragged open takes precedence over the display mode, and its fields appear
    // even without a selection.
    if (doc->rubber_active) {
        rubber_fields(doc, p, f);
        fl.show = true;
    } else {
        mode_fields(doc, p, mode, f, &fl);
    }
    // Showing all four must come before the hiding below; in the reverse order the fields a mode
    // hides would reappear.
    if (any || fl.show)
        for (int32_t id : {STATUS_X, STATUS_Y, STATUS_W, STATUS_H}) panel_hide_item(p, id, 0);
    if (fl.hide_pos) {
        panel_hide_item(p, STATUS_X, 1);
        panel_hide_item(p, STATUS_Y, 1);
    }
    if (fl.hide_h && !doc->rubber_active) panel_hide_item(p, STATUS_H, 1);
    panel_redraw(p, 2);
}

void view_redraw_status(DocContext* doc)
{
    if (!doc || !(doc->view_flags & VIEW_STATUS) || !panel_is_valid(docwin_of(doc)->status_panel)) return;
    panel_redraw(docwin_of(doc)->status_panel, 1);
    view_update_status(doc);
}

// ---------------------------------------------------------------------------
// Display preferences

namespace {

// The working record of the dialog.
struct PrefsWork {
    // The dialog edits this copy, so closing it without OK leaves the document as it was. Lengths
    // are held in world units and converted only when shown or read.
    DocContext* doc;
    double grid_origin_x, grid_origin_y;
    double grid_x, grid_y;
    double snap_x, snap_y;
    double angle_snap, slant_snap;
    bool smooth, aux_contours, filled, white_as_gray;
};

// Carries the result from the event handler to view_prefs_dialog, since the handler's own return
// value does not reach that caller.
int16_t g_prefs_changed;

// Ties a control to a member of PrefsWork. With length set, the display unit's factor applies;
// angles are shown as stored. Creating, editing and OK all walk the table, so a new number field
// needs a row here as well as loading and storing.
struct PrefsField {
    int ctl;
    double PrefsWork::*value;
    bool length;
};
const PrefsField prefs_fields[] = {
    {VP_GRID_ORIGIN_X, &PrefsWork::grid_origin_x, true},
    {VP_GRID_ORIGIN_Y, &PrefsWork::grid_origin_y, true},
    {VP_GRID_X, &PrefsWork::grid_x, true},
    {VP_GRID_Y, &PrefsWork::grid_y, true},
    {VP_SNAP_X, &PrefsWork::snap_x, true},
    {VP_SNAP_Y, &PrefsWork::snap_y, true},
    {VP_ANGLE_SNAP, &PrefsWork::angle_snap, false},
    {VP_SLANT_SNAP, &PrefsWork::slant_snap, false},
};

struct PrefsCheck {
    int ctl;
    bool PrefsWork::*value;
};
const PrefsCheck prefs_checks[] = {
    {VP_SMOOTH, &PrefsWork::smooth},
    {VP_AUX_CONTOURS, &PrefsWork::aux_contours},
    {VP_FILLED, &PrefsWork::filled},
    {VP_WHITE_AS_GRAY, &PrefsWork::white_as_gray},
};

// A typed number; a text that is no number counts as 0.
double field_number(WINDOW dlg, int ctl)
{
    char text[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, ctl), text, sizeof text);
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text ? 0.0 : v;
}

void show_field(WINDOW dlg, const PrefsWork* w, const PrefsField& fd)
{
    const double f = fd.length ? view_unit_factor(w->doc->unit) : 1.0;
    dlg_set_double(dlg, fd.ctl, w->*fd.value * f);
}

void prefs_create(WINDOW dlg, PrefsWork* w)
{
    g_prefs_changed = 0;
    const DocContext* d = w->doc;
    const ViewTransform& v = d->view;
    w->grid_origin_x = v.grid_offset_x, w->grid_origin_y = v.grid_offset_y;
    w->grid_x = v.grid_step_x, w->grid_y = v.grid_step_y;
    w->snap_x = v.snap_step_x, w->snap_y = v.snap_step_y;
    w->angle_snap = v.angle_snap, w->slant_snap = v.slant_snap;
    // The masked flag is stored as a bool, so any set bit becomes true; prefs_ok converts the
    // flags the same way before comparing.
    w->smooth = d->view_flags & VIEW_SMOOTH;
    w->aux_contours = d->view_flags & VIEW_AUX_CONTOURS;
    w->filled = d->draw_mode == DRAW_FILLED;
    w->white_as_gray = app_options && app_options->draw_white_as_gray;
    for (const PrefsCheck& c : prefs_checks) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, c.ctl), w->*c.value);
    for (const PrefsField& fd : prefs_fields) show_field(dlg, w, fd);
    dlg_restore_pos(dlg, DLG_VIEW_PREFS);
}

void prefs_ok(WINDOW dlg, PrefsWork* w)
{
    DocContext* d = w->doc;
    ViewTransform& v = d->view;
    // The field with the focus may not have reported its loss yet: a text
    // that differs from what the field was given is taken now.
    for (const PrefsField& fd : prefs_fields) {
        const double f = fd.length ? view_unit_factor(d->unit) : 1.0;
        char shown[64], text[256] = "";
        // This format must match what dlg_set_double writes. An untouched field then compares
        // equal and keeps its full precision: 3.14159 shows as 3.142 but stays 3.14159. With a
        // different format each OK would round the values to the displayed digits.
        std::snprintf(shown, sizeof shown, "%7.3f", w->*fd.value * f);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, fd.ctl), text, sizeof text);
        if (std::strcmp(shown, text) != 0) w->*fd.value = field_number(dlg, fd.ctl) / f;
    }
    // The comparison has to run before the assignments below, which make both sides equal.
    const bool grid_moved = w->grid_origin_x != v.grid_offset_x || w->grid_origin_y != v.grid_offset_y ||
                            w->grid_x != v.grid_step_x || w->grid_y != v.grid_step_y;
    // Grid changes count only while the grid is visible. Changed snap steps, angle steps or the
    // white-as-gray switch do not set the result.
    if (((d->view_flags & VIEW_GRID) && grid_moved) || w->smooth != bool(d->view_flags & VIEW_SMOOTH) ||
        w->filled != (d->draw_mode == DRAW_FILLED) || w->aux_contours != bool(d->view_flags & VIEW_AUX_CONTOURS))
        g_prefs_changed = 1;
    v.grid_offset_x = w->grid_origin_x, v.grid_offset_y = w->grid_origin_y;
    v.grid_step_x = w->grid_x, v.grid_step_y = w->grid_y;
    v.snap_step_x = w->snap_x, v.snap_step_y = w->snap_y;
    v.angle_snap = w->angle_snap, v.slant_snap = w->slant_snap;
    d->view_flags = w->smooth ? d->view_flags | VIEW_SMOOTH : d->view_flags & ~VIEW_SMOOTH;
    d->view_flags = w->aux_contours ? d->view_flags | VIEW_AUX_CONTOURS : d->view_flags & ~VIEW_AUX_CONTOURS;
    d->draw_mode = w->filled ? DRAW_FILLED : DRAW_OUTLINE;
    // This switch lives in the application's options and not in the document, so it is not limited
    // to the window the dialog was opened for.
    if (app_options) app_options->draw_white_as_gray = w->white_as_gray ? 1 : 0;
}

}  // namespace

long view_prefs_dlg_cb(WINDOW dlg, EVENT* ep)
{
    auto* w = reinterpret_cast<PrefsWork*>(xvt_vobj_get_data(dlg));
    // Events without the working record are ignored.
    if (!w || !ep) return 0;
    switch (ep->type) {
    case E_CREATE:
        prefs_create(dlg, w);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_VIEW_PREFS);
        break;
    case E_CONTROL: {
        const int id = ep->v.ctl.id;
        for (const PrefsField& fd : prefs_fields)
            if (fd.ctl == id && dlg_edit_done_event(ep, id)) {
                const double f = fd.length ? view_unit_factor(w->doc->unit) : 1.0;
                w->*fd.value = field_number(dlg, id) / f;
                // Writes the value back so that the field shows it as it was understood: a text
                // that is no number turns into 0.
                show_field(dlg, w, fd);
            }
        for (const PrefsCheck& c : prefs_checks)
            if (c.ctl == id) {
                // The working record holds the state of the box; the control is then set to match
                // it.
                w->*c.value = !(w->*c.value);
                xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), w->*c.value);
            }
        // Control 1 takes the values over and closes the dialog; control 2 closes it and drops
        // them. The record stays allocated here because view_prefs_dialog owns it and E_DESTROY
        // still needs it to get past the check above.
        if (id == 1) {
            prefs_ok(dlg, w);
            xvt_vobj_destroy(dlg);
        } else if (id == 2) {
            xvt_vobj_destroy(dlg);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int16_t view_prefs_dialog(DocContext* doc)
{
    if (!doc) return 0;
    PrefsWork* w = new (std::nothrow) PrefsWork{};
    if (!w) return 0;
    w->doc = doc;
    // Cleared here as well as in prefs_create, so that a dialog that never gets its create event
    // reports no change.
    g_prefs_changed = 0;
    // The dialog is modal, so the call returns after it has closed, and the record can be deleted
    // right afterwards.
    xvt_dlg_create_res(WD_MODAL, DLG_VIEW_PREFS, EM_ALL, view_prefs_dlg_cb, reinterpret_cast<long>(w));
    delete w;
    // Set after every run of the dialog, also when it was cancelled; the return value alone tells
    // whether a setting that counts was changed.
    doc->full_repaint = 1;
    return g_prefs_changed;
}

// ---------------------------------------------------------------- the floors' face

namespace {

// The press point lives in the window's record: only a context with a
// window has one; any other (a hidden placed document, a scratch or
// headless context made without docwin_create) is left alone.
PNT press_point_of(const DocContext* doc)
{
    // A missing window yields 0, 0, which a caller cannot tell from a real press in that corner.
    if (!doc || !doc->window) return PNT{0, 0};
    return PNT{docwin_of(doc)->press_v, docwin_of(doc)->press_h};
}

void set_press_point_of(DocContext* doc, PNT where)
{
    if (!doc || !doc->window) return;
    docwin_of(doc)->press_v = where.v;
    docwin_of(doc)->press_h = where.h;
}

// The question also records the answer: the point becomes the new last one, so asking twice with
// the same point gives 1 and then 0. Call it once per event.
int pointer_moved(DocContext* doc, PNT where)
{
    DocRecord* w = docwin_of(doc);
    if (where.h == w->last_h && where.v == w->last_v) return 0;
    w->last_h = where.h;
    w->last_v = where.v;
    return 1;
}

// Steps 0, 1 and 2 begin, follow and end the rectangle; any other number does nothing.
void rubber_band(DocContext* doc, int step)
{
    if (step == 0) view_rubberband_begin(doc);
    if (step == 1) view_rubberband_track(doc);
    if (step == 2) view_rubberband_end(doc);
}

}  // namespace

void view_pointer_face_install()
{
    // The braces set every entry to null first, so an entry added to the face but not assigned
    // here is null and not random.
    DocPointerFace f{};
    f.track_pointer = view_track_pointer;
    f.read_modifiers = sys_get_modifiers;
    f.pointer_moved = pointer_moved;
    f.press_point = press_point_of;
    f.set_press_point = set_press_point_of;
    // A lambda without captures converts to a plain function pointer. It reads the event state at
    // each call, so the answer is current and not the one at installation.
    f.right_button_down = [] { return int(doc_events().right_button_down); };
    f.rubber_band = rubber_band;
    f.move_selection = view_move_selection;
    f.guide_mouse = guide_mouse;
    f.panel_event = panel_event;
    pointerface_install(&f);
}

void view_pointer_face_remove()
{
    pointerface_install(nullptr);
}
