// Operations of the point editor on whole loops that its menu reaches:
// overlapping two loops and symbols
// read into and written from the editor.
//
// User-interface thread only.
#pragma once

struct DocContext;

// "Überl&appung...": the overlap of exactly two selected loops.
void digi_overlap_cmd(DocContext* doc);
// "Symbol &lesen..." and "Symbol schr&eiben...": 0, negative on failure.
int digi_read_symbol(DocContext* doc);
int digi_write_symbol(DocContext* doc);
