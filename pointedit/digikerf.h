// Lead-in flags of the point editor ("Anschnittfahnen"): a closed loop's
// flag is one extra first point (PT_MOVE) at a length and angle from the
// old start, which becomes a straight point. Setting and removing flags on
// the selected closed loops, the settings (section "KerfStart") and the
// check that marks flags coming too close to the drawing (PTF_KERF_COLLISION
// on the loop's first point, drawn as a red circle).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "core/dlgwrap.h"
#include "geometry/geom.h"

struct DocContext;
struct DocObject;
struct DigiModuleRecord;

// Settings flags.
enum : int32_t {
    KERF_OUTSIDE = 0x1,
    KERF_INSIDE = 0x2,
    KERF_CHECK = 0x4,  // check for collisions
};
// The menu commands.
enum : int16_t {
    KERF_CMD_TOGGLE = 1552,   // "&Setzen/Entfernen\tStrg+F9"
    KERF_CMD_REMOVE = 1553,   // "&Entfernen"
    KERF_CMD_OPTIONS = 1554,  // "&Einstellungen...\tStrg+F8"
};

// The record (made with the editor, digi_init; freed by digi_exit) and
// its settings file access.
int kerf_init();
void kerf_exit();
KerfStartSettings* kerf_settings();
void kerf_load_settings();
void kerf_save_settings();

// A menu command: 1 when done, 0 for another id or without a document.
int16_t kerf_command(DocContext* doc, int16_t command);
// The settings dialog, then the marks checked again (or cleared when
// checking is off). 0; -10 without a document, -20 without settings.
int kerf_options(DocContext* doc);
// Sets (toggles) / removes the flags of the selected closed loops as one
// undo step. 0; -10 no document, -20 no current object, -30 no editor.
int kerf_set_flags(DocContext* doc);
int kerf_remove_flags(DocContext* doc);
// Adds (set) or removes the flag of one closed loop. 0, -10 without object.
int kerf_toggle_flag(DocContext* doc, DocObject* object, int loop, int set);
// The check of one new flag (DIGI_MSG_MODULE). 0, or -5 no settings, -10
// no context, -20 no object, -30 no points, -40 no loop or checking off,
// -50 the loop has no flag.
int kerf_check_message(DigiModuleRecord* rec);
// Checks the flags of every flagged loop, with loop (or -1 for none) taking
// the flag segment f0-f1; marks the others' first points. 1 when the given
// loop's flag is free (also without one), 0 on a collision.
int kerf_check_all(DocContext* doc, int loop, const PathPoint* f0, const PathPoint* f1);
// Clears the collision mark of every flagged loop; 1.
int kerf_clear_marks(DocContext* doc);
// The flag point of a loop whose first points are p0 (the start), p1 (the
// next) and pn (the one before the closing point), for the settings.
PathPoint kerf_flag_point(const PathPoint& p0, const PathPoint& p1, const PathPoint& pn, const KerfStartSettings& s);
