// The page-layout dialog (128) and its document info sub-dialog (168).
#include "docfile/doclayout.h"

#include "colour/colchoice.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/objframe.h"
#include "tools/frame.h"
#include "document/doccontext.h"
#include "document/view.h"
#include "document/statusface.h"
#include "document/paintface.h"
#include "render/vcache.h"
#include "document/guide.h"
#include "document/undo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr int DLG_LAYOUT = 128;
constexpr int DLG_INFO = 168;
constexpr int STR_BAD_MARGIN = 2015;
// The order of these numbers is relied on: a unit is its button's id less ID_UNIT_MM (0 to 2), and
// a margin's index is its field's id less ID_MARGIN_TOP (0 to 3, in the order top, bottom, left,
// right). Renumbering a group needs its arithmetic changed too.
enum : int {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_FIRST_SIZE = 4,
    ID_SECOND_SIZE = 5,
    ID_UNIT_MM = 6,
    ID_UNIT_POINT = 8,
    ID_FRAME_ON = 13,
    ID_FRAME_OFF = 14,
    ID_OPTIONS = 15,
    ID_LABEL_HEIGHT = 16,
    ID_LABEL_WIDTH = 17,
    ID_MARGIN_TOP = 19,
    ID_MARGIN_RIGHT = 22,
    ID_COLOUR = 27,
    ID_INFO = 28,
};

// The dialog's working copy. Size, margins, unit, colour and the frame switch are edited here and
// reach the document in apply. Lengths are held independent of the unit, which matters only when a
// field is read or written.
struct LayoutDialogState {
    DocContext* doc;
    int32_t unit;
    int16_t frame_shown;
    double width, height;
    double margins[4];  // top, bottom, left, right
    uint32_t color;
    ColorSpec color_spec;
    int rewrite;  // the edit being rewritten, 0 for all, -1 none
};

// The record of the running dialog, through which the callback finds its state; doc_layout_dialog
// sets it and puts the previous one back.
LayoutDialogState* g_layout = nullptr;

// Callers divide by this as well as multiply, so a factor of 0 is replaced by 1.
double factor_of(int unit)
{
    const double f = view_unit_factor(unit);
    return f != 0 ? f : 1.0;
}

bool swapped()
{
    return app_options && app_options->layout_size_swap > 0;
}

// Ordinarily the first size field holds the height and the second the width; with the swap option
// they trade roles. Code that needs a size field asks these two functions instead of using the ids
// directly.
int width_field()
{
    return swapped() ? ID_FIRST_SIZE : ID_SECOND_SIZE;
}

int height_field()
{
    return swapped() ? ID_SECOND_SIZE : ID_FIRST_SIZE;
}

// The sign is dropped, so -20 typed counts as 20 and a typed length cannot be taken for the -1
// that marks an absent value.
double read_length(WINDOW dlg, int id, int unit)
{
    return std::fabs(dlg_get_double(dlg, id) / factor_of(unit));
}

void show_length(WINDOW dlg, int id, double mm, const LayoutDialogState* st)
{
    // Skipping the other fields keeps text that is still being typed from being reformatted under
    // the cursor.
    if (st->rewrite != 0 && st->rewrite != id) return;
    // -1 stands for no value and is shown as blanks.
    if (mm == -1) {
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), "      ");
        return;
    }
    dlg_set_double(dlg, id, mm * factor_of(st->unit));
}

void refresh(WINDOW dlg, const LayoutDialogState* st)
{
    show_length(dlg, width_field(), st->width, st);
    show_length(dlg, height_field(), st->height, st);
    for (int i = 0; i < 4; ++i) {
        const int id = ID_MARGIN_TOP + i;
        if (st->rewrite == 0 || st->rewrite == id) dlg_set_double(dlg, id, st->margins[i] * factor_of(st->unit));
    }
    // Both dimensions must be above zero before OK is offered. The frame and colour buttons also
    // need the page frame switched on.
    const bool sized = st->width > 0 && st->height > 0;
    dlg_enable_item(dlg, ID_OK, sized);
    dlg_enable_item(dlg, ID_OPTIONS, sized && st->frame_shown);
    dlg_enable_item(dlg, ID_COLOUR, sized && st->frame_shown);
}

