// The undo stack of a document and its records. Entry data lives in a
// temporary file that belongs to the stack; each entry remembers where its
// record and its sections begin.
#pragma once

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct UndoEntry;

constexpr int UNDO_MAX_ENTRIES = 250;

// Actions: below UNDO_ACTION_NAMED an action number whose name is string
// UNDO_ACTION_NAMES + action; from there on the address of a module's name
// text.
constexpr intptr_t UNDO_ACTION_NAMED = 0x10000;
constexpr int UNDO_ACTION_NAMES = 5100;
constexpr intptr_t UNDO_ACTION_SET_POINT = 67;  // "Punkt setzen", the point editor's own history

// The Edit menu's items.
constexpr int UNDO_MENU_UNDO = 513;
constexpr int UNDO_MENU_REDO = 514;

using UndoRestoreFn = int16_t (*)(DocContext* doc, UndoEntry* entry, int mode);
using UndoHookFn = void (*)(DocContext* doc, int32_t code, UndoEntry* entry);

// Modes of a restore function.
enum : int {
    UNDO_MODE_UNDO = 1,
    UNDO_MODE_REDO = 2,
};

// Hook codes.
enum : int32_t {
    UNDO_HOOK_START = 0x4000,
    UNDO_HOOK_UNDO_BEFORE = 0x1001,
    UNDO_HOOK_UNDO_AFTER = 0x1002,
    UNDO_HOOK_REDO_BEFORE = 0x2001,
    UNDO_HOOK_REDO_AFTER = 0x2002,
};

struct UndoEntry {
    // Below 0x10000 an action number (name: string 5100 + action); otherwise
    // the address of a module's name text.
    intptr_t action;
    int32_t offsets[6];  // file positions, -1 where unused
    UndoRestoreFn restore;
};

struct UndoStack {
    UndoEntry* entries;  // UNDO_MAX_ENTRIES + 1 slots
    int32_t count;       // entries that can be undone
    int32_t redo_limit;  // valid entries
    char file_name[256];
    int32_t fd;  // -1 when no file is open
    int16_t busy;
    UndoHookFn hook;
    UndoStack* outer;  // the stack a nested stack replaced
};

// Field groups and control bits of object blocks (UndoRecFlags).
enum : uint32_t {
    URF_ALL_OBJECTS = 0x1,
    URF_SELECTED_IN_ORDER = 0x2,
    URF_POSITION = 0x4,
    URF_COMMON = 0x8,
    URF_ARC = 0x10,
    URF_NAMES = 0x20,
    URF_TEXT_LAYOUT = 0x40,
    URF_TEXT_CONTENT = 0x80,
    URF_SYMBOL = 0x100,
    URF_FRAME = 0x200,
    URF_BITMAP = 0x400,
    URF_POINTDATA = 0x800,
    URF_GROUP = 0x1000,
    URF_DOCREF = 0x2000,
    URF_PLUGIN = 0x4000,
    URF_FIELD_GROUPS = 0x7FF8,  // every field group
    URF_GROUP_RELINK = 0x800000,
    URF_WITH_FLAGS = 0x1000000,
    URF_CREATED_BIT = 0x2000000,
    URF_DELETED_BIT = 0x4000000,
    URF_QUIET = 0x8000000,
    URF_QUIET_UNDO = 0x10000000,
    URF_QUIET_REDO = 0x20000000,
    URF_KEEP_SELECTION = 0x40000000,
    URF_NO_RECOMPUTE = 0x80000000u,
    URF_CREATED = 0x3000004,
    URF_DELETED = 0x5000000,
    URF_SELECTED = URF_ALL_OBJECTS | URF_SELECTED_IN_ORDER,  // every selected object, in list order
};
using UndoRecFlags = uint32_t;

// Field groups of each object type.
uint32_t undo_type_groups(int32_t type);

