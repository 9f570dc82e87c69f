// Operations of the point editor on whole loops that its menu reaches:
// overlapping two loops
// read into and written from the editor.
//
// User-interface thread only.
#pragma once

struct DocContext;
struct OverlapParams;

// "Überl&appung...": the overlap of exactly two selected loops.
void digi_overlap_cmd(DocContext* doc);
// The overlap with the dialog's record: the two selected loops replaced by
// their combination by the record's rules (with a distance the upper loop
// is contoured first), one undo step.
void digi_overlap(DocContext* doc, const OverlapParams* params);
