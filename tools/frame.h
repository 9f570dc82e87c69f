// Sign frames: the frame command of the frame tool, the frame dialog 131
// "Rahmen", the frame's box and the outline generation with its arc
// sampler. A frame keeps no points: its one to four nested outlines (kind
// 1 plate, 2 ring, 3 ring with inner plate, 4 double ring) of a rectangle,
// chamfered or rounded rectangle or ellipse (shape 0 to 3) are made from
// its parameters every time it is drawn, plotted, exported or converted.
//
// Fields of the frame tail: frame_style the shape, frame_param the kind,
// frame_values the three distances between the outlines, frame_extra_a
// parameter 1 (corner width, or corner radius, negative for concave
// corners), frame_extra_b parameter 2 (corner height), frame_elements the
// element count of the last generated outline.
//
// Settings: "FRAME_SIZE_SWAP" (global options) exchanges the height and
// width fields of the dialog; "DialogPos" keys of dialog 131.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct OutlineJob;
struct PathPoint;

constexpr int FRAME_DIALOG = 131;
constexpr intptr_t FRAME_UNDO_INSERT = 41;  // "Rahmen einfügen"
constexpr intptr_t FRAME_UNDO_CHANGE = 42;  // "Rahmen ändern"

// Shapes and kinds.
enum : int32_t { FRAME_RECT = 0, FRAME_CHAMFER = 1, FRAME_ROUND = 2, FRAME_ELLIPSE = 3 };
constexpr int32_t FRAME_KIND_MAX = 4;

// Sets a sign frame's frame from its position and size.
void frame_update_bbox(DocObject* obj);
// Painter of sign frames: the frame's outline through the render stage.
void frame_build_outline(DocContext* doc, DocObject* obj);
// The points of a frame's outlines in frame-local millimetres (0, 0 at its
// lower left corner), innermost outline first; the element count of the
// outline (0 when nothing is drawn). The painter sends these points.
int32_t frame_outline_points(const DocObject* obj, std::vector<PathPoint>* out);
// 1 when n is even.
int frame_is_even(int n);
// The arc sampler: points x = x0 + rx cos a, y = y0 - ry sin a from a0 to
// a1 appended to *out, code 4 with the fixed step, else 5 with the step
// divided evenly.
void frame_arc(std::vector<PathPoint>* out, double y0, double x0, double rx, double ry, double a0, double a1,
               double step, int fixed_step);

// The frame tool's rubber-band end: a new frame in the document's last
// rubber-band rectangle, edited in the dialog; 1 when it was confirmed.
int16_t frame_command(DocContext* doc);
// The frame dialog for the document's first selected frame (the page
// object when that is the one selected, or no frame is selected and the
// page is in use). Object editing calls it; nonzero when confirmed.
int16_t frame_edit(DocContext* doc);
// Runs dialog 131 on the first selected object; the confirmation.
int16_t frame_dialog(DocContext* doc);
