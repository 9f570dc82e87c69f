// The option dialogs of the command-language writers (milling speeds and
// depths asked before a job): modal dialogs of number fields over a
// working copy, table-driven. Each field shows its value when the dialog
// opens and when it loses the focus ("%7.3f" for doubles, "%5d" for
// integers), and takes what the user types at every change (a decimal
// comma is accepted). "OK" runs the dialog's check; the first field it
// names gets a beep and its whole text selected, and the dialog stays
// open. The dialog opens beside the plot window, or where the user left
// it ("DialogPos"), and stores its place when it closes.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DrvField {
    int ctl;
    double* dbl;       // a double field, or
    int32_t* integer;  // an integer field
};

struct DrvFieldDialog {
    int rid;
    const DrvField* fields;
    int field_count;
    void* data;  // handed to the slots below
    // After the fields were filled on creation: what else the dialog sets
    // up (disabled fields). Null: nothing.
    void (*setup)(WINDOW dlg, void* data);
    // "OK": the control of the first value out of range, 0 when all pass.
    int (*check)(void* data);
    // A button other than "OK" and "Abbrechen": 1 when the slot handled
    // it. Null: none.
    int (*button)(WINDOW dlg, int ctl, void* data);
    int16_t ok;  // 1 after an accepted "OK"
};

enum : int { DRV_DLG_OK = 1, DRV_DLG_CANCEL = 2 };

// The event handler of such a dialog; its application data is the
// DrvFieldDialog. Answers 0.
long drv_field_dlg_cb(WINDOW dlg, EVENT* ev);
// Runs the dialog modally: 1 when "OK" was accepted.
int drv_field_dlg_run(DrvFieldDialog* d, EVENT_HANDLER handler = drv_field_dlg_cb);
// Shows a field's value again from the copy.
void drv_field_show(WINDOW dlg, const DrvField& f);

// Radio groups of such dialogs, count buttons with the ids first ..
// first + count - 1: shows value (the index) as the chosen one.
void drv_radio_show(WINDOW dlg, int first, int count, int value);
// The index of ctl in the group, -1 when it is not one of it.
int drv_radio_index(int ctl, int first, int count);