void check_radio(WINDOW dlg, int first, int last, int id)
{
    WINDOW group[3] = {};
    int n = 0;
    // The group holds at most three controls, enough for the three units; the two frame buttons
    // fill only part of it.
    for (int i = first; i <= last && n < 3; ++i) group[n++] = xvt_win_get_ctl(dlg, i);
    xvt_ctl_check_radio_button(xvt_win_get_ctl(dlg, id), group, n);
}

void select_all(WINDOW dlg, int id)
{
    WINDOW ctl = xvt_win_get_ctl(dlg, id);
    // The end position lies far beyond what a field holds, so the whole text is selected whatever
    // its length.
    if (ctl) xvt_ctl_set_text_sel(ctl, 0, 32767);
}

void on_create(WINDOW dlg, LayoutDialogState& d)
{
    LayoutDialogState* st = &d;
    DocContext* doc = st->doc;
    dlg_enable_item(dlg, ID_OK, 0);
    st->unit = doc->unit;
    st->frame_shown = doc->sheet_in_use;
    st->width = doc->page_width;
    st->height = doc->page_height;
    // The same order as the margins array and the margin field ids.
    const double m[4] = {doc->margin_top, doc->margin_bottom, doc->margin_left, doc->margin_right};
    std::memcpy(st->margins, m, sizeof m);
    // Without a page object the colour stays zero until one is created in on_control.
    if (doc->sheet_object) {
        st->color = doc->sheet_object->color;
        st->color_spec = doc->sheet_object->color_spec;
    }
    if (swapped()) {
        // The labels change places with their fields.
        RCT a{}, b{};
        // Both rectangles are read before either label moves; after the first move the height
        // label's old place could no longer be asked for.
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, ID_LABEL_HEIGHT), &a);
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, ID_LABEL_WIDTH), &b);
        xvt_vobj_move(xvt_win_get_ctl(dlg, ID_LABEL_HEIGHT), &b);
        xvt_vobj_move(xvt_win_get_ctl(dlg, ID_LABEL_WIDTH), &a);
    }
    // A unit outside 0 to 2 is clamped for the button only: unit 1 checks id 7, unit 5 checks id
    // 8, and st->unit keeps its value.
    check_radio(dlg, ID_UNIT_MM, ID_UNIT_POINT, ID_UNIT_MM + std::clamp(st->unit, 0, 2));
    check_radio(dlg, ID_FRAME_ON, ID_FRAME_OFF, st->frame_shown ? ID_FRAME_ON : ID_FRAME_OFF);
    // With 0 every field is filled by the refresh that follows.
    st->rewrite = 0;
    refresh(dlg, st);
    select_all(dlg, ID_FIRST_SIZE);
}

// A margin beyond the page is clamped to it; true when it was.
bool clamp_margin(LayoutDialogState* st, int i)
{
    // Indexes 0 and 1 are top and bottom and are held to the height, 2 and 3 to the width. On a
    // page 210 wide, a left margin of 300 becomes 210.
    const double limit = i < 2 ? st->height : st->width;
    if (st->margins[i] <= limit) return false;
    st->margins[i] = limit;
    return true;
}

