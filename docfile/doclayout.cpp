/*
 * Turns a number typed into the status line into a move or a resize of the current object, feeds
 * the calculator with page and selection values, and derives the margins from the page frame.
 * doc_layout_init registers calc_values for the calculator, and doc_layout_apply_field evaluates
 * what was typed. That function then converts the number from the document's unit, refuses what
 * would leave the permitted range, and hands the rest to doc_move_selection or
 * doc_layout_resize_object. The margin reset stands apart from that path and needs only the
 * document.
 */
#include "docfile/doclayout.h"

#include "core/calcedit.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/paintface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "render/vcache.h"
#include "document/doccontext.h"
#include "document/guide.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Undo action of a size typed into the status line.
constexpr intptr_t ACT_RESIZE = 8;
// Which dimension doc_layout_resize_object sets.
constexpr int RESIZE_HEIGHT = 1;
constexpr int RESIZE_WIDTH = 2;

// The calculator's letters read the page, its margins and the selection.
int calc_values(DocContext* doc, CalcDocValues* out)
{
    if (!doc || !out) return -1;
    out->page_width = doc->page_width;
    out->page_height = doc->page_height;
    out->margin_left = doc->margin_left;
    out->margin_right = doc->margin_right;
    out->margin_top = doc->margin_top;
    out->margin_bottom = doc->margin_bottom;
    // Without a current object the selection fields of out are left untouched, so they count only
    // when has_selection was set here.
    if (doc->current_object) {
        DRect box{};
        sel_bbox(&box, doc, 1);
        out->has_selection = true;
        out->sel_left = box.left;
        out->sel_right = box.right;
        out->sel_top = box.top;
        out->sel_bottom = box.bottom;
        if (doc->selected_count == 1 && doc->current_object->type == OBJ_TEXT) {
            out->single_text = true;
            out->text_y = doc->current_object->y;
        }
    }
    return 0;
}

// The number of a field's text: a decimal comma reads as a point; 0 for a
// text that is not a number.
double field_number(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Reading stops at the first character that does not fit a number: "12,5=" gives 12.5. Words
    // such as "inf" also parse, so the caller tests for a finite result.
    return end == s.c_str() ? 0.0 : v;
}

// A value the status line refuses: the message says the range (in the
// document's unit), and the line shows the object's values again.
void refuse_value(DocContext* doc, double lo, double hi)
{
    const double f = view_unit_factor(doc->unit);
    char text[256];
    const std::string a = dlg_limit_text(lo * f), b = dlg_limit_text(hi * f);
    const char* values[2] = {a.c_str(), b.c_str()};
    dlg_res_fill_values(DLG_WHY_RANGE, values, 2, text, sizeof text);
    dlg_message("%s", text);
    doc_status_changed(doc);
}

// Whether the selection moved by dx, dy stays where the view shows it.
bool move_fits(DocContext* doc, double dx, double dy)
{
    DRect box{};
    sel_bbox(&box, doc, 1);
    // All four edges are tested after the shift, not just the object's own position, because a
    // selection can reach far beyond its current object. A shift that is not a number fails the
    // test.
    const auto in = [](double v) { return std::fabs(v) <= VIEW_PLACE_LIMIT; };
    return in(box.left + dx) && in(box.right + dx) && in(box.bottom + dy) && in(box.top + dy);
}

// The status line exchanges width and height of a single frame.
bool swapped(DocContext* doc, const DocObject* obj)
{
    return app_options && app_options->frame_size_swap > 0 && obj->type == OBJ_FRAME && doc->selected_count == 1;
}

}  // namespace

int doc_layout_init()
{
    calc_edit_set_doc_values(calc_values);
    return 0;
}

int doc_layout_exit()
{
    calc_edit_set_doc_values(nullptr);
    return 0;
}

int doc_layout_resize_object(DocContext* doc, DocObject* obj, double old_value, double value, int which)
{
    (void)old_value;
    if (!doc) return -10;
    if (!obj) return -20;
    double& h = obj->height;
    double& w = obj->width;
    const double k = obj->width_factor;
    // A value that cannot change the size (0, or a zero dimension) leaves
    // the object, the undo list and the modified mark alone.
    const bool width = (which & RESIZE_WIDTH) != 0;
    const bool height = (which & RESIZE_HEIGHT) != 0;
    // Tested before the undo step is opened, so a call without effect leaves no empty step behind.
    if (!((width && k != 0 && w != 0 && value != 0) || (height && k != 0 && h != 0 && value != 0))) return 0;
    const bool frame = obj->type == OBJ_FRAME;

    undo_begin_objects(doc, obj, URF_POSITION | URF_COMMON, ACT_RESIZE);
    vcache_invalidate(doc, obj);
    // The old screen area is invalidated before the size changes and the new one after the
    // recalculation, otherwise a shrunken object would leave its former outline on the screen.
    doc_invalidate_rect(doc, obj->screen_rect);
    if (width && k != 0 && w != 0 && value != 0) {
        // The height must be worked out while w still holds the old width. With a width factor of
        // 1, a 100 by 50 object given the width 200 becomes 200 by 100, a frame 200 by 50.
        if (!frame) h = value * h / (k * w);
        w = value;
    }
    if (height && k != 0 && h != 0 && value != 0) {
        if (!frame) w = value * w / (k * h);
        h = value;
    }
    undo_end_objects(doc, nullptr);
    // Handles are computed from obj->frame, so the frame has to be brought up to date first.
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    obj_broadcast(OBJ_MSG_RESIZED, doc, obj);
    doc_invalidate_rect(doc, obj->screen_rect);
    doc_set_modified(doc, 1);
    return 0;
}

