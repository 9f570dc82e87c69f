// Checked formatting of texts the program does not write itself: string
// resources (a language pack may replace them) and texts from settings or
// description files. Such a text serves as a printf format only when its
// conversions are exactly those of the program's own original, a literal
// at the call whose arguments the compiler checks; any other text gives
// way to the original, so a translation with a wrong "%" can neither read
// arguments that are not there nor write through "%n".
#pragma once

#include <cstddef>

// True when text has the conversions of original, in the same order and
// of the same kind (d or i; u; o; x or X; c; s; p; e, f, g or a in either
// case; each with the same length modifier), and nothing else a format
// may do: no "%n", no "*" for a width or precision, no argument positions
// ("%1$s"), widths and precisions of at most two digits. Flags, widths
// and precisions may differ from the original's. "%%" is a percent sign.
// A null text matches nothing; original must itself be a valid format.
bool textfmt_matches(const char* text, const char* original);

// Formats text with the arguments into out (cut to size) when it matches
// original, else original itself. The length vsnprintf reports.
int textfmt_format(char* out, size_t size, const char* text, const char* original, ...)
    __attribute__((format(printf, 4, 5)));

// The same with string resource id as the text: the text now in force
// (a language pack's or the program's own), else the program's own text of
// that id, else original; the first that matches original is formatted.
int textfmt_res(char* out, size_t size, int id, const char* original, ...) __attribute__((format(printf, 4, 5)));
