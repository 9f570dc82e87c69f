// Text on a path: a text object laid along the outline of its partner
// path object (the pair: OBJF_ONPATH on the path, OBJF_PATH | OBJF_HIDDEN
// on the text).
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineJob;
struct PathPoint;
struct UndoEntry;

// The path's settings word (kept in the path object): the alignment along
// the path in the low 4 bits, and whether letters turn with the path.
enum : int32_t {
    TEXT_PATH_LEFT = 1,
    TEXT_PATH_CENTRE = 2,
    TEXT_PATH_RIGHT = 3,
    TEXT_PATH_ALIGN_MASK = 0xF,
    TEXT_PATH_TURN = 0x1000,
};

// Undo actions of the pair.
constexpr intptr_t TEXT_PATH_ACT_BIND = 65;    // bound or settings changed
constexpr intptr_t TEXT_PATH_ACT_UNBIND = 64;  // released

// Answers of text_path_cmd.
enum : int {
    TEXT_PATH_ERR_SELECTION = -1,  // no path and text among the first two selected objects
    TEXT_PATH_ERR_LAYERS = -2,     // the path's outline holds more than one path layer
    TEXT_PATH_ERR_POINTS = -3,     // the path has more than TEXT_PATH_MAX_POINTS points
};
constexpr int32_t TEXT_PATH_MAX_POINTS = 1000;

// The layout of one drawing of a text along its path; the painter sets the
// advance and the run height before it places a glyph.
struct PathTextLayout {
    DocContext* doc;
    DocObject* text;
    OutlineJob* job;
    double advance;       // mm, per glyph
    double run_height;    // mm, per glyph
    double start_offset;  // 0 left; (path length - frame width) / 2 centred; path length - frame width right
    double distance;      // from the path, mm
    int16_t turn;         // letters turn with the path
    // The flattened path the placement walks (the path painter's capture)
    // and its length.
    const PathPoint* points;
    int32_t count;
    double length;
};

// Makes a text-on-path pair of a path object and a text object.
void text_bind_path(DocContext* doc, DocObject* path, DocObject* text, int redraw);
// Dissolves the pair: the text is shown and selected again.
void text_unbind_path(DocContext* doc, DocObject* path, DocObject* text);
// The command "Text auf &Pfad...": binds the selected text to the selected
// path, or edits the settings of a selected pair. 0 done, 1 cancelled, or
// one of TEXT_PATH_ERR_*.
int text_path_cmd(DocContext* doc);
// Releases the text-on-path pair of the document's current path object,
// with its undo record (action 64).
int text_unbind_cmd(DocContext* doc);
// The undo callback of actions 64 and 65: 1 done, 0 when an object of the
// record is missing.
int16_t text_path_undo(DocContext* doc, UndoEntry* entry, int mode);
// Makes the layout of a text along its partner path and installs it in the
// job; null when there is none (no partner or no captured path).
PathTextLayout* text_path_new(DocContext* doc, DocObject* text, OutlineJob* job);
// Frees a layout (null allowed); 0.
int text_path_free(PathTextLayout* layout);
// Places the job's current glyph along the path; 0.
int text_path_place_char(PathTextLayout* layout);
// The point at distance x along the flattened path (y is ignored): before
// the start on the first segment's extension backwards, past the end on
// the last segment's extension. 0; -1 without points.
int text_path_point(const PathTextLayout* layout, double x, double* out_x, double* out_y);
