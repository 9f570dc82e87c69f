// The HPGL import reader for the import conversion (exchange/impconv.h).
// HPGL runs mnemonics and numbers together, so each word of the file is
// added to a pending text that imp_hpgl_tokenize splits into letter and
// number tokens; a small pen state walks them. Read: IN, PU, PD, PA, PR,
// AA, AR and CI; every other two-letter command switches the coordinate
// modes off. One HPGL unit is "IMPORT_UNIT_HPGL_X" by "IMPORT_UNIT_HPGL_Y"
// millimetres (GlobalOptions), y pointing up.
//
// The pending text and every token are bounded (1023 and 200 characters);
// longer ones are cut, never written past.
#pragma once

#include "exchange/impstate.h"

#include <cstdint>

// Characters of the pending text and of the tokenizer's input.
constexpr int IMP_HPGL_TEXT_MAX = 1023;
// Tokens one call stores at most before it stops (one more may follow).
constexpr int IMP_HPGL_TOKENS_MAX = 200;

// Splits the text (at most IMP_HPGL_TEXT_MAX characters are read) into the
// slots 1 .. n and returns n (at most IMP_HPGL_TOKENS_MAX + 1). Separators
// are the characters that are neither letters nor digits nor "-+."; a run
// of letters is split behind each of the twelve mnemonics PU PD VS IN PA PR
// AA AR CI LT SC SP, so PUPD gives PU and PD while XYPU stays whole.
// *terminated is 1 when the last character examined was ',' or ';'.
int imp_hpgl_tokenize(const char* text, ImpSlot* slots, int16_t* terminated);

extern const ImportReaderClass imp_hpgl_class;
