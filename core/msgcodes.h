// Every code that travels over the message bus, in one table: the message
// classes, the messages of each class and the tags of the data records.
//
// A message code is 32 bits: bits 8 to 31 carry the class (one class bit
// per code), bits 0 to 7 number the message within its class. Only the
// class bits take part in routing. A data record starts with a MsgHeader
// (core/bus.h): its tag below and its size in bytes.
//
// Add new codes here and nowhere else.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- classes
constexpr uint32_t MSG_CLASS_DIGI = 0x00008000;      // point editor's module requests
constexpr uint32_t MSG_CLASS_PROGRESS = 0x00010000;  // progress window
constexpr uint32_t MSG_CLASS_VIEW = 0x00020000;      // window layout, colour picking
constexpr uint32_t MSG_CLASS_PORT = 0x00040000;      // output port take-over
constexpr uint32_t MSG_CLASS_TOOL = 0x00080000;      // tool strip
constexpr uint32_t MSG_CLASS_FONT = 0x00100000;      // glyph-driver protocol
constexpr uint32_t MSG_CLASS_APP = 0x00200000;       // application life cycle
constexpr uint32_t MSG_CLASS_PLUGOBJ = 0x00400000;   // plug-in objects to their owner module
constexpr uint32_t MSG_CLASS_PRINT = 0x00800000;     // printing through a plug-in driver
constexpr uint32_t MSG_CLASS_FILEDLG = 0x01000000;   // file-dialog preview
constexpr uint32_t MSG_CLASS_IMPORT = 0x02000000;    // import command
constexpr uint32_t MSG_CLASS_OBJECT = 0x04000000;    // document object and object drawing events
constexpr uint32_t MSG_CLASS_WINDOW = 0x08000000;    // document window events
constexpr uint32_t MSG_CLASS_PANEL = 0x10000000;     // property panel events
constexpr uint32_t MSG_CLASS_MENU = 0x20000000;      // menu messages
constexpr uint32_t MSG_CLASS_RENDER = 0x40000000;    // outline generation steps
constexpr uint32_t MSG_CLASS_PLOT = 0x80000000;      // plot and output events

// The class bits of a code.
constexpr uint32_t msg_class_of(uint32_t code)
{
    return code & ~uint32_t(0xFF);
}

// Subscription priorities in use.
constexpr int32_t BUS_PRIO_PLOT_JOB = 10000;
constexpr int32_t BUS_PRIO_OWN_GLYPHS = 9001;  // own-font and logo glyph drivers
constexpr int32_t BUS_PRIO_HIGH = 9000;        // TrueType driver, guides, weeding lines, measurements, hatch, tab ruler
constexpr int32_t BUS_PRIO_TOOL_COMP = 8500;   // tool compensation
constexpr int32_t BUS_PRIO_TOOLS = 8000;       // colour bar, arrangement, round corners
constexpr int32_t BUS_PRIO_CMD_WRITER = 2000;  // command-language writer of the plot output
constexpr int32_t BUS_PRIO_NORMAL = 100;       // most modules, the language menu
constexpr int32_t BUS_PRIO_LOWEST = 0;         // the plug-in manager's menu handler

// ------------------------------------------------------------ point editor
constexpr uint32_t DIGI_MSG_MODULE = 0x00008001;  // module request, MSGREC_MODULE (lead-in flag check)

// --------------------------------------------------------- progress window
constexpr uint32_t PROGRESS_MSG_OPEN = 0x00010001;  // answer 1: the subscriber shows the progress
constexpr uint32_t PROGRESS_MSG_UPDATE = 0x00010003;
constexpr uint32_t PROGRESS_MSG_CLOSE = 0x00010004;

// -------------------------------------------------------------------- view
constexpr uint32_t VIEW_MSG_LAYOUT = 0x00020001;
constexpr uint32_t VIEW_MSG_COLOR_TABLES = 0x00020002;  // after the colour dialog
constexpr uint32_t VIEW_MSG_COLOR_PICKED = 0x00020003;  // colour chosen in the colour bar, MSGREC_COLOR

