// The spacing-table editor window: the kerning table of one own font edited
// pair by pair in a working copy (SpacingEditor), with the character grid,
// five typed edit fields, eight buttons, three scroll bars and the sample
// of the pair (fonts/spacesample.h). Nothing reaches the font file before
// a save. Any number of editors may be open, each on its own copy.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/syspict.h"
#include "fonts/fontinfo.h"
#include "platform/toolkit/xvt.h"

// Kinds of a typed edit field.
enum { EF_INTEGER = 1, EF_NUMBER = 2, EF_LABEL = 3, EF_LENGTH = 4, EF_CHARACTER = 5 };

// One typed edit field (or label) of the editor.
struct EditField {
    TXEDIT edit = BAD_TXEDIT;  // none for labels
    int32_t kind = 0;
    int32_t width = 0;      // field width; for labels the string resource
    int32_t precision = 0;  // digits after the point
    int16_t y = 0, x = 0;   // below the grid's bottom, from the left edge
    int16_t height = 0, w = 0;
    int32_t shown = 1;
    double* number = nullptr;      // EF_INTEGER, EF_NUMBER, EF_LENGTH
    uint8_t* character = nullptr;  // EF_CHARACTER
    char text[64] = {};            // a label's loaded text
};

// Editor ids of the fields, buttons and scroll bars.
enum {
    SPE_FIELD_HEIGHT = 0,
    SPE_FIELD_LEFT = 1,
    SPE_FIELD_RIGHT = 2,
    SPE_FIELD_VALUE = 3,
    SPE_FIELD_MEMORY = 4,
    SPE_FIELDS = 5,
    SPE_LABELS = 5,
    SPE_BTN_RESET_PAIR = 0,
    SPE_BTN_RESET_TABLE = 1,
    SPE_BTN_LOAD = 2,
    SPE_BTN_SAVE = 3,
    SPE_BTN_DONE = 4,
    SPE_BTN_SWAP = 5,
    SPE_BTN_TO_MEMORY = 6,
    SPE_BTN_FROM_MEMORY = 7,
    SPE_BUTTONS = 8,
    SPE_SCROLL_LEFT = 10,
    SPE_SCROLL_RIGHT = 11,
    SPE_SCROLL_VALUE = 12,
};
enum { SPE_SIDE_LEFT = 0, SPE_SIDE_RIGHT = 1 };

struct SpacingEditor {
    WINDOW window = NULL_WIN;
    EditField fields[SPE_FIELDS + SPE_LABELS];
    int current = 0;  // the current edit field, 0 to 4
    WINDOW buttons[SPE_BUTTONS] = {};
    WINDOW scrolls[3] = {};
    RCT grid{5, 5, 132, 486};
    RCT sample{192, 5, 400, 400};
    double unit = 1.0;      // the display unit's factor
    double height = 240.0;  // the letter height the values refer to
    double value = 0;       // the pair's spacing in the height's unit
    double shown = 0;       // field 3 while typed or dragged
    double memory = 0;
    uint8_t chars[2] = {0, 0};  // left, right (0 = none)
    int glyphs[2] = {FNT_NO_GLYPH, FNT_NO_GLYPH};
    bool dirty = false;     // the value differs from the working table
    bool modified = false;  // the working table differs from the font
    bool grid_invalid = true, sample_invalid = true;
    FontInfoTable font;  // the working copy of index and kerning table
    // The sample (fonts/spacesample.h).
    double scale = 0;        // pixels per font unit
    double left_extent = 0;  // font units
    int start_x = 0, base_line = 0;
    int factor = 0, curve_steps = 0, capacity = 0;
    std::vector<PictOutlinePoint> points[2];
    int point_count[2] = {0, 0};
    PICTURE picture[2] = {nullptr, nullptr};
    RCT box[2] = {};
    RCT right_rect{0, 0, 0, 0};
    int right_x = 0;
    bool dragging = false;
    int drag_start = 0, drag_last = 0;
    double per_pixel = 0;
    XVT_FNTID field_font = nullptr, button_font = nullptr;
    bool resizing = false;
    // The sizes the display needs for the controls (spe_layout): buttons
    // 0 to 4, the small buttons, the scroll bars (0: the field's height).
    int button_w = 0, button_h = 0, small_w = 0, small_h = 0, scroll_w = 0, scroll_h = 0;
};

// The editor of a window, null for any other window.
SpacingEditor* spe_of(WINDOW win);
// Opens the editor window on the font: 0; 2 not an own font; -1 the font
// cannot be read or memory is missing.
int spe_open(const char* font_name, const char* directory);
// The window's event handler.
long spe_event(WINDOW win, EVENT* ep);

// Editor operations (the window's handler calls them; tests drive them).
void spe_select_char(SpacingEditor* e, uint8_t c, int side);
void spe_char_step(SpacingEditor* e, int side, int key);
void spe_value_step(SpacingEditor* e, int key);
void spe_field_commit(SpacingEditor* e);
void spe_swap_chars(SpacingEditor* e);
void spe_memory(SpacingEditor* e, bool to_memory);
void spe_reset(SpacingEditor* e, bool whole_table);
void spe_load_table(SpacingEditor* e);
void spe_save(SpacingEditor* e, bool ask);
// 0 closed; 1 the user kept the window.
int spe_close(SpacingEditor* e);
void spe_grid_click(SpacingEditor* e, PNT where);
// Where field i (0 to 4) lies and where its label's text is drawn, in the
// window's client coordinates.
RCT spe_field_rect(const SpacingEditor* e, int i);
RCT spe_label_rect(const SpacingEditor* e, int i);
// The pair the next editor starts with.
void spe_remembered_pair(uint8_t* left, uint8_t* right);
void spe_set_remembered_pair(uint8_t left, uint8_t right);

// Typed edit fields.
void edit_field_format(const EditField* f, double unit, char* buf, int size);
void edit_field_read(EditField* f, double unit);
void edit_field_show(WINDOW win, EditField* f, double unit);
void edit_field_draw(WINDOW win, const EditField* f, double unit, XVT_FNTID font);
