// The interface between the program and its plug-in modules, for module
// authors. A module is a shared library ("*.so") in the program's
// "modules" directory or in "modules" of the user's data directory, and
// exports one function:
//
//   extern "C" int32_t plugin_entry(int32_t code, void* a, void* b);
//
// code PLUGIN_LOAD: a is the host function (PluginHostFn), b the PluginInfo
// to fill; an answer with nonzero low 16 bits accepts loading.
// code PLUGIN_UNLOAD: a and b are null; called before the library goes.
// code PLUGIN_MESSAGE: a is the message code (as an integer), b its data;
// the answer is the module's answer as a bus subscriber.
//
// A module acts on the program through the host function: request =
// group x 256 + number. Requests that take a record in p check its tag and
// size: a record of the wrong kind or size is answered -1 untouched.
// Unless stated otherwise a request answers 0 for success and -1 for an
// unknown request or a failure.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Block handed to plugin_entry on loading. Modules are shared libraries of
// the same process, so this is the in-memory record.
struct PluginInfo {
    int32_t id;            // out: at least 0x10000000, unique
    int32_t debug;         // in: the host's debug flag
    char name[20];         // out
    int32_t version;       // out: major x 256 + minor x 16 + patch, >= 0x600
    int32_t message_mask;  // out
    int32_t priority;      // out
    int32_t language;      // in: current language id
};

static_assert(sizeof(PluginInfo) == 44, "PluginInfo is the 44-byte block modules fill");

using PluginEntryFn = int32_t (*)(int32_t code, void* a, void* b);
using PluginHostFn = int32_t (*)(int32_t request, void* p, void* q);

// Entry function codes.
enum : int32_t {
    PLUGIN_LOAD = 1,
    PLUGIN_UNLOAD = 2,
    PLUGIN_MESSAGE = 3,
};

// Request groups (request / 256).
enum : int32_t {
    HOST_MEMORY = 0,
    HOST_DIALOG,
    HOST_PLOTTER,
    HOST_MENU,
    HOST_PANEL,
    HOST_WINDOW,
    HOST_APPINFO,
    HOST_DOCUMENT,
    HOST_OBJECT,
    HOST_GEOMETRY,
    HOST_OUTPUT,
    HOST_UNDO,
    HOST_OBJLIST,
    HOST_OBJATTR,
    HOST_COLOUR,
    HOST_BITMAP,
    HOST_PLOT,
    HOST_PRINT,
    HOST_PLUGOBJ,
    HOST_DIGITIZE,
};

constexpr int32_t PLUGIN_MIN_ID = 0x10000000;
constexpr int32_t PLUGIN_MIN_VERSION = 0x600;

// Tags of the request records (the first word of each).
enum : int32_t {
    HOSTREC_UNDO = 0x4780,
    HOSTREC_PLUGOBJ = 0x4781,
    HOSTREC_DOCUMENT = 0x4782,
    HOSTREC_SETTINGS = 0x4783,
    HOSTREC_DIGITIZE = 0x4784,
    HOSTREC_OBJECT = 0x4785,
    HOSTREC_FILE = 0x4786,
    HOSTREC_MENU = 0x4787,
    HOSTREC_OUTPUT = 0x4788,
    HOSTREC_PANEL = 0x4789,
    HOSTREC_ASK = 0x478B,
    HOSTREC_COLOUR = 0x478C,
    HOSTREC_BITMAP = 0x478D,
    HOSTREC_PLOT = 0x478E,
    HOSTREC_VALUE = 0x478F,
    HOSTREC_SETUP = 0x4790,
    HOSTREC_FINISH = 0x4791,
    HOSTREC_CHANNEL = 0x4792,
    HOSTREC_GEOMETRY = 0x4793,
    HOSTREC_IMPORT = 0x4794,
    HOSTREC_BMPDRAW = 0x4795,
};

// Group 11 (undo). action: an action number of the program's table, or a
// module's own name text (the host keeps a copy of the text).
struct HostUndoRec {
    int32_t tag;  // HOSTREC_UNDO
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    void* data;
    intptr_t action;
    int32_t value;  // flags, length or module id, by request
    int32_t count;
};