// -------------------------------------------------------------------- port
constexpr uint32_t PORT_MSG_OVERRIDE = 0x00040001;     // stop-first; the taker writes its plug-in id
constexpr uint32_t PORT_MSG_QUERY_HOOKS = 0x00040002;  // record MSGREC_PORT_HOOKS
constexpr uint32_t PORT_MSG_SETUP = 0x00040003;        // record MSGREC_PORT_SETUP
constexpr uint32_t PORT_MSG_DONE = 0x00040004;
constexpr uint32_t PORT_MSG_WRITE = 0x0004000F;  // record MSGREC_PORT_WRITE
constexpr uint32_t PORT_MSG_FLUSH = 0x00040010;

// -------------------------------------------------------------------- tool
constexpr uint32_t TOOL_MSG_SELECT = 0x00080001;  // record MSGREC_TOOL

// ------------------------------------------------------ glyph drivers (FONT)
constexpr uint32_t FONT_MSG_OPEN = 0x00100001;
constexpr uint32_t FONT_MSG_CLOSE = 0x00100002;
constexpr uint32_t FONT_MSG_INFO = 0x00100003;
constexpr uint32_t FONT_MSG_GLYPH = 0x00100004;
constexpr uint32_t FONT_MSG_SPACING = 0x00100005;
constexpr uint32_t FONT_MSG_POINTS = 0x00100006;
constexpr uint32_t FONT_MSG_FILTERS = 0x00100007;
constexpr uint32_t FONT_MSG_PROBE = 0x00100008;
constexpr uint32_t FONT_MSG_CACHE = 0x00100009;
constexpr uint32_t FONT_MSG_DELETE = 0x0010000A;
constexpr uint32_t FONT_MSG_MATCH_DIR = 0x0010000B;
constexpr uint32_t FONT_MSG_VIRTUAL_DIRS = 0x0010000C;
constexpr uint32_t FONT_MSG_ENUM_SIZE = 0x0010000D;
constexpr uint32_t FONT_MSG_ENUM = 0x0010000E;
constexpr uint32_t FONT_MSG_HAS_PREVIEW = 0x0010000F;
constexpr uint32_t FONT_MSG_GET_PREVIEW = 0x00100010;
constexpr uint32_t FONT_MSG_GET_OBJECTS = 0x00100011;
constexpr uint32_t FONT_MSG_OPEN_LOGO = 0x00100012;

// ----------------------------------------------------- application (APP)
constexpr uint32_t APP_MSG_QUERY_CLOSE = 0x00200001;  // MSGREC_APP; a negative answer vetoes
constexpr uint32_t APP_MSG_STARTED = 0x00200002;      // no record
constexpr uint32_t APP_MSG_CLOSING = 0x00200003;      // no record; before any module exit
constexpr uint32_t APP_MSG_PLUGIN_ARGS = 0x00200004;  // MSGREC_APP

// ------------------------------------------------------ plug-in objects
constexpr uint32_t PLUGOBJ_EDIT = 0x00400001;         // MSGREC_OBJECT; 0 = done
constexpr uint32_t PLUGOBJ_DELETED = 0x00400002;      // MSGREC_OBJECT
constexpr uint32_t PLUGOBJ_DRAW = 0x00400003;         // MSGREC_PLUGOBJ_DRAW; above 0 = drawn
constexpr uint32_t PLUGOBJ_CHECK = 0x00400004;        // the object; 0 = fine
constexpr uint32_t PLUGOBJ_FRAME = 0x00400005;        // the object; above 0 = frame set
constexpr uint32_t PLUGOBJ_FILE = 0x00400007;         // MSGREC_PLUGOBJ_FILE; 0 = accepted
constexpr uint32_t PLUGOBJ_STATUS = 0x00400008;       // MSGREC_PLUGOBJ_STATUS
constexpr uint32_t PLUGOBJ_LOADED = 0x00400009;       // MSGREC_OBJECT
constexpr uint32_t PLUGOBJ_TYPE_LEN = 0x0040000A;     // address of an int32
constexpr uint32_t PLUGOBJ_TYPE_NAME = 0x0040000B;    // a text buffer
constexpr uint32_t PLUGOBJ_ASK_FILE = 0x0040000C;     // MSGREC_MODULE, broadcast
constexpr uint32_t PLUGOBJ_ASK_PREVIEW = 0x0040000D;  // MSGREC_MODULE, broadcast
constexpr uint32_t PLUGOBJ_CHANGED = 0x0040000E;      // MSGREC_MODULE, broadcast
constexpr uint32_t PLUGOBJ_FILE_QUERY = 0x00400010;   // MSGREC_MODULE; the owner answers the file path
// Other names some callers use for the same codes.
constexpr uint32_t PLUGOBJ_FILE_CHOSEN = PLUGOBJ_FILE;
constexpr uint32_t PLUGOBJ_STATUS_BITMAP = PLUGOBJ_STATUS;
constexpr uint32_t PLUGOBJ_TYPE_NAME_LEN = PLUGOBJ_TYPE_LEN;
constexpr uint32_t PLUGOBJ_OPTION_QUERY = PLUGOBJ_ASK_PREVIEW;
constexpr uint32_t PLUGOBJ_ATTRS_APPLIED = PLUGOBJ_CHANGED;

