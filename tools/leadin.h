// Lead-in tabs ("Anschnittfahnen"): a short straight line in front of the
// start of every path sent to a cutting plotter, so that the knife enters
// the material before the path begins. Works only on the plot output; the
// document never changes. Exists only with "Extra1" above 0 in section
// "Modules"; its on/off state, length and side live in the main section
// ("Extra1_Active", "Extra1_Length", "Extra1_Inside").
//
// User-interface thread only (inside the plot job's and plot window's
// broadcasts).
#pragma once

#include <cstdint>

struct BusSubscriber;
struct DocContext;
struct PointPool;

// Texts and the dialog.
enum : int {
    LEADIN_STR_MENU = 50000,   // "Anschnittfahnen..."
    LEADIN_STR_PANEL = 50001,  // "Anschnittfahnen"
    LEADIN_DIALOG = 9800,
};
// Limits of the length in millimetres.
constexpr double LEADIN_MAX_LENGTH = 100.0;

struct LeadinRecord {
    int16_t active;        // tabs are added
    int16_t suppressed;    // 1 while plot dimensioning runs
    int16_t menu_command;  // the item in the open plot window's menu, 0 for none
    void* panel;           // the side panel that holds the module's item
    int32_t panel_item;    // the item's id in it
    char item_text[128];   // the item's text
    double length;         // mm
    int32_t inside;        // 0 outside, 1 inside
    double unit_factor;    // mm to the plot document's display unit
    BusSubscriber* subscription;
};

// Start: nothing without "Extra1" above 0; otherwise the record, the bus
// subscription and the settings. End: writes the settings, unsubscribes,
// frees the record. Both 0.
int leadin_init();
int leadin_exit();
// The record; null when the module does not exist.
LeadinRecord* leadin_record();

// The bus handler: 1 for a consumed panel click or menu command, else 0.
int leadin_on_message(uint32_t code, void* record, intptr_t user);
// The settings dialog (9800) over the context's window; 0.
int leadin_dialog(DocContext* doc);
// The panel item's text: "Anschnittfahnen: <length in the unit>"; 0.
int leadin_menu_text(DocContext* doc);
// Puts the tab in front of the path (changed in place) and returns it; a
// path of fewer than two points stays as it is.
PointPool* leadin_build_tab(PointPool* path);
