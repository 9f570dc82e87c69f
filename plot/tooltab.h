// The plotter's tool table: the colours of the plotted document and the
// plotter's tools as the plot window lists them, and which tool each
// colour is cut with (the tool-table fields of PlotWindow, plotwin.h). The
// assignment is edited in the tool table dialog (176) and kept in tool
// list files.
//
// Tool list file (text, lines of at most 253 significant characters; a
// carriage return before the line end is ignored):
//   "TOOLLIST"            (the first 8 characters count)
//   plotter id            (decimal: the plotter the list was made for)
//   number of entry lines (decimal)
//   entry lines, one per colour entry from the first colour index:
//     1,<rgb>,<tool>,<colour name>,<c>,<m>,<y>,<k>   a colour with its record
//     2,<rgb>,<tool>,<text>                           an entry without one
// Empty lines and lines starting with ";" are skipped and do not count;
// the RGB value is masked to 24 bits; missing fields leave the entry's
// defaults (tool 0 when only type and colour are present). The count line
// holds the number of entry lines written. Reading stops at the count or
// at the end of the file, whichever comes first.
// User-interface thread only.
#pragma once

#include "core/colour.h"
#include "platform/toolkit/xvt.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DocContext;
struct DocObject;

// An item of the owner-drawn filter and tool lists (48 bytes).
struct ToolListItem {
    int32_t flags;   // TLI_* bits; bits 8-15 the marker character
    int32_t colour;  // 24-bit RGB of the swatch
    char text[40];
};

enum : int32_t {
    TLI_SWATCH = 0x1,      // the item shows a colour swatch
    TLI_MARKER = 0x4,      // the item shows its marker character
    TLI_SEPARATOR = 0x10,  // a separator below the item
};

// The marker character of an item, and an item's flags with another one.
inline char tli_marker(int32_t flags)
{
    return char((flags >> 8) & 0xFF);
}
inline int32_t tli_with_marker(int32_t flags, char marker)
{
    return (flags & ~0xFF00) | (int32_t(uint8_t(marker)) << 8);
}

// Entry line kinds of a tool list file.
enum : int32_t {
    TOOLLIST_COLOUR = 1,  // matched by colour name
    TOOLLIST_TEXT = 2,    // matched by RGB value
};

// One entry line as read.
struct ToolListLine {
    int32_t type;
    int32_t rgb;
    int32_t tool;
    std::string text;  // the colour's name (type 1) or the entry's text (type 2)
    ColorSpec colour;  // type 1: the name and the four components
};

struct ToolListFile {
    int32_t plotter_id;
    int32_t declared;  // the count line
    std::vector<ToolListLine> lines;
};

// Results of tool_list_parse and tool_list_read.
enum : int {
    TOOLLIST_OK = 0,
    TOOLLIST_NOT_A_LIST = -10,  // the first line is not "TOOLLIST"
    TOOLLIST_TRUNCATED = -20,   // the plotter id or the count is missing
    TOOLLIST_UNREADABLE = -30,  // the file cannot be opened or read
    TOOLLIST_TOO_LARGE = -40,   // larger than TOOLLIST_MAX_BYTES
};

// The largest tool list file read, and the most entry lines taken.
constexpr size_t TOOLLIST_MAX_BYTES = 4 << 20;
constexpr int32_t TOOLLIST_MAX_LINES = 100000;

// Reads a tool list from bytes: the header always, the entry lines up to
// the count (at most TOOLLIST_MAX_LINES). Lines that are not entries
// (unknown type, no number where one must be) are skipped.
int tool_list_parse(const char* data, size_t size, ToolListFile* out);
// The same from a file.
int tool_list_read(const char* path, ToolListFile* out);
// The entry lines of the current table as tool_list_save writes them.
std::string tool_list_text(int32_t plotter_id);

// Module start: 1.
int tooltab_init();

// Builds the filter entries from the plotted document's colours and the
// tool list file (mode 1 drops the file first, mode 2 asks for one).
void tool_list_build(int mode);
// Asks for a file name and writes the table: 0 (also when cancelled), -1
// when the file cannot be written (the old file stays).
int tool_list_save();
// Builds the tool entries from the plotter description.
void tool_names_build();
// Marks the default tool among the tool entries.
void tool_names_select(int tool);
// Marks the colour entries by their tools ('*' for `tool`, '>' others).
void tool_list_mark(int tool);
// Frees the colour entries and the tool entries.
void tool_list_free();
// The tool table dialog (176), modal.
void dlg_tool_table();
long tool_table_dlg_cb(WINDOW win, EVENT* ep);

// Whether the object's box meets the window's visible client rectangle (a
// context without a window shows everything).
bool obj_on_screen(DocContext* ctx, DocObject* obj);
// The object itself when it is on screen, else the next one on screen in
// list order (direction 1) or backwards (2) that is not hidden and not a
// group member; null at the end.
DocObject* obj_next_on_screen(DocObject* obj, DocContext* ctx, int direction);