// The frame dialog on the page object with the dialog's size; confirmed
// on a frame of several lines, the margins become the lines' distance.
void frame_options(WINDOW dlg, LayoutDialogState* st)
{
    DocContext* doc = st->doc;
    DocObject* page = doc->sheet_object;
    if (!page) return;
    // frame_edit works on the document and its current object, so the dialog's values are lent to
    // them for the call. Everything saved here has to be put back below on every path.
    const double w = page->width, h = page->height;
    const int32_t unit = doc->unit;
    const int16_t shown = doc->sheet_in_use;
    DocObject* current = doc->current_object;
    page->width = st->width;
    page->height = st->height;
    doc->sheet_in_use = st->frame_shown;
    doc->unit = st->unit;
    doc->current_object = page;
    if (frame_edit(doc) == 1 && page->tail.frame.frame_param > 1) {
        double sum = 0;
        // The same sum as in doc_layout_reset_margins: with four or more lines the first three
        // values are added.
        for (int i = 0; i < std::min(page->tail.frame.frame_param, 4) - 1; ++i) sum += page->tail.frame.frame_values[i];
        for (double& m : st->margins) m = sum;
        st->rewrite = 0;
    }
    // Only the lent values go back. The frame's lines stay as frame_edit left them, since apply
    // carries none.
    page->width = w;
    page->height = h;
    doc->unit = unit;
    doc->sheet_in_use = shown;
    doc->current_object = current;
    (void)dlg;
}

void page_colour(LayoutDialogState* st)
{
    DocObject* page = st->doc->sheet_object;
    if (!page) return;
    const uint32_t color = page->color;
    const ColorSpec spec = page->color_spec;
    // The colour chooser edits an object, so the page object carries the working colour during the
    // call. The result is taken into the record and the page gets its old colour back, which
    // leaves the decision to OK.
    page->color = st->color;
    page->color_spec = st->color_spec;
    col_set_selection_color(st->doc, page, 0, 0, nullptr, nullptr);
    st->color = page->color;
    st->color_spec = page->color_spec;
    page->color = color;
    page->color_spec = spec;
}

// The page object in the colour and of the document's page size.
void page_object_takes(DocContext* doc, uint32_t colour, const ColorSpec& spec)
{
    DocObject* page = doc->sheet_object;
    if (!page) return;
    page->color = colour;
    page->color_spec = spec;
    // The size comes from the document, so callers must store the page size there before calling.
    // The box and handles are then recomputed from it.
    page->width = doc->page_width;
    page->height = doc->page_height;
    frame_update_bbox(page);
    obj_calc_handles(doc, page, page->frame, page->handles);
}

// Takes the values: true when the page has a size and the dialog may end.
bool apply(LayoutDialogState* st)
{
    DocContext* doc = st->doc;
    doc->page_width = st->width;
    doc->page_height = st->height;
    doc->unit = st->unit;
    // The chosen unit is also stored in the settings, not just in this document.
    settings_unit = st->unit;
    save_settings();
    double* m[4] = {&doc->margin_top, &doc->margin_bottom, &doc->margin_left, &doc->margin_right};
    // An absent margin (-1) is stored as 0.
    for (int i = 0; i < 4; ++i) *m[i] = st->margins[i] == -1 ? 0 : st->margins[i];
    doc->sheet_in_use = st->frame_shown;
    // Has to follow the page size assignments above, which it reads.
    page_object_takes(doc, st->color, st->color_spec);
    return st->width > 0 && st->height > 0;
}

bool on_field(WINDOW dlg, LayoutDialogState* st, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // A focus change with the edit no longer active means the user has left the field.
    const bool leaving = ev->v.ctl.ci.v.edit.focus_change && !ev->v.ctl.ci.v.edit.active;
    // Values are taken while typing; a field that loses the focus is only
    // written anew.
    st->rewrite = leaving ? id : -1;
    // A focus event brings no new text, so nothing is read from the field.
    if (ev->v.ctl.ci.v.edit.focus_change) return false;
    const double value = read_length(dlg, id, st->unit);
    if (id == width_field()) st->width = value;
    if (id == height_field()) st->height = value;
    if (id >= ID_MARGIN_TOP && id <= ID_MARGIN_RIGHT) {
        st->margins[id - ID_MARGIN_TOP] = value;
        if (clamp_margin(st, id - ID_MARGIN_TOP)) {
            // The clamped value must replace what was typed, so this one field is rewritten even
            // though the user is still in it. The result true makes on_control show the message.
            st->rewrite = id;
            return true;
        }
    }
    return false;
}

