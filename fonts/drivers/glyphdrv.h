// The glyph drivers as one family: each driver fills one GlyphDriverClass
// of function slots, and one dispatcher turns the messages of the glyph-
// driver protocol into calls of those slots. A null slot gives the
// protocol's default answer, 0 ("not mine"), so a driver fills only what it
// serves. drvtab.cpp holds the one list of the drivers that the font
// manager starts; a driver that starts on its own (the allied fonts')
// registers its class itself.
//
// The codes and their parameter words (FontDriverMsg P0..P4; "stop-first"
// broadcasts end at the first positive answer):
//
//   OPEN, OPEN_LOGO  broadcast, stop-first. P0 path without extension (a
//                    file driver appends its own when the path's last part
//                    has no '.'). Out: P1 the driver's record, P2 its
//                    subscription; answer 1 taken, 0 not its kind, negative
//                    an error that ends the broadcast.
//   CLOSE            send. P1 record.
//   INFO             send. P2 selector, P3 record, P4 out pointer; P2 is
//                    replaced by the result (-1 for an unknown selector).
//   GLYPH            send. P0 character, P1 record, P2 zeroed GlyphInfo*.
//   SPACING          send. P0 left character, P1 record, P2 right
//                    character, P3 double* (set to 0), P4 option.
//   POINTS           send. P0 character, P1 record, P2 GlyphPoint buffer,
//                    P3 first point, P4 count wanted; P4 may be lowered to
//                    the count written.
//   FILTERS          broadcast. P2 text buffer, P3 list, P4 buffer size:
//                    each driver of the list appends "pattern,0xKIND",
//                    after a ';' when the text is not empty.
//   PROBE            broadcast, stop-first. P0 path. Out: P2 the kind.
//   CACHE            broadcast, stop-first. P0 source path, P2 target path
//                    (both without extension). Out: P4 bytes copied.
//   DELETE           broadcast, stop-first. P0 name, P2 directory name, P3
//                    list, P4 flags. Answer 1 when the driver deleted the
//                    file, negative when it is the driver's file and could
//                    not be deleted, 0 when it is not its file.
//   MATCH_DIR        broadcast. P0 path of a driver-provided directory.
//                    Out: P2 the subscription of the driver providing it.
//   VIRTUAL_DIRS     broadcast. P2 text buffer, P3 list, P4 buffer size:
//                    each driver appends "path,name", entries split by ';'.
//   ENUM_SIZE        send. Out: P2 bytes of the name list.
//   ENUM             send. P2 buffer, P3 its size: the names split by ';'.
//   HAS_PREVIEW      send. P1 record, P2 int* for the preview flag.
//   GET_PREVIEW      send. P1 record. Out: P3 the preview's ImageHandle.
//   GET_OBJECTS      send. P1 record. Out: P2 a new OutlineContainer*.
//
// The buffer sizes in P4 (FILTERS, VIRTUAL_DIRS) and P3 (ENUM) are this
// program's own: the dispatcher never writes past them.
#pragma once

#include "core/bus.h"
#include "fonts/glyph.h"

#include <cstdint>
#include <string>

struct OutlineContainer;

// Priorities on the bus.
constexpr int32_t GLYPHDRV_PRIORITY_FNT = 9001;
constexpr int32_t GLYPHDRV_PRIORITY_LOGO = 9001;
constexpr int32_t GLYPHDRV_PRIORITY_TRUETYPE = 9000;
constexpr int32_t GLYPHDRV_PRIORITY_ALLIED = 100;

struct GlyphDriverClass {
    const char* name;
    int32_t priority;
    uint32_t mask;  // MSG_CLASS_FONT, plus the classes of `other`

