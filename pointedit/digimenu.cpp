// The point editor's menu commands: the menu "Digitalisieren" and the part
// of the Edit menu that acts on the edited object's points while a window
// is in the mode. Every command not in the table is left to the window's
// ordinary handling (result 0).
#include "pointedit/digi.h"
#include "pointedit/digiletter.h"

#include "document/clip.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/undo.h"
#include "pointedit/digidir.h"
#include "pointedit/digiloopops.h"
#include "pointedit/digiobj.h"
#include "pointedit/diginput.h"
#include "pointedit/digirun.h"
#include "pointedit/digistore.h"
#include "pointedit/digisym.h"
#include "pointedit/digiframe.h"
#include "pointedit/digiround.h"
#include "pointedit/digitools.h"
#include "pointedit/digikerf.h"

namespace {

// Ids of the Edit menu the editor takes over and of its own menu.
enum : int16_t {
    CMD_UNDO = UNDO_MENU_UNDO,
    CMD_REDO = UNDO_MENU_REDO,
    CMD_SELECT_ALL = 516,
    CMD_SELECT_NONE = 517,
    CMD_CUT = 521,
    CMD_COPY = 522,
    CMD_PASTE = 523,
    CMD_DELETE = 524,
    CMD_CONTOUR = 1537,
    CMD_ROUND = 1538,
    CMD_DISSOLVE = 1539,
    CMD_THIN = 1540,
    CMD_OVERLAP = 1541,
    CMD_READ_SYMBOL = 1543,
    CMD_WRITE_SYMBOL = 1544,
    CMD_READ_LETTER = 1545,
    CMD_WRITE_LETTER = 1546,
    CMD_SHOW_DIRECTION = 1548,
    CMD_CHECK_DIRECTION = 1549,
    CMD_FIT_SIZE = 1550,
    CMD_LEADIN_TOGGLE = 1552,
    CMD_LEADIN_SETTINGS = 1554,
};

// Undo and redo of the point input tool: only while its input line is
// active, undo also only with an input loop.
int16_t input_step(DocContext* doc, int16_t command)
{
    DigiState* s = digi_state();
    if (doc->interaction != IA_POINT_INPUT || !s) return 0;
    if (command == CMD_UNDO) {
        if (s->input_loop < 0) return 0;
        digi_input_undo(doc);
    } else {
        if (s->input_history_limit == 0) return 0;
        digi_input_redo(doc);
    }
    return 1;
}

// Copy: the clipboard's point-editor copy writes the exchange file; the
// menu states follow so that paste becomes available. Whether the file
// got any points.
bool copy_points(DocContext* doc)
{
    if (!digi_state()) return false;
    digi_state()->clip_points = 0;
    clip_copy(doc);
    doc_menu_state(doc);
    return digi_state() && digi_state()->clip_points > 0;
}

void delete_points(DocContext* doc)
{
    digi_delete_command(doc);
    doc_menu_state(doc);
}

// The commands that always run and answer 1.
struct CommandRow {
    int16_t id;
    void (*run)(DocContext* doc);
};

const CommandRow k_commands[] = {
    {CMD_SELECT_ALL, [](DocContext* d) { digi_select_all(d, 1); }},
    {CMD_SELECT_NONE, [](DocContext* d) { digi_select_all(d, 0); }},
    {CMD_COPY, [](DocContext* d) { copy_points(d); }},
    // Cut deletes only what the copy put into the clipboard file, so that
    // a failed copy loses nothing.
    {CMD_CUT,
     [](DocContext* d) {
         if (copy_points(d)) delete_points(d);
     }},
    {CMD_PASTE, [](DocContext* d) { clip_paste(d); }},
    {CMD_DELETE, delete_points},
    {CMD_CONTOUR, digi_contour_runs},
    {CMD_ROUND, [](DocContext* d) { digi_round_corners(d); }},
    {CMD_DISSOLVE, [](DocContext* d) { digi_loops_to_object(d); }},
    {CMD_THIN, digi_thin_command},
    {CMD_OVERLAP, digi_overlap_cmd},
    {CMD_READ_SYMBOL, [](DocContext* d) { digi_read_symbol_cmd(d); }},
    {CMD_WRITE_SYMBOL, [](DocContext* d) { digi_write_symbol_cmd(d); }},
    {CMD_SHOW_DIRECTION, digi_toggle_loop_direction},
    {CMD_CHECK_DIRECTION, [](DocContext* d) { digi_check_loop_direction(d); }},
    {CMD_FIT_SIZE, [](DocContext* d) { digi_fit_size(d); }},
};

}  // namespace

int16_t digi_menu_command(DocContext* doc, int16_t command)
{
    if (!doc) return 0;
    if (command == CMD_UNDO || command == CMD_REDO) return input_step(doc, command);
    if (command >= CMD_LEADIN_TOGGLE && command <= CMD_LEADIN_SETTINGS) return kerf_command(doc, command);
    if (command == CMD_READ_LETTER) return fnt_read_letter(doc), 1;
    if (command == CMD_WRITE_LETTER) return fnt_store_letter(doc), 1;
    for (const CommandRow& row : k_commands) {
        if (row.id != command) continue;
        row.run(doc);
        return 1;
    }
    return 0;
}