void on_control(WINDOW dlg, LayoutDialogState& d, EVENT* ev)
{
    LayoutDialogState* st = &d;
    const int id = ev->v.ctl.id;
    bool bad_margin = false;
    // No field is rewritten unless a branch below asks for it.
    st->rewrite = -1;
    if (id == ID_FIRST_SIZE || id == ID_SECOND_SIZE || (id >= ID_MARGIN_TOP && id <= ID_MARGIN_RIGHT)) {
        bad_margin = on_field(dlg, st, ev);
    } else if (id >= ID_UNIT_MM && id <= ID_UNIT_POINT) {
        st->unit = id - ID_UNIT_MM;
        check_radio(dlg, ID_UNIT_MM, ID_UNIT_POINT, id);
    } else if (id == ID_FRAME_ON || id == ID_FRAME_OFF) {
        st->frame_shown = id == ID_FRAME_ON;
        check_radio(dlg, ID_FRAME_ON, ID_FRAME_OFF, id);
        // Switching the frame on for a page that has none creates the page object at the dialog's
        // size. Its colours are copied into the record, otherwise apply would overwrite them with
        // zeros.
        if (st->frame_shown && !st->doc->sheet_object) {
            obj_create_page(st->doc, st->width, st->height);
            if (st->doc->sheet_object) {
                st->color = st->doc->sheet_object->color;
                st->color_spec = st->doc->sheet_object->color_spec;
            }
        }
    } else if (id == ID_OPTIONS) {
        frame_options(dlg, st);
    } else if (id == ID_COLOUR) {
        page_colour(st);
    } else if (id == ID_INFO) {
        doc_layout_info(st->doc);
    }
    refresh(dlg, st);
    // The message comes after the refresh, so the field behind it already shows the clamped
    // margin; selecting the text lets the user type over it.
    if (bad_margin) {
        char text[256];
        sys_load_string(STR_BAD_MARGIN, text);
        dlg_message("%s", text);
        select_all(dlg, id);
    }
}

// OK: a page without a size keeps the dialog open, and the user is told
// why.
bool on_ok(WINDOW dlg, LayoutDialogState& st)
{
    st.rewrite = -1;
    if (apply(&st)) return true;
    refresh(dlg, &st);
    // The refusal points at the width first; the height is named only when the width is already
    // above zero.
    return dlg_refuse(dlg, st.width > 0 ? height_field() : width_field(), DLG_WHY_ABOVE_ZERO);
}

constexpr DlgStages<LayoutDialogState> LAYOUT_STAGES{
    .place = DLG_LAYOUT, .create = on_create, .control = on_control, .confirm = on_ok};

// ---------------------------------------------------------------- the page as an edit

// Undo action "Layout" (string 5100 + 72).
constexpr intptr_t ACT_PAGE_LAYOUT = 72;

// Without a page object on either side, colour and frame hold nothing of meaning and are not
// compared. frame_elements is left out as well, since doc_page_state clears it.
bool same_page(const DocPageState& a, const DocPageState& b)
{
    const bool page = a.width == b.width && a.height == b.height &&
                      std::equal(std::begin(a.margins), std::end(a.margins), std::begin(b.margins)) &&
                      a.unit == b.unit && a.frame_shown == b.frame_shown && a.has_page == b.has_page;
    if (!page || !a.has_page) return page;
    const ObjFrameTail &f = a.frame, &g = b.frame;
    return a.colour == b.colour && std::memcmp(&a.colour_spec, &b.colour_spec, sizeof a.colour_spec) == 0 &&
           f.frame_style == g.frame_style && f.frame_param == g.frame_param &&
           std::equal(std::begin(f.frame_values), std::end(f.frame_values), std::begin(g.frame_values)) &&
           f.frame_extra_a == g.frame_extra_a && f.frame_extra_b == g.frame_extra_b;
}

