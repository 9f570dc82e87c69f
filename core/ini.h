// The settings file: a private-profile text file of sections ("[name]") and
// "key=value" lines. Section and key names compare without case; the first
// section and the first key of a name count. Reads take the file as it is
// on disk at the time of the call; every write replaces the file as a whole
// (new file in the same directory, then rename), so a crash never leaves a
// half-written file. The file is UTF-8 on disk; a file that is not valid
// UTF-8 is read as Windows-1252 (a settings file brought over from Windows).
//
// A missing value is detected by reading it with the default text "NONE":
// the typed reads then answer -1 and leave the caller's default in place.
#pragma once

#include <cstddef>
#include <cstdint>

struct DIRECTORY;
struct FILE_SPEC;

// Chooses the settings file. 0, or -1 when the block cannot be allocated.
int ini_set_file(const char* path);
// Forgets the settings file; 0.
int ini_free_file();
// ini_set_file with the program's settings path. When the user has no
// settings file yet, the one the program ships is copied into place first.
int ini_open();
int ini_close();
// Removes what interrupted saves of the settings file left beside it:
// files named after it with "." and six letters or digits, plain files of
// ours changed before the running program started. Returns how many went.
// Called at start once this is the only instance of the program.
int ini_remove_leftovers();

// 0, or -10 before ini_set_file. A null default reads as ""; the buffer
// receives at most size - 1 characters.
int ini_read_string(const char* section, const char* key, char* buffer, int size, const char* def);
// The same from another settings file, named by its path (the chosen file
// stays chosen); the default when the file cannot be read. 0.
int ini_read_string_in(const char* path, const char* section, const char* key, char* buffer, int size,
                       const char* def);
// 0, or -10 before ini_set_file. An empty or null text removes the key.
int ini_write_string(const char* section, const char* key, const char* text);

// The value's leading integer, the default when the key is missing.
// 0, or -1 for a null out pointer.
int ini_read_int(const char* section, const char* key, int* out, int def);
int ini_write_int(const char* section, const char* key, int value);
int ini_write_long(const char* section, const char* key, int32_t value);

// 0 when the key exists, -1 when it is missing (out = def). A flag becomes
// 1 for a number above 0, else 0; a long or double that is no number leaves
// out unchanged.
int ini_read_bool(const char* section, const char* key, int16_t* out, int16_t def);
int ini_read_long(const char* section, const char* key, int32_t* out, int32_t def);
int ini_read_double(const char* section, const char* key, double* out, double def);
int ini_write_bool(const char* section, const char* key, int16_t flag);
int ini_write_double(const char* section, const char* key, double value);

// A directory as its path. 0 when the key exists and names a directory
// path; otherwise out becomes a copy of def (all zero without one) and -1.
int ini_read_dir(const char* section, const char* key, DIRECTORY* out, const DIRECTORY* def);
// Writes a directory's path. Unless the section's "SAVE_ALL_PATH" is set,
// a directory on removable media or an optical disc is not remembered: the
// program's save directory takes its place, in the caller's record too.
// Returns 0.
int ini_write_dir(const char* section, const char* key, DIRECTORY* dir);
// A file specification as its full path; as ini_read_dir.
int ini_read_filespec(const char* section, const char* key, FILE_SPEC* out, const FILE_SPEC* def);
int ini_write_filespec(const char* section, const char* key, const FILE_SPEC* fs);

// Groups the writes until the matching ini_batch_end into one replacement
// of the file (reads in between see them). Pairs nest. 0, or -10 without a
// settings file (or an end without a begin).
int ini_batch_begin();
int ini_batch_end();

// The settings file in use, null when none is set.
const char* ini_get_file();

// ---------------------------------------------------------------------------
// Key tables. A component keeps its settings keys as a table next to its
// records, one row per key: its name, its type, where its value lives, its
// default, whether it is read, written or both, and a hook for what a row
// cannot say by itself (a key written only under a condition, a value
// corrected after reading). Loading and saving walk the same rows.

enum IniType : uint8_t {
    INI_T_INT,       // int32_t as decimal text
    INI_T_SWITCH,    // int32_t: on when the number read is above 0; written as 0 or 1
    INI_T_FLAG,      // int16_t through ini_read_bool and ini_write_bool
    INI_T_FLAG32,    // int32_t kept as a flag
    INI_T_LONG,      // int32_t through ini_read_long and ini_write_long
    INI_T_DOUBLE,    // double as "%lf"
    INI_T_TEXT,      // char[size]
    INI_T_DIR,       // DIRECTORY of the user's files; by default the documents folder
    INI_T_FILESPEC,  // FILE_SPEC; none by default, one without a name removes its key
    INI_T_HOOK,      // no value of its own: the hook reads and writes it
};

// Access of a row.
enum : uint8_t {
    INI_RW = 0,
    INI_READ_ONLY = 1,   // read, never written
    INI_WRITE_ONLY = 2,  // written, never read
    INI_KEEP = 4,        // with one of the above: the default is the value held
};

// When a row's hook is asked.
enum IniStage : uint8_t {
    INI_LOADING,  // before the row is read
    INI_LOADED,   // after it was read (also when the hook read it)
    INI_SAVING,   // before it is written
};

// What a hook answers at INI_LOADING and INI_SAVING.
enum IniAnswer : uint8_t {
    INI_GO_ON,  // the walk reads or writes the row
    INI_SKIP,   // not this time
    INI_DONE,   // the hook did it
};

