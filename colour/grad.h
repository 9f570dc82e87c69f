// Gradient fills: the gradient record stored on an object, the band
// renderers that draw it on a device context or into the running print,
// the drawing events of gradient-filled objects and the module that offers
// the command and hands it the events.
//
// Stored form: the object's module data block of owner GRAD_DATA_ID holds
// a 163-byte GradientFill header and its stops (165 bytes each) in position
// order, little-endian, packed, written and read field by field by this
// module alone. Readers take the stop count from the header's counts and
// check it against the block's size. The header's 4-byte stop-array field
// is carried as it was read and never used: the working stops live beside
// the header in memory (GradWork), never as an address inside stored bytes.
//
// The module reaches objects only through the plug-in host's requests
// (HOST_MEMORY for the block, HOST_PLOTTER for the print output) and the
// message bus. User-interface thread only.
#pragma once

#include "core/colour.h"

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct ModuleDataItem;
class ByteSource;
class ByteWriter;

// ------------------------------------------------------------ stored form
constexpr int32_t GRAD_DATA_ID = 0x11000001;
constexpr int32_t GRAD_VERSION = 1280;
constexpr int32_t GRAD_VERSION_OLD = 1024;
constexpr int GRAD_HEADER_SIZE = 163;
constexpr int GRAD_STOP_SIZE = 165;
constexpr int GRAD_CONVERTED_SIZE = GRAD_HEADER_SIZE + 4 * GRAD_STOP_SIZE;  // 823
constexpr uint32_t GRAD_BASE_COLOUR = 0x0002C2;

enum GradientMode : int32_t {
    GRAD_LINEAR = 0,
    GRAD_CONCENTRIC = 1,
    GRAD_CONICAL = 2,
    GRAD_RADIAL = 3,
    GRAD_SQUARE = 4,
    GRAD_MODE_COUNT = 5,
};

// One stop (in memory; the stored form is 165 bytes).
struct GradientStop {
    int32_t id = 0;
    int16_t marker = 0;  // 0 colour stop, 1 midpoint marker
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the marker's rectangle in the editor
    int32_t position = 0;       // percent on the axis, 0..100
    int32_t prev_position = 0;  // where the editor last drew it
    int32_t balance = 0;        // markers: 5..95
    uint32_t colour = 0;        // 0x00BBGGRR (red in the low byte)
    ColorSpec spec{};
    int16_t selected = 0;
    uint8_t pad[2] = {0, 0};  // carried unchanged
};

// The header (in memory; the stored form is 163 bytes).
struct GradientFill {
    int32_t version = GRAD_VERSION;
    int32_t mode = GRAD_LINEAR;
    uint32_t base_colour = GRAD_BASE_COLOUR;  // carried, not read by the gradient code
    ColorSpec base_spec{};
    int32_t stop_count = 0;    // colour stops
    int32_t marker_count = 0;  // midpoint markers
    int32_t last_id = 0;
    uint32_t stop_array = 0;  // the stored 4-byte field, carried and never read
    int32_t param[3] = {0, 0, 0};
};

// A working copy: the header and its stops, stops[i] for i = 1..n
// (stops[0] unused).
struct GradWork {
    GradientFill head;
    std::vector<GradientStop> stops;
    int count() const { return stops.empty() ? 0 : int(stops.size()) - 1; }
};

// Field-by-field stored form. Readers fail only when the source runs short.
void grad_header_write(ByteWriter& w, const GradientFill& h);
bool grad_header_read(ByteSource& r, GradientFill& h);
void grad_stop_write(ByteWriter& w, const GradientStop& s);
bool grad_stop_read(ByteSource& r, GradientStop& s);

// Failures of reading a block.
enum : int {
    GRAD_ERR_SHORT = -1,    // shorter than a header
    GRAD_ERR_COUNTS = -2,   // negative counts, none, or more stops than the block holds
    GRAD_ERR_VERSION = -3,  // neither 1280 nor 1024
};
// Reads a version-1280 block into a working copy: 0, or GRAD_ERR_*.
int grad_parse_block(const uint8_t* data, int32_t size, GradWork* out);
// The stored bytes of a working copy: 163 + 165 x n.
std::vector<uint8_t> grad_block_bytes(const GradWork& w);

