// The plotter selection and settings dialogs.
#pragma once

struct DocContext;

// The plotter settings dialog (resource 134) for the document: nonzero
// when confirmed.
int plotter_settings_dialog(DocContext* doc);
