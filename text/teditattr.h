// The in-place text editor's formatting: attribute runs applied to a
// selection and merged, the attribute dialog of one run, alignment,
// dissolving a selection into texts of their own, and the editor's undo
// records on the nested undo stack.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct UndoEntry;
struct TextAttr;

// Editor undo actions (names: string 5100 + action).
enum : int {
    TEDIT_UNDO_DELETE = 48,     // "Text löschen"
    TEDIT_UNDO_INSERT = 49,     // "Text einfügen"
    TEDIT_UNDO_ATTRS = 50,      // "Parameter ändern"
    TEDIT_UNDO_SPACING = 51,    // "Zeilenabstand ändern"
    TEDIT_UNDO_ALIGNMENT = 52,  // "Textausrichtung ändern"
    TEDIT_UNDO_DISSOLVE = 64,   // "Auflösen"
};

// Dissolving commands of the editor's menu.
enum : int {
    TEDIT_CMD_DISSOLVE_RANGE = 2049,
    TEDIT_CMD_DISSOLVE_LINES = 2050,
    TEDIT_CMD_DISSOLVE_LETTERS = 2051,
};

// Shows the dialog for run `run` of the text being edited, with the line
// spacing when with_spacing is 1: 1 when confirmed, 0 when cancelled.
int tedit_attr_dialog(DocContext* doc, DocObject* text, int run, int with_spacing);

// Applies the editor's current attributes to the selection (one undo
// step): 1, or 0 without a selection or without memory.
int tedit_apply_attrs(DocContext* doc);
// Merges equal neighbouring runs of a text being edited and drops runs
// that hold only a line end; run 0 always stays.
void text_merge_runs(DocContext* doc, DocObject* text);
// True when two runs format alike (the font directory and the colour's
// other fields do not count).
bool text_runs_equal(const TextAttr& a, const TextAttr& b);

// Reduces a stored (not edited) copy of a text to characters first..end-1
// with its runs and lines: 0, or -1 when first >= end.
int text_keep_range(DocContext* doc, DocObject* copy, int first, int end);
// Removes the selection from the edited text, the remaining characters
// staying where they are drawn: 0, or -1 for an empty selection.
int tedit_cut_piece(DocContext* doc);
// A new text object of the selected characters at their place, or null.
DocObject* tedit_dissolve_piece(DocContext* doc);
// Dissolves the selection by command 2049, 2050 or 2051: 0, or -1 without
// a text, -2 without an editor, -3 without a selection, -4 when a new text
// could not be made, -5 when the text could not be cut.
int tedit_dissolve(DocContext* doc, int command);

// Editor undo records. begin closes an open record first; end closes the
// open record (created: the first of the objects the step made, or null)
// and returns 1, 0 when none was open.
void tedit_undo_begin(DocContext* doc, int action);
int tedit_undo_end(DocContext* doc, DocObject* created);
// The editor's state block at the undo file's position.
void tedit_undo_write_state(DocContext* doc);
// 1 when a block was read and restored, 0 when it was damaged (nothing
// changed).
int tedit_undo_read_state(DocContext* doc);
int16_t tedit_undo_restore(DocContext* doc, UndoEntry* entry, int mode);
// The hook of the nested stack: an undo closes an open editor record.
void tedit_undo_hook(DocContext* doc, int32_t code, UndoEntry* entry);
