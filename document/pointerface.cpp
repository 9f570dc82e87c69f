/*
 * Passes pointer calls from the document level to window code through one table of function
 * pointers shared by the whole program. Each call tests its own slot: a filled slot gets the
 * arguments unchanged, and an empty one leads to a fixed answer or to nothing. The table starts
 * out empty, so calls before the first install already take these fallbacks.
 */
#include "document/pointerface.h"

#include "document/doccontext.h"

namespace {
DocPointerFace installed{};
}

void pointerface_install(const DocPointerFace* face)
{
    // The table is replaced as a whole, not merged: a slot left null in the new face loses its
    // former function.
    installed = face ? *face : DocPointerFace{};
}

void doc_track_pointer(DocContext* doc, const EVENT* ep)
{
    if (installed.track_pointer) installed.track_pointer(doc, ep);
}

void doc_read_modifiers(DocContext* doc)
{
    if (installed.read_modifiers) {
        installed.read_modifiers(doc);
        return;
    }
    // The fallback reads the toolkit's present key state, and both fields are rewritten so that a
    // released key is cleared too.
    if (!doc) return;
    const unsigned m = xvt_kbd_get_modifiers();
    doc->control_down = (m & XVT_MOD_CONTROL) ? 1 : 0;
    doc->shift_down = (m & XVT_MOD_SHIFT) ? 1 : 0;
}

int doc_pointer_moved(DocContext* doc, PNT where)
{
    return installed.pointer_moved ? installed.pointer_moved(doc, where) : 1;
}

PNT doc_press_point(const DocContext* doc)
{
    return installed.press_point ? installed.press_point(doc) : PNT{0, 0};
}

void doc_set_press_point(DocContext* doc, PNT where)
{
    if (installed.set_press_point) installed.set_press_point(doc, where);
}

int doc_right_button_down()
{
    return installed.right_button_down ? installed.right_button_down() : 0;
}

void doc_rubber_band_begin(DocContext* doc)
{
    if (installed.rubber_band) installed.rubber_band(doc, 0);
}

void doc_rubber_band_track(DocContext* doc)
{
    if (installed.rubber_band) installed.rubber_band(doc, 1);
}

void doc_rubber_band_end(DocContext* doc)
{
    if (installed.rubber_band) installed.rubber_band(doc, 2);
}

int doc_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step)
{
    return installed.move_selection ? installed.move_selection(doc, dy, dx, placing, keyboard_step) : 0;
}

int doc_guide_mouse(WINDOW win, EVENT* ep)
{
    return installed.guide_mouse ? installed.guide_mouse(win, ep) : 0;
}

int16_t doc_panel_event(WINDOW win, EVENT* ep)
{
    return installed.panel_event ? installed.panel_event(win, ep) : 0;
}
