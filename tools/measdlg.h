// The properties dialog of a dimension line ("Vermassungen...", dialog
// 140) and the defaults of new dimension lines in the settings file
// (section "Measurements").
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/xvt.h"

struct DocContext;
class CMeasurements;
class CMeasurementElement;

// Runs the dialog for the element; on OK the change is made as one undo
// step of action 73. 1 on OK, 0 on cancel.
int meas_properties_dialog(DocContext* doc, CMeasurements* set, CMeasurementElement* e);

// The face of the font manager's "TrueType" list that a font name stands
// for on this machine: the name itself when the list holds it, else the
// listed face the system draws for it ("Liberation Sans" for a missing
// "Arial"), else the name as it is.
std::string meas_installed_face(const std::string& name);

// The dialog's data (the class dialog's fields); lengths in millimetres,
// the coordinates and displacements shown in the document's unit.
class CDlgPropMeasurements {
  public:
    explicit CDlgPropMeasurements(CMeasurements* set) : set(set) {}
    // Runs the dialog modally: 1 after OK, 0 after cancel.
    int DoModal();

    // The handlers (public for the toolkit's callback).
    void OnInitDialog(WINDOW dlg);
    // The controls into the fields: 0 when a number was refused (the
    // dialog then stays open).
    int TakeControls(WINDOW dlg);
    void ShowControls(WINDOW dlg);
    int OnOK(WINDOW dlg);
    void OnControl(WINDOW dlg, int id);
    void UpdateBoundChecks(WINDOW dlg);
    void OnBound(WINDOW dlg, int end);
    void OnLoadDefaults(WINDOW dlg);
    void OnSaveDefaults(WINDOW dlg);

    CMeasurements* set;
    std::string fontName;
    std::string manualText;
    double fontHeight = 3, arrowHeight = 3, arrowWidth = 6;
    int applyToAll = 0, scalePlot = 0, scalePrint = 0, boundStart = 0, boundEnd = 0, manual = 0;
    int digits = 3;
    double textShiftX = 0, textShiftY = 0, lineShiftUnused = 0, lineShift = 0;
    double startX = 0, startY = 0, endX = 0, endY = 0;  // in the document's unit
    uint32_t flags = 0;
    uint32_t boundFlags = 0;
    double unitFactor = 1;
    double snapRadius = 0;  // mm
};
