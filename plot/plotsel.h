// The plotter selection and settings dialogs, and the question asked when
// the plot window or the program closes while data is still going to the
// plotter.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

enum { DLG_PLOTTER_SELECT = 134, DLG_PLOTTER_SETTINGS = 138 };

// The plotter selection (134): the user picks the current plotter from the
// plotter table (its settings are loaded with it) and reaches its settings
// and its port. 1 when confirmed (OK or a double click in the list); after
// "Abbrechen" the plotter current at the start is current again. Either
// way the settings file is written.
int dlg_plotter_select(DocContext* doc);
// The plotter settings (138) of the current plotter: media, offsets,
// segment distance, speed, acceleration, tool numbers, in the document's
// unit. 1 after OK (the settings are then taken and saved).
int dlg_plotter_settings(DocContext* doc);
// The port settings dialog on the plotter's channel, with the
// description's port settings as its defaults. 1 after OK.
int dlg_plotter_port();
// The menu command "Plotter-Einstellung...": the plotter selection.
int plotter_settings_dialog(DocContext* doc);

long plotter_select_dlg_cb(WINDOW dlg, EVENT* ev);
long plotter_settings_dlg_cb(WINDOW dlg, EVENT* ev);

// Whether closing may go on: 1 when neither the plotter's channel nor the
// file sender's is open, or when the user chose "Unterbrechen" (the
// plotter's channel is then abort-closed, else the file sending stopped);
// 0 for "Weitermachen".
int16_t plot_query_still_sending(DocContext* ctx);
// Its question alone ("Es werden noch Daten zum Plotter gesendet !
// Unterbrechen ?"): true for "Unterbrechen"; Return, Escape and the close
// box keep sending.
bool plot_ask_still_sending();
