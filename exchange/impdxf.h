// The DXF import reader for the import conversion (exchange/impconv.h).
// It reads the ENTITIES section as a stream of whitespace-separated words
// (group codes and values alternate) and understands LINE, 3DLINE, ARC,
// CIRCLE, POLYLINE with its VERTEX and SEQEND entries, and LWPOLYLINE.
// Entities that touch within 0.001 are chained into one path (a LINE or
// ARC drawn backwards where its end meets the path); arcs, bulges and
// circles become spline points. Coordinates are millimetres. Layers,
// blocks, text, dimensions, widths and z values are not read.
//
// An entity takes its values from at most the 200 words behind its
// keyword; one still incomplete then is dropped. LWPOLYLINE is read as
// group pairs to its end: its 10/20 vertices, 42 bulges and the closed bit
// of 70.
//
// With "DXF_CHECK_COLOR" the colour numbers (group 62) start new layers.
#pragma once

#include "exchange/impstate.h"

#include <cstdint>

// Words behind an entity's keyword that its values may come from.
constexpr int IMP_DXF_ENTITY_WORDS = 200;

// The CMYK percentages of a DXF colour number: the remainder of n by 16
// (with the sign of n) picks a row; 0 and negative numbers give cyan.
void imp_dxf_colour_cmyk(int32_t n, int32_t cmyk[4]);
// A new colour number: unless it is the last one, the current layer is
// finished (when its point file holds more than one point) and the current
// colour becomes the number's CMYK colour; a path in progress goes on in
// the new layer from its current point.
void imp_set_dxf_colour(ImportState* st, int32_t n);

extern const ImportReaderClass imp_dxf_class;