int doc_layout_apply_field(DocContext* doc, EVENT* ep)
{
    if (!doc || !ep || !(doc->kind & WINKIND_DOCUMENT)) return 0;
    auto* field = static_cast<CCalcEditMorvek*>(ep->v.user.ptr);
    WINDOW ctl = calc_edit_get_ctl(field);
    if (!field || !ctl) return 0;
    char text[516] = "";
    xvt_vobj_get_title(ctl, text, 513);
    // A plain entry such as "10+5" is completed to "10+5=" before it is evaluated. Reading at most
    // 513 bytes into the 516 leaves room for the extra sign.
    if (!std::strchr(text, '=')) std::strncat(text, "=", sizeof text - std::strlen(text) - 1);
    if (calc_edit_evaluate(doc, field, text, int(sizeof text)) > 0) xvt_vobj_set_title(ctl, text);

    DocObject* obj = doc->current_object;
    if (!obj || (obj->flags & OBJF_LOCKED)) return 0;
    char shown[516] = "";
    // Read again because a successful evaluation has just replaced the field's text with its
    // result.
    xvt_vobj_get_title(ctl, shown, 513);
    const double f = view_unit_factor(doc->unit);
    // The field is in the document's unit; dividing by the factor gives the length the object
    // stores. A factor of 0 counts as 1.
    const double v = field_number(shown) / (f != 0 ? f : 1.0);
    bool changed = false;
    const bool swap = swapped(doc, obj);
    const int item = calc_edit_get_item(field);
    const bool place = item == STATUS_X || item == STATUS_Y, size = item == STATUS_W || item == STATUS_H;
    if ((place || size) && !std::isfinite(v)) return 0;
    if (place && !move_fits(doc, item == STATUS_X ? v - obj->x : 0, item == STATUS_Y ? v - obj->y : 0)) {
        // The nearest places the selection may take, as the field shows them.
        DRect box{};
        sel_bbox(&box, doc, 1);
        const double at = item == STATUS_X ? obj->x : obj->y;
        const double lo = item == STATUS_X ? box.left : box.bottom, hi = item == STATUS_X ? box.right : box.top;
        // The range is that of the object's position, while the limit applies to the selection's
        // edges. If the limit were 1000, an object at 10 in a selection from 5 to 30 could take
        // -995 to 980.
        refuse_value(doc, at - (lo + VIEW_PLACE_LIMIT), at + (VIEW_PLACE_LIMIT - hi));
        return 0;
    }
    if (size && std::fabs(v) > VIEW_PLACE_LIMIT) {
        refuse_value(doc, -VIEW_PLACE_LIMIT, VIEW_PLACE_LIMIT);
        return 0;
    }
    switch (item) {
    case STATUS_X:
        if (v - obj->x != 0) {
            // The horizontal shift is the third argument and the vertical one the second, as the
            // two cases show.
            doc_move_selection(doc, 0, v - obj->x, 0, 0);
            changed = true;
        }
        break;
    case STATUS_Y:
        if (v - obj->y != 0) {
            doc_move_selection(doc, v - obj->y, 0, 0, 0);
            changed = true;
        }
        break;
    case STATUS_W: {
        // Shows the width (the height under the frame swap).
        const double now = swap ? obj->height * obj->width_factor : obj->width;
        if (v != now && v != 0) {
            doc_layout_resize_object(doc, obj, now, v, swap ? RESIZE_HEIGHT : RESIZE_WIDTH);
            changed = true;
        }
        break;
    }
    case STATUS_H: {
        // A text shows its plain height, other objects their height times the width factor; the
        // comparison has to use the figure the field displays, or an unchanged entry would count
        // as a resize.
        const double now = swap ? obj->width : (obj->type == OBJ_TEXT ? obj->height : obj->height * obj->width_factor);
        if (v != now && v != 0) {
            doc_layout_resize_object(doc, obj, now, v, swap ? RESIZE_WIDTH : RESIZE_HEIGHT);
            changed = true;
        }
        break;
    }
    default:
        break;
    }
    if (changed && (doc->view_flags & VIEW_STATUS)) doc_status_changed(doc);
    return 0;
}


int doc_layout_reset_margins(DocContext* doc)
{
    if (!doc) return -10;
    // A page without a frame, or with a frame of one line, ends with these zeros.
    doc->margin_top = doc->margin_bottom = doc->margin_left = doc->margin_right = 0;
    const DocObject* page = doc->sheet_object;
    if (page && doc->sheet_in_use && page->tail.frame.frame_param > 1) {
        const int lines = std::min(page->tail.frame.frame_param, 4);
        double sum = 0;
        // One value fewer than there are lines is added, at most three: three lines with the
        // values 2 and 1 give margins of 3.
        for (int i = 0; i < lines - 1; ++i) sum += page->tail.frame.frame_values[i];
        doc->margin_top = doc->margin_bottom = doc->margin_left = doc->margin_right = sum;
    }
    // Heights are measured from the bottom edge: on a page 297 high, a top margin of 20 puts its
    // guide at 277.
    guide_move_margin_guides(doc, doc->page_height - doc->margin_top, doc->margin_left, doc->margin_bottom,
                             doc->page_width - doc->margin_right, 1);
    return 0;
}