// ------------------------------------------------------------ the record
// COLORREF (0x00BBGGRR) <-> packed 0xRRGGBB: the low and third byte swap.
uint32_t grad_swap_rb(uint32_t c);
// The spec of a stop's COLORREF (col_rgb_to_cmyk of its packed value).
void grad_spec_of(uint32_t colorref, ColorSpec* spec);
// Per-channel average of two COLORREFs, each (a + b) / 2 truncated.
uint32_t grad_average_colour(uint32_t a, uint32_t b);
// A marker between colour stops at prev and next: its position from its
// balance (fraction above 0.5 rounds up, exactly 0.5 down), and its
// balance from its position (50 when prev equals next).
int32_t grad_marker_position(int32_t prev, int32_t next, int32_t balance);
int32_t grad_marker_balance(int32_t prev, int32_t next, int32_t position);
// The default record: linear, one selected colour stop at 0 in the
// colour (a COLORREF), base colour 0x0002C2.
void grad_default(GradWork* w, uint32_t colorref);

// The object's block through the host's HOST_MEMORY requests.
// Load: 1 when the object's block was read, 0 when it has none (the
// default record in the object's colour), or GRAD_ERR_* for a block that
// makes no sense (the default record then, too).
int grad_load(DocObject* obj, GradWork* out);
// Replaces the object's block by the working copy: 0, -10 without object,
// -20 when no block or memory could be had (the object then has none).
int grad_store(DocObject* obj, const GradWork& w);
// Removes the object's block: 1 when there was one, else 0.
int grad_remove(DocObject* obj);
// Converts a version-1024 block in place (the object's colour is the start
// colour): 0, GRAD_ERR_* for a block that cannot be converted (left as it
// was), -20 when the new area could not be had (the old one stays).
int grad_convert_old(DocObject* obj, ModuleDataItem* item, GradWork* out);

// ------------------------------------------------------------ renderers
enum : int {
    GRADF_DIALOG = 0x02,
    GRADF_SCREEN = 0x04,
    GRADF_PRINT = 0x08,
    GRADF_SWATCH = 0x10,
    GRADF_FINE = 0x20,
};
enum : int {
    GRAD_ERR_PARAM1 = -1001,
    GRAD_ERR_PARAM2 = -1002,
    GRAD_ERR_PARAM3 = -1003,
    GRAD_ERR_NO_DC = -1006,
};
constexpr int GRAD_DIALOG_PREVIEW = 11;  // the editor's preview control
constexpr int GRAD_SWATCH_SIZE = 150;
constexpr int GRAD_CIRCLE_POINTS = 64;

// Places a band point: world = M (a, b) + t; pixel X = trunc((x - ox) sx +
// px), Y = trunc(py - (y - oy) sy).
struct GradPlacement {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    double tx = 0, ty = 0;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    int32_t px = 0, py = 0;
};
struct DcPoint;
struct DrawDC;
struct RCT;
void grad_map_point(const GradPlacement& pl, double a, double b, DcPoint* out);
// Circle of count points (count - 1 around, then the first again) and the
// square of half-size r (5 points), in device pixels.
void grad_circle_poly(const GradPlacement& pl, double x, double y, double r, int count, DcPoint* out);
void grad_square_poly(const GradPlacement& pl, double x, double y, double r, DcPoint* out);

