// The font preview of the font dialogs: a sample of a font drawn as
// filled outlines into a control of a dialog.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DrawDC;
struct FontHandle;

// Kinds of preview samples: 2 (a glyph name) and 3 (a logo) show only the
// sample's first character.
constexpr int FONT_PREVIEW_TEXT = 1;

// Draws the sample (null: "Aa") of the font into control `id` of the
// window, scaled to fill it and centred, black on white. A sample whose
// glyphs have no extent steps on ("Aa", "Bb", ... up to "Z"). A logo that
// carries a stored picture (layout 0x500, whose outline is in its objects)
// shows that picture instead (bmp_draw_preview), or a cross when the
// picture cannot be read. `native` is kept for callers; every window here
// is a toolkit window. 0.
int font_draw_preview(WINDOW win, int16_t native, int id, FontHandle* h, const char* sample, int kind);
// The same into the rectangle r of a drawing context. 0.
int font_draw_preview_dc(DrawDC* dc, const RCT& r, FontHandle* h, const char* sample, int kind);
