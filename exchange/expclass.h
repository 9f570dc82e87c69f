// The export types as a class table: one row per type the Export command
// offers, holding everything the command and the vector export switch on
// per type (name, file filter, dialog switches, progress label and the
// vector writer with its flattening, set-up, templates and settings). The
// table in exchange/expclass.cpp is the only list of export types: a new
// format adds its ExportWriter (exchange/expwriters.h) in a module of its
// own and one row here.
#pragma once

#include <cstdint>

struct ExportWriter;
struct ExportBitmapType;

struct ExportClass {
    const char* name;    // the type's name, shown as the file dialog's type
    const char* filter;  // the file dialog's entry "text|pattern|"; the pattern's extension is written
    int32_t flags;       // EXPT_*
    int32_t id;          // the type id: the filter index and the stored "EXPTYPE"
    int32_t label;       // string id of the progress window's label; 0: the name
    // The vector writer; null for the types the bitmap export writes.
    const ExportWriter* writer;
    // The bitmap export's record (exchange/expbitmap.h); null for vector types.
    const ExportBitmapType* bitmap;
};

enum : int32_t {
    EXPT_VECTOR = 0x1,   // written by a vector writer, else by the bitmap export
    EXPT_OPTIONS = 0x4,  // dialog 169 is shown
    EXPT_QUALITY = 0x8,  // the output quality is asked for
    EXPT_EPS = 0x20,     // "Bitmaps einbeziehen" is offered
};

constexpr int EXP_TYPE_COUNT = 16;

// The rows in their stored order (EPS, DXF, HPGL, HPGL-ARC, bitmaps, ZEI).
extern const ExportClass exp_classes[EXP_TYPE_COUNT];

// The row with the id; the EPS row for an id not in the table.
const ExportClass* exp_class_lookup(int id);
// The writer of type `id`: the EPS writer for a type without one.
const ExportWriter* exp_writer_of(int id);
