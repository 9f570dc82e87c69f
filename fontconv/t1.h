// PostScript Type 1 fonts into the program's own font files (.FNT, written
// through fonts/fntfile.h): the detector of the converter's type list, the
// conversion with its two text temporary files, and the kerning read from
// the font's AFM file.
//
// Sources: the binary segment form (PFB: 0x80 0x01 text, 0x80 0x02 binary
// segments, 0x80 0x03 end) and the raw form (text from byte 0 up to and
// including "eexec" and its white space, the encrypted part in binary or
// hexadecimal, then the 512 zeros and "cleartomark" as text).
//
// The road of a font: the encrypted part is decrypted into TEMP1 (eexec key
// 55665), every charstring of TEMP1 is decrypted (key 4330) and written as
// readable tokens into TEMP2, the glyphs of 146 slots are interpreted from
// TEMP2 into points (curves sampled into spline points, corners found by
// angles), scaled to a letter height of 9600 units, and the kerning table
// is filled from the glyphs' spacing and the AFM's KPX pairs. Both
// temporary files live in the program's private temporary directory under
// names of their own per conversion and are removed at the end, whatever
// the result. The target is written as a whole into a temporary file beside
// it and renamed over it, so a failed conversion leaves no partial target.
//
// Limits: 2000 points per glyph, input lines of 16000 characters, 10 levels
// of nested subroutines; a font beyond them fails with a reason that names
// the glyph or the line.
//
// User-interface thread only: the conversion shows its progress through
// the converter's progress bar and may open the AFM file dialog.
#pragma once

#include <string>

// Results of t1_convert.
enum {
    T1_OK = 0,
    T1_NOTED = 1,  // converted; the reason holds a note (no AFM file, glyphs left out)
    T1_ERR_SOURCE = -10,  // the font file cannot be read
    T1_ERR_TEMP = -20,    // a temporary file cannot be made or written
    T1_ERR_FONT = -30,    // the font is damaged or beyond a limit
    T1_ERR_TARGET = -40,  // the target cannot be written
};

constexpr int T1_MAX_POINTS = 2000;   // points of one glyph
constexpr int T1_MAX_LINE = 16000;    // characters of one input line
constexpr int T1_MAX_NESTING = 10;    // subroutine calls inside each other
constexpr double T1_HEIGHT = 9600.0;  // font units of the reference letter's height
constexpr int T1_SLOTS = 146;         // glyphs of a converted font, the euro sign the last

// True when the file starts as a Type 1 font: "%!FontType1",
// "%!PS-AdobeFont-1.0" or "%!PS-AdobeFont :" at byte 6 (behind the header
// of a PFB segment) or at byte 0 (the raw form).
bool t1_is_type1(const char* path);

// Converts the font at `source` into the .FNT file `target` (full paths or
// relative to the current directory). T1_OK, or a negative T1_ERR_* with
// the reason in *why (English, naming the file or glyph). The AFM file is
// looked for as "<source base>.AFM" or "<source base>.afm" beside the
// font, then in the AFM directory; when neither holds it, the AFM file
// dialog asks (cancelled: the kerning comes from the spacing alone).
int t1_convert(const char* source, const char* target, std::string* why);

// The directory where AFM files are looked for after the font's own: the
// source directory of the first conversion of the run, then the directory
// of a file chosen in the AFM dialog. "" forgets it.
void t1_set_afm_dir(const char* dir);
const std::string& t1_afm_dir();
