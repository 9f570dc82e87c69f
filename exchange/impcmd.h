// The import command and the insertion of imported or generated geometry
// as new document objects.
//
// Every piece of imported or generated geometry becomes a document object
// here: the import command asks for a file and whether it becomes a symbol
// (a logo in a logo directory) or point data; the insertion turns a ready
// container or a file (through detection and conversion, which hand each
// converted drawing back as a container) into the new object, runs its
// dialog or copies placement and colour from a template, and records the
// insertion as one undo step. An object left at 0, 0 waits in the document
// window's placement mode; its undo step is recorded when it is placed.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct FILE_SPEC;
struct ImportJob;
struct OutlineContainer;

// Strings of the import command.
constexpr int IMP_STR_TITLE = 2132;         // "Import"
constexpr int IMP_STR_CHOICE = 2158;        // "Im&portieren:"
constexpr int IMP_STR_FILTER = 2213;        // the file types
constexpr int IMP_STR_CHOICES = 2214;       // "Symbol|Punktdaten|"
constexpr int IMP_STR_NOTHING_READ = 2027;  // "Die Datei enthält keine Zeichnung, ..."
// Undo action of the import command ("Importieren").
constexpr int IMP_ACT_IMPORT = 46;

// Flags of imp_insert.
enum : uint32_t {
    IMPF_SYMBOL = 0x1,      // a symbol (OBJ_LOGO) in a logo directory; otherwise point data (OBJ_VECTOR)
    IMPF_TEMPLATE = 0x2,    // place and size from the template object, no dialog
    IMPF_REPLACE = 0x4,     // the template object is deleted in the same undo step
    IMPF_COLOUR = 0x8,      // the template object's colour
    IMPF_KEEP_SEL = 0x10,   // the selection stays (container path)
    IMPF_COLORSPEC = 0x20,  // the template is a ColorSpec
    IMPF_NAMED = 0x40,      // name is "directory,logo name"; at 0, 0 without a dialog
    IMPF_OBJ_FLAG4 = 0x80,  // object flag 0x4 on the new object
};

// Results of imp_insert.
enum : int {
    IMP_INSERTED = 0,
    IMP_NOT_AN_OBJECT = 1,
    IMP_BY_CONVERSION = 2,
    IMP_CONVERSION_FAILED = -2,
    IMP_DIALOG_CANCELLED = -4,
    IMP_NOTHING = -100,
};

// The record of the import messages (MSGREC_IMPORT, 276 bytes).
struct __attribute__((packed, aligned(4))) MsgRecImport {
    int32_t tag;   // MSGREC_IMPORT
    int32_t size;  // sizeof(MsgRecImport)
    DocContext* doc;
    int32_t zero;
    char text[256];
};

// Imports a file into the document: nonzero when something was imported
// (it becomes the current object).
int imp_command(DocContext* doc);

// Inserts the container (when not null; it passes to the insertion, which
// frees what does not become an object) or, failing that, the file of the
// file specification as a new object. flags: IMPF_*. The template is a
// DocObject (IMPF_TEMPLATE, IMPF_REPLACE, IMPF_COLOUR) or a ColorSpec
// (IMPF_COLORSPEC). One of the results above.
int imp_insert(DocContext* doc, OutlineContainer* container, const char* name, uint32_t flags, int undo_action,
               FILE_SPEC* file, void* templ);

// Creates the object of a container (a step of imp_insert; the container
// is the object's, or freed): 0, 1 when the object was not finished (it is
// removed), -1 when no object was made, -2 when the name dialog was
// cancelled.
int imp_insert_container(DocContext* doc, OutlineContainer* container, const char* name, int16_t symbol,
                         uint32_t flags);

// Runs the conversion of a detected file and the dialogs of its objects:
// nonzero on success, 0 after every failure (messages shown).
int16_t imp_convert_file(DocContext* doc, ImportJob* job, int16_t symbol, char* name);

// For tests: the remembered folder and choice of the import command.
void imp_command_reset();
