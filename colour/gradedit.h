// The gradient editor: dialog 205 "Farbverlauf", where the user gives the
// selected object a gradient. Its parts: the colour mixer (the toolkit's
// colour picker with the red, green and blue fields and the current-colour
// swatch), the mode list with its parameters, the colour-stop strip above
// the gradient bar and the marker strip below it, a preview in the
// proportions of the object, blend-file buttons and a colour-table view
// that can take the mixer's place.
//
// The editor works on a copy of the object's gradient (GradWork); the
// object changes only after OK, inside one undo record that a cancelled
// run leaves without a step. Positions are whole percent; every pixel is
// in the dialog's client pixels unless said otherwise.
//
// User-interface thread only (a modal dialog).
#pragma once

#include "colour/grad.h"
#include "core/colour.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;

constexpr int GRAD_DLG = 205;

// Controls of dialog 205.
enum : int {
    GCTL_OK = 1,
    GCTL_CANCEL = 2,
    GCTL_PREVIEW = GRAD_DIALOG_PREVIEW,  // 11
    GCTL_STRIP = 12,
    GCTL_MODE = 13,
    GCTL_PARAM = 14,  // 14, 15, 16
    GCTL_LABEL = 17,  // 17, 18, 19
    GCTL_POSITION = 20,
    GCTL_OPEN = 22,
    GCTL_SAVE = 23,
    GCTL_DEFAULT = 24,
    GCTL_TABLE = 25,
    GCTL_COLOURS = 26,
    GCTL_TABLE_LABEL = 28,
    GCTL_BAR = 29,
    GCTL_MARKERS = 30,
    GCTL_TABLE_LABEL2 = 31,
    GCTL_RECENT = 32,
    GCTL_CHOOSE = 33,
    GCTL_RED = 706,  // green 707, blue 708
    GCTL_SWATCH = 709,
    GCTL_MIXER = 710,
};

// Drag modes.
enum : int32_t {
    GDRAG_NONE = 0,
    GDRAG_STOP = 1,
    GDRAG_COLOUR = 2,
    GDRAG_LINE = 4,
};

// Strings.
enum : int {
    GRAD_STR_TABLE = 2427,  // "Farbtabelle..."
    GRAD_STR_MIXER = 2428,  // "Farbmischer..."
    GRAD_STR_BLEND_FILTER = 2450,
    GRAD_STR_ALL_FILES = 2216,
    GRAD_STR_READ_FAILED = 2019,
    GRAD_STR_SAVE_FAILED = 2004,
    GRAD_STR_ATTENTION = 2349,
};

// The preview's exclusive-or pen and the selection colour (COLORREFs).
constexpr uint32_t GRAD_SELECTED_COLOUR = 0x5A50A0;
constexpr int GRAD_TIMER_MS = 100;