// A device context as the renderers draw on it: the context, its clip box
// and the raster operation (a ternary code of platform/draw/dc.h).
struct GradDevice {
    DrawDC* dc = nullptr;
    int32_t clip[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool clipped = false;
    uint32_t rop = 0;
};
// Sets the clip box (none when left equals right); the box before into
// *before.
void grad_set_clip(GradDevice* dev, int32_t left, int32_t top, int32_t right, int32_t bottom, GradDevice* before);

// The print path: output requests 0x201, 0x202, 0x204, 0x205 for (ctx,
// obj); points are local band points through the placement's matrix and
// translation into world millimetres.
void grad_path_begin(DocContext* ctx, DocObject* obj);
void grad_path_end(DocContext* ctx, DocObject* obj);
void grad_path_point(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double a, double b, bool move);
void grad_path_circle(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double x, double y, double r);
void grad_path_square(DocContext* ctx, DocObject* obj, const GradPlacement& pl, double x, double y, double r);

// A renderer: (context, object or null for the first selected, the working
// copy, GRADF_* flags, target: a DrawDC, or with GRADF_DIALOG the dialog's
// WINDOW) -> 0 or GRAD_ERR_*.
using GradRenderer = int (*)(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);
int grad_render_linear(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);
int grad_render_concentric(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);
int grad_render_conical(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);
int grad_render_radial(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);
int grad_render_square(DocContext* ctx, DocObject* obj, const GradWork* w, int flags, void* target);

// The band colour at step j of N from a to b (COLORREFs), and a ColorSpec
// component.
uint32_t grad_step_colour(uint32_t a, uint32_t b, int j, int n);
int32_t grad_step_component(int32_t a, int32_t b, int j, int n);

// ------------------------------------------------------------ modes
struct GradModeRow {
    GradRenderer render;
    int32_t zero;
    int32_t name;       // string id
    int32_t label[3];   // string ids, -1 none
    int32_t defaults[3];
};
extern const GradModeRow grad_modes[GRAD_MODE_COUNT];

// ------------------------------------------------------------ drawing
// The drawing events of a gradient-filled object (record DrawEventRecord of
// document/objframe.h): always 0 or more. The mode word's bit 0x2 marks
// PostScript; 0x4 is set from the PostScript begin to the end event.
int grad_render(uint32_t code, void* record);

// ------------------------------------------------------------ module
constexpr int GRAD_STEPS_DEFAULT = 64;
constexpr int GRAD_STEPS_MIN = 5;
constexpr int GRAD_STEPS_MAX = 128;
constexpr int GRAD_STR_BUTTON = 1745;
constexpr int GRAD_STR_MENU = 1035;
constexpr int GRAD_MENU_PLACE = 3;  // "&Manipulieren"
constexpr uint32_t GRAD_OPMASK_LOADED = 0x40000;

struct GradPanelEntry {
    void* panel;   // the key: the panel of the MSGREC_WINDOW record
    int32_t item;  // the button's item id
    DocContext* doc;  // the window's context, to find the button on menu updates
};

// The module's record (one, from grad_init to grad_exit).
struct GradState {
    int16_t menu_command = 0;
    int32_t last_mode = 0;  // CFX_LastMode
    char button_text[32] = "";
    int32_t screen_steps = GRAD_STEPS_DEFAULT;  // CFX_StepsNormal
    int32_t print_steps = GRAD_STEPS_DEFAULT;   // CFX_StepsPrinter
    std::vector<GradPanelEntry> panels;
    int16_t postscript = 0;
    int32_t flags = 0;  // GRAD_STATE_DIB_PAINT
    void* subscription = nullptr;
    // The editor's parameter defaults of each mode (from grad_modes; a
    // value typed in the editor becomes its mode's default).
    int32_t mode_defaults[GRAD_MODE_COUNT][3] = {};
    // The editor's colour-table view (colour/gradedit.h), kept from one
    // run of the editor to the next; null until first used.
    struct GradTableView* table_view = nullptr;
};
constexpr int32_t GRAD_STATE_DIB_PAINT = 0x1;
// Null outside grad_init .. grad_exit.
GradState* grad_state();

// Module start and end: 0, -10 when the state cannot be had.
int grad_init();
int grad_exit();
void grad_load_settings();
void grad_save_settings();
// The band count for the renderer flags.
int grad_steps(int flags);
// The bus callback.
int grad_on_message(uint32_t code, void* record, intptr_t user);
// MENU_MSG_UPDATE: the menu item and the panel button of one window.
void grad_update_state(void* record);
// Appends the button to the entry's panel: 0.
int grad_add_panel_button(GradPanelEntry* entry);
// 0 when the entry's panel is the key, else -1.
int grad_match_panel(const GradPanelEntry* entry, const void* key);

// The edit command (the gradient editor, colour/gradedit.cpp): 0.
int grad_edit(void* record);

// The preview box of the editor: the frame W x H scaled to fit a control
// of cw x ch client pixels and centred; left, top, right, bottom in the
// control's client pixels.
void grad_dialog_box(int cw, int ch, double W, double H, int32_t box[4]);
