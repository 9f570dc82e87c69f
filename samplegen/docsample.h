// The bundled sample document (data/samples/schild.mor), made from code so
// that it is always a document of the current writer: a sheet, a framed
// sign, two texts with attribute runs and line records, point data with its
// outline, a group of a frame and a text, and colours from a colour table.
#pragma once

#include <cstdint>

struct DocContext;

// The file name of the sample under data/samples/.
constexpr char DOC_SAMPLE_NAME[] = "schild.mor";

// Fills an empty document with the sample's page and objects. 0, or -1
// when an object or its data cannot be made.
int docsample_build(DocContext* doc);
// Adds `count` objects of the sample's kinds in turn (framed signs, texts
// with runs, point data with its outline, groups of a plate and a label)
// with ids from `first_id` on, spread over the page: a large document for
// measuring. 0, or -1 when an object cannot be made.
int docsample_add_mixed(DocContext* doc, int count, int32_t first_id);
// The sample document as a fresh context (made with calloc, as the
// document windows' records are, and drawn to the screen as theirs are),
// freed by docsample_free; null when it cannot be made. The bundled file
// is saved with its preview: DOC_PREVIEW set, the screen output and the
// view cache started (render/out.h, render/vcache.h).
DocContext* docsample_new();
// An empty context set up the same way (for reading a document into).
DocContext* docsample_empty();
void docsample_free(DocContext* doc);
// Fills the sample's star with a linear gradient, red on the left, a
// purple midpoint, blue on the right. 0, or -1 without the star.
int docsample_add_gradient(DocContext* doc);
