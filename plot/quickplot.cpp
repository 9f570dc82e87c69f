// QuickPlot: a hidden document with one text and one symbol object, kept
// while the program runs; the editing dialog of the one chosen, then the
// plot window on it.
#include "plot/quickplot.h"

#include "core/dlg.h"
#include "document/paintface.h"
#include "document/windowface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "exchange/sym.h"
#include "plot/plot.h"
#include "plot/cutbox.h"
#include "plot/plotwin.h"
#include "text/textdlg.h"
#include "document/doccontext.h"

#include <cstdio>

namespace {

constexpr uint32_t QUICKPLOT_KIND = 0x800;
constexpr uint32_t QUICKPLOT_DOC_FLAGS = 0x20;  // untitled
constexpr uint32_t QUICKPLOT_VIEW_FLAGS = 0x80;
constexpr int STR_TEXT_TITLE = 2208;    // "QuickPlot Text..."
constexpr int STR_SYMBOL_TITLE = 2210;  // "QuickPlot Symbol..."

DocContext* g_doc = nullptr;
DocObject* g_text = nullptr;
DocObject* g_symbol = nullptr;
DocObject* g_chosen = nullptr;

// Takes both objects out of the list without freeing them and leaves the document empty. Their own
// links are cleared too, so no stale neighbour remains when one is linked again. Needs g_doc.
void unlink_all()
{
    for (DocObject* o : {g_text, g_symbol})
        if (o) o->prev = o->next = nullptr;
    g_doc->first_object = g_doc->last_object = nullptr;
    g_doc->object_count = 0;
}

// Appends at the tail. The object must not be in the list already: it would be counted twice and
// its links overwritten.
void link(DocObject* o)
{
    o->prev = g_doc->last_object;
    o->next = nullptr;
    if (g_doc->last_object)
        g_doc->last_object->next = o;
    else
        g_doc->first_object = o;
    g_doc->last_object = o;
    ++g_doc->object_count;
}

void set_up_context(DocContext* d)
{
    d->kind = QUICKPLOT_KIND;
    d->page_width = d->page_height = -1;
    d->unit = 0;
    d->doc_flags |= QUICKPLOT_DOC_FLAGS;
    d->view_flags = QUICKPLOT_VIEW_FLAGS;
    d->output_kind = OUT_SCREEN;
    d->draw_mode = DRAW_OUTLINE;
    d->draw = DrawCallbacks{};
    d->draw.move_to = doc_fill_moveto;
    d->draw.draw_to = doc_fill_lineto;
}

// The order matters: the handles are computed from the frame that the first call brings up to
// date.
void recompute(DocObject* o)
{
    obj_calc_frame(o);
    obj_calc_handles(g_doc, o, o->frame, o->handles);
    obj_calc_bbox(g_doc, o);
}

// The object on a page of its own size: the outline as it is cut (round
// letters' overshoot and descenders below a text's baseline, whatever
// lies left of its position) from the page's corner, so that the job,
// which is the page, holds all of it.
void place_on_page(DocObject* o)
{
    o->x = o->y = 0;
    recompute(o);
    // The box is measured with the object at 0,0, so its left and bottom are exactly the amounts
    // to shift by. A box of left -2, bottom -5, right 98, top 20 puts the object at 2,5 on a page
    // of 100 by 25. An inverted box skips this, and the page size comes from the bounding box.
    const DRect b = plot_object_box(g_doc, o);
    if (b.right >= b.left && b.top >= b.bottom) {
        o->x = -b.left;
        o->y = -b.bottom;
        recompute(o);
        g_doc->page_width = b.right - b.left;
        g_doc->page_height = b.top - b.bottom;
        return;
    }
    g_doc->page_width = o->bbox.right;
    g_doc->page_height = o->bbox.top;
}

}  // namespace

int quickplot_init()
{
    if (g_doc) return 0;
    g_doc = doc_create_hidden(nullptr, DOC_HIDDEN);
    if (!g_doc) {
        dlg_no_memory();
        return -10;
    }
    set_up_context(g_doc);
    g_text = obj_create(g_doc, OBJ_TEXT);
    g_symbol = obj_create(g_doc, OBJ_LOGO);
    if (g_symbol) g_symbol->width = g_symbol->height = 0;
    quickplot_set_object(nullptr);
    return 0;
}

int quickplot_exit()
{
    if (!g_doc) return 0;
    quickplot_set_object(nullptr);
    // The call above emptied the list, so neither object can be linked twice here. Both go back in
    // so that the document is destroyed holding both, not just the one chosen last.
    for (DocObject* o : {g_text, g_symbol})
        if (o) link(o);
    doc_destroy_hidden(g_doc);
    g_doc = nullptr;
    g_text = g_symbol = g_chosen = nullptr;
    return 0;
}

DocContext* quickplot_doc()
{
    return g_doc;
}

const DocObject* quickplot_object(int kind)
{
    return kind == 1 ? g_text : g_symbol;
}

// The selection is cleared while the old object is still linked, and the new one is linked before
// it is selected and made current. The object is not copied: g_chosen is the pointer quickplot_run
// later works on.
void quickplot_set_object(DocObject* obj)
{
    if (!g_doc) return;
    sel_clear(g_doc, 0);
    unlink_all();
    g_doc->current_object = nullptr;
    g_chosen = obj;
    if (obj) {
        link(obj);
        sel_add(g_doc, obj, 1, 0);
        sel_make_current(g_doc, obj);
        g_doc->current_object = obj;
    }
    g_doc->unit = doc_current_document() ? doc_current_document()->unit : 0;
}

int quickplot_command(int kind)
{
    if (!g_doc) return 0;
    quickplot_set_object(kind == 1 ? g_text : g_symbol);
    return quickplot_run();
}

// Works on the object chosen last and does nothing without one. The object is placed after the
// dialog has been accepted, because the edit can change the outline and with it the page size. A
// cancelled dialog clears quickplot_job and opens no window.
int quickplot_run()
{
    if (!g_doc || !g_chosen) return 0;
    const bool text = g_chosen == g_text;
    sys_load_string_n(text ? STR_TEXT_TITLE : STR_SYMBOL_TITLE, g_doc->title, int(sizeof g_doc->title));
    int16_t ok;
    if (text) {
        ok = text_dlg_open(g_doc);
    } else {
        sym_pending_title = STR_SYMBOL_TITLE;
        ok = sym_dlg_run(g_doc, 0);
    }
    if (!ok) {
        plot_job().output.quickplot_job = 0;
        sys_activate_window(xvt_scr_get_focus_vobj());
        return 0;
    }
    place_on_page(g_chosen);
    const int opened = plot_window_open(g_doc);
    plot_job().output.quickplot_job = 1;
    return opened;
}
