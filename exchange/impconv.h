// The import conversion: turns a file whose type imp_detect_type found
// into an outline container of path layers, one per colour, and hands it
// to the insertion (imp_insert, exchange/impcmd.h). It owns the input, the
// output and the point files, the word loop over the input with progress
// and cancel, the layers and colours, and the clean-up of the geometry
// (the drawing moved to 0, 0, layers merged, open paths joined, close
// points dropped, open paths split off).
//
// Files: the input is read from the job's data start to the end of its
// data (of the PostScript section of a binary EPS file); the job's output
// file is made empty at the start and removed at the end; the point file
// of the current layer is a new temporary file, removed at the end. No
// file of the conversion stays behind, whatever the outcome.
//
// Settings (main section), read when a conversion starts: the
// conversion's rows "DXF_COMBINE_COLORS" (flag, 0), "IMPORT_CONNECT_DIST"
// (double, 0.01), "IMPORT_DXF_ARC_RES" (double, 1, 1 .. 50),
// "IMPORT_DXF_CIRC_RES" (double, 1, 1 .. 4), then the reader's own rows
// (the DXF reader's "DXF_CHECK_COLOR", flag, 0); the HPGL units come from
// GlobalOptions.
//
// One conversion at a time, on the user-interface thread; the progress
// callback may process user input while the conversion waits in it.
#pragma once

#include "exchange/impdetect.h"

#include <cstdio>

struct ImportState;
struct OutlineContainer;
struct ProgressWindow;

// Results of the conversion.
enum : int {
    IMP_CONV_CANCELLED = -1,  // the user cancelled; nothing is inserted
    IMP_CONV_SOURCE = -2,     // the input cannot be used (folder, file, data start, data the reader refuses)
    IMP_CONV_TARGET = -3,     // output folder, output or point file, no memory, a failed write
};

// "Fehler beim _ffnen der Quell-Datei !" for IMP_CONV_SOURCE and "Fehler
// beim Anlegen der Ziel-Datei !" for the other failures: the caller's
// messages.
constexpr int IMP_STR_SOURCE_ERROR = 2024;
constexpr int IMP_STR_TARGET_ERROR = 2025;

// The progress the conversion itself reports at most.
constexpr int IMP_PROGRESS_MAX = 85;

// Flags of the insertion of a converted drawing.
constexpr unsigned IMP_INSERT_FLAGS = 0x50;
constexpr unsigned IMP_INSERT_SYMBOL = 0x1;

// Converts the job's file (type, creator and data start from detection)
// and inserts the result into job->target through imp_insert: 0, or one of
// the results above. progress may be null.
int convert_it(ImportJob* job, ProgressWindow* progress);

// Everything of convert_it up to the finished container: 0 with the
// container in *out (the caller's), or a result above with *out null.
int imp_convert(ImportJob* job, ProgressWindow* progress, OutlineContainer** out);

// Finishes the current layer: when the point file holds more than one
// point, its records become a layer of the current colour (losing its last
// path when drop_last_path is set) that is appended to the container when
// it holds a path; then the point file starts again behind its header.
void imp_flush_layer(ImportState* st);
// Reads the next whitespace-separated word of at most IMP_WORD_MAX
// characters (word holds IMP_WORD_MAX + 1 bytes); false at the end of the
// file. The word loop of the conversion and the readers that look ahead
// read words alike.
bool imp_read_word(FILE* f, char* word);
// Writes the point file's header: count and bounds.
void imp_write_header(ImportState* st);
// Reads the point file's records as a layer of the current colour (null
// when it cannot be read) and starts the point file again.
struct PathLayer* imp_take_layer(ImportState* st);
