// The properties dialog of a dimension line ("Vermassungen...", dialog
// 140) and the defaults of new dimension lines in the settings file
// (section "Measurements").
#pragma once

struct DocContext;
class CMeasurements;
class CMeasurementElement;

// Runs the dialog for the element; on OK the change is made as one undo
// step of action 73. 1 on OK, 0 on cancel.
int meas_properties_dialog(DocContext* doc, CMeasurements* set, CMeasurementElement* e);
