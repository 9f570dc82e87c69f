// Character sets. The program's own text is Windows-1252, one byte per
// character; the DOS (OEM) code page of older files is CP850. UTF-8 is met
// only at the edges (toolkit, file names, environment, terminal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One Windows-1252 byte as a Unicode code point (U+FFFD for the five
// unassigned bytes).
uint32_t cp1252_to_unicode(uint8_t b);
// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int unicode_to_cp1252(uint32_t cp);

// The capital of a Windows-1252 letter (the byte itself for anything else).
uint8_t cp1252_upper(uint8_t b);
// Compares two texts without regard to the case of Windows-1252 letters,
// like strcmp (n: at most that many characters).
int cp1252_casecmp(const char* a, const char* b);
int cp1252_ncasecmp(const char* a, const char* b, size_t n);

std::string cp1252_to_utf8(std::string_view text);
// Characters that Windows-1252 lacks, and malformed UTF-8, become the
// replacement byte.
std::string utf8_to_cp1252(std::string_view text, char replacement = '?');
// True when every character of a valid UTF-8 text exists in Windows-1252.
bool utf8_fits_cp1252(std::string_view text);

// Byte by byte between Windows-1252 and CP850; a character the other page
// lacks becomes the replacement byte.
uint8_t cp1252_to_cp850(uint8_t b, uint8_t replacement = '?');
uint8_t cp850_to_cp1252(uint8_t b, uint8_t replacement = '?');
// For a Windows-1252 character that CP850 lacks, the one CP850 has that
// reads nearest to it: a hyphen for the en and em dash, straight quotes
// for the typographic ones, < and > for the single guillemets, a letter
// without its caron, ^ and ~ for the lone accents. -1 when none reads near
// enough (the ellipsis, daggers, per mille, bullet, trade mark, the
// ligatures Œ and œ, the euro sign) and for a character CP850 has.
int cp1252_nearest_cp850(uint8_t b);
std::string cp850_to_utf8(std::string_view text);
