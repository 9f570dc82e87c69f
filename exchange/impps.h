// The PostScript import reader: EPS, Illustrator, FreeHand and the other
// dialects of eps_creators (exchange/impdetect.h), read word by word for
// the import conversion (exchange/impconv.h).
//
// The reader runs no PostScript. Number words are kept as operands in the
// token slots; every other word is compared, upper-cased, with the 28
// operator words of the outer file's creator row (moves, lines, curves,
// closing, colours, paints, transforms, saves and restores, rectangles,
// ellipses, polylines, embedded documents) and, when it names none, kept
// as an operand too. Paths go to the point stream (exchange/imppoint.h);
// colours become the colours of the layers.
//
// Embedded documents: a start word of the outer row pushes the creator
// (at most IMP_CREATOR_STACK deep) and looks for the creator of what
// follows in the next lines; its end word restores the creator before it.
// The outer row's operator words stay in use throughout.
//
// Every operator reads its operands only from the slots it has: an
// operator with too few or non-numeric operands does nothing.
#pragma once

#include "exchange/impstate.h"

extern const ImportReaderClass imp_ps_class;
