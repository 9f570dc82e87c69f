// Glyphs and symbols in the point editor: a letter of a font or a symbol
// added as new selected loops, and the edited loops written as a symbol
// file (layout 0x500: the 128-byte header, then the path container as the
// kernel stores it, then the 150 x 100 preview picture).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;

// Undo action of "Symbol lesen".
constexpr int32_t DIGI_UNDO_READ_SYMBOL = 14;
// Loader flags.
enum : uint32_t {
    DIGI_GLYPH_SELECT = 0x2,  // every loaded point selected
    DIGI_GLYPH_FRAME = 0x10,  // the object's frame and the margin guides to the glyph's box
};
// Strings of the symbol dialogs.
constexpr int DIGI_STR_WRITE_SYMBOL = 2148;  // "Symbol speichern:"
constexpr int DIGI_STR_READ_SYMBOL = 2149;   // "Symbol einlesen:"
// Size of the written symbol's preview picture.
constexpr int DIGI_SYMBOL_PREVIEW_W = 150, DIGI_SYMBOL_PREVIEW_H = 100;

// What digi_load_glyph loads and where it places it.
struct GlyphLoadRequest {
    DocContext* window;
    char directory[32];
    char file_name[64];
    int32_t list;  // 0 fonts, 1 symbols
    double width, height;
    double bearing_out, extra_out;  // filled with DIGI_GLYPH_FRAME
    double x, y;
    char glyph_name[70];
};

// Loads the glyph as new selected loops: the glyph's point count; -10 the
// file could not be opened, -20 no glyph, -30 no glyph information.
int digi_load_glyph(DocContext* doc, GlyphLoadRequest* request, uint32_t flags);
// "Symbol &lesen...": 1 when a symbol was loaded, 0 when cancelled.
int16_t digi_read_symbol_cmd(DocContext* doc);
// "Symbol schr&eiben...": 1 when a file was written.
int16_t digi_write_symbol_cmd(DocContext* doc);
// Writes the edited loops as a symbol file at path (a name without a dot
// gets ".LGO"), placed from the margin guides' lower-left corner; 0, or
// -10 when it could not be written (nothing is left of a partial file).
int digi_write_symbol_file(DocContext* doc, const char* path);