// --------------------------------------------- printing through a plug-in
constexpr uint32_t PRN_MSG_QUERY_DRIVER = 0x00800001;  // stop-first; an int32 the driver fills with its module id
constexpr uint32_t PRN_MSG_QUERY_HOOKS = 0x00800002;   // MSGREC_PRINT_HOOKS
constexpr uint32_t PRN_MSG_SETUP = 0x00800003;         // MSGREC_PRINT_SETUP
constexpr uint32_t PRN_MSG_END = 0x00800004;           // no record: print mode ends
constexpr uint32_t PRN_MSG_BEGIN_JOB = 0x00800005;     // the hook events, with the document context
constexpr uint32_t PRN_MSG_END_JOB = 0x00800006;
constexpr uint32_t PRN_MSG_BEGIN_COPY = 0x00800007;
constexpr uint32_t PRN_MSG_END_COPY = 0x00800008;
constexpr uint32_t PRN_MSG_BEGIN_PAGE = 0x00800009;
constexpr uint32_t PRN_MSG_END_PAGE = 0x0080000A;
constexpr uint32_t PRN_MSG_DATA = 0x0080000F;  // MSGREC_PRINT_DATA: raw PostScript text

// ------------------------------------------------------- file dialog
constexpr uint32_t PREVIEW_MSG_ABORT = 0x01000004;  // before the preview worker is stopped

// ------------------------------------------------------------- import
constexpr uint32_t IMPORT_MSG_BEGIN = 0x02000001;  // MSGREC_IMPORT
constexpr uint32_t IMPORT_MSG_FILE = 0x02000002;   // MSGREC_IMPORT

// ------------------------------------------- objects and object drawing
constexpr uint32_t OBJ_MSG_RESET = 0x04000001;        // before an object's distortions are reset
constexpr uint32_t EV_DRAW_PATHS_BEGIN = 0x04000002;  // MSGREC_DRAW, screen collector
constexpr uint32_t EV_DRAW_PATHS_END = 0x04000003;
constexpr uint32_t EV_PLOT_OBJECT_BEGIN = 0x04000004;  // MSGREC_DRAW, rendered for the plotter
constexpr uint32_t EV_PLOT_OBJECT_END = 0x04000005;
constexpr uint32_t EV_PRINT_OBJECT_BEGIN = 0x04000006;  // MSGREC_DRAW, rendered for the printer
constexpr uint32_t EV_PRINT_OBJECT_END = 0x04000007;
constexpr uint32_t OBJ_MSG_EDIT = 0x04000008;            // stop-first; positive: a module took the edit
constexpr uint32_t OBJ_MSG_EDIT_REQUEST = OBJ_MSG_EDIT;  // other name of the same code
constexpr uint32_t OBJ_MSG_LOADED = 0x04000009;
constexpr uint32_t OBJ_MSG_UNGROUP = 0x0400000A;
constexpr uint32_t OBJ_MSG_PAINT_EDITED = 0x0400000D;  // MSGREC_DRAW
constexpr uint32_t EV_DC_PATHS_BEGIN = 0x0400000E;     // MSGREC_DRAW, device-context collector
constexpr uint32_t EV_DC_PATHS_END = 0x0400000F;
constexpr uint32_t OBJ_MSG_CHANGED = 0x04000010;
constexpr uint32_t OBJ_MSG_MOVED = 0x04000011;
constexpr uint32_t OBJ_MSG_DELETING = 0x04000012;
constexpr uint32_t OBJ_MSG_CREATED = 0x04000013;
constexpr uint32_t OBJ_MSG_RESIZED = 0x04000014;
constexpr uint32_t OBJ_MSG_INVALIDATED = 0x04000015;
constexpr uint32_t OBJ_MSG_CLONED = 0x04000016;  // MSGREC_MODULE
// The begin and end events around an object's outlines on their way to the
// screen, a device context or the printer: the ones a fill module draws
// into (the plotter's pair is not among them).
constexpr bool ev_fill_drawing(uint32_t code)
{
    return code == EV_DRAW_PATHS_BEGIN || code == EV_DRAW_PATHS_END || code == EV_DC_PATHS_BEGIN ||
           code == EV_DC_PATHS_END || code == EV_PRINT_OBJECT_BEGIN || code == EV_PRINT_OBJECT_END;
}

