// Commands of the point editor's other tools that its palettes reach:
// loop operations, the point, CAD and frame dialogs, the reference point,
// guide and projection lines, corner and run tools, the alignment box and
// the loop order.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;

void digi_close_loop(DocContext* doc);
void digi_join_cmd(DocContext* doc);
void digi_reverse_loops_cmd(DocContext* doc);
void digi_start_point_cmd(DocContext* doc);
void digi_point_dialog(DocContext* doc);
void digi_cad_dialog(DocContext* doc);
void digi_set_cad_shape(DocContext* doc, int kind);
void digi_frame_dialog(DocContext* doc);
void digi_refpoint_reset(DocContext* doc);
// line 0: the guide line (tool 9), 1: the projection line (tool 10).
void digi_guide_make_axis(DocContext* doc, int line, int vertical);
void digi_guide_reset(DocContext* doc, int line);
void digi_project_to_line(DocContext* doc);
void digi_corner_apply(DocContext* doc);
void digi_run_apply(DocContext* doc);
// 1 when the command was taken.
int digi_align_command(DocContext* doc, int32_t id);
void digi_order_command(DocContext* doc, int32_t id);
// "E&cken runden...": rounds the selected corner points; 0.
int digi_round_corners(DocContext* doc);
// "&Größe anpassen...": with fit set the edited object's frame becomes the
// box of the margin guides; 0.
int digi_fit_size(DocContext* doc, int fit);
