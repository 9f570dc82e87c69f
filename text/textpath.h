// Text on a path: a text object laid along the outline of its partner
// path object (the pair: OBJF_ONPATH on the path, OBJF_PATH | OBJF_HIDDEN
// on the text).
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct OutlineJob;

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
};

// Makes a text-on-path pair of a path object and a text object.
void text_bind_path(DocContext* doc, DocObject* path, DocObject* text, int redraw);
// The command "Text auf &Pfad...": binds the selected text to a path.
int text_path_cmd(DocContext* doc);
// Releases the text-on-path pair of the document's current path object,
// with its undo record (action 64).
int text_path_release(DocContext* doc);
// Makes the layout of a text along its partner path and installs it in the
// job; null when there is none.
PathTextLayout* text_path_new(DocContext* doc, DocObject* text, OutlineJob* job);
// Frees a layout (null allowed); 0.
int text_path_free(PathTextLayout* layout);
// Places the job's current glyph along the path; 0.
int text_path_place_char(PathTextLayout* layout);
