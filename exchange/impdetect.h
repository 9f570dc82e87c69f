// Import type detection: which input language a vector file of another
// program is written in (PostScript with the program that wrote it, DXF,
// HPGL, the FDS point text, SCANVEC point files), and where its conversion
// starts reading. Each probe reads the beginning of the file itself; the
// result goes into the import job that the conversion (exchange/impconv.h)
// then takes.
//
// The creator table eps_creators describes the PostScript dialects of 15
// programs: the patterns that recognise a file, the creator names, the
// markers after which the drawing begins, the operator words of the
// PostScript reader and the unit transform of each dialect.
//
// Binary EPS header (all PostScript probes): when the first bytes are
// C5 D0 D3 C6, the unsigned 32-bit little-endian values at 4 and 8 are the
// offset and the length of the PostScript section.
//
// User-interface thread only; detection keeps no state between calls.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <cstdio>

struct DocContext;
struct ProgressWindow;

// Import types.
enum : int32_t {
    IMP_TYPE_NONE = 1,  // set by the caller before detection
    IMP_TYPE_EPS = 2,
    IMP_TYPE_DXF = 3,
    IMP_TYPE_HPGL = 4,
    IMP_TYPE_FDS = 6,
    IMP_TYPE_SCANVEC = 7,
};

// Results of detection beside 0 (a type was found).
enum : int {
    IMP_DETECT_NO_DXF = -1,     // the last probe found nothing (also HPGL, FDS, SCANVEC)
    IMP_DETECT_NO_EPS = -2,     // the PostScript probe found nothing
    IMP_DETECT_NO_FOLDER = -3,  // the input folder cannot be entered
    IMP_DETECT_NO_FILE = -4,    // the input file cannot be opened
    IMP_DETECT_MEMORY = -5,     // no memory for a probe's block (reported)
};

// "Unbekannter Datei-Typ !": the caller's message for any failed detection.
constexpr int IMP_STR_UNKNOWN_TYPE = 2021;

// Slots of lines and tokens: 201 bytes each (200 characters and the end).
constexpr int IMP_SLOT_SIZE = 201;
constexpr int IMP_SLOT_TEXT = IMP_SLOT_SIZE - 1;
// Slots of the block of the DXF, HPGL and FDS probes and of the
// conversion's tokens; slots of the PostScript probe's block.
constexpr int IMP_SLOTS = 211;
constexpr int IMP_EPS_SLOTS = 2010;
typedef char ImpSlot[IMP_SLOT_SIZE];

// The progress callback of a job: called with the progress record, 0 means
// cancel.
typedef int (*ImportProgressFn)(ProgressWindow* progress);

// What detection hands to the conversion besides the type and creator.
struct ImportDetected {
    int32_t data_start;  // byte offset at which the conversion starts reading
    int32_t ps_length;   // length of the PostScript section of a binary EPS file, else 0
    int16_t own_curves;  // "CONVERTEPS_ASMOR", read after a PostScript probe matched
};

// One import request; zero-filled by the caller, kept in memory only.
struct ImportJob {
    int32_t type;               // IMP_TYPE_NONE from the caller; the type found
    FILE_SPEC output;           // folder (the temporary folder), type "TMP" and name of the output file
    int32_t mode;               // conversion mode word, 9
    const char* creator_name;   // PostScript: a creator name of eps_creators
    ImportProgressFn progress;  // may be null: no progress, no cancel
    int32_t creator_index;      // row of eps_creators, -1 when none
    int16_t caller_flag;        // the caller's; not read here
    int16_t insert_directly;    // 1: the conversion inserts the result itself
    int16_t as_symbol;          // insert as a symbol (1) or as point data (0)
    int16_t one_layer;          // merge all layers into one
    DocContext* target;         // the document that receives the object
    FILE_SPEC input;            // the file to import
    char object_name[256];      // name of the inserted object
    ImportDetected detected;    // set by detection
};

// One dialect of PostScript.
constexpr int EPS_CREATORS = 15;
constexpr int EPS_PATTERNS = 8;
constexpr int EPS_OPERATORS = 28;
struct EpsCreator {
    int32_t pattern_count;
    const char* patterns[EPS_PATTERNS];  // upper case, searched in upper-cased lines
    const char* names[EPS_PATTERNS];     // name j belongs to pattern j
    const char* marker1;                 // the drawing begins after the line holding it
    const char* marker2;                 // or this one (only with a marker 1)
    const char* operators[EPS_OPERATORS];
    double m0, m1, m2, m3;  // unit transform
};
extern const EpsCreator eps_creators[EPS_CREATORS];

// Detects the type of job->input: 0 with type, creator index and name,
// data start and PostScript length set; otherwise one of the results above
// (the caller shows IMP_STR_UNKNOWN_TYPE). The current folder is the same
// afterwards.
int imp_detect_type(ImportJob* job);

// The probes, each given the job with its input set: 0 on a match.
int check_eps(ImportJob* job);            // else -2 (or IMP_DETECT_MEMORY)
int check_dxf(ImportJob* job);            // else -1 (or IMP_DETECT_MEMORY)
int imp_check_hpgl(ImportJob* job);       // else -1
int check_sali(ImportJob* job);           // the FDS point text; else -1 (or IMP_DETECT_MEMORY)
int imp_check_scanvec(ImportJob* job);    // else -1
int imp_check_ps_header(ImportJob* job);  // "%!PS-ADOBE" at the section start; else -1

// Upper-cases the text in place (ASCII letters).
void imp_str_upper(char* text);
// Reads characters into buffer until the end of the file, max characters,
// or a line feed or carriage return (which is stored); terminates the text
// (the buffer holds max + 1 bytes). Null when nothing was read.
char* imp_read_line(char* buffer, int max, FILE* f);

// The offset and the length of the PostScript section: from a binary EPS
// header, else 0 and 0. The file is left at its start.
void imp_eps_section(FILE* f, uint32_t* offset, uint32_t* length);

// The full path of a file specification (folder, '/', name).
bool imp_spec_path(const FILE_SPEC* spec, char* out, int size);

// For tests: while set, the blocks of the probes and the conversion's state
// cannot be had, as when memory has run out.
void imp_test_refuse_memory(bool refuse);
bool imp_memory_refused();