// ----------------------------------------------------- document windows
constexpr uint32_t WIN_MSG_PANEL_BUILT = 0x08000001;      // MSGREC_WINDOW
constexpr uint32_t WIN_MSG_DIB_PAINT_BEGIN = 0x08000004;  // MSGREC_DRAW, around a paint of the objects
constexpr uint32_t WIN_MSG_DIB_PAINT_END = 0x08000005;
constexpr uint32_t WIN_MSG_ACTIVATED = 0x08000006;
constexpr uint32_t WIN_MSG_SELECTION = 0x08000007;     // MSGREC_OBJECT
constexpr uint32_t WIN_MSG_GUIDES_PAINT = 0x08000008;  // the guide lines are drawn again
constexpr uint32_t WIN_MSG_CLOSING = 0x08000009;
constexpr uint32_t WIN_MSG_CLOSED = 0x0800000A;

// ------------------------------------------------------ property panels
constexpr uint32_t PANEL_MSG_REFRESH = 0x10000001;
constexpr uint32_t PANEL_MSG_ITEM_CHANGED = 0x10000002;  // MSGREC_WINDOW
constexpr uint32_t PANEL_MSG_DESTROY = 0x10000003;

// ---------------------------------------------------------------- menus
constexpr uint32_t MENU_MSG_BUILT = 0x20000001;        // MSGREC_MENU
constexpr uint32_t MENU_MSG_UPDATE = 0x20000002;       // MSGREC_MENU
constexpr uint32_t MENU_MSG_COMMAND = 0x20000003;      // MSGREC_MENU, stop-first
constexpr uint32_t MENU_MSG_MODULE_UNDO = 0x20000004;  // MSGREC_OBJECT
constexpr uint32_t MENU_MSG_MODULE_REDO = 0x20000005;  // MSGREC_OBJECT

// -------------------------------------------------- outline generation
constexpr uint32_t EV_OUTLINE_BEGIN = 0x40000001;
constexpr uint32_t EV_OUTLINE_END = 0x40000002;
constexpr uint32_t EV_OUTLINE_PATH_BEGIN = 0x40000003;
constexpr uint32_t EV_OUTLINE_PATH_END = 0x40000004;
constexpr uint32_t EV_OUTLINE_POINTS_BEGIN = 0x40000005;
constexpr uint32_t EV_OUTLINE_POINTS_END = 0x40000006;

