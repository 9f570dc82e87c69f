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
// HOST_OBJLIST 0xC09 (q): the document's display unit; millimetres times
// factor give the value in the unit.
struct HostUnitRec {
    int32_t tag;
    int32_t size;
    int32_t unit;    // out
    double factor;   // out
    char name[10];   // out
};

// HOST_PANEL 0x401 and 0x405 (p). 0x401 appends the item q describes (a
// HostPanelItem) to the panel at its insertion index: item gets the new
// item's id, or -1.
// 0x405 sets (value nonzero) or clears the pressed bit 0x8000 of item;
// with q null the panel is not redrawn.
struct HostPanelRec {
    int32_t tag;   // 1
    int32_t size;  // 18
    void* panel;   // PropPanel
    int32_t item;
    int16_t value;
};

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
