// The logo-library glyph driver: the logo files (.LGO, exchange/logo.h) of
// the logo directories (font list 1) serve as symbols through the glyph
// API. One file is one glyph, whatever character is asked for: the driver
// reads the header of any layout at open, checks it against the file's
// length (a damaged file is refused and the user told, naming it), and
// delivers the outline points as glyph points. Files of layout 0x500 hold
// vector objects and a preview picture instead of points.
//
// Glyph units: the logo's own height from the header; the font units the
// driver reports (selector 4) are 9600.
//
// User-interface thread only.
#pragma once

#include "exchange/logo.h"
#include "fonts/drivers/glyphdrv.h"

#include <cstdint>
#include <memory>
#include <string>

struct OutlineContainer;

// Kind bits of logo files in the logo lists, and the driver's filter.
constexpr int16_t LGO_KIND = 0x0003;
constexpr const char* LGO_FILTER = "*.LGO,0x0003";
// Point records of the read buffer (halved while memory is short).
constexpr int32_t LGO_READ_RECORDS = 1000;
// The font units reported for logo files.
constexpr float LGO_FONT_UNITS = 9600.0f;

// One open logo file: the driver's record that the font manager keeps.
struct LgoGlyphFile {
    int fd;                             // open for reading; -1 when closed
    std::string path;                   // as opened, with extension
    LgoLayout layout;                   // the header as read and checked at open
    std::unique_ptr<uint8_t[]> buffer;  // read buffer for point records
    int32_t point_capacity;             // records that fit the buffer
    GlyphInfo info;                     // the metrics answered for every character
    int16_t full_points;                // 1 for layout 0x400 (10-byte glyph points)
    int16_t has_objects;                // 1 for layout 0x500 (objects and preview)
};

extern const GlyphDriverClass lgo_driver_class;

// Registers (removes) the driver on the bus at priority 9001; 0.
int font_lgo_init();
int font_lgo_exit();
// The driver's bus callback.
int font_lgo_driver(uint32_t code, void* msg, intptr_t user);

// Opens a logo file; ".LGO" is appended when the file name has no '.'.
// Null when it cannot be opened (not this driver's) or is damaged (the
// user is told, naming the file).
LgoGlyphFile* font_lgo_open(const char* path);
// Closes the file and frees the record (null accepted); 0.
int font_lgo_close(LgoGlyphFile* file);
// Selector 4 with a file: 0 and the float 9600 at out (when not null);
// selector 5 with a file: the int at out = has_objects, result -1; -1
// otherwise.
int font_lgo_info(int selector, LgoGlyphFile* file, void* out);
// Writes up to *count points from point `first` into buf and lowers *count
// to the number written (none for layout 0x500, whose logos are drawn from
// their objects; fewer when the file ends early). The character is not
// used. 0, or -10 for a missing argument.
int font_lgo_points(LgoGlyphFile* file, const char* ch, GlyphPoint* buf, int first, int* count);
// 3 when the file (".LGO" appended as at open) can be opened, else 0.
int font_lgo_probe(const char* path);
// The preview picture of the file as a new image handle (the caller frees
// it with bmp_free), or a negative value when it has none or it cannot be
// read.
int32_t font_lgo_preview(LgoGlyphFile* file);
// The vector objects of a layout-0x500 file as a new container the caller
// owns; null for other layouts or when they cannot be read.
OutlineContainer* font_lgo_objects(LgoGlyphFile* file);
