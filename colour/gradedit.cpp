// The gradient editor's command and dialog: the working copy of the
// selected object's gradient, the dialog's events (mode and parameters,
// the preview and the line dragged in it, the mixer, OK and Cancel), and
// storing the result with one undo record.
#include "colour/gradedit.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/paintface.h"
#include "document/panelmsg.h"
#include "document/statusface.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "platform/draw/dc.h"
#include "platform/os/bytes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t EDIT_UNDO_FLAGS = 9;  // every selected object, common fields
constexpr double PI = 3.14159265359;
constexpr double RAD_TO_DEG = 57.2957795131;

// These bits share one word with the GREFRESH_ steps handed to grad_table_refresh, so the two sets
// must not overlap.
enum : unsigned {
    REFRESH_PARAMS = 0x10,
    REFRESH_POSITION = 0x20,
    REFRESH_PREVIEW = 0x40,
};

int32_t host(int32_t request, void* p, void* q)
{
    return plugin_host(request, p, q);
}

// Reads red from the low byte and blue from the third; 0x0000FF is pure red. colorref_of is the
// inverse.
COLOR xvt_of(uint32_t colorref)
{
    return XVT_MAKE_COLOR(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

uint32_t colorref_of(COLOR c)
{
    return uint32_t(XVT_COLOR_GET_RED(c)) | uint32_t(XVT_COLOR_GET_GREEN(c)) << 8 |
           uint32_t(XVT_COLOR_GET_BLUE(c)) << 16;
}

WINDOW ctl(GradEditorState* st, int id)
{
    return xvt_win_get_ctl(st->dlg, id);
}

GradRect rect_of(WINDOW w)
{
    RCT r{};
    xvt_vobj_get_outer_rect(w, &r);
    return GradRect{r.left, r.top, r.right, r.bottom};
}

void set_number(WINDOW w, long v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", v);
    xvt_vobj_set_title(w, text);
}

void render_preview(GradEditorState* st)
{
    const int mode = st->work().head.mode;
    // The mode is an index into grad_modes, so a number outside the table draws nothing.
    if (mode < 0 || mode >= GRAD_MODE_COUNT) return;
    // No object is passed; the renderer then falls back on the first selected one for the
    // proportions of the box.
    grad_modes[mode].render(st->ctx->doc, nullptr, &st->work(), GRADF_DIALOG, st->dlg);
}

void draw_swatch(GradEditorState* st)
{
    const GradRect r = rect_of(ctl(st, GCTL_SWATCH));
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    CBRUSH brush{PAT_SOLID, xvt_of(st->current)};
    xvt_dwin_set_cpen(st->dlg, &pen);
    xvt_dwin_set_cbrush(st->dlg, &brush);
    // RCT lists its sides as top, left, bottom, right, whereas GradRect begins with left.
    RCT rr{short(r.top), short(r.left), short(r.bottom), short(r.right)};
    xvt_dwin_draw_rect(st->dlg, &rr);
}

// The parameter fields of the mode, under the field guard.
void refresh_params(GradEditorState* st)
{
    const GradModeRow& row = grad_modes[std::clamp(st->work().head.mode, 0, GRAD_MODE_COUNT - 1)];
    // Setting a title can come back as a control event. While guard is set, on_control does not
    // take it for typing; the former value is put back so that nested use works.
    const int16_t was = st->guard;
    st->guard = 1;
    for (int i = 0; i < 3; ++i) {
        // A label number below 1 marks a parameter the mode does not have, and its label and field
        // are hidden.
        const bool shown = row.label[i] >= 1;
        if (shown) {
            char text[256] = "";
            sys_load_string_n(row.label[i], text, sizeof text);
            xvt_vobj_set_title(ctl(st, GCTL_LABEL + i), text);
            set_number(ctl(st, GCTL_PARAM + i), st->work().head.param[i]);
        }
        xvt_vobj_set_visible(ctl(st, GCTL_LABEL + i), shown);
        xvt_vobj_set_visible(ctl(st, GCTL_PARAM + i), shown);
    }
    st->guard = was;
}

void refresh(GradEditorState* st, unsigned steps)
{
    grad_table_refresh(st, steps & (GREFRESH_CHOSEN | GREFRESH_RECENT | GREFRESH_PICKED | GREFRESH_LIST));
    if (steps & REFRESH_PARAMS) {
        refresh_params(st);
        // New parameter fields bring a new preview with them, so callers need not ask for both.
        steps |= REFRESH_PREVIEW;
    }
    if (steps & REFRESH_POSITION) grad_show_position(st);
    if (steps & REFRESH_PREVIEW) render_preview(st);
}

// Keeps the stops and their counts but neither mode nor parameters, so going back leaves those two
// as they are.
void keep_restore_point(GradEditorState* st)
{
    st->restore_stops = st->work().head.stop_count;
    st->restore_markers = st->work().head.marker_count;
    st->restore = st->work().stops;
}

// ------------------------------------------------------------ creation

void lay_out(GradEditorState* st)
{
    // The strip and the marker row are placed around the bar. A bar from 100 to 120 puts the strip
    // at 82 to 99 and the markers at 120 to 130.
    st->bar = rect_of(ctl(st, GCTL_BAR));
    const GradRect& b = st->bar;
    RCT strip{short(b.top - 18), short(b.left), short(b.top - 1), short(b.right)};
    xvt_vobj_move(ctl(st, GCTL_STRIP), &strip);
    RCT marks{short(b.bottom), short(b.left), short(b.bottom + 10), short(b.right)};
    xvt_vobj_move(ctl(st, GCTL_MARKERS), &marks);
    // The same rectangles are kept in the state, in step with the moved controls; a change to one
    // needs the other.
    st->strip = GradRect{b.left, b.top - 18, b.right, b.top - 1};
    st->markers = GradRect{b.left, b.bottom, b.right, b.bottom + 10};
    const GradRect p = rect_of(ctl(st, GCTL_PREVIEW));
    st->ctl_w = p.right - p.left, st->ctl_h = p.bottom - p.top;
    int32_t box[4];
    // The box is relative to the preview control, and its proportions need frame_w and frame_h set
    // beforehand.
    grad_dialog_box(int(st->ctl_w), int(st->ctl_h), st->frame_w, st->frame_h, box);
    st->box = GradRect{box[0], box[1], box[2], box[3]};
}

void fill_modes(GradEditorState* st)
{
    WINDOW list = ctl(st, GCTL_MODE);
    xvt_list_clear(list);
    // Entries are added in table order, so a list index is also the mode number; mode_chosen
    // relies on it.
    for (const GradModeRow& row : grad_modes) {
        char name[256] = "";
        sys_load_string_n(row.name, name, sizeof name);
        xvt_list_add(list, -1, name);
    }
    const int16_t was = st->guard;
    st->guard = 1;
    xvt_list_set_sel(list, std::clamp(st->work().head.mode, 0, GRAD_MODE_COUNT - 1), true);
    st->guard = was;
}

void on_create(WINDOW dlg, GradEditContext* ctx)
{
    // Allocated without exceptions so that running out of memory ends in a message and a cancelled
    // dialog. E_DESTROY deletes it.
    auto* st = new (std::nothrow) GradEditorState;
    if (!st) {
        dlg_no_memory();
        dlg_end_cancel(dlg);
        return;
    }
    st->dlg = dlg;
    st->ctx = ctx;
    // The hook finds the state through the context, so events sent by the calls below already
    // reach it.
    ctx->state = st;
    if (ctx->obj) {
        st->frame_w = ctx->obj->frame.right - ctx->obj->frame.left;
        st->frame_h = ctx->obj->frame.top - ctx->obj->frame.bottom;
    }
    lay_out(st);
    GradWork& w = ctx->work;
    // A last_id of 0 means load_work found no gradient. The default one starts from the object's
    // colour, with the parameters last typed for its mode.
    if (w.head.last_id == 0) {
        grad_default(&w, grad_swap_rb(ctx->packed));
        const int32_t* d = grad_mode_defaults(w.head.mode);
        for (int i = 0; d && i < 3; ++i) w.head.param[i] = d[i];
    }
    // Layout and sorting come before the restore point, so that going back gives stops ready to be
    // drawn.
    grad_stop_layout(st);
    grad_stop_sort(st);
    fill_modes(st);
    GradientStop sel;
    if (grad_stop_selected(st, &sel)) st->kept_id = sel.id;
    keep_restore_point(st);
    // The object's colour holds red in the third byte, the mixer in the lowest, hence the
    // exchange.
    grad_mixer_show(st, grad_swap_rb(ctx->packed), true);
    dlg_restore_pos(dlg, GRAD_DLG);
    refresh(st, REFRESH_PARAMS | REFRESH_POSITION | REFRESH_PREVIEW);
    // the strips and the bar at once, and again after every paint
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

// ------------------------------------------------------------ the preview line

bool has_centre(int mode)
{
    // These modes keep the centre in param[0] and param[1]. The conical mode has one too, but
    // behind its angle, so preview_down treats it apart.
    return mode == GRAD_CONCENTRIC || mode == GRAD_RADIAL || mode == GRAD_SQUARE;
}

bool turns(int mode)
{
    // Modes whose param[0] is an angle that can be dragged as a line.
    return mode == GRAD_LINEAR || mode == GRAD_CONICAL;
}

// Points are relative to the preview control. Drawing the same line a second time removes it,
// which preview_move and preview_up depend on.
void xor_line(GradEditorState* st, GradPoint a, GradPoint b)
{
    const GradRect p = rect_of(ctl(st, GCTL_PREVIEW));
    DrawDC* dc = dc_for_window(st->dlg);
    if (!dc) return;
    dc_line_not_xor(dc, DcPoint{p.left + a.x, p.top + a.y}, DcPoint{p.left + b.x, p.top + b.y}, 0x000000);
    dc_free(dc);
}

bool preview_down(GradEditorState* st, int32_t x, int32_t y)
{
    const GradRect p = rect_of(ctl(st, GCTL_PREVIEW));
    if (x < p.left || x >= p.right || y < p.top || y >= p.bottom) return false;
    // Recorded for every mode, as the drag may turn out to set an angle from this point.
    st->start = GradPoint{x - p.left, y - p.top};
    st->drag = GDRAG_LINE;
    st->line_drawn = false;
    const int mode = st->work().head.mode;
    if (!has_centre(mode) && mode != GRAD_CONICAL) return true;
    const int32_t bw = st->box.right - st->box.left, bh = st->box.bottom - st->box.top;
    // An empty box would mean dividing by 0; the drag still counts as started.
    if (bw <= 0 || bh <= 0) return true;
    const int first = mode == GRAD_CONICAL ? 1 : 0;
    int32_t* param = st->work().head.param;
    // Percent of the box's width: with the box starting at 10 and 200 wide, a click at 60 gives
    // 25.
    param[first] = (st->start.x - st->box.left) * 100 / bw;
    // Counted from the bottom, as the renderers do: 30 pixels below the top of a box 100 high
    // gives 70.
    param[first + 1] = 100 - (st->start.y - st->box.top) * 100 / bh;
    const int16_t was = st->guard;
    st->guard = 1;
    set_number(ctl(st, GCTL_PARAM + first), param[first]);
    set_number(ctl(st, GCTL_PARAM + first + 1), param[first + 1]);
    st->guard = was;
    return true;
}

void preview_move(GradEditorState* st, int32_t x, int32_t y)
{
    if (!turns(st->work().head.mode)) return;
    const GradRect p = rect_of(ctl(st, GCTL_PREVIEW));
    // The end stays within the control, so the line does not run over the rest of the dialog.
    st->end = GradPoint{std::clamp(x - p.left, 0, p.right - p.left), std::clamp(y - p.top, 0, p.bottom - p.top)};
    // The old line goes before the new one is drawn. line_drawn is false after a press, when there
    // is nothing to remove yet.
    if (st->line_drawn) xor_line(st, st->start, st->prev_end);
    xor_line(st, st->start, st->end);
    st->line_drawn = true;
    const int32_t dx = st->end.x - st->start.x, dy = st->end.y - st->start.y;
    // Angle 0 points down the screen and grows towards the right: straight right gives 90,
    // straight left -90, straight up 180. A line without length also gives 180.
    const double angle = dx != 0 ? std::atan2(double(dx), double(dy)) : dy > 0 ? 0.0 : PI;
    st->work().head.param[0] = int32_t(angle * RAD_TO_DEG);
    // param[0] is already set, so the guard keeps the field's change from coming back through
    // param_typed.
    const int16_t was = st->guard;
    st->guard = 1;
    set_number(ctl(st, GCTL_PARAM), st->work().head.param[0]);
    st->guard = was;
    st->prev_end = st->end;
}

void preview_up(GradEditorState* st)
{
    st->drag = GDRAG_NONE;
    // The line has to go before the preview is rendered, or removing it afterwards would leave its
    // trace in the new picture.
    if (st->line_drawn) xor_line(st, st->start, st->prev_end);
    st->line_drawn = false;
    if (turns(st->work().head.mode)) render_preview(st);
}

// ------------------------------------------------------------ commands

void finish(GradEditorState* st, bool ok)
{
    GradEditContext* c = st->ctx;
    // Stops count from 1, so the first stop's colour becomes the colour store_result gives the
    // object. Without stops the object's former one stays.
    if (ok && c->work.head.stop_count > 0 && c->work.count() > 0) c->spec = c->work.stops[1].spec;
    // grad_edit reads this once the modal call has returned; closing the window counts as Cancel.
    c->confirmed = ok ? 1 : 0;
    // The state itself lives on until E_DESTROY, as saving the position and ending the dialog
    // still use it.
    st->restore.clear();
    dlg_save_pos(st->dlg, GRAD_DLG);
    if (ok)
        dlg_end_ok(st->dlg);
    else
        dlg_end_cancel(st->dlg);
}

void back_to_restore_point(GradEditorState* st)
{
    GradWork& w = st->work();
    // Counts and stops have to be put back together, since the counts describe the vector.
    w.head.stop_count = st->restore_stops;
    w.head.marker_count = st->restore_markers;
    w.stops = st->restore;
    grad_erase_strips(st);
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    refresh(st, REFRESH_POSITION | REFRESH_PREVIEW);
}

void mode_chosen(GradEditorState* st)
{
    const int sel = xvt_list_get_sel_index(ctl(st, GCTL_MODE));
    if (sel >= 0 && sel < GRAD_MODE_COUNT && sel != st->work().head.mode) st->work().head.mode = sel;
    refresh(st, REFRESH_PARAMS);
}

void param_typed(GradEditorState* st, int i)
{
    long v = 0;
    // Text that is no number, such as a lone minus sign while typing, counts as 0.
    if (!grad_field_number(ctl(st, GCTL_PARAM + i), &v)) v = 0;
    st->work().head.param[i] = int32_t(v);
    // Also remembered for the mode, so the next object without a gradient starts with it.
    if (int32_t* d = grad_mode_defaults(st->work().head.mode)) d[i] = int32_t(v);
    refresh(st, REFRESH_PREVIEW);
}

// The mixer's fields were typed: the picker and the swatch follow.
void mixer_typed(GradEditorState* st)
{
    const uint32_t before = st->current;
    // A field that cannot be read leaves the previous colour in force, along with the picker and
    // the swatch.
    if (grad_stop_read_colour(st) < 0) {
        st->current = before;
        return;
    }
    // The fields are not written back, as that would disturb the one being typed in.
    grad_mixer_show(st, st->current, false);
}

long on_control(GradEditorState* st, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case GCTL_OK:
    case GCTL_CANCEL:
        finish(st, id == GCTL_OK);
        return 1;
    case GCTL_MODE:
        if (!st->guard) mode_chosen(st);
        return 0;
    case GCTL_PARAM:
    case GCTL_PARAM + 1:
    case GCTL_PARAM + 2:
        // Focus changes arrive as the same event and are left out, as are titles set under the
        // guard.
        if (!st->guard && !ev->v.ctl.ci.v.edit.focus_change) param_typed(st, id - GCTL_PARAM);
        return 0;
    case GCTL_POSITION:
        // Here the focus stands in for the guard: a position shown by the program while the focus
        // is elsewhere is not taken as typed.
        if (xvt_scr_get_focus_vobj() == ctl(st, GCTL_POSITION) && !ev->v.ctl.ci.v.edit.focus_change)
            grad_position_typed(st);
        return 1;
    case GCTL_OPEN:
        grad_blend_open(st);
        return 1;
    case GCTL_SAVE:
        grad_blend_save(st);
        return 1;
    case GCTL_DEFAULT:
        back_to_restore_point(st);
        return 1;
    case GCTL_TABLE:
        grad_table_switch(st);
        refresh(st, GREFRESH_RECENT);
        return 1;
    case GCTL_COLOURS:
    case GCTL_RECENT:
    case GCTL_CHOOSE:
        // The table command reports which parts it changed as refresh bits.
        refresh(st, grad_table_command(st, id));
        return 0;
    case GCTL_RED:
    case GCTL_RED + 1:
    case GCTL_RED + 2:
        // The mixer has its own guard, so grad_mixer_show can fill picker and fields without
        // starting this branch again.
        if (!st->mixer_guard && !ev->v.ctl.ci.v.edit.focus_change) mixer_typed(st);
        return 0;
    case GCTL_MIXER:
        // A picked colour fills the number fields too, unlike one typed into them.
        if (!st->mixer_guard) grad_mixer_show(st, colorref_of(xvt_ctl_get_picked_color(ctl(st, GCTL_MIXER))), true);
        return 0;
    default:
        return 0;
    }
}

long on_mouse(GradEditorState* st, const EVENT* ev)
{
    const int32_t x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
    if (ev->type == E_MOUSE_DOWN && ev->v.mouse.button == 1) {
        grad_strip_right_down(st, x, y);
        return 1;
    }
    // Other buttons are ignored, but moves pass whatever the button field holds.
    if (ev->v.mouse.button != 0 && ev->type != E_MOUSE_MOVE) return st->table_shown;
    switch (ev->type) {
    case E_MOUSE_DOWN:
        // The strips have the first claim on a press; the preview gets it if they decline.
        if (!grad_strip_down(st, x, y)) preview_down(st, x, y);
        break;
    case E_MOUSE_MOVE:
        // The press decided who owns the drag, so moves and the release follow it wherever the
        // pointer is.
        if (st->drag == GDRAG_LINE)
            preview_move(st, x, y);
        else
            grad_strip_move(st, x, y);
        break;
    case E_MOUSE_UP:
        if (st->drag == GDRAG_LINE)
            preview_up(st);
        else
            grad_strip_up(st, x, y);
        break;
    default:
        break;
    }
    return st->table_shown;
}

void draw_own(GradEditorState* st)
{
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    draw_swatch(st);
}

}  // namespace

// ------------------------------------------------------------ the hook

GradEditorState* grad_editor_state(WINDOW dlg)
{
    auto* c = reinterpret_cast<GradEditContext*>(xvt_vobj_get_data(dlg));
    return c ? c->state : nullptr;
}

int32_t* grad_mode_defaults(int mode)
{
    GradState* s = grad_state();
    if (!s || mode < 0 || mode >= GRAD_MODE_COUNT) return nullptr;
    // Points into the shared state, so values written through it outlast the dialog.
    return s->mode_defaults[mode];
}

long grad_editor_hook(WINDOW dlg, EVENT* ev)
{
    auto* c = reinterpret_cast<GradEditContext*>(xvt_vobj_get_data(dlg));
    if (!c || !ev) return 0;
    if (ev->type == E_CREATE) {
        on_create(dlg, c);
        return 1;
    }
    GradEditorState* st = c->state;
    // No state exists before E_CREATE has succeeded or after E_DESTROY, and events at those times
    // are passed over.
    if (!st) return 0;
    switch (ev->type) {
    case E_DESTROY:
        // The timer is stopped while the state that holds its number still exists.
        dlg_timer_stop(&st->timer);
        // Cleared so that a later event finds no deleted state.
        c->state = nullptr;
        delete st;
        return 0;
    case E_CLOSE:
        finish(st, false);
        return 1;
    case E_UPDATE:
        draw_own(st);
        // Several paints before the tick share one timer, so the costlier preview is rendered once
        // after them.
        if (st->timer <= 0) st->timer = xvt_timer_create(dlg, GRAD_TIMER_MS);
        return 0;
    case E_TIMER:
        if (ev->v.timer.id != st->timer) return 0;
        // Own drawing is repeated at the tick, then the preview follows; stopping the timer makes
        // it a single shot.
        draw_own(st);
        render_preview(st);
        dlg_timer_stop(&st->timer);
        return 0;
    case E_CONTROL:
        return on_control(st, ev);
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_MOVE:
        return on_mouse(st, ev);
    default:
        return 0;
    }
}

void grad_mixer_show(GradEditorState* st, uint32_t colorref, bool fields)
{
    // The top byte is dropped, so current holds just the three colour bytes.
    st->current = colorref & 0xFFFFFF;
    const bool was = st->mixer_guard;
    st->mixer_guard = true;
    xvt_ctl_set_picked_color(ctl(st, GCTL_MIXER), xvt_of(st->current));
    // Field i shows byte i: red, green, blue from the lowest up.
    if (fields)
        for (int i = 0; i < 3; ++i) set_number(ctl(st, GCTL_RED + i), (st->current >> (8 * i)) & 0xFF);
    st->mixer_guard = was;
    draw_swatch(st);
}

// ------------------------------------------------------------ the command

namespace {

DocContext* context_of(void* record)
{
    if (!record) return nullptr;
    // Records begin with a tag that tells their type; one with another tag yields no document, and
    // the command does nothing.
    const int32_t tag = *static_cast<const int32_t*>(record);
    if (tag == MSGREC_MENU) return static_cast<MsgRecMenu*>(record)->doc;
    if (tag == MSGREC_WINDOW) return static_cast<DocContext*>(static_cast<MsgWindowRec*>(record)->data);
    return nullptr;
}

// The object's gradient into the working copy: true when it has one (an
// older block is converted first); otherwise an empty header that the
// dialog makes the default record of.
bool load_work(DocObject* obj, GradWork* w)
{
    // Set up before any test, so a false return leaves a usable empty record with last_id 0.
    w->head = GradientFill{};
    const auto base = int32_t(GRAD_BASE_COLOUR);
    col_rgb_to_cmyk(&base, &w->head.base_spec);
    w->stops.clear();
    const int at =
        obj->module_data ? host(0x003, obj->module_data, reinterpret_cast<void*>(intptr_t(GRAD_DATA_ID))) : -1;
    if (at < 0 || at >= obj->module_data->count) return false;
    ModuleDataItem* item = &obj->module_data->items[at];
    // Read into a separate record and moved over at the end; a failed read cannot leave w half
    // filled.
    GradWork got;
    int rc = -1;
    // The size is checked before the version is read, as a shorter block does not hold its four
    // bytes.
    if (item->data && item->size >= 4 && int32_t(get_le32(item->data)) == GRAD_VERSION_OLD)
        rc = grad_convert_old(obj, item, &got);
    else
        rc = grad_parse_block(item->data, item->size, &got);
    if (rc != 0 || got.head.last_id == 0) return false;
    // An unknown mode would index past grad_modes, so it becomes linear.
    if (got.head.mode < 0 || got.head.mode >= GRAD_MODE_COUNT) got.head.mode = GRAD_LINEAR;
    *w = std::move(got);
    return true;
}

void store_result(GradEditContext& c)
{
    DocObject* obj = c.obj;
    // A gradient without stops is removed from the object instead of being stored empty.
    if (c.work.head.stop_count < 1 || c.work.count() < 1)
        grad_remove(obj);
    else if (grad_store(obj, c.work) < 0)
        dlg_no_memory();
    // The colour is set even if storing the gradient failed; the user has then seen the message.
    host(0xD02, obj, &c.spec);
    uint32_t mask = 0;
    if (host(0xD11, obj, &mask) >= 0) {
        // Adds its bit to the mask read from the host and leaves the others as they were.
        mask |= GRAD_OPMASK_LOADED;
        host(0xD12, obj, &mask);
    }
    HostObjectRec r{HOSTREC_OBJECT, int32_t(sizeof(HostObjectRec)), c.doc, obj, 0, {0, 0, 0}};
    host(0x801, &r, nullptr);
    doc_fill_display(c.doc, 1);
}

}  // namespace

int grad_edit(void* record)
{
    DocContext* doc = context_of(record);
    if (!doc) return 0;
    DocObject* obj = nullptr;
    if (host(0xC05, doc, &obj) < 0 || !obj) return 0;
    GradState* gs = grad_state();
    HostUndoRec undo{HOSTREC_UNDO,
                     int32_t(sizeof(HostUndoRec)),
                     doc,
                     nullptr,
                     nullptr,
                     reinterpret_cast<intptr_t>(gs ? gs->button_text : "Farbverlauf"),
                     int32_t(EDIT_UNDO_FLAGS),
                     0};
    // Opened before the dialog with the same record that closes it below, so both calls must stay
    // paired on the way through, Cancel included.
    host(0xB01, &undo, nullptr);
    GradEditContext c;
    c.doc = doc;
    c.obj = obj;
    // Just the colour bytes; the dialog uses them for the mixer and for a default gradient.
    c.packed = obj->color & 0xFFFFFF;
    c.spec = obj->color_spec;
    load_work(obj, &c.work);
    // The context lives on the stack and the dialog holds its address, which works because the
    // call returns after the dialog has ended.
    dlg_run_modal(GRAD_DLG, grad_editor_hook, reinterpret_cast<long>(&c));
    // Cancel leaves the object's gradient and colour alone, since the dialog worked on c.work.
    if (c.confirmed == 1) {
        store_result(c);
        doc_set_modified(doc, 1);
    }
    c.work.stops.clear();
    host(0xB02, &undo, nullptr);
    return 0;
}

// Accepts a decimal number that fills the field, trailing spaces aside: "12 " gives 12, while
// "12a" and an empty field give false. On failure out is left untouched.
bool grad_field_number(WINDOW field, long* out)
{
    char text[32] = "";
    xvt_vobj_get_title(field, text, sizeof text);
    char* end = nullptr;
    // strtol reports overflow just through errno, which must be cleared first because it does not
    // reset it.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    *out = v;
    return true;
}
