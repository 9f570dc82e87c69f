// The settings dialogs of the main window: the general settings
// ("Einstellungen", resource 149), the port settings of a channel
// ("Einstellung Schnittstelle", resource 137) and the registration marks
// ("Marker", resource 189). Each keeps a working copy while it is open and
// nothing between runs but its stored position; every OK writes the
// settings file. Each answers whether it ended with OK.
#pragma once

#include "platform/toolkit/xvt.h"
#include "plot/marklayout.h"

#include <cstdint>

struct DocContext;
struct PortChannel;

// Dialog resources.
enum { DLG_SETUP_GENERAL = 149, DLG_SETUP_PORT = 137, DLG_SETUP_MARKER = 189 };

// The defaults of a port: resets the caller's port record (the plotter's
// reloads the port settings from its description).
typedef void (*PortDefaultsProc)(PortChannel* port);

// The general settings dialog ("E&instellungen..."): 1 when confirmed.
int16_t setup_general_dialog(DocContext* doc);

// The port settings dialog on port. "Standard" is offered with a defaults
// procedure (which resets the record at once) or a default record (shown
// until OK); title goes to the dialog's heading text. At OK the record
// takes the dialog's values and the settings file is written. 1 after OK,
// 0 otherwise.
int16_t setup_port_dialog(PortChannel* port, const PortChannel* defaults, const char* title, PortDefaultsProc proc);

// The registration-mark dialog on the caller's record (see the MARKER_*
// flags); after OK the values are written to the settings file. 1 after OK
// (and with MARKER_NO_DIALOG), 0 otherwise.
int setup_marker_dialog(MarkerParams* params);

// Shows or hides every control of dlg whose rectangle lies inside the
// rectangle of control ctl (edges included); with hide_self ctl itself is
// hidden first and left out.
void dlg_show_group(WINDOW dlg, int ctl, int16_t show, int16_t hide_self);

// The dialogs' callbacks.
long get_settings_cb(WINDOW dlg, EVENT* ev);
long port_dlg_cb(WINDOW dlg, EVENT* ev);
long marker_dlg_cb(WINDOW dlg, EVENT* ev);