// Group 18 (plug-in objects). 0x1201 creates an object of module_id
// through the placement dialog and answers it in obj (null when cancelled);
// 0x1202 opens the placement dialog of obj (0 OK, 1 cancelled, -10 no
// plug-in object). action: the undo action (a number or the module's name
// text); value: the dialog title's string number, 0 for the default;
// path: the chosen file, in and out, PLUGOBJ_PATH_SIZE characters, or null.
constexpr int PLUGOBJ_PATH_SIZE = 254;
struct HostPlugObjRec {
    int32_t tag;  // HOSTREC_PLUGOBJ
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int32_t module_id;
    int32_t unused;
    intptr_t action;
    int32_t value;
    int32_t options;
    char* path;
};

// Group 7 (document).
struct HostDocumentRec {
    int32_t tag;  // HOSTREC_DOCUMENT
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int16_t value;     // 0x702: 1 adds at the head of the selection
    const char* path;  // 0x705, 0x706
};

// Group 6, requests 0x601-0x606, 0x614 and 0x615 (settings file).
struct HostSettingsRec {
    int32_t tag;  // HOSTREC_SETTINGS
    int32_t size;
    char section[64];
    char key[64];
    char text[256];  // text values (up to 254 characters)
    int32_t number;  // integer and long values
    double real;     // double values
};

// Group 19 (point editor).
struct HostDigitizeRec {
    int32_t tag;  // HOSTREC_DIGITIZE
    int32_t size;
    DocContext* doc;
};

// Group 8 (objects) 0x80C and 0x811, group 13 0xD0D and 0xD16.
// 0x80C: id in, obj out (null when the document has no such object; the
// answer is then -1). 0x811: values = straight length, curve length (mm)
// and area (mm²) of the object's outline; -1 when it cannot be measured.
// 0xD0D: values = height and width (mm) as the object stands, scaled by the
// groups that hold it; 0xD16: height and width of its bounding box.
struct HostObjectRec {
    int32_t tag;  // HOSTREC_OBJECT
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    int32_t id;
    double values[3];
};

// Group 2 (the running output of a print): 0x201 begins a path and 0x202
// ends it (the path is filled in the object's colour: its ColorSpec on PostScript, its packed colour on PDF), 0x204 moves to
// and 0x205 draws to the point (world millimetres), 0x208 runs the
// output's per-object hook for (doc, obj) (PostScript: the colour line of
// the object's ColorSpec). 0x209 clips the page to the paths of the
// OutlineContainer in q (even-odd) and 0x20A removes that clip (PDF
// printers; PostScript clips by its own lines). 0x20F writes the text in q
// as one line of the output (q a zero-terminated text, p unused).
// Outside a print, 0x201, 0x202 and 0x208 call the document's drawing
// callbacks around a module's own drawing on a plot: before it, after it,
// and the choice of the object's tool. 0x206: the running plot's speed, p
// the document, q the percentage (-1 when no job runs or the plotter takes
// no speed).
struct HostOutputRec {
    int32_t tag;  // HOSTREC_OUTPUT
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    double y;
    double x;
};

// Group 4 (a document window's property panel), p this record.
// 0x401 appends an item at the panel's insertion index: with q a
// HostPanelItem that item (0, or -1 when none was added; item gets the new
// item's id), without q a text button with `text` (its id, -1 when none
// was added). 0x402 enables (enabled 1) or disables the item. 0x405 sets
// (value nonzero) or clears its pressed bit 0x8000; with q null the panel
// is not redrawn. 0x406 answers the index of the item (-1 when it has
// none) and makes the panel append its next item there, -1 at the end.
// 0x403 hides (value nonzero: an empty field in its place) or shows the
// item, 0x404 collapses it (value nonzero: it takes no room) or restores
// it; with q null the panel is not redrawn. 0x407 reads its pressed bit
// 0x8000 into value (0 or 1), also the answer; -1 for an item the panel
// does not have.
struct HostPanelRec {
    int32_t tag;  // HOSTREC_PANEL
    int32_t size;
    void* panel;  // the panel of MSGREC_WINDOW records
    int32_t item;
    const char* text;
    int16_t enabled;
    int16_t value;
};