// Stack (one per document).
void undo_create(DocContext* doc);
void undo_destroy(DocContext* doc);
void undo_push_stack(DocContext* doc);
void undo_pop_stack(DocContext* doc);
int undo_push(DocContext* doc, intptr_t action, UndoRestoreFn restore);
int32_t undo_mark(DocContext* doc, int n);
void undo_seek(DocContext* doc, int n);
void undo_reset(DocContext* doc);
void undo_drop_top(DocContext* doc);
int undo_undo(DocContext* doc);
int undo_redo(DocContext* doc);
UndoHookFn undo_set_hook(DocContext* doc, UndoHookFn hook);
int undo_refresh_ui(DocContext* doc);
void undo_menu_texts(DocContext* doc);
// The point editor's slot: its own point history (position and end), which
// the Undo and Redo items follow while a window takes points. The editor
// fills it when it starts and empties it when it ends; while it is empty
// there is nothing to undo or redo there.
using UndoPointHistoryFn = void (*)(DocContext* doc, int32_t* pos, int32_t* end);
void undo_set_point_history(UndoPointHistoryFn fn);
void undo_cleanTempfile(DocContext* doc);

// Records.
int undo_begin_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags, intptr_t action);
int undo_end_objects(DocContext* doc, DocObject* first_created);
int undo_begin_list(DocContext* doc, int32_t count, intptr_t action);
int undo_end_list(DocContext* doc);
int undo_begin_objects_raw(DocContext* doc, int32_t count, UndoRecFlags flags, intptr_t action);
int undo_mark_after(DocContext* doc);
void undo_record_created(DocContext* doc, DocObject* obj, intptr_t action);
void undo_record_selection(DocContext* doc, DocObject* obj, UndoRecFlags flags);
// Records obj whole as undo_record_selection does, each object at list index
// `from` or later with its index raised by `by`: for an object that goes
// while `by` new ones take the place `from`, and that undo brings back
// into the list that still holds the new ones.
void undo_record_deleted_shifted(DocContext* doc, DocObject* obj, int32_t from, int32_t by);
void undo_record_group(DocContext* doc, DocObject* grp, UndoRecFlags flags);
// Records obj as made by the command into the open list record: its
// group's members and its partner before it, each a created object with
// its type's field groups (and the flags), so that redo brings the whole
// object back and its group finds its members.
void undo_record_made(DocContext* doc, DocObject* obj, UndoRecFlags flags);
void undo_write_objects(DocContext* doc, DocObject* obj, UndoRecFlags flags);
int undo_begin_module(DocContext* doc, int32_t module_id, intptr_t action);
int32_t undo_write_raw(DocContext* doc, const void* buffer, int32_t length);
int32_t undo_read_raw(DocContext* doc, void* buffer, int32_t length);
// Bytes left in the record being restored from the file's position; -1
// outside a restore. A reader checks a stored count against it before it
// reads or allocates for the count.
int64_t undo_read_left(DocContext* doc);
// Marks the record being restored as unreadable: the service drops the
// step and tells the user.
void undo_read_fail(DocContext* doc);
int16_t undo_restore_objects(DocContext* doc, UndoEntry* entry, int mode);
int16_t undo_restore_list(DocContext* doc, UndoEntry* entry, int mode);
int16_t undo_restore_module(DocContext* doc, UndoEntry* entry, int mode);
void undo_read_objects(DocContext* doc, UndoRecFlags flags, int32_t count);

// The state of an object as a record of its deletion would hold it (its
// group's members and its partner with it): two states of one object are
// the same bytes exactly when nothing a record keeps of it has changed.
// Empty when it cannot be written.
std::vector<uint8_t> undo_object_state(DocContext* doc, DocObject* obj);

// Whether a step of the document's undo stacks (its own and those a
// nested editing session keeps beneath) may hold an object that names the
// font, logo or file: the name, compared without case, stored whole as one
// of its texts. What undo or redo would bring back keeps what it names
// ("Dateien löschen..."). False without a stack or an empty name.
bool undo_keeps_name(const DocContext* doc, const char* name);

// The blocks an object takes in a list record: itself, its group's members
// and its partner.
int32_t undo_blocks_of(DocContext* doc, DocObject* obj);
