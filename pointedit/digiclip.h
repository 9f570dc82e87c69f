// The point editor's clipboard exchange file: the loops with selected
// points written by a copy, read back by a paste as new loops of only the
// points that were selected, 20 mm right of and above the originals.
//
// Stored form, little-endian: int32 loop count L; L times the loop layer's
// 123-byte colour record, uint32 point count n and n points (int32 code,
// double x, double y; fillers and unselected points included). The writer
// creates or truncates the file; the reader takes a file only when its
// counts describe exactly its length, and pastes nothing otherwise.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DocContext;

// Failure codes of both calls.
enum : int {
    DIGI_CLIP_NO_WINDOW = -3,
    DIGI_CLIP_NO_OBJECT = -5,
    DIGI_CLIP_NULL_PATH = -10,
    DIGI_CLIP_EMPTY_PATH = -20,
    DIGI_CLIP_NO_FILE = -30,
    DIGI_CLIP_DAMAGED = -40,
};
// How far a paste lies from what was copied, in x and in y (mm).
constexpr double DIGI_CLIP_OFFSET = 20.0;

// Writes the loops that have selected points; the number of points
// written (also kept in digi_state()->clip_points), 0 when nothing was
// written or on any failure.
int digi_clip_write(DocContext* doc, const char* path);
// The rest of an open file into *data; false when reading failed (the
// file stays open).
bool digi_read_rest(FILE* f, std::vector<uint8_t>* data);
// Reads the file as new loops: 0, or a failure code (a damaged file with a
// message naming it).
int digi_clip_read(DocContext* doc, const char* path);
// The same on the file's bytes: 0, or DIGI_CLIP_DAMAGED with the reason in
// *why (nothing pasted).
int digi_clip_read_data(DocContext* doc, const uint8_t* data, size_t size, std::string* why);
// Paste of the editor's menu: the file's loops are added selected, with
// their fillers and bounds, as one undo step (the clipboard's loop slot).
void digi_clip_paste(DocContext* doc, const char* path);
