// The menu state: the enabled and checked marks of a document window's
// menu and status-line buttons, brought in line with the document, its
// selection and its window mode; then MENU_MSG_UPDATE lets the modules set
// their own items. Only ids of the menu bar's command-id set are touched.
#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "pointedit/digidraw.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "document/clip.h"
#include "document/object.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/container.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "text/tedit.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "tools/arrange.h"
#include "ui/panel.h"
#include "ui/plotwin/plotwin.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>

namespace {

// The first and last ids of the toolkit's entries of the Window menu.
constexpr MENU_TAG WINDOW_MENU_FIRST = 32788;
constexpr MENU_TAG WINDOW_MENU_LAST = 32808;
// A refused-operations bit: the object takes no arc.
constexpr uint32_t OPM_NO_ARC = 0x80000;
constexpr MENU_TAG EDIT_POPUP = 512;

// The items of the task window's menu that followed a document.
std::set<MENU_TAG>& task_followed()
{
    static std::set<MENU_TAG> ids;
    return ids;
}

// The items the plot window's menu keeps to its own job and window state;
// the rest of its menu stands for the document it plots.
bool plot_window_own(MENU_TAG id)
{
    return menu_plot_window_command(id) || id == 261 || id == 266 || id == 267 || id == 268 || id == 271;
}

// Sets the marks of one window's menu, skipping ids it does not know. The
// enabled marks go as well to the menu bars standing for the window's
// document (the task window's for the document window last active, the
// plot window's for the document it plots): an item a command there would
// find nothing to act on is off there too.
struct MenuMarks {
    WINDOW win;
    WINDOW task = NULL_WIN;
    WINDOW plot = NULL_WIN;
    void enable(MENU_TAG id, bool on) const
    {
        if (!menu_has_id(id)) return;
        xvt_menu_set_item_enabled(win, id, on);
        if (task && !menu_task_item_off(id)) {
            xvt_menu_set_item_enabled(task, id, on);
            task_followed().insert(id);
        }
        if (plot && !plot_window_own(id)) xvt_menu_set_item_enabled(plot, id, on);
    }
    void enable(std::initializer_list<MENU_TAG> ids, bool on) const
    {
        for (MENU_TAG id : ids) enable(id, on);
    }
    void check(MENU_TAG id, bool on) const
    {
        if (menu_has_id(id)) xvt_menu_set_item_checked(win, id, on);
    }
};

// Sets the status-line buttons.
struct Buttons {
    PropPanel* panel;
    void enable(int32_t id, bool on) const
    {
        if (panel) panel_enable_item(panel, id, on ? 1 : 0);
    }
    void enable(std::initializer_list<int32_t> ids, bool on) const
    {
        for (int32_t id : ids) enable(id, on);
    }
    void check(int32_t id, bool on) const
    {
        if (panel) panel_check_item(panel, id, on ? 1 : 0);
    }
};

int layers_of(const DocObject* obj)
{
    if (!obj || !(obj->flags & OBJF_OUTLINE) || !obj->outline) return 0;
    return cnta_layer_count(obj->outline);
}

// The text of a single selection set in an own vector font: the spacing
// editor can take it. An empty font directory stands for the default one
// (in a copy: the object is not changed).
bool text_in_vector_font(const DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.runs || obj->tail.text.run_count <= 0) return false;
    const TextAttr& attr = obj->tail.text.runs[0];
    char dir[sizeof attr.font_dir];
    std::snprintf(dir, sizeof dir, "%s", attr.font_dir);
    if (!dir[0]) {
        char def[FONT_DIRNAME_MAX + 1] = "";
        font_default_dir(0, def);
        std::snprintf(dir, sizeof dir, "%s", def);
    }
    return (font_get_kind(0, dir, attr.font_name) & FONT_KIND_EDIT) != 0;
}

bool any_selected(DocContext* doc, bool locked)
{
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (((o->flags & OBJF_LOCKED) != 0) == locked) return true;
    return false;
}

bool is_pair(const DocContext* doc, int type_a, int type_b)
{
    const DocObject* a = doc->current_object;
    const DocObject* b = a ? a->chain_next : nullptr;
    if (!a || !b) return false;
    return (a->type == type_a && b->type == type_b) || (a->type == type_b && b->type == type_a);
}