// ------------------------------------------------------ plot and output
constexpr uint32_t EV_PLOT_WINDOW_OPEN = 0x80000001;  // MSGREC_OUTPUT
constexpr uint32_t EV_PLOT_WINDOW_CLOSE = 0x80000002;
constexpr uint32_t EV_PLOT_JOB_BEGIN = 0x80000003;
constexpr uint32_t EV_PLOT_JOB_END = 0x80000004;
constexpr uint32_t EV_PLOT_SEGMENT_BEGIN = 0x80000005;
constexpr uint32_t EV_PLOT_SEGMENT_END = 0x80000006;
constexpr uint32_t EV_PLOT_OBJECTS_BEGIN = 0x80000007;
constexpr uint32_t EV_PLOT_OBJECTS_END = 0x80000008;
constexpr uint32_t EV_PLOT_PATH_BEGIN = 0x80000009;
constexpr uint32_t EV_PLOT_PATH_END = 0x8000000A;
constexpr uint32_t EV_PLOT_GROUP_BEGIN = 0x8000000B;
constexpr uint32_t EV_PLOT_GROUP_END = 0x8000000C;
constexpr uint32_t EV_PLOT_PANEL_BEGIN = 0x8000000D;
constexpr uint32_t EV_PLOT_PANEL_END = 0x8000000E;
constexpr uint32_t EV_PLOT_DIMENSION_BEGIN = 0x8000000F;
constexpr uint32_t EV_PLOT_DIMENSION_END = 0x80000010;
constexpr uint32_t EV_PLOT_PATHS_READY = 0x80000011;
constexpr uint32_t EV_PLOT_STRIP_FEED = 0x80000012;
constexpr uint32_t EV_EXPORT_COLOR = 0x80000013;
constexpr uint32_t EV_PLOT_SEGMENT_PARAMS = 0x80000014;  // MSGREC_SEGMENT
constexpr uint32_t EV_PLOT_PREVIEW_BEGIN = 0x80000015;   // MSGREC_DRAW
constexpr uint32_t EV_PLOT_PREVIEW_END = 0x80000016;
constexpr uint32_t EV_PS_OBJECT_BEGIN = 0x80000017;
constexpr uint32_t EV_PS_OBJECT_END = 0x80000018;
constexpr uint32_t EV_PLOT_DIM_TEXT_BEGIN = 0x80000019;
constexpr uint32_t EV_PLOT_DIM_TEXT_END = 0x8000001A;
constexpr uint32_t EV_PLOT_JOB_REQUEST = 0x8000001B;        // MSGREC_MODULE
constexpr uint32_t EV_PLOT_PREVIEW_DOC_BEGIN = 0x8000001C;  // MSGREC_DRAW
constexpr uint32_t EV_PLOT_PREVIEW_DOC_END = 0x8000001D;
constexpr uint32_t EV_PLOT_PREVIEW_PAINT_END = EV_PLOT_PREVIEW_DOC_END;  // other name of the same code
constexpr uint32_t EV_PLOT_HATCH_BEGIN = 0x8000001E;
constexpr uint32_t EV_PLOT_HATCH_END = 0x8000001F;

// ------------------------------------------------------------ record tags
// Stored sizes of the original layouts in bytes are given for reference;
// the size field of a record in memory holds its sizeof.
constexpr int32_t MSGREC_OBJECT = 0x4701;          // 16: context, object
constexpr int32_t MSGREC_OUTPUT = 0x4702;          // 24: output and plot events
constexpr int32_t MSGREC_MENU = 0x4703;            // 22: context, 0, window, 16-bit command id
constexpr int32_t MSGREC_WINDOW = 0x4704;          // 30: window and panel events
constexpr int32_t MSGREC_DRAW = 0x4705;            // 40: drawing events
constexpr int32_t MSGREC_IMPORT = 0x4706;          // 276: context, 0, 256-byte text
constexpr int32_t MSGREC_PRINT_SETUP = 0x4708;     // 88
constexpr int32_t MSGREC_PRINT_HOOKS = 0x4709;     // 24
constexpr int32_t MSGREC_PRINT_DATA = 0x470A;      // 24
constexpr int32_t MSGREC_PLUGOBJ_FILE = 0x470B;    // 52
constexpr int32_t MSGREC_PLUGOBJ_DRAW = 0x470C;    // 68
constexpr int32_t MSGREC_PLUGOBJ_STATUS = 0x470D;  // 20
constexpr int32_t MSGREC_APP = 0x470E;             // 24: context, 0, argument text, plug-in id
constexpr int32_t FONT_MSG_TAG = 0x470F;           // 36: FontDriverMsg
constexpr int32_t MSGREC_COLOR = 0x470F;           // 36: context, no object, 0, 0, ColorSpec*, 0, 0
constexpr int32_t MSGREC_TOOL = 0x4710;            // 24: context, current object, 0, tool id
constexpr int32_t MSGREC_SEGMENT = 0x4711;         // plot segment parameters
constexpr int32_t MSGREC_PORT_SETUP = 0x4712;      // 92
constexpr int32_t MSGREC_PORT_HOOKS = 0x4713;      // 24
constexpr int32_t MSGREC_PORT_WRITE = 0x4714;      // 24
constexpr int32_t MSGREC_MODULE = 0x4715;          // 96: module object commands
