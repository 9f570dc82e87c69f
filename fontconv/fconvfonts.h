// The converters of other vendors' vector fonts into the program's own
// font files (.FNT, fonts/fntfile.h, 145 characters, magic "FFQQ"): the
// allied system's fonts (.IK with an optional .DK kerning file beside it),
// FDS fonts, the program's own fonts in big-endian byte order and the
// three-file fonts of its version 2.x (.INX, .SPT, .DAT).
//
// Every converter has the form of FconvConverter (fontconv/fconvtype.h):
// the source path, the target path, and the reason in *why. It reads the
// source whole, checks every count, offset, block number and point count
// against it, builds the font in memory and writes it through a temporary
// file beside the target: a damaged source fails with a reason naming the
// file and leaves no target. 0 converted, FCONV_NOTED converted with a
// note in *why, negative on failure.
//
// User-interface thread only (progress through fconv_progress).
#pragma once

#include <string>

enum {
    FCONV_NOTED = 1,        // converted; *why holds a note for the end report
    FCONV_ERR_SOURCE = -1,  // the source cannot be read or is damaged
    FCONV_ERR_MEMORY = -2,
    FCONV_ERR_TARGET = -3,
};

// The allied system's font: `source` is its .IK file; <base>.DK beside it
// (base: the name cut at its first '.') gives the kerning. A font with
// fewer than 26 glyphs of the slot table's names is a symbol font, its
// glyphs placed from slot 33 on; of more than 112 distinct names the
// first 112 are converted and the note names the others.
int fconv_ik_font(const char* source, const char* target, std::string* why);
// An FDS font.
int fconv_fds_font(const char* source, const char* target, std::string* why);
// The program's own font in big-endian byte order.
int fconv_swapped_font(const char* source, const char* target, std::string* why);
// A 2.x font: `source` is the base path (without extension) of its .INX,
// .SPT and .DAT files.
int fconv_old_font(const char* source, const char* target, std::string* why);

// The allied system's name of a slot (three RAD-50 characters, null for
// none) and the character code whose kerning the slot uses.
struct FconvIkSlot {
    const char* name;
    int kern_code;
};
extern const FconvIkSlot fconv_ik_slots[145];
