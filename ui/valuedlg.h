// Small modal dialogs that many commands share: one value with units and
// limits, the size of an object, and the name of an imported font or logo.
#pragma once

#include <cstdint>
#include <cstring>

#include "document/docdialog.h"

struct DocContext;

// Asks for one value; on OK *value receives it. Returns 1 for OK, 0 for cancel.
int dlg_input_value(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum, double maximum,
                    int32_t flags);

// Runs the size dialog on the request; on OK the request holds the new values.
int dlg_point_data(SizeRequest* req);

// Asks for the name and the directory of an imported font or logo; on OK
// name (64 bytes) and directory (32 bytes) receive them where not null.
int dlg_import_name(int32_t kind, char* name, char* directory, int title_id, const char* title_text);

// Fills the dialog slots of the document notification face with the
// dialogs above (the document windows do it when they start).
void valuedlg_install();
