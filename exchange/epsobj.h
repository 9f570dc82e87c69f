// Placed EPS objects: a built-in plug-in module (id EPS_DATA_ID) whose
// objects show an Encapsulated PostScript file inside a box, with the file's
// TIFF preview on screen and the file's PostScript embedded, unchanged, in
// PostScript printouts. The module reaches the document only through the
// plug-in host requests (document/plugin_api.h), like an outside module.
//
// Stored form: each EPS object carries a module data block of the module's
// id, 524 bytes, little-endian: int32 version (1; 0 marks an older block,
// rebuilt on first use keeping path and option word), char[512] the file's
// path (zero-terminated; a path without its zero is cut at 511 characters),
// int32 option word (0), int32 cached preview (always stored as -1: the
// decoded preview lives in the module beside the block while the program
// runs, one per object, never shared by a copy).
//
// The PostScript of a file is data: it is copied byte for byte and never
// interpreted. User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <cstdio>

struct DocContext;
struct DocObject;

constexpr int32_t EPS_DATA_ID = 0x1100000E;
constexpr int32_t EPS_DATA_SIZE = 524;
constexpr int32_t EPS_DATA_VERSION = 1;
constexpr int EPS_PATH_SIZE = 512;
constexpr int EPS_LASTPATH_SIZE = 255;  // up to 254 characters
constexpr double EPS_POINTS_PER_MM = 2.83464566928;

// Offsets of the stored block.
enum : int {
    EPSD_VERSION = 0,
    EPSD_PATH = 4,
    EPSD_OPTIONS = 516,
    EPSD_PREVIEW = 520,
};

// Resources.
enum : int {
    EPS_STR_INSERT_TITLE = 1748,  // "EPS-Objekt einfügen"
    EPS_STR_CHANGE_TITLE = 1749,  // "EPS-Objekt ändern"
    EPS_STR_FILTER = 1750,        // "EPS-Dateien (*.EPS;*.PS)|*.eps;*.ps|Alle Dateien (*.*)|*.*|"
    EPS_STR_TYPE_NAME = 1751,     // "EPS-Objekt"
    EPS_STR_MENU_ITEM = 1752,     // "~EPS-Objekt..."
};

// Codes.
enum : int {
    EPS_OK = 0,
    EPS_ERR_OPEN = -10,       // the file cannot be opened or read
    EPS_ERR_MEMORY = -20,     // eps_parse_header: no memory for the line buffer
    EPS_ERR_NOT_PS = -30,     // not a PostScript file (or a binary header that lies)
    EPS_ERR_COPY_OPEN = -20,  // eps_obj_write_ps: the file cannot be opened for copying
    EPS_ERR_COPY_MEMORY = -30,
    EPS_NO_PREVIEW = -99,
};

// What eps_parse_header reads of a file.
struct EpsFileInfo {
    DRect box;  // mm: top = upper y, left = lower x, bottom = lower y, right = upper x
    int32_t ps_offset, ps_length;
    int32_t wmf_offset, wmf_length;
    int32_t tiff_offset, tiff_length;
    int32_t reserved;
};

// The block in memory, as read from its stored form.
struct EpsObjData {
    int32_t version;
    char path[EPS_PATH_SIZE];
    int32_t options;
};

// The stored form: read (the path always ends within its field) and write
// (the preview field -1).
void eps_data_read(const uint8_t* block, EpsObjData* out);
void eps_data_write(const EpsObjData& data, uint8_t* block);

// The module's state.
struct EpsObjState {
    int16_t menu_id;  // -1 none
    char insert_title[128];
    char change_title[128];
    char type_name[64];
    char filter[256];
    char last_path[EPS_LASTPATH_SIZE];  // EPSOBJ_LASTPATH
    char line[1024];                    // the output line buffer
    void* subscription;
};
EpsObjState* eps_obj_state();

// 0, or -10 when the state cannot be had (the module stays inactive).
int eps_obj_init();
int eps_obj_exit();
int eps_obj_on_message(uint32_t code, void* data, intptr_t user);
// Inserts an EPS object (obj null) or changes the file of one: 0 done or
// cancelled, -10 not a plug-in object, -20 another module's, -30 no block,
// -40 the block cannot be made.
int eps_obj_edit(DocContext* doc, DocObject* obj);
// The object's block (its 524 stored bytes), rebuilt first when older; null
// when it has none. eps_obj_new_data makes a new zeroed one.
uint8_t* eps_obj_find_data(DocObject* obj);
uint8_t* eps_obj_new_data(DocObject* obj);
void eps_obj_delete_data(DocObject* obj);
// The number of previews the module holds decoded (for tests).
int eps_obj_preview_count();

// ------------------------------------------------------------- the file

// Reads the file's box and sections: 0, -10 cannot be opened, -20 no
// memory, -30 not PostScript (also a binary header whose sections lie
// outside the file). A file without a usable box answers 0 with a zero box.
int eps_parse_header(const char* path, EpsFileInfo* info);
// The same on bytes in memory (the reader of eps_parse_header).
int eps_parse_memory(const uint8_t* data, size_t size, EpsFileInfo* info);
// One line (ending after CR or LF, which stays, after size - 1 bytes, or at
// the end), zero-terminated; its length, 0 at the end of the file.
int eps_read_line(FILE* f, char* buffer, int size);
// The first character that is not a blank (only ' ' counts).
const char* eps_skip_blanks(const char* text);
// Sends the PostScript part of the open file in pieces of at most `piece`
// bytes through the sink, each with its length: the bytes copied, -1 when
// the part cannot be reached.
using EpsSink = int (*)(const char* data, int32_t length, void* user);
int64_t eps_copy_part(FILE* f, const EpsFileInfo& info, char* buffer, int piece, EpsSink sink, void* user);
// The "%%BeginDocument: " line of a path: characters below 32 become '?'.
void eps_document_line(const char* path, char* out, size_t size);

// Writes the object's file into the running PostScript print output,
// placed into box (mm of the printed page; draw flag 8: the page is turned):
// 0, -10 the file cannot be read or its box is empty, -20 it cannot be
// opened for copying, -30 no memory. Nothing is written on failure.
int eps_obj_write_ps(DocContext* doc, DocObject* obj, const DRect* box, int32_t flags);
// The placement lines of eps_obj_write_ps for a file box (mm), the object's
// box and the output's units per millimetre, each a zero-terminated line
// into lines[i] (room 128); the number of lines.
int eps_placement_lines(const DRect& file_box, const DRect& box, bool turned, double sx, double sy,
                        char lines[4][128]);