    // 1 and *font set when the driver took the file, 0 when it is not its
    // kind, negative for an error that ends the broadcast.
    int (*open)(const char* path, void** font);
    int (*open_logo)(const char* path, void** font);
    void (*close)(void* font);
    // The result of a selector (stored in P2); -1 for one it does not know.
    int (*info)(void* font, int selector, void* out);
    int (*glyph)(void* font, const char* ch, GlyphInfo* out);
    int (*spacing)(void* font, const char* left, const char* right, double* out, int option);
    // Writes *count points from point `first` into buf; may lower *count.
    int (*points)(void* font, const char* ch, GlyphPoint* buf, int first, int* count);
    // The driver's file filter of a list ("*.FNT,0x000F"), null for none.
    const char* (*filter)(int list);
    // 1 and *kind set when the file is the driver's.
    int (*probe)(const char* path, int* kind);
    // The bytes copied (above 0) when the driver copied its file.
    long long (*cache)(const char* source, const char* target);
    // 1 deleted, 0 not the driver's file, negative when it failed.
    int (*remove)(const char* name, const char* dir_name, int list, int flags);
    // The driver's own directory of a list ("TrueType-Fonts,TrueType"), null
    // for none; 1 from match_dir when it provides the path.
    const char* (*virtual_dir)(int list);
    int (*match_dir)(const char* path);
    // The names of the fonts of the driver's directory, split by ';'.
    std::string (*enum_names)();
    int (*has_preview)(void* font);
    intptr_t (*get_preview)(void* font);
    OutlineContainer* (*get_objects)(void* font);
    // Messages of the other classes in `mask`.
    int (*other)(uint32_t code, void* data);
    // Called when the driver goes on the bus and when it leaves it: what
    // the driver holds for as long as it is registered. Null for nothing.
    void (*start)();
    void (*stop)();
};

// Subscribes a driver to the bus at its priority (again: nothing more);
// its subscription, null when the bus refused it.
BusSubscriber* glyphdrv_register(const GlyphDriverClass* cls);
// Removes a driver's subscription; 0.
int glyphdrv_unregister(const GlyphDriverClass* cls);
// The driver's subscription while it is registered, else null.
BusSubscriber* glyphdrv_subscription(const GlyphDriverClass* cls);
// Carries out one message for a driver (what its subscription does).
int glyphdrv_dispatch(const GlyphDriverClass* cls, uint32_t code, void* data);

// A driver module's three entry points over its class: `init` registers the
// driver (0), `exit` removes it (0) and `callback` is its bus callback.
#define GLYPHDRV_MODULE(cls, init, exit, callback)                                                                     \
    int init()                                                                                                         \
    {                                                                                                                  \
        glyphdrv_register(&cls);                                                                                       \
        return 0;                                                                                                      \
    }                                                                                                                  \
    int exit()                                                                                                         \
    {                                                                                                                  \
        return glyphdrv_unregister(&cls);                                                                              \
    }                                                                                                                  \
    int callback(uint32_t code, void* msg, intptr_t)                                                                   \
    {                                                                                                                  \
        return glyphdrv_dispatch(&cls, code, msg);                                                                     \
    }

// A class's open slot over a driver's own open of its font type F: the
// font into *font, 1 where it opened, else 0.
template <class F, F* (*Open)(const char*)>
int glyphdrv_open_slot(const char* path, void** font)
{
    F* f = Open(path);
    *font = f;
    return f ? 1 : 0;
}
// A class's close slot over the driver's own close.
template <class F, int (*Close)(F*)>
void glyphdrv_close_slot(void* font)
{
    Close(static_cast<F*>(font));
}

// The drivers that the font manager starts, in the order it registers them.
extern const GlyphDriverClass* const glyph_driver_classes[];
extern const int glyph_driver_count;
// Registers (unregisters) every driver of the list; 0.
int glyphdrv_register_all();
int glyphdrv_unregister_all();

// Appends an item to a ';'-separated text in a buffer of `size` bytes; false
// (text unchanged) when it does not fit.
bool glyphdrv_append_item(char* text, size_t size, const char* item);

// The path a file driver opens: the path with ".EXT" appended when the last
// part of the path (the file name) has no '.', as the file stands on disk
// in any case of its letters (os_path_any_case): the lists hold upper-cased
// names, the files keep the case they were written in.
std::string glyphdrv_with_extension(const char* path, const char* ext);
// Tells the user once per file and run (and the log every time) that a
// font or logo file is damaged and why; the file is not opened.
void glyphdrv_report_bad_file(const char* path, const std::string& why);
// Forgets which files were reported (the font manager's end).
void glyphdrv_forget_reports();
