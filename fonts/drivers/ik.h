// The glyph driver of the allied sign-making system's fonts and logos
// (".IK" containers with optional ".DK" companions, fonts/iklib.h): serves
// them to the font manager through the glyph-driver protocol at the lowest
// priority. Glyphs are normalised to start at x = 0 and carry no side
// bearings: the pair spacing it answers holds the whole gap between two
// letters, in 10000 units per font height. Fonts with a companion choose
// glyphs by character, fonts without one and logos by name.
#pragma once

#include "fonts/drivers/glyphdrv.h"
#include "fonts/iklib.h"

#include <cstdint>

constexpr uint32_t IK_DRIVER_MASK = 0x20300000;  // font, application and menu classes
constexpr int16_t IK_KIND = 0x0005;

// The driver's record of one open font.
struct IkFontHandle {
    int number;    // the library's file number
    IkFont* font;  // the library's open font
};

extern const GlyphDriverClass ik_driver_class;

// Starts the library (the first of the program's and the user's font
// directories holding "POMREL.DK") and puts the driver on the bus; 0.
int ik_init();
int ik_exit();
// The bus callback.
int ik_driver(uint32_t code, void* msg, intptr_t user);

IkFontHandle* ik_font_handle_open(const char* path, bool logo);
void ik_font_handle_close(IkFontHandle* handle);
// Selectors: 1 kind of a path, 2 bytes of the name list, 3 the names, 4
// the units into the float at out; -1 for others.
int ik_driver_info(int selector, const void* p, void* out);
// 0 when the glyph has points, else -1.
int ik_driver_metrics(IkFontHandle* h, const char* text, IkGlyphMetrics* m);
int ik_driver_glyph(IkFontHandle* h, const char* text, GlyphInfo* out);
// Points first.. into buf with the protocol's codes; *count may be lowered
// so that a run of curve points is delivered whole. 0 or -1.
int ik_driver_points(IkFontHandle* h, const char* text, GlyphPoint* buf, int first, int* count);
// The whole gap between the two glyphs into *out. 0 or -1.
int ik_driver_spacing(IkFontHandle* h, const char* left, const char* right, double* out, int mode);
// Menu and application messages: nothing to do; 0.
int ik_menu_command(uint32_t code, void* data);
