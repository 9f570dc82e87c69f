// Pieces the effect dialogs share (shadow, overlap, slice, spherize): the
// working copy each dialog allocates when it is created, the pictures it
// shows in its picture controls, and its ending. Each command runs its
// dialog with dlg_run_modal (core/dlg.h); the dialog's OK ends it with
// dlg_end_ok once the values are taken.
//
// A working copy that cannot be had closes the dialog as cancelled after a
// message naming the dialog's callback; nothing else changes.
//
// User-interface thread only.
#pragma once

#include "core/dlg.h"
#include "platform/toolkit/xvt.h"

#include <new>

// Makes the next working copy fail, as if memory had run out (tests).
void effdlg_fail_next_copy();
// True (once) when the next working copy is to fail.
bool effdlg_copy_refused();

// A new working copy of type T, kept as the dialog's data; or null after
// the message "<callback>: no memory for statics !" with the dialog
// destroyed.
template <class T>
T* effdlg_new_copy(WINDOW dlg, const char* callback)
{
    T* copy = effdlg_copy_refused() ? nullptr : new (std::nothrow) T();
    if (!copy) {
        xvt_dm_post_error("%s: no memory for statics !", callback);
        xvt_vobj_set_data(dlg, 0);
        xvt_vobj_destroy(dlg);
        return nullptr;
    }
    xvt_vobj_set_data(dlg, reinterpret_cast<long>(copy));
    return copy;
}

// Draws bitmap resource bitmaps[i] into picture control ctl_first + i.
void effdlg_draw_pictures(WINDOW dlg, int ctl_first, const int* bitmaps, int count);
// Gives the field the focus and selects its whole text.
void effdlg_select_field(WINDOW dlg, int ctl);

// The end of an effect dialog (its E_DESTROY): its place stored under its
// resource id, its timer stopped when one runs, its working copy freed.
template <class T>
void effdlg_end(WINDOW dlg, int rid, T* work)
{
    dlg_save_pos(dlg, rid);
    if constexpr (requires { work->timer; })
        if (work->timer) xvt_timer_destroy(work->timer);
    xvt_vobj_set_data(dlg, 0);
    delete work;
}

// The front of every effect dialog's handler: the create event goes to
// create (which makes the working copy with effdlg_new_copy), E_DESTROY
// ends the dialog with effdlg_end and E_CLOSE cancels it. The working copy
// for the handler's own events; null when the event was one of these (or
// there is no copy), and the handler has nothing more to do.
template <class T>
T* effdlg_work(WINDOW dlg, const EVENT* ev, int rid, void (*create)(WINDOW dlg))
{
    if (!ev) return nullptr;
    if (ev->type == E_CREATE) {
        create(dlg);
        return nullptr;
    }
    auto* work = reinterpret_cast<T*>(xvt_vobj_get_data(dlg));
    if (!work) return nullptr;
    if (ev->type == E_DESTROY) {
        effdlg_end(dlg, rid, work);
        return nullptr;
    }
    if (ev->type == E_CLOSE) {
        dlg_end_cancel(dlg);
        return nullptr;
    }
    return work;
}
// The first timer of a dialog, which only waits for the dialog to show:
// stopped and forgotten.
inline void effdlg_first_timer_done(long* timer)
{
    xvt_timer_destroy(*timer);
    *timer = 0;
}

// What an effect dialog does with the events effdlg_work leaves to it; an
// empty stage does nothing.
template <class T>
struct EffdlgStages {
    // The dialog shows (its first timer ticked and was stopped).
    void (*shown)(WINDOW dlg, T* work) = nullptr;
    // The dialog is drawn (its pictures).
    void (*update)(WINDOW dlg, T* work) = nullptr;
    void (*control)(WINDOW dlg, T* work, const EVENT* ev) = nullptr;
};

// The whole handler of an effect dialog: effdlg_work, then the stages.
template <class T>
long effdlg_event(WINDOW dlg, EVENT* ev, int rid, void (*create)(WINDOW dlg), const EffdlgStages<T>& s)
{
    T* w = effdlg_work<T>(dlg, ev, rid, create);
    if (!w) return 0;
    if (ev->type == E_TIMER) {
        if constexpr (requires { w->timer; }) effdlg_first_timer_done(&w->timer);
        if (s.shown) s.shown(dlg, w);
    } else if (ev->type == E_UPDATE && s.update) {
        s.update(dlg, w);
    } else if (ev->type == E_CONTROL && s.control) {
        s.control(dlg, w, ev);
    }
    return 0;
}
