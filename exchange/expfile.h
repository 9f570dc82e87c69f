// The export file: a new file beside the target that is renamed over it
// only when the export is complete, its two sinks (the line sink of the EPS,
// DXF and HPGL writers and the byte sink of the allied plot file), the
// abort flag and the progress display of the running export.
//
// A write error shows string 2004 with the target's path, closes the file
// and sets the abort flag; the writers stop at their next call, and
// exp_file_finish then removes the new file, so an existing file of the
// target's name stays as it was. User-interface thread only.
#pragma once

#include "core/progress.h"
#include "platform/os/osfile.h"

#include <cstdint>
#include <cstdio>

struct PortChannel;

constexpr int EXP_STR_NOT_SAVED = 2004;  // "Die Datei '%s' kann nicht gesichert werden !"

struct ExportState {
    FILE* file;         // the new file; null when none is open
    OsReplace replace;  // the new file and the target
    char path[1024];    // the target
    int16_t aborted;    // the user or a write error stopped the export
    ProgressWindow progress;
    int32_t total;    // points of the exported objects (progress total)
    int32_t done;     // points sent so far
    int32_t percent;  // last percentage shown
};
extern ExportState exp_state;

// Makes the new file beside `path` and resets the abort flag and the
// counters. 1, or 0 when it cannot be made (nothing is shown).
int exp_file_create(const char* path);
// Completes the export: flushes the file and renames it over the target,
// unless the export was aborted; then (and after a failed flush, which
// shows string 2004) the new file is removed. 1 when the target now holds
// the export.
int exp_file_finish();

// The line sink: the text (length 0: up to its terminator) followed by
// "\r\n"; an empty text writes nothing. The length, or -1 when the export
// is aborted.
int exp_line_sink(PortChannel* ch, const char* data, int32_t length);
// The byte sink: the bytes unchanged. The length, or -1 when aborted.
int exp_byte_sink(PortChannel* ch, const char* data, int32_t length);

// Advances the point counter by one and shows the percentage when it grew.
void exp_progress_step();
// Shows the percentage of `done` points of the total when it grew.
void exp_progress_show(int32_t done);