// Group 8, request 0x813: values[0] = the reference width of the group obj.
// 0x80F: cuts obj (an outline object) along the two-point lines of the
// PathLayer in q, which the host frees; the pieces replace it. 0x810: q a
// pointer to the OutlineContainer that holds obj's geometry, null for an
// object that keeps it elsewhere. 0x814: q the FILE_SPEC of the bitmap
// object obj's file; -1 for another object.

// Group 8, 0x80B: finishes a module's new object, the document's first
// selected object. Several selected objects are grouped first (with its
// undo step when an action is given; group_id names the group, 0 for a
// new id). FINISH_REF_PLACE: the object takes the position and size of
// reference; FINISH_EDIT: its dialog opens, and when that is cancelled the
// object is deleted and the answer is -1; FINISH_REPLACE: reference is
// deleted in the same undo step; FINISH_NO_UNDO: no undo step. The
// finished object goes to obj.
enum : int32_t {
    FINISH_EDIT = 0x10,
    FINISH_REF_PLACE = 0x40,
    FINISH_REPLACE = 0x80,
    FINISH_NO_UNDO = 0x100,
};
struct HostFinishRec {
    int32_t tag;  // HOSTREC_FINISH
    int32_t size;
    DocContext* doc;
    DocObject* obj;  // out
    DocObject* reference;
    int32_t options;
    int32_t group_id;
    intptr_t action;  // an action number or the module's name text
};

// Group 13 (one object's attributes), p the object, q the value:
// 0xD01 its ColorSpec (123 bytes; made from its packed colour when it has
// no named one); 0xD13 the name an inventory shows (256 bytes: a frame
// "R" or "E" and its kind, a vector object "Punkte", a group nothing, any
// other object its name without extension); 0xD18 the length of its text
// (int32) and 0xD19 the text (length + 1 bytes): a text object's
// characters, a logo "@name@", a plug-in object its module's type name.

// Group 1, 0x103 (open) and 0x104 (save): the program's file dialog. The
// answer is the dialog's: 2 when a file was chosen (its path in path), 1
// cancelled, -1 for a bad record.
struct HostFileRec {
    int32_t tag;  // HOSTREC_FILE
    int32_t size;
    char* path;          // in: the proposed path; out: the chosen one
    int32_t path_size;   // the room of path, in characters
    int32_t title;       // a string number
    const char* filter;  // "description|pattern|...|"
};

// Group 3 (menus); p is the window, null for the task window, the other
// document windows and the menu every new window receives.
// 0x301 adds an item: item in is the place (1..8 appends to the popups
// "Datei", "Bearbeiten", "Manipulieren", "Ansicht", "Ausgabe",
// "Digitalisieren", "Text", "Hilfe"; 9..30 inserts after the groups of
// menu anchors 1..22, 31..37 as new popups after anchors 25..31); item out
// is the new item's id (0 for an unknown place); then the item takes
// enabled and checked. 0x302 deletes the items of ids (count of them).
// 0x303 sets the enabled and checked states of item (nothing for 0).
// 0x304 brings the window's menu bar up to date.
// The item 0x401 appends: the panel's item type (7 a text button) and
// flags (0x10 text at the left, 0x100 overlapping, 0x200 a toggle), its
// width in pixels and its text (also its tooltip; the text is copied, the
// tooltip stays the caller's).
struct HostPanelItem {
    int32_t type;
    uint32_t flags;
    int32_t width;
    const char* text;
};

struct HostMenuRec {
    int32_t tag;  // HOSTREC_MENU
    int32_t size;
    int16_t item;
    int16_t group;
    const char* title;
    int16_t enabled;
    int16_t checked;
    const uint16_t* ids;  // 0x302
    int32_t count;        // 0x302
};

// Group 1, 0x101: the colour dialog on the packed colour and the colour
// record (both in and out; written only after OK): 0 OK, 1 cancelled.
struct ColorSpec;
struct HostColourRec {
    int32_t tag;  // HOSTREC_COLOUR
    int32_t size;
    int32_t packed;  // 0x00RRGGBB
    ColorSpec* spec;
};

