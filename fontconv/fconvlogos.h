// The converters of other vendors' vector logos into the program's own
// logo files (.LGO of layout 0x400, exchange/logo.h) with a path index and
// a preview picture: the allied system's logos, Grafitronic logos, the
// program's own logos in big-endian byte order and the logos of its
// version 2.x.
//
// Each has the form of FconvConverter (fontconv/fconvtype.h) and the
// results of fontconv/fconvfonts.h: the source is read whole and checked,
// the logo is built in memory (point records that pass through a
// temporary file "TEMP-*.$$$" in the private temporary directory, which is
// removed at the end) and written through a temporary file beside the
// target, so a damaged source leaves no target.
//
// User-interface thread only (progress through fconv_progress).
#pragma once

#include <string>

int fconv_ik_logo(const char* source, const char* target, std::string* why);
int fconv_grafitronic_logo(const char* source, const char* target, std::string* why);
int fconv_swapped_logo(const char* source, const char* target, std::string* why);
int fconv_old_logo(const char* source, const char* target, std::string* why);
