// QuickPlot: a single text or symbol cut without a document. The module
// keeps a hidden document (kind 0x800) with one text and one symbol
// object while the program runs; File commands 266 and 267 start it.
#pragma once

struct DocContext;
struct DocObject;

// Module start (the document and its two objects; 2001 "Nicht genug
// Speicher!" and -10 when the document cannot be made) and end; 0.
int quickplot_init();
int quickplot_exit();
// The hidden document; null before the start.
DocContext* quickplot_doc();
// Its text (1) or its symbol object (any other kind), kept for the next
// QuickPlot whichever is in the document now; null before the start.
const DocObject* quickplot_object(int kind);
// Makes obj the document's only, current and selected object (none: an
// empty document); the document takes the current unit.
void quickplot_set_object(DocObject* obj);
// QuickPlot of the text (1) or the symbol (any other kind): its dialog,
// then the plot window. 1 when the window opened, else 0.
int quickplot_command(int kind);
int quickplot_run();
