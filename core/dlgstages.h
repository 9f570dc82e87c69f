// The frame of a modal dialog's handler, written once: a dialog names its
// stages in a table (what it does when made, on its controls, on OK, on
// cancel, when drawn, on its timer and when it goes) and dlg_stages_event
// routes the toolkit's events to them, ends the dialog on OK (1) and
// cancel (2), or the buttons the dialog names, and keeps the dialog's place
// between runs.
#pragma once

#include <new>

#include "core/dlg.h"
#include "platform/toolkit/xvt.h"

// The buttons that end a dialog.
enum : int { DLG_ID_OK = 1, DLG_ID_CANCEL = 2 };

// A dialog's stages over its data D (the window's app data); an empty
// stage does nothing. Tables name the stages they fill
// (`{.create = ..., .confirm = ...}`); the rest stay empty.
template <class D>
struct DlgStages {
    // The resource number whose place is restored after `create` and saved
    // when the dialog goes (0: the toolkit places it).
    int place = 0;
    void (*create)(WINDOW dlg, D& d) = nullptr;
    // Every control but OK and cancel.
    void (*control)(WINDOW dlg, D& d, EVENT* ev) = nullptr;
    // OK: true ends the dialog with OK (an empty stage always does).
    bool (*confirm)(WINDOW dlg, D& d) = nullptr;
    // Cancel: before the dialog ends without OK.
    void (*cancel)(WINDOW dlg, D& d) = nullptr;
    void (*update)(WINDOW dlg, D& d) = nullptr;
    // Before the place is saved.
    void (*destroy)(WINDOW dlg, D& d) = nullptr;
    // Closing the window (its close box, Escape) cancels the dialog.
    bool close_cancels = false;
    // The dialog's timer ticked.
    void (*timer)(WINDOW dlg, D& d) = nullptr;
    // The buttons that end the dialog with OK and with cancel.
    int ok_id = DLG_ID_OK;
    int cancel_id = DLG_ID_CANCEL;
};

// The handler's body for a dialog whose data is a record its caller keeps
// while it runs (not the window's app data): routes ev to the stages of d
// (none without d or event); 0.
template <class D>
long dlg_stages_event(WINDOW dlg, EVENT* ev, const DlgStages<D>& s, D* d)
{
    if (!d || !ev) return 0;
    switch (ev->type) {
    case E_CREATE:
        if (s.create) s.create(dlg, *d);
        if (s.place) dlg_restore_pos(dlg, s.place);
        break;
    case E_DESTROY:
        if (s.destroy) s.destroy(dlg, *d);
        if (s.place) dlg_save_pos(dlg, s.place);
        break;
    case E_UPDATE:
        if (s.update) s.update(dlg, *d);
        break;
    case E_TIMER:
        if (s.timer) s.timer(dlg, *d);
        break;
    case E_CLOSE:
        if (!s.close_cancels) break;
        if (s.cancel) s.cancel(dlg, *d);
        dlg_end_cancel(dlg);
        break;
    case E_CONTROL:
        if (ev->v.ctl.id == s.ok_id) {
            if (!s.confirm || s.confirm(dlg, *d)) dlg_end_ok(dlg);
        } else if (ev->v.ctl.id == s.cancel_id) {
            if (s.cancel) s.cancel(dlg, *d);
            dlg_end_cancel(dlg);
        } else if (s.control) {
            s.control(dlg, *d, ev);
        }
        break;
    default:
        break;
    }
    return 0;
}

// The handler's body: routes ev to the stages of the dialog's data (the
// window's app data; none without data or event); 0.
template <class D>
long dlg_stages_event(WINDOW dlg, EVENT* ev, const DlgStages<D>& s)
{
    return dlg_stages_event(dlg, ev, s, ev ? reinterpret_cast<D*>(xvt_vobj_get_data(dlg)) : nullptr);
}

// The handler of a dialog that is its table and nothing more:
// `dlg_run_modal(rid, dlg_stages_handler<STAGES>, data)`.
template <const auto& S>
long dlg_stages_handler(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, S);
}

// The handler's body for a dialog whose working record W is made when the
// dialog is made and goes with it; `work` holds it meanwhile (one such
// dialog at a time). Without memory for it the dialog ends as cancelled.
template <class W>
long dlg_work_event(WINDOW dlg, EVENT* ev, const DlgStages<W>& s, W*& work)
{
    if (!ev) return 0;
    if (ev->type == E_CREATE) {
        work = new (std::nothrow) W{};
        if (!work) {
            dlg_no_memory();
            dlg_end_cancel(dlg);
            return 0;
        }
    }
    dlg_stages_event(dlg, ev, s, work);
    if (ev->type == E_DESTROY) {
        delete work;
        work = nullptr;
    }
    return 0;
}
