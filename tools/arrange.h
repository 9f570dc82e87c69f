// Automatic arrangement of objects on the material: the selected objects'
// boxes become parts that the nesting (tools/arrnest.h) lays out on one
// long panel whose width is the chosen layout dimension; the objects then
// move to their places, turned by 90 degrees where a part was laid
// crosswise. One run is one undo step. Menu 793 "&Ausführen" (F9) runs it,
// 794 "&Einstellungen..." (F8) opens the settings dialog 158; the settings
// live in section "RectOptimizer".
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "core/dlgwrap.h"
#include "platform/toolkit/xvt.h"

class CDocRectArray;
struct DocContext;
struct MsgRecMenu;

// Arrangement flags (key "Flags" and the dialog).
enum : int32_t {
    ARR_PAGE_HEIGHT = 0x1,   // "Höhe Layout": page height, vertical
    ARR_PAGE_WIDTH = 0x2,    // "Breite Layout": page width, horizontal
    ARR_GIVEN_HEIGHT = 0x4,  // "Vorgegebene Höhe": field height, vertical
    ARR_GIVEN_WIDTH = 0x8,   // "Vorgegebene Breite": field width, horizontal
    ARR_MAY_TURN = 0x10,     // "Objekte dürfen um 90° gedreht werden"
};

// The menu commands.
constexpr int16_t ARRANGE_CMD_RUN = 793;
constexpr int16_t ARRANGE_CMD_SETTINGS = 794;

// Results of the runs beyond the Part's 0 / -10 / -20.
enum : int {
    ARR_ERR_TOO_WIDE = -30,  // a part is wider than the layout in every allowed turn
    ARR_ERR_NESTING = -40,   // the nesting failed; nothing was moved
};

// Module start and end; 0. Start allocates the record with its defaults
// and subscribes to the bus; end unsubscribes and frees it (the settings
// are written on APP_MSG_CLOSING, not here).
int arrange_init();
int arrange_exit();
// The record; null outside init .. exit.
RectOptimizerSettings* arrange_settings();

// The module's bus handler (menu, panel, window, application and view
// messages); always 0.
int arrange_on_message(uint32_t code, void* data, intptr_t user);
void arrange_load_settings();
void arrange_save_settings();
// The menu bar was built: the command ids become known.
void arrange_menu_built();
// Called by the document window's menu state on every refresh: 793 is
// enabled for a document window with at least two selected objects.
void arrange_update_menu(DocContext* doc);
// A menu command; 0.
int arrange_command(MsgRecMenu* rec);

// The arrangement of the selection: 0 (also when fewer than two objects
// are selected: nothing happens), -10 without a document, -20 without a
// record, ARR_ERR_... when nothing could be arranged (the user is told).
int arrange_auto_run(DocContext* doc, RectOptimizerSettings* settings);
// method bit 0 (or 0) selects arrange_run_e2e; its result.
int arrange_optimize(CDocRectArray* array, double layout, double spacing, int method);
// Places the rectangles on a panel of width layout + spacing: corners and
// flags change in place. The number of rectangles, or ARR_ERR_... with the
// rectangles unchanged.
int arrange_run_e2e(CDocRectArray* array, double layout, double spacing);

// The angle of an object the nesting turned: angle + 90 degrees, brought
// into the range above -90 and up to 90.
double arrange_turn_angle(double angle);

// The settings dialog (158).
class CDlg_OptimizeOptions {
  public:
    CDlg_OptimizeOptions() = default;
    void SetOptions(int32_t flags, double height, double width, double spacing);
    void GetOptions(int32_t* flags, double* height, double* width, double* spacing) const;
    // Runs the dialog modally: 1 after OK, 0 after cancel.
    int DoModal();

    // The dialog's handlers (public for the toolkit's callback).
    void OnInitDialog(WINDOW dlg);
    // Reads the controls, shows edit 1003 only for radio 2 and 1004 only
    // for radio 3, and shows the values again (an edit being typed into
    // keeps its text). A field that is no number leaves its value as it
    // was here; OK refuses it.
    void UpdateEdits(WINDOW dlg, int typing = 0);
    // 1 when the values were taken and the flags built anew.
    int OnOK(WINDOW dlg);

    int32_t radio = 0;  // 0 .. 3 for 1078 .. 1081
    int32_t rotate = 0;
    double spacing = 10.0;
    double height = 1000.0;
    double width = 1000.0;
    int32_t flags = 0;  // what SetOptions gave, then what OK built
};
