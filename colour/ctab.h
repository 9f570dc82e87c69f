// Colour tables: named lists of colour records kept in text files, the
// program's own table format (.CTB) and the palette text of another
// drawing program (.PAL); the table of the colour dialog, the ten recent
// table files and the file dialogs for tables.
//
// .CTB (lines of at most 253 characters, written with "\r\n"):
//   line 1   the table name
//   line 2   the number of colour lines ("%i": 0x.. hexadecimal, 0.. octal)
//   line 3   optional; skipped when it holds "Type" anywhere
//   then     name,c,m,y,k[,model[,value[,source]]] per colour; ";" lines and
//            empty lines are skipped, lines with fewer than five fields too
// .PAL (CMYK only, no header): "name" c m y k per line; written as lines
//   of exactly 50 characters, the name in quotes from column 0, "%3i" of
//   c, m, y, k at columns 35, 39, 43 and 47.
//
// Reading never writes past a record's fields: names are cut to the
// record, the colour array grows as lines arrive. Saving writes a new file
// beside the old one and renames it, so a failed save leaves the old file.
//
// User-interface thread only.
#pragma once

#include "core/colour.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <string>

struct ArryHeader;
struct OwnerDrawList;

constexpr int CTAB_NAME_SIZE = 254;
constexpr int CTAB_LINE_MAX = 253;   // characters of one line read
constexpr int CTAB_PAL_MAX = 1000;   // colours of a .PAL file read
constexpr int CTAB_RECENT_MAX = 10;  // entries of the recent list
constexpr int CTAB_PAL_LINE = 50;    // characters of a written .PAL line
constexpr int CTAB_PAL_NAME_MAX = 33;

// One table. Loaded exactly while `colors` is set.
struct ColorTable {
    FILE_SPEC file;             // the table's file (kept by the colour dialog)
    char name[CTAB_NAME_SIZE];  // .CTB: its first line; .PAL: the file name
    ArryHeader* colors;         // of ColorSpec; null while unloaded
};

// Creates the colour-table state (recent list, the dialog's table); 0, -1
// without memory, -2 when the recent list cannot be made.
int ctab_init();
// Frees the dialog table's colours, the recent list and the state; 0, -1
// without state.
int ctab_exit();

// Clears the record and gives it an empty array (capacity 20). 0; -1 no
// record or no memory; -2 a table is loaded.
int ctab_new(ColorTable* table);
// Destroys the colours and marks the table unloaded. 0; -1 no record.
int ctab_free(ColorTable* table);
// Reads the file (as .PAL when its name ends in ".pal" in any case). 0;
// -1 no record, file not opened or no memory; -2 a table is loaded; -4
// empty file name.
int ctab_load(ColorTable* table, const FILE_SPEC* file);
// Writes the table to the file (.PAL layout for a ".pal" name). With ask:
// "Soll die Datei '%s' erst gesichert werden ?" with "Sichern", "Verwerfen",
// "Abbrechen" first. 0 written, 1 the user chose to discard, -1 cancelled
// or the file could not be written (the old file stays), -2 no colours.
int ctab_save(ColorTable* table, FILE_SPEC* file, int ask);
// The number of colours; -1 when no table is loaded.
int ctab_count(const ColorTable* table);
// One colour; each output optional (name: at least 35 bytes). 0; -1 no
// table loaded; -20 index out of range.
int ctab_get_color(const ColorTable* table, int index, ColorSpec* out, int32_t* packed, char* name);
// The index of the first colour named like the record (case ignored); -1
// none, -2 no record, -3 no table loaded.
int ctab_find_color(const ColorTable* table, const ColorSpec* spec);
// Gives the owner-drawn list one entry per colour (swatch shown, packed
// colour, name). 0; -1 no table loaded; -2 no memory; -3 empty table.
int ctab_fill_list(const ColorTable* table, OwnerDrawList* list);

// Colour-table file dialogs (starting in "COLTABDIR"); nonzero when the
// user chose a file, which is then in *file.
int ctab_choose_open_file(FILE_SPEC* file);
int ctab_choose_save_file(FILE_SPEC* file);
// The extension a table saved under the name typed gets: its own when it
// ends in ".ctb" or ".pal" (any case), else that of the save dialog's
// filter chosen (0 tables, CTAB_FILTER_PAL palettes).
constexpr int CTAB_FILTER_PAL = 1;
const char* ctab_save_extension(const char* typed, int filter_index);

// The recent list, most recent first. add: 0, -1 no state or no path.
// get: entries copied (at most n and 10), -1 no state. set: takes the
// leading named entries of an array of room for 10, drops later
// duplicates and clears the names behind the kept ones; an empty array
// leaves the list alone. 0, -1 no state.
int ctab_recent_add(const FILE_SPEC* file);
int ctab_recent_get(FILE_SPEC* buffer, int n);
int ctab_recent_set(FILE_SPEC* list, int n);

// The table the colour dialog works on; null without state.
ColorTable* ctab_current();

// The stored forms on their own, for the readers' tests and fuzzing: a
// file's text into an unloaded table (the file name makes the "TABName:"
// source and a .PAL table's name), and a table's text. 0, or -1 when no
// array can be made.
int ctab_read_text(ColorTable* table, const char* data, size_t size, const char* file_name, bool pal);
std::string ctab_write_text(const ColorTable* table, bool pal);

// Plug-in requests of the colour group (0xE01 to 0xE0B); -1 for any other.
int32_t ctab_host_request(int32_t request, void* p, void* q);
