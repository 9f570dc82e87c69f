// Colour choice: the colour dialog on the current colour table (148
// "Farbe"), the import of colours from another table (179 "Farbe
// importieren"), the mixer with Ctrl, giving the selected objects a
// colour under one undo action, and the colour name an object shows.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct ColorSpec;
struct ColorTable;

// The colour chosen in the colour bar while its window is not a plain
// document window (the point editor takes it): VIEW_MSG_COLOR_PICKED with
// tag MSGREC_COLOR.
struct MsgColorRecord {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    DocObject* obj;  // none
    int32_t spare_a;
    int32_t spare_b;
    ColorSpec* colour;
    int32_t spare_c;
    int32_t spare_d;
};

constexpr int DLG_COLOR = 148;
constexpr int DLG_COLOR_IMPORT = 179;
// The undo action of a colour change: "Farbe ändern".
constexpr intptr_t COL_ACT_COLOR = 35;

// The result of the last colour dialog: 1 after OK.
extern int16_t col_dialog_result;

// Asks for a colour: the mixer while Ctrl is held, the colour dialog
// otherwise (VIEW_MSG_COLOR_TABLES follows it, also after cancel). Nonzero
// when the user confirmed; packed (0x00RRGGBB) and the record are written
// only then, and *chosen (when given) tells whether the user chose a
// colour (false: confirmed as it opened, though the dialog may show the
// colour as its table holds it).
int col_choose(DocContext* doc, int32_t* packed, ColorSpec* spec, bool* chosen = nullptr);
// The colour dialog on the pair: 0 after OK (both written, and *chosen
// when given), -1 after cancel.
int col_dialog(int32_t* packed, ColorSpec* spec, bool* chosen = nullptr);
// Lets the user choose colours of another table and inserts them into the
// table from index on. 0; -10 without a loaded table.
int col_import_dialog(ColorTable* table, int index);
// Gives a colour to the object (null: the selection): the given one with
// use_given, otherwise one asked for with col_choose. With record_undo one
// undo step. Locked objects keep their colour; a first object that refuses
// colour changes stops it with a beep. 1 when there is nothing to colour,
// 0 otherwise.
int col_set_selection_color(DocContext* doc, DocObject* obj, int16_t record_undo, int16_t use_given,
                            const ColorSpec* given, const int32_t* given_packed);

// The colour name of an object: its colour record's name, or "(r/g/b)" in
// percent from its packed colour when the record has no name. The copy is
// bounded by length. 0; -1 without an object, -2 without a buffer.
int col_object_color_name(const DocObject* obj, char* buffer, int length);
