// Letters of fonts in the point editor: the edited loops stored as a glyph
// of an own font ("Buchstabe schreiben..."), and a glyph of a font loaded
// as new loops ("Buchstabe lesen...", with undo). User-interface thread
// only.
#pragma once

#include "pointedit/digiframe.h"

#include <cstdint>

struct DocContext;
struct LetterParams;
struct LetterDraft;

// Undo action of "Buchstabe lesen".
constexpr int32_t LETTER_UNDO_ACTION = 62;
// The message of an editor frame that cannot hold a letter.

// The letter record, kept between the commands (its window set on use).
LetterParams* digi_letter_params();
// The edited loops and the frame as a letter to be written.
void digi_letter_draft(DocContext* doc, const LetterParams* params, LetterDraft* out);
// 0 (also after cancel or a failure), -1 when the frame is invalid.
int fnt_store_letter(DocContext* doc);
// 0.
int fnt_read_letter(DocContext* doc);
// Writes the edited loops as the record's letter: fnt_store_glyph's codes.
int fnt_write_glyph(const LetterParams* params);