// Group 1, 0x102: the one-value input dialog. The labels are texts (or
// null); value is shown as the options ask (0x01 a length in millimetres
// shown in the document's unit, 0x02 an angle in radians shown in degrees,
// 0x10 minimum .. maximum enforced, 0x20 / 0x40 an angle normalised into
// -180 .. 180 / 0 .. 360, 0x100 the field starts empty) and written back
// after OK. The answer: 1 OK, 0 cancelled.
struct HostValueRec {
    int32_t tag;  // HOSTREC_VALUE
    int32_t size;
    const char* label;
    DocContext* doc;  // its display unit; may be null
    const char* unit_label;
    double value;
    double minimum, maximum;
    int32_t options;
};

// Group 1, 0x108: the port settings dialog on the program's channel record
// port (plot/port.h), with defaults (or null) offered under "Standard" and
// title above the channel choice. 0x110: the registration-mark dialog on
// marks (plot/marklayout.h MarkerParams: int32 flags at 0, int32 count at 16,
// int32 shape at 20, doubles x and y distance at 32 and 40). Both answer 1
// after OK, 0 otherwise.
struct PortChannel;
struct MarkerParams;
struct HostSetupRec {
    int32_t tag;  // HOSTREC_SETUP
    int32_t size;
    PortChannel* port;
    const PortChannel* defaults;
    const char* title;
    MarkerParams* marks;
};

// Group 1, 0x105: the plain file-open dialog with the HostFileRec (title
// a string number, no filter): 2 chosen, 1 cancelled. 0x106: yes or no,
// p the question's text, q an int16: the default in (1 yes), the answer
// out (1 yes, 0 no), also the result. 0x107: the question with up to three
// buttons below; each text a string number (1..32766) or the address of a
// text (above 32766), below 1 none; the answer and the result are the
// button pressed, 1 to 3. Texts are shown as they stand.
struct HostAskRec {
    int32_t tag;  // HOSTREC_ASK
    int32_t size;
    intptr_t text;
    intptr_t button1, button2, button3;
    int32_t answer;
};

// Group 5: 0x501 reads and 0x502 sets an attribute of the window in p
// (q this record); 0x503 beeps; 0x504 dispatches the event in q to the
// window in p; 0x505 the string of id p into q (256 characters); 0x506
// makes the directory named by the text p current; 0x507 the current
// directory as text into q (256 characters); 0x508 runs pending events;
// 0x509 the directory record p as text into q, 0x50A the text p as a
// directory record into q; 0x50B sets the clipping rectangle q (null for
// none) of the window p.
struct HostAttrRec {
    long attribute;
    long value;
};

// Group 12, 0xC09: the document's display unit (q).
struct HostUnitRec {
    int32_t unit;    // 0 mm, 1 inch, 2 points
    double factor;   // millimetres to the unit
    char name[10];   // "mm", "inch", "pt"
};

// Group 6, 0x620-0x623: a module's own TCP/IP output channel. 0x620
// connects to ip_address (IPv4, first number of the dotted form in the
// high byte) and ip_port and answers the channel in channel; 0x622 writes
// length bytes of data (0: up to the zero byte); 0x621 closes the channel
// and 0x623 abandons it (channel is null afterwards). -1 when the
// connection fails or breaks, or for a channel that is not open.
struct HostChannelRec {
    int32_t tag;  // HOSTREC_CHANNEL
    int32_t size;
    int32_t ip_address;
    int32_t ip_port;
    void* channel;
    const char* data;
    int32_t length;
};

// Group 8, 0x805: the geometry of the symbol or point-data object obj,
// read from its symbol or point file into a new PathLayer (layer, the
// module's then). 0x806: stores layer (the host's then) as the point file
// of the point-data object obj (flags 1: the object keeps its size).
// Group 6, 0x61C: writes layer as a point file at path (a relative path
// names a file in the temporary directory; flags 1: the layer is freed
// afterwards, also on failure; flags 2: each path's last point ends it).
struct PathLayer;
struct HostGeometryRec {
    int32_t tag;  // HOSTREC_GEOMETRY
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    PathLayer* layer;
    const char* path;
    int32_t flags;
};