void document_state(DocContext* doc, const MenuMarks& m, const Buttons& b)
{
    DocObject* cur = doc->current_object;
    const int selected = doc->selected_count;
    const bool one = selected == 1;
    const bool two = selected == 2;
    const bool plotting = plot_job().window_open != 0;

    m.enable({262, 273, 275, 276, 534, 535, 536, 537, 539, 543, 268}, true);
    m.enable(540, false);
    m.enable({264, 270, 271, 266, 267}, !plotting);
    b.enable({11, 12}, !plotting);
    m.enable(523, clip_can_paste(doc) != 0);
    m.enable(516, doc->first_object != nullptr);
    m.enable(532, !cur || (one && text_in_vector_font(cur)));
    m.enable({517, 518}, cur != nullptr);
    m.enable(519, one);
    if (cur)
        doc->doc_flags |= DOC_CAN_DELETE;
    else
        doc->doc_flags &= ~DOC_CAN_DELETE;
    m.enable({524, 521, 522, 525, 527, 528, 526, 530, 531, 1030, 1031}, cur != nullptr);
    m.enable({773, 769, 770, 771, 772}, cur && !any_selected(doc, true));
    m.enable(774, cur && !(cur->opmask & OPM_NO_ARC));
    const bool ungroup = cur && (cur->sphere != 0 || cur->type == OBJ_GROUP || cur->type == OBJ_DOCREF ||
                                 (cur->flags & (OBJF_FITTED | OBJF_ONPATH)) || layers_of(cur) > 1 ||
                                 sel_any_of_type(doc, nullptr, OBJ_GROUP));
    m.enable(790, ungroup);
    b.enable(14, ungroup);
    m.enable(791, cur && (cur->flags & OBJF_OUTLINE));
    m.enable(775, one);
    const bool forward = one && cur->next != nullptr;
    const bool backward = one && cur->prev != nullptr;
    m.enable({783, 786}, forward);
    b.enable({15, 17}, forward);
    m.enable({784, 787}, backward);
    b.enable({16, 18}, backward);
    const bool unlocked = any_selected(doc, false), locked = any_selected(doc, true);
    m.enable(541, unlocked);
    b.enable(19, unlocked);
    m.enable(542, locked);
    b.enable(20, locked);
    m.enable({780, 781}, one && layers_of(cur) <= 1);
    m.enable({785, 779}, two);
    m.enable(789, selected >= 2);
    b.enable(13, selected >= 2);
    m.enable(776, xform_shapefit_check(doc) != 0);
    m.enable(777, (cur && (cur->flags & OBJF_ONPATH)) || (two && is_pair(doc, OBJ_VECTOR, OBJ_TEXT)));
}

// The point editor: the items it never offers and those it always does,
// then the rows that follow the edited object's loops and selection and
// the editor's display options.
void point_edit_state(DocContext* doc, const MenuMarks& m, const Buttons& b)
{
    m.enable({262, 264, 266, 267, 268, 270, 271, 273, 274, 275, 276, 518, 519, 530,  525, 527,
              528, 526, 531, 532, 543, 537, 535, 536, 534, 540, 539, 541, 542, 1030, 1031},
             false);
    m.enable({1548, 257, 258, 261, 278, 1543, 1545}, true);

    const DigiState* st = digi_state();
    if (!st || !st->object) return;
    const bool points = st->total_selected > 0;
    const bool loops = (st->flags & DIGI_LOADED) && st->table.count > 0;
    int last = -1;
    const int selected_loops = digi_count_selected_loops(st->object, &last);

    if (app_options) {
        if (doc->view_flags & VIEW_MARGINS)
            app_options->global_flags |= DIGI_OPT_MARGINS;
        else
            app_options->global_flags &= ~int32_t(DIGI_OPT_MARGINS);
    }
    const int32_t opt = digi_options();
    m.check(1548, opt & DIGI_OPT_DIRECTION);
    b.check(13, opt & DIGI_OPT_DIRECTION);
    b.check(14, opt & DIGI_OPT_COLOURED_MARKS);
    b.check(15, opt & DIGI_OPT_LARGE_MARKS);
    b.check(16, doc->view_flags & VIEW_MARGINS);
    b.check(17, opt & DIGI_OPT_FIT_MARGINS);
    b.enable(17, opt & DIGI_OPT_MARGINS);

    m.enable({524, 522, 521, 1537, 1538, 1539, 1540}, points);
    if (points)
        doc->doc_flags |= DOC_CAN_DELETE;
    else
        doc->doc_flags &= ~DOC_CAN_DELETE;
    m.enable({516, 1544, 1550, 260, 259, 1546}, loops);
    b.enable(1002, loops);
    m.enable(1541, selected_loops == 2);
    m.enable({1552, 1553}, selected_loops > 0);
    b.enable({1552, 1553, 1549}, selected_loops > 0);
    m.enable(1554, true);
    b.enable(1554, true);
    b.enable(1538, points);
    m.enable(517, points && doc->tool != 4);
    m.enable(523, clip_can_paste(doc) != 0);
}

void text_edit_state(DocContext* doc, const MenuMarks& m)
{
    m.enable({262, 273, 274, 275, 276, 264, 268, 270, 271, 266, 267, 518, 519, 530,  525, 527,
              528, 526, 531, 532, 537, 535, 536, 534, 540, 539, 541, 542, 543, 1030, 1031},
             false);
    const TextEditState* st = tedit_state(doc);
    const bool sel = st && (st->flags & TEDIT_SELECTION);
    m.enable({524, 522, 521, 517, 2053, 2054, 2055, 2056}, sel);
    if (sel)
        doc->doc_flags |= DOC_CAN_DELETE;
    else
        doc->doc_flags &= ~DOC_CAN_DELETE;
    m.enable({2050, 2049, 2051}, sel);
    const DocObject* obj = tedit_object(doc);
    m.enable(516, !obj || obj->tail.text.line_count != 1);
    m.enable(523, clip_can_paste(doc) != 0);
}