struct IniKey;
// The walk as a hook sees it.
struct IniWalk {
    const char* section;
    int arg;           // what the caller of the walk passed on
    bool found;        // at INI_LOADED: the key was in the file
    void* value;       // where the row's value lives
    const char* name;  // the key's name (a list element's own)
};
using IniKeyHook = IniAnswer (*)(IniStage stage, const IniKey& key, IniWalk& walk);

// A field of a table's record: the row holds its offset.
struct IniField {
    size_t at;
};
#define INI_FIELD(Record, field)                                                                                       \
    IniField                                                                                                           \
    {                                                                                                                  \
        offsetof(Record, field)                                                                                        \
    }

// Where a row's value lives: a global (a pointer) or a field of the
// table's record (INI_FIELD).
template <class T>
struct IniPlace {
    void* address = nullptr;
    size_t offset = 0;
    constexpr IniPlace(T* p) : address(p) {}
    constexpr IniPlace(IniField f) : offset(f.at) {}
};

struct IniKey {
    const char* name;  // with "%d" in a numbered list
    IniType type;
    uint8_t access;
    void* address;  // the value, or null with an offset into the table's record
    size_t offset;
    double def;            // numbers
    const char* def_text;  // texts
    int32_t size;          // bytes of a text
    int16_t count;         // elements of a numbered list ("%d" in the name); 0 for one key
    int16_t first;         // the number of the first element
    IniKeyHook hook;       // null for none
    const char* after;     // in a main section that lacks the keys: written after this key
};

struct IniTable {
    const IniKey* keys;
    size_t count;
    void* (*record)();        // the record of INI_FIELD rows; when it answers null, the table is left out
    void (*loaded)(int arg);  // corrections once every table of the walk was read; null for none
};

constexpr IniKey ini_int(const char* name, IniPlace<int32_t> at, int32_t def, uint8_t access = INI_RW,
                         IniKeyHook hook = nullptr)
{
    return {name, INI_T_INT, access, at.address, at.offset, double(def), nullptr, 0, 0, 0, hook, nullptr};
}
constexpr IniKey ini_switch(const char* name, IniPlace<int32_t> at, int32_t def, uint8_t access = INI_RW)
{
    return {name, INI_T_SWITCH, access, at.address, at.offset, double(def), nullptr, 0, 0, 0, nullptr, nullptr};
}
constexpr IniKey ini_flag(const char* name, IniPlace<int16_t> at, int16_t def, uint8_t access = INI_RW,
                          IniKeyHook hook = nullptr)
{
    return {name, INI_T_FLAG, access, at.address, at.offset, double(def), nullptr, 0, 0, 0, hook, nullptr};
}
constexpr IniKey ini_flag32(const char* name, IniPlace<int32_t> at, int32_t def, uint8_t access = INI_RW)
{
    return {name, INI_T_FLAG32, access, at.address, at.offset, double(def), nullptr, 0, 0, 0, nullptr, nullptr};
}
constexpr IniKey ini_long(const char* name, IniPlace<int32_t> at, int32_t def, uint8_t access = INI_RW)
{
    return {name, INI_T_LONG, access, at.address, at.offset, double(def), nullptr, 0, 0, 0, nullptr, nullptr};
}
constexpr IniKey ini_double(const char* name, IniPlace<double> at, double def, uint8_t access = INI_RW,
                            IniKeyHook hook = nullptr)
{
    return {name, INI_T_DOUBLE, access, at.address, at.offset, def, nullptr, 0, 0, 0, hook, nullptr};
}
constexpr IniKey ini_text(const char* name, IniPlace<char> at, int32_t size, const char* def, uint8_t access = INI_RW)
{
    return {name, INI_T_TEXT, access, at.address, at.offset, 0, def, size, 0, 0, nullptr, nullptr};
}
constexpr IniKey ini_dir(const char* name, IniPlace<DIRECTORY> at, uint8_t access = INI_RW)
{
    return {name, INI_T_DIR, access, at.address, at.offset, 0, nullptr, 0, 0, 0, nullptr, nullptr};
}
constexpr IniKey ini_filespec(const char* name, IniPlace<FILE_SPEC> at, uint8_t access = INI_RW,
                              IniKeyHook hook = nullptr)
{
    return {name, INI_T_FILESPEC, access, at.address, at.offset, 0, nullptr, 0, 0, 0, hook, nullptr};
}
constexpr IniKey ini_hook(const char* name, IniKeyHook hook, uint8_t access = INI_RW)
{
    return {name, INI_T_HOOK, access, nullptr, 0, 0, nullptr, 0, 0, 0, hook, nullptr};
}
// A numbered list of keys ("RINT%d" with first 1: RINT1, RINT2, ...) over
// an array of values.
constexpr IniKey ini_list(IniKey key, int16_t count, int16_t first)
{
    key.count = count;
    key.first = first;
    return key;
}
// A row with a hook of its own.
constexpr IniKey ini_hooked(IniKey key, IniKeyHook hook)
{
    key.hook = hook;
    return key;
}
// The row, and those after it in its table, go after the key `after` of
// another table when the section lacks them.
constexpr IniKey ini_after(IniKey key, const char* after)
{
    key.after = after;
    return key;
}

template <size_t N>
constexpr IniTable ini_table(const IniKey (&keys)[N], void* (*record)() = nullptr, void (*loaded)(int) = nullptr)
{
    return {keys, N, record, loaded};
}

// Reads the rows of the tables (in the order saving writes them), then
// runs each table's loaded correction. arg goes to the hooks.
void ini_load_keys(const char* section, const IniTable* const* tables, size_t n, int arg);
// Writes the rows of the tables: a table's rows in their order, a row with
// an `after` and the rows behind it after the key it names. arg goes to
// the hooks.
void ini_save_keys(const char* section, const IniTable* const* tables, size_t n, int arg);
