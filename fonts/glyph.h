// The glyph API: every glyph outline of the program (text in every kind of
// font, logos taken from logo libraries) comes through these calls. A font
// is opened by asking the glyph drivers on the message bus (class
// MSG_CLASS_FONT, codes FONT_MSG_* in core/msgcodes.h) which of them takes
// the file; every later request for that font goes straight to the driver
// that opened it. The font manager never knows a file format.
//
// Calling order of a painter: font_open; per character glyph_new, then
// glyph_read_points until it answers 0, then glyph_free;
// glyph_pair_spacing between neighbours; font_close. The points that
// glyph_read_points hands out live in the handle's one buffer and stay valid
// until the next request on any glyph of the same handle.
//
// User-interface thread only.
#pragma once

#include "core/arry.h"
#include "core/bus.h"
#include "geometry/arcfit.h"  // GlyphPoint

#include <cstdint>
#include <string>

struct OutlineContainer;

// The two directory lists of the font manager.
enum { FONT_LIST_FONTS = 0, FONT_LIST_LOGOS = 1, FONT_LIST_COUNT = 2 };

// font_open flag: copy the font into the font cache first.
constexpr unsigned FONT_OPEN_CACHE = 1;

// Fine-spacing codes of texts: no glyph, no request to a driver.
constexpr uint8_t TEXT_CODE_NARROW = 0xAE;
constexpr uint8_t TEXT_CODE_WIDEN = 0xAF;

// Selectors of font_get_info and FONT_MSG_INFO.
enum {
    FONT_INFO_NAMES_SIZE = 2,  // bytes of the glyph-name list
    FONT_INFO_NAMES = 3,       // the glyph-name list; answer: number of names
    FONT_INFO_UNITS = 4,       // glyph units per letter height, a float at the out pointer
    FONT_INFO_PREVIEW = 5,     // logo files: the preview flag
};

// Results of the glyph calls.
constexpr int GLYPH_ERR_HANDLE = -10;   // no handle or glyph
constexpr int GLYPH_ERR_CODE = -20;     // a fine-spacing code, or a refused point request
constexpr int GLYPH_ERR_RIGHT = -30;    // glyph_pair_spacing: the right character is a fine-spacing code
constexpr int GLYPH_ERR_NO_ROOM = -40;  // glyph_get_info: the points do not fit a buffer that can be had

// The most points one glyph may have: a driver reporting more is refused.
constexpr int32_t GLYPH_POINTS_MAX = 1 << 24;
// Point slots of a new handle.
constexpr int32_t GLYPH_BUFFER_START = 1000;
// Slots added beyond the glyph's point count when the buffer grows.
constexpr int32_t GLYPH_BUFFER_SPARE = 100;

// The message of the glyph-driver protocol. The sender zeroes it, sets tag
// and size (font_msg_init), fills the inputs, sends, and reads the outputs
// from the same record. A parameter word holds an integer or a pointer;
// buffers belong to the sender unless a code says the driver creates the
// object. The meaning of P0..P4 per code is in fonts/drivers/glyphdrv.h.
struct FontDriverMsg {
    MsgHeader head;  // FONT_MSG_TAG, sizeof(FontDriverMsg)
    int32_t reserved[2];
    intptr_t p0;
    intptr_t p1;
    intptr_t p2;
    intptr_t p3;
    intptr_t p4;
};
void font_msg_init(FontDriverMsg* msg);

// A glyph's metrics, in the glyph's own units: the caller scales by
// character height / units.
struct GlyphInfo {
    int32_t point_count;  // 0 for an empty glyph such as the space
    float units;          // glyph units per letter height
    float advance;
    float xmin;
    float xmax;
    float ymin;
    float ymax;
    float left_space;   // .FNT: the record's left space; TrueType: the origin's x
    float right_space;  // .FNT: the record's right space
};

// One open font or logo file, from font_open to font_close.
struct FontHandle {
    void* driver_font;        // the driver's own record of the open file
    std::string name;         // the name as opened (extension cut for file directories)
    std::string dir_name;     // the directory name given to font_open (may be empty)
    BusSubscriber* driver;    // the driver that opened the file
    GlyphPoint* points;       // the point buffer shared by all glyphs of the handle
    int32_t capacity;         // slots of points
    ArryHeader* glyph_cache;  // optional GlyphInfo per text position
};

// One character being read, from glyph_new to glyph_free; it must not
// outlive its handle.
struct Glyph {
    FontHandle* font;
    GlyphInfo info;
    int32_t points_read;  // points delivered so far
    const char* ch;       // the character in the caller's text (not a copy)
};

// Opens a font of a list by name and directory name (empty: the list's
// first directory). The name must be a plain file name: one with '/', '\'
// or ".." opens nothing. Unless the directory is provided by a driver, the
// name's extension is cut off in the caller's string. flags
// FONT_OPEN_CACHE copies the font into the font cache first when its
// directory asks for that. The handle, or null.
FontHandle* font_open(int list, char* name, const char* dir_name, unsigned flags);
// Closes the driver's file and frees the handle (not its glyph cache); 0.
int font_close(FontHandle* h);
// Selectors 2 to 4: the driver's answer (or the send's negative result);
// any other selector is returned unchanged without asking the driver.
int font_get_info(int selector, FontHandle* h, void* out);
// The kind a driver reports for a listed font: 0 none, 1 or 2 allied font,
// 3 logo file.
int font_probe(int list, const char* name, const char* dir_name);
// The kind bits of the font's directory entry, 0 when not listed.
int font_get_kind(int list, const char* dir_name, const char* name);
// Nonzero when the logo file has a preview picture.
int16_t font_has_preview(FontHandle* h);
// The preview picture of such a logo file, read anew: an image the caller
// frees (bmp_free, render/bitmaps/bmpimage.h), or a negative value when
// the font has none or it cannot be read.
int32_t font_get_preview(FontHandle* h);
// The vector objects of a logo file as a new container the caller owns, or
// null.
OutlineContainer* font_get_objects(FontHandle* h);

// The metrics of a character's glyph into out; grows the point buffer to
// the glyph's point count + 100 when needed. 0, the driver's negative
// answer, GLYPH_ERR_HANDLE, GLYPH_ERR_CODE (fine-spacing code) or
// GLYPH_ERR_NO_ROOM (the buffer cannot grow; the handle stays usable).
int glyph_get_info(FontHandle* h, const char* ch, GlyphInfo* out);
// A glyph of the character; with cache_index >= 0 and a glyph cache its
// metrics come from that cache element. Null when the character has no
// glyph.
Glyph* glyph_new(FontHandle* h, const char* ch, int cache_index);
int glyph_free(Glyph* g);
// The next points of the outline into the handle's buffer (*out): their
// number, 0 when the outline is complete, negative on failure.
int glyph_read_points(Glyph* g, GlyphPoint** out);
// The space between the two glyphs' boxes including kerning, in glyph
// units, into *out (0 on failure): the driver's answer, GLYPH_ERR_HANDLE,
// GLYPH_ERR_CODE (left) or GLYPH_ERR_RIGHT.
int glyph_pair_spacing(FontHandle* h, const char* left, const char* right, double* out, int16_t option);

// The optional cache of GlyphInfo records, one per text position.
int font_glyphcache_create(FontHandle* h);
int font_glyphcache_add(FontHandle* h, GlyphInfo info);
int font_glyphcache_free(FontHandle* h);