void plot_state(const MenuMarks& m)
{
    m.enable({266, 267, 271}, false);
    m.enable({268, 1793, 1795}, plot_job().print_mode == 0);
    m.enable(261, plot_job().job_context == nullptr);
}

void spacing_state(const MenuMarks& m)
{
    m.enable({262, 273, 274, 275, 276, 264, 268, 270, 271, 266, 267}, false);
    // The Edit popup as a whole (a popup is no command).
    xvt_menu_set_item_enabled(m.win, EDIT_POPUP, false);
}

}  // namespace

void menu_update_state(DocContext* doc)
{
    if (!doc || !doc->window) return;
    MenuMarks m{doc->window};
    if (!(doc->kind & (WINKIND_PLOT | WINKIND_SPACING_EDITOR))) {
        if (doc == docwin_current()) m.task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
        const WINDOW plot = plotwin_state().win;
        if (plot && xvt_vobj_is_valid(plot) && plot_job().params.plot_doc == doc) m.plot = plot;
    }
    MsgRecMenu rec{};
    rec.tag = MSGREC_MENU;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = doc;
    rec.win = doc->window;

    const bool plot = (doc->kind & WINKIND_PLOT) != 0;
    const bool text_edit = (doc->kind & WINKIND_TEXT_EDIT) && tedit_state(doc);
    const bool point_edit = (doc->kind & WINKIND_POINT_EDIT) != 0;
    const Buttons b{plot ? nullptr : docwin_of(doc)->status_panel};
    if (text_edit) {
        text_edit_state(doc, m);
    } else if (point_edit) {
        point_edit_state(doc, m, b);
    } else if (plot) {
        plot_state(m);
    } else if (doc->kind & WINKIND_SPACING_EDITOR) {
        spacing_state(m);
        arrange_update_menu(doc);
        xvt_menu_update(doc->window);
        return;
    } else {
        document_state(doc, m, b);
    }
    arrange_update_menu(doc);

    const bool history = doc->view.history_index >= 0;
    m.enable(1027, history);
    if (doc->undo) undo_menu_texts(doc);
    // New objects that still follow the pointer are taken back by either.
    m.enable(513, (doc->doc_flags & DOC_CAN_UNDO) != 0 || doc->placing);
    m.enable(514, (doc->doc_flags & DOC_CAN_REDO) != 0 || doc->placing);
    m.enable(265, plot_job().job_context == nullptr);
    const uint32_t v = doc->view_flags;
    m.check(1035, v & VIEW_RULERS);
    m.check(1037, v & VIEW_TOOLS);
    m.check(1038, v & VIEW_MARGINS);
    m.check(1033, v & VIEW_GRID);
    m.check(1034, v & VIEW_SNAP);
    m.check(1036, v & VIEW_STATUS);
    m.check(534, v & VIEW_GUIDES);
    if (v & VIEW_GUIDES) {
        m.check(535, v & VIEW_GUIDES_LOCKED);
        m.check(536, v & VIEW_GUIDES_MAGNETIC);
    } else {
        m.check(535, false);
        m.check(536, false);
        m.enable({535, 536}, false);
    }
    m.check(539, v & VIEW_DIMENSIONS);

    if (b.panel) {
        b.enable(1008, history);
        b.enable(1003, (doc->doc_flags & DOC_CAN_UNDO) != 0);
        b.enable(1004, (doc->doc_flags & DOC_CAN_REDO) != 0);
        if (!text_edit) {
            b.check(1005, v & VIEW_GRID);
            b.check(1006, v & VIEW_SNAP);
            b.check(1007, doc->draw_mode == 1);
        }
        if (!point_edit) b.check(1011, v & VIEW_DIMENSIONS);
        panel_redraw(b.panel, 2);
    }
    xvt_menu_update(doc->window);
    if (m.task) xvt_menu_update(m.task);
    if (m.plot) xvt_menu_update(m.plot);
    bus_broadcast(MENU_MSG_UPDATE, &rec, 0);
}

void menu_task_without_documents()
{
    const WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    if (!task) return;
    for (MENU_TAG id : task_followed()) xvt_menu_set_item_enabled(task, id, true);
    task_followed().clear();
    xvt_menu_update(task);
}

int menu_check_window_item(WINDOW win)
{
    const WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    if (!task || !win) return 0;
    char title[256] = "";
    if (!xvt_vobj_get_title(win, title, sizeof title)) return 0;
    const size_t tlen = std::strlen(title);
    char text[512];
    for (MENU_TAG id = WINDOW_MENU_FIRST; id <= WINDOW_MENU_LAST; ++id) {
        if (!xvt_menu_get_item_title(task, id, text, sizeof text)) break;
        // The entry reads the window's title behind its number ("~1 Name"):
        // the title ends the text and starts at most 5 characters in.
        const size_t len = std::strlen(text);
        const bool mine = tlen && len >= tlen && len - tlen <= 5 && std::strcmp(text + len - tlen, title) == 0;
        xvt_menu_set_item_checked(task, id, mine);
    }
    return 0;
}
