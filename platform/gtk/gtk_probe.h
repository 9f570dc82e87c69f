// The GTK backend's side of the program's state report for tests (the
// report itself is ui/probe.h): SIGUSR1 asks for one, which is written once
// the program has caught up with the display; the display's input is
// counted; the open file chooser is described. Nothing of it is installed
// unless the program runs with MORVEK_PROBE, and the program's own
// behaviour reads none of it.
#pragma once

#include <gtk/gtk.h>

struct XvtChooserView;
struct XvtInputView;

// Installs the report's parts when MORVEK_PROBE is set. own_queue_waiting
// tells whether the model's queue holds events that the loop dispatching
// now runs next (a report waits for them).
void gtk_probe_open(bool (*own_queue_waiting)());
void gtk_probe_close();

// The input counted since the report was installed and the title of the
// program's window that holds the keyboard (xvt_app_get_input_view).
bool gtk_probe_input_view(XvtInputView& view);

// The file chooser dialog that runs now (xvt_dm_get_shown_chooser).
bool gtk_probe_chooser_view(GtkWidget* chooser, XvtChooserView& view);