// The document's page as it was: the window shows it at once.
void put_page(DocContext* doc, const DocPageState& st)
{
    // The page size goes in first because page_object_takes copies it to the page object.
    doc->page_width = st.width;
    doc->page_height = st.height;
    double* m[4] = {&doc->margin_top, &doc->margin_bottom, &doc->margin_left, &doc->margin_right};
    for (int i = 0; i < 4; ++i) *m[i] = st.margins[i];
    doc->unit = st.unit;
    doc->sheet_in_use = st.frame_shown;
    if (st.has_page && doc->sheet_object) {
        ObjFrameTail& f = doc->sheet_object->tail.frame;
        // The live object keeps its own frame_elements; the stored state holds 0 there, and
        // copying that would lose the current one.
        const int32_t elements = f.frame_elements;
        f = st.frame;
        f.frame_elements = elements;
        page_object_takes(doc, st.colour, st.colour_spec);
    }
    guide_move_margin_guides(doc, doc->page_height - doc->margin_top, doc->margin_left, doc->margin_bottom,
                             doc->page_width - doc->margin_right, 1);
    // Size, unit and frame affect the whole window, so the cached views are dropped and everything
    // is laid out and painted again.
    vcache_invalidate(doc, nullptr);
    doc->full_repaint = 1;
    doc_layout(doc, 1);
}

int16_t page_undo_restore(DocContext* doc, UndoEntry*, int mode)
{
    if (!doc || !doc->undo) return 0;
    // Mark 1 stands before the old page and mark 2 before the new one, as doc_layout_record wrote
    // them.
    undo_seek(doc, mode == UNDO_MODE_UNDO ? 1 : 2);
    DocPageState st{};
    // The state is stored as raw bytes, so DocPageState has to remain a plain struct without owned
    // memory. A short read leaves the document untouched.
    if (undo_read_raw(doc, &st, int32_t(sizeof st)) != int32_t(sizeof st)) {
        undo_read_fail(doc);
        return 0;
    }
    put_page(doc, st);
    return 1;
}

}  // namespace

DocPageState doc_page_state(const DocContext* doc)
{
    DocPageState st{};
    st.width = doc->page_width;
    st.height = doc->page_height;
    const double m[4] = {doc->margin_top, doc->margin_bottom, doc->margin_left, doc->margin_right};
    std::copy(std::begin(m), std::end(m), std::begin(st.margins));
    st.unit = doc->unit;
    st.frame_shown = doc->sheet_in_use;
    if (const DocObject* page = doc->sheet_object) {
        st.has_page = true;
        st.colour = page->color;
        st.colour_spec = page->color_spec;
        st.frame = page->tail.frame;
        // Kept out of the snapshot; put_page retains the value of the live object.
        st.frame.frame_elements = 0;
    }
    return st;
}

bool doc_layout_record(DocContext* doc, const DocPageState& before)
{
    if (!doc) return false;
    const DocPageState after = doc_page_state(doc);
    // A dialog confirmed without a change adds no undo step and does not mark the document
    // modified.
    if (same_page(before, after)) return false;
    // A page object the dialog made has no colour or frame before it.
    DocPageState was = before;
    // Undo would otherwise give the new object a zero colour and frame. The object itself stays
    // after undo, and the old frame_shown decides whether it shows.
    if (!was.has_page && after.has_page) {
        was.has_page = true;
        was.colour = after.colour;
        was.colour_spec = after.colour_spec;
        was.frame = after.frame;
    }
    // Each part is written only when the one before it succeeded, and the order of marks and
    // states must match what page_undo_restore seeks. The document counts as modified even when
    // the step could not be stored.
    if (undo_push(doc, ACT_PAGE_LAYOUT, page_undo_restore) >= 0 && undo_mark(doc, 1) >= 0 &&
        undo_write_raw(doc, &was, int32_t(sizeof was)) == int32_t(sizeof was) && undo_mark(doc, 2) >= 0)
        undo_write_raw(doc, &after, int32_t(sizeof after));
    doc_set_modified(doc, 1);
    return true;
}

namespace {

// ---------------------------------------------------------------- info (168)

struct InfoDialogState {
    DocContext* doc;
};

InfoDialogState* g_info = nullptr;

void set_field(WINDOW dlg, int id, const char* text)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text ? text : "");
}