struct GradRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool has(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
struct GradPoint {
    int32_t x = 0, y = 0;
};

// The edited gradient of one run of the editor.
struct GradEditContext {
    DocContext* doc = nullptr;
    DocObject* obj = nullptr;
    uint32_t packed = 0;  // the object's 0xRRGGBB when the editor opened
    ColorSpec spec{};     // the object's spec; after OK the first stop's
    GradWork work;        // the working copy
    int16_t confirmed = 0;
    struct GradEditorState* state = nullptr;  // the dialog's, while it is open
};

// The dialog's state, from its creation to its end.
struct GradEditorState {
    WINDOW dlg = NULL_WIN;
    int16_t guard = 0;  // 1 while the editor writes the parameter fields
    GradRect strip, bar, markers;
    GradRect box;  // the preview box, in control 11's client pixels
    int32_t drag = GDRAG_NONE;
    int32_t kept_id = 0;
    int16_t table_shown = 0;
    GradPoint start, end, prev_end;
    uint32_t current = 0;  // the current colour (COLORREF)
    GradEditContext* ctx = nullptr;
    double frame_w = 0, frame_h = 0, ctl_w = 0, ctl_h = 0;
    // the restore point of "Standard"
    int32_t restore_stops = 0, restore_markers = 0;
    std::vector<GradientStop> restore;
    GradPoint last_drag;
    bool line_drawn = false;
    long timer = 0;
    bool mixer_guard = false;  // while the editor writes the mixer
    GradWork& work() { return ctx->work; }
};

// ------------------------------------------------------------ the editor

// The event callback of dialog 205 (the dialog's data is the
// GradEditContext): the Part's answers, 1 for the messages it keeps from
// the mixer.
long grad_editor_hook(WINDOW dlg, EVENT* ev);
// The editor's state of an open dialog; null for any other window.
GradEditorState* grad_editor_state(WINDOW dlg);

// The mode's parameter defaults as the editor keeps them (a typed value
// becomes the default until the program ends).
int32_t* grad_mode_defaults(int mode);

// Positions and pixels on the bar (L, R of the state's bar): the position
// of a stop added at x, of a stop moved to x; the layout pixel of a
// position, the pixel its shape is drawn at and its pixel on the bar.
int32_t grad_added_position(const GradEditorState* st, int32_t x);
int32_t grad_moved_position(const GradEditorState* st, int32_t x);
int32_t grad_layout_pixel(const GradEditorState* st, int32_t p);
int32_t grad_draw_pixel(const GradEditorState* st, int32_t p);
int32_t grad_bar_pixel(const GradEditorState* st, int32_t p);
// The whole part plus one for a fraction above 0.5.
int32_t grad_round(double v);

// ------------------------------------------------------------ the stop strip
// Indices are 1-based into the working copy's stops.
int32_t grad_stop_hit(GradEditorState* st, int32_t x, int32_t y);
int grad_stop_selected(GradEditorState* st, GradientStop* out);
void grad_stop_new(GradEditorState* st, int32_t x, int marker, uint32_t colour);
void grad_stop_delete(GradEditorState* st, int index);
enum : int { GRAD_KIND_COLOUR = 3, GRAD_KIND_MARKER = 4, GRAD_DIR_BEFORE = 5, GRAD_DIR_AFTER = 6 };
// The found stop's index, or 0; *out when given.
int grad_stop_neighbour(GradEditorState* st, int index, int kind, int direction, GradientStop* out);
void grad_stop_move(GradEditorState* st, int32_t x);
void grad_stop_layout(GradEditorState* st);
bool grad_stop_out_of_order(GradEditorState* st);
void grad_marker_colours(GradEditorState* st, int index);
void grad_marker_colours_all(GradEditorState* st);
int grad_stop_read_colour(GradEditorState* st);
void grad_stop_show_colour(GradEditorState* st);
void grad_show_position(GradEditorState* st);
void grad_draw_stops(GradEditorState* st, bool erase_selected);
void grad_erase_strips(GradEditorState* st);
void grad_draw_bar(GradEditorState* st);
// The index of the stop with the kept id, or 0.
int grad_kept_index(GradEditorState* st);
// Sorts the stops by position (equal positions keep their order).
void grad_stop_sort(GradEditorState* st);
// A field's whole number (spaces may follow it): false when it holds none.
bool grad_field_number(WINDOW field, long* out);

// Mouse actions on the strips (down, move, up, right down); true when the
// strips took the event.
bool grad_strip_down(GradEditorState* st, int32_t x, int32_t y);
void grad_strip_move(GradEditorState* st, int32_t x, int32_t y);
void grad_strip_up(GradEditorState* st, int32_t x, int32_t y);
void grad_strip_right_down(GradEditorState* st, int32_t x, int32_t y);
// A typed position (control 20).
void grad_position_typed(GradEditorState* st);

// The blend-file buttons "Öffnen" and "Speichern" (colour/gradblendui.cpp).
void grad_blend_open(GradEditorState* st);
void grad_blend_save(GradEditorState* st);

// The mixer: the current colour into the picker, the swatch and (with
// fields) the red, green and blue fields.
void grad_mixer_show(GradEditorState* st, uint32_t colorref, bool fields);

// ------------------------------------------------------------ the table view
enum : unsigned {
    GREFRESH_CHOSEN = 0x1,
    GREFRESH_RECENT = 0x2,
    GREFRESH_PICKED = 0x4,
    GREFRESH_LIST = 0x8,
};
// One colour of list 26.
struct GradTableItem {
    int32_t shown = 1;
    int32_t colour = 0;  // 0xRRGGBB
    char name[36] = "";
    int32_t index = 0;
};
// Switches between mixer and table view (control 25).
void grad_table_switch(GradEditorState* st);
// Controls 26, 32, 33: the refresh steps they ask for.
unsigned grad_table_command(GradEditorState* st, int id);
// Runs the refresh steps asked for, in their order.
void grad_table_refresh(GradEditorState* st, unsigned steps);
// The view's part of the module state at the module's end.
void grad_table_exit();
// The items list 26 shows.
const std::vector<GradTableItem>& grad_table_items();