// Group 8, 0x808: imports the container (when not null; the host's then)
// or else the file at path as a new object, which goes to obj. name: the
// object's name ("directory,logo name" with IMPORT_NAMED). templ: the
// object (or with IMPORT_COLORSPEC the ColorSpec) whose place, size or
// colour the new object takes. The answer: 0 imported, 1 cancelled, -1
// failed.
enum : int32_t {
    IMPORT_SYMBOL = 0x1,      // a symbol of a logo directory, else point data
    IMPORT_TEMPLATE = 0x2,    // place and size of templ, no dialog
    IMPORT_REPLACE = 0x4,     // templ is deleted in the same undo step
    IMPORT_COLOUR = 0x8,      // the colour of templ
    IMPORT_NAMED = 0x10,      // at 0, 0 without a dialog
    IMPORT_KEEP_SEL = 0x20,   // the selection stays
    IMPORT_COLORSPEC = 0x40,  // templ is a ColorSpec
};
struct OutlineContainer;
struct HostImportRec {
    int32_t tag;  // HOSTREC_IMPORT
    int32_t size;
    DocContext* doc;
    DocObject* obj;  // out
    OutlineContainer* container;
    const char* path;
    const char* name;
    void* templ;
    int32_t options;
    intptr_t action;  // the undo action number, 0 for the import's own
};

// Group 12, besides: 0xC0C the address of the document's defaults for new
// objects (document/doccontext.h DocTextDefaults: sizes, spacing, font and
// the font and symbol directories); 0xC0A the document's file name and 0xC0E the
// directory of its file (q: 256 characters each; empty for a new
// document), 0xC0D the next object the plot order outputs after the
// object in q (null to begin; replaced in place).

// Group 15, besides: p an image handle of the imaging services. 0xF02
// q three int32: width, height, bits per pixel; 0xF03 p a path, q the new
// handle (int32); 0xF07 frees; 0xF10 makes it grey; 0xF12 turns it
// counter-clockwise by q hundredths of a degree; 0xF14 writes it as a BMP
// file to the path q.
// 0xF01: draws the image into the rectangle (millimetres of the
// printed page) through the running print job's bitmap output. 0 drawn,
// -1 for a bad record or when no print job runs.
// 0xF05: q the image's 40-byte information header (resolutions in dots
// per inch); 0xF06: q two int32, its new x and y resolution (values below
// 1 leave one as it is). 0xF0A: q 768 bytes, the colour table as red,
// green, blue triples (nothing for an image without one). 0xF0C: q a
// HostRasterRow; the answer is the count of bytes copied. 0xF0E: the
// bitmap file dialog, p a FILE_SPEC (in and out), q an int32 filter index
// or null: 2 chosen, 1 cancelled. 0xF0F: p 152 bytes, the bitmap file
// filter ("label|pattern|..."). 0xF13: p a cairo image surface, q the new
// handle (int32). 0xF16: p a FILE_SPEC, q the handle of the file's preview
// (int32, the caller's), made and kept when there was none. 0xF19: p a
// FILE_SPEC, q the handle whose image becomes that file's preview.
struct HostRasterRow {
    int32_t row;     // 0 at the top
    int32_t length;  // the room of buffer
    uint8_t* buffer;
};

// 0xF08 draws image into the pixel rectangle of the device context dc (or,
// without one, the document window's); 0xF18 draws the bitmap object obj
// (print_data: the print job's bitmap output data, null on screen; out:
// the printed rectangle; on screen print_data may point to the raster
// operation, a uint32, else the image is copied). rop: the raster
// operation of 0xF08, 0 a copy.
struct DrawDC;
struct HostBmpDrawRec {
    int32_t tag;  // HOSTREC_BMPDRAW
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    DrawDC* dc;
    int32_t image;
    int16_t top, left, bottom, right;
    uint32_t rop;
    const void* print_data;
    int32_t flags;
    double out[4];  // top, left, bottom, right
};

struct HostBitmapRec {
    int32_t tag;  // HOSTREC_BITMAP
    int32_t size;
    DocContext* doc;
    int32_t image;  // a handle of the imaging services
    double top, left, bottom, right;
};