// keep is the number of characters without the terminator, so out needs keep + 1 bytes; callers
// pass their buffer size less one. Longer text is cut.
void get_field(WINDOW dlg, int id, char* out, size_t keep)
{
    char buf[512] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    const size_t n = std::min(std::strlen(buf), keep);
    std::memcpy(out, buf, n);
    out[n] = '\0';
}

// A text of the document kept in its own block: an empty text empties an
// existing block and makes none.
void store_text(WINDOW dlg, int id, char** block, size_t size)
{
    char text[512];
    get_field(dlg, id, text, size - 1);
    if (!*block) {
        // No block and no text: the pointer stays null, which set_field shows as an empty field.
        if (!text[0]) return;
        *block = static_cast<char*>(std::calloc(1, size));
        if (!*block) return;
    }
    // The copy fits because get_field has cut the text to size - 1 characters.
    std::strcpy(*block, text);
}

void info_create(WINDOW dlg, InfoDialogState& st)
{
    DocContext* doc = st.doc;
    set_field(dlg, 4, doc->creator);
    set_field(dlg, 5, doc->created);
    set_field(dlg, 6, doc->info_note);
    for (int i = 0; i < DOC_INFO_TEXTS; ++i) {
        set_field(dlg, 7 + i, doc->info_texts[i]);
        // An empty label in the options leaves the dialog's own label standing. Others are cut to
        // 19 characters.
        if (app_options && app_options->doc_info_label[i][0]) {
            char label[24];
            std::snprintf(label, sizeof label, "%.19s", app_options->doc_info_label[i]);
            set_field(dlg, 18 + i, label);
        }
    }
}

bool info_ok(WINDOW dlg, InfoDialogState& st)
{
    DocContext* doc = st.doc;
    // Unlike the layout values, these go straight into the document and do not wait for the outer
    // dialog's OK.
    get_field(dlg, 4, doc->creator, DOC_CREATOR_LEN - 1);
    // The creator is also kept in the settings, cut to 19 characters; the save_settings call below
    // has to come after this.
    std::snprintf(settings_creator, sizeof settings_creator, "%.19s", doc->creator);
    get_field(dlg, 5, doc->created, DOC_DATE_LEN - 1);
    store_text(dlg, 6, &doc->info_note, DOC_TEXT_LEN);
    for (int i = 0; i < DOC_INFO_TEXTS; ++i) store_text(dlg, 7 + i, &doc->info_texts[i], DOC_INFO_TEXT_LEN);
    save_settings();
    return true;
}

constexpr DlgStages<InfoDialogState> INFO_STAGES{.place = DLG_INFO, .create = info_create, .confirm = info_ok};

}  // namespace

long document_layout_cb(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, LAYOUT_STAGES, g_layout);
}

int doc_layout_dialog(DocContext* doc)
{
    if (!doc) return 0;
    // The working record: without it the dialog counts as cancelled.
    auto* st = new (std::nothrow) LayoutDialogState{};
    if (!st) {
        dlg_error("Zu wenig Speicher für das Layout.");
        return 0;
    }
    st->doc = doc;
    LayoutDialogState* outer = g_layout;
    // Set before the dialog runs, because the callback reads g_layout from its first event on.
    // Restoring the outer pointer afterwards lets a dialog run inside another.
    g_layout = st;
    const int result = dlg_run_modal(DLG_LAYOUT, document_layout_cb, 0);
    g_layout = outer;
    delete st;
    return result;
}

long doc_layout_info_cb(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, INFO_STAGES, g_info);
}

int doc_layout_info(DocContext* doc)
{
    if (!doc) return 0;
    // A local record is enough here, since the modal call returns before it goes out of scope.
    InfoDialogState st{doc};
    InfoDialogState* outer = g_info;
    g_info = &st;
    const int result = dlg_run_modal(DLG_INFO, doc_layout_info_cb, 0);
    g_info = outer;
    return result;
}
