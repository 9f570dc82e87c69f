// The plotted-extent table: for jobs that are not tiled at fixed borders
// and whose copies are longer than the media, the media is used as a
// moving window ("strip") along x. Every object (every character of a
// text) is plotted whole in the first strip that holds its right end;
// objects that do not fit yet wait, and after each pass the media is fed
// just far enough for the leftmost waiting object. Objects longer than the
// whole strip are plotted piecewise, each strip taking the next part.
//
// The table is built by a measuring pass at the job start, consulted by
// the render stage before every object and drives the feed between passes.
// Boxes are kept in job millimetres of the first copy column (divided by
// the scale, mirrored and swapped as the output transform does, moved by
// the job origin and margins), widened by the border margin. Entries are
// keyed by the pair (object id, id of the placed-document object that
// embeds it, 0 for none) and found through a hash index.
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

struct DocContext;
struct DocObject;

// What the table knows of an object or character (56 bytes stored in the
// original layout; here an ordinary record).
struct ExtentRecord {
    float plotted;      // mm of the x extent covered by earlier passes
    float plotted_max;  // the largest `plotted` of the copy rows
    float box[4];       // top, left, bottom, right
    DRect strip;        // the strip the object was last plotted in: its clip box
    int32_t pass;       // the pass of the last decision
    int32_t decision;   // that decision (plot_extent_check's answer)
};

struct ExtentKey {
    int32_t id;        // the object's id
    int32_t embedded;  // the id of the placed-document object that embeds it, 0 for none
    bool operator==(const ExtentKey& o) const { return id == o.id && embedded == o.embedded; }
};

struct ExtentKeyHash {
    size_t operator()(const ExtentKey& k) const
    {
        return std::hash<uint64_t>()((uint64_t(uint32_t(k.id)) << 32) | uint32_t(k.embedded));
    }
};

struct ExtentEntry {
    ExtentKey key;
    bool text;  // one record per character
    std::vector<ExtentRecord> records;
};

struct PlotExtentTable {
    float next_start;  // the smallest output x of what waits or is only partly plotted
    std::vector<ExtentEntry> entries;
    std::unordered_map<ExtentKey, int32_t, ExtentKeyHash> index;
    // Placed documents of the job and the id of the object that places each.
    std::unordered_map<const DocContext*, int32_t> embedding;
    int32_t pass;  // counts the passes, for decisions repeated within one
    bool waiting;  // something waits for a later pass
};

// The record of EV_PLOT_STRIP_FEED (tag MSGREC_OUTPUT): the job context
// and the distance the media is fed (mm).
struct StripFeedRecord {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    double feed;
};

// The strip's state while a table exists.
struct ExtentStrip {
    double fed;        // media fed within the current copy column
    double strip_end;  // fed + the usable width
    DRect saved;       // the segment rectangle at the job start
};

// Makes the table for a job on ctx whose copies are not tiled at fixed
// borders and do not fit the media side by side, measuring every object
// once; no table otherwise. 0, or -1 / -2 when memory runs out (the job
// then runs without table).
int plot_extent_begin(DocContext* ctx);
// Frees the table. 0.
int plot_extent_end();
// Before each copy of a segment is output (first: the first pass of the
// copy column). 0.
int plot_extent_pass_begin(DocContext* ctx, int column, int row, int first);
// After each copy: 1 when the copy is complete, 0 after the media was fed
// for another pass over the same copy column; 1 without a table.
int plot_extent_feed(DocContext* ctx, int column, int row);

// Records an object's box in the measuring pass (box: top, left, bottom,
// right in document millimetres, or null). `part` is the character index
// of a text, `part2` the index that created the entry; a call without a
// box and with part -1 changes nothing.
void plot_extent_add(DocContext* doc, DocObject* obj, const float* box, int part, int part2);
// 0 plot the object now, 1 not in this pass, -1 already plotted
// completely. 0 without a table, for a negative index or an unknown object.
int plot_extent_check(DocContext* doc, DocObject* obj, int part);
// The object's strip rectangle (job coordinates of the current copy) into
// *out: 0; or the current segment rectangle with -10 without a table, -20
// for a negative index, -30 for an unknown object.
int plot_extent_clip(DRect* out, DocContext* doc, DocObject* obj, int part);
// The index of the entry with the key, or -1.
int plot_extent_find(ExtentKey key);
// The strip's state (meaningful while a table exists).
const ExtentStrip& plot_extent_strip();
