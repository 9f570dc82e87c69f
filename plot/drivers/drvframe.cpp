// Where the commands of each language's stream end, read from the bytes
// alone (a file sent as it is: no writer tells the ends). The families
// name their framing in their class record (or a row, where a family's
// languages differ); every framing answers the length of the command
// that begins at the bytes given, 0 while more must come first. A byte
// that begins no command of the language is a command of its own.
#include "plot/drivers/drvclass.h"

#include <cctype>
#include <cstring>

namespace {

bool in(unsigned char c, const char* set)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}

// The length up to and including the first byte of ends from `from` on;
// the rest at the stream's end, else 0.
size_t through(const unsigned char* at, size_t n, bool at_end, size_t from, const char* ends)
{
    for (size_t i = from; i < n; ++i)
        if (in(at[i], ends)) return i + 1;
    return at_end ? n : 0;
}

bool number_byte(unsigned char c)
{
    return std::isdigit(c) || c == '-' || c == '+' || c == '.';
}

// A number from i on: where it ends (n when it may go on past the bytes
// given).
size_t number_end(const unsigned char* at, size_t n, size_t i)
{
    while (i < n && number_byte(at[i])) ++i;
    return i;
}

// A pair "<lead>x,y" at at: its length, 0 while more must come.
size_t pair(const unsigned char* at, size_t n, bool at_end)
{
    size_t i = number_end(at, n, 1);
    if (i < n && at[i] == ',') i = number_end(at, n, i + 1);
    if (i < n) return i;
    return at_end ? n : 0;
}

bool hpgl_letter(unsigned char c)
{
    return std::isalpha(c) != 0;
}

// A command that ended at i: with the line end that follows it.
size_t with_line_end(const unsigned char* at, size_t n, bool at_end, size_t i)
{
    while (i < n && in(at[i], "\r\n")) ++i;
    return i < n || at_end ? i : 0;
}

}  // namespace

// HPGL: a mnemonic of two letters and its parameters, up to ";" or a line
// end (with the line end after it) or the next mnemonic; separators
// before it are its own. A label's text ("LB", "BL", "WD") runs to its
// ETX, an encoded polyline's ("PE") and a symbol's ("SM") to their ";".
size_t drv_command_hpgl(const unsigned char* at, size_t n, bool at_end)
{
    size_t i = 0;
    while (i < n && in(at[i], " \r\n;,")) ++i;
    if (i == n) return at_end ? n : 0;
    if (!hpgl_letter(at[i])) return i + 1;
    if (i + 1 >= n) return at_end ? n : 0;
    char name[3] = {char(std::toupper(at[i])), char(std::toupper(at[i + 1])), 0};
    if (!hpgl_letter(at[i + 1])) return i + 1;
    i += 2;
    const bool label = !std::strcmp(name, "LB") || !std::strcmp(name, "BL") || !std::strcmp(name, "WD");
    const bool coded = !std::strcmp(name, "PE") || !std::strcmp(name, "SM");
    for (; i < n; ++i) {
        const unsigned char c = at[i];
        if (label ? c == 0x03 : coded ? c == ';' : in(c, ";\n")) return with_line_end(at, n, at_end, i + 1);
        if (!label && !coded && hpgl_letter(c)) return i;
    }
    return at_end ? n : 0;
}

size_t drv_command_line(const unsigned char* at, size_t n, bool at_end)
{
    return through(at, n, at_end, 0, "\n");
}

size_t drv_command_cr(const unsigned char* at, size_t n, bool at_end)
{
    return through(at, n, at_end, 0, "\r");
}

size_t drv_command_comma(const unsigned char* at, size_t n, bool at_end)
{
    return through(at, n, at_end, 0, ",");
}

// "U", "D", ",x,y" (languages 13, 18, 35).
size_t drv_command_comma_pairs(const unsigned char* at, size_t n, bool at_end)
{
    return n > 0 && at[0] == ',' ? pair(at, n, at_end) : (n > 0 ? 1 : 0);
}

// "U", "D", " x,y" (language 43).
size_t drv_command_blank_pairs(const unsigned char* at, size_t n, bool at_end)
{
    return n > 0 && at[0] == ' ' ? pair(at, n, at_end) : (n > 0 ? 1 : 0);
}

// "Mx,y", "Dx,y" (language 24).
size_t drv_command_letter_pairs(const unsigned char* at, size_t n, bool at_end)
{
    return n > 0 && (at[0] == 'M' || at[0] == 'D') ? pair(at, n, at_end) : (n > 0 ? 1 : 0);
}

// ENQ alone, else a line (language 14).
size_t drv_command_acknowledged(const unsigned char* at, size_t n, bool at_end)
{
    return n > 0 && at[0] == 0x05 ? 1 : drv_command_line(at, n, at_end);
}

// A frame STX ... ETX (language 28).
size_t drv_command_framed(const unsigned char* at, size_t n, bool at_end)
{
    return n > 0 && at[0] == 0x02 ? through(at, n, at_end, 1, "\x03") : (n > 0 ? 1 : 0);
}

namespace {

// A binary command of a length its lead byte tells (0: no command).
size_t by_lead(size_t n, bool at_end, size_t length)
{
    if (n == 0) return 0;
    if (length == 0) return 1;
    if (n >= length) return length;
    return at_end ? n : 0;
}

}  // namespace

// Six-byte packets led by ">" or "=" (languages 9, 15).
size_t drv_command_packet6(const unsigned char* at, size_t n, bool at_end)
{
    return by_lead(n, at_end, n > 0 && (at[0] == '>' || at[0] == '=') ? 6 : 0);
}

// Nine-byte packets led by "G", "P", "T", "U" or "<" (language 10).
size_t drv_command_packet8(const unsigned char* at, size_t n, bool at_end)
{
    return by_lead(n, at_end, n > 0 && in(at[0], "GPTU<") ? 9 : 0);
}

// Language 25: absolute moves of 10 bytes led by "0", relative steps of 7
// led by 0x20, 0x21 or 0x28 to 0x2E, two-byte commands led by "f", "b",
// "`", "g" or "h", the letters "U" and "T".
size_t drv_command_zaxis(const unsigned char* at, size_t n, bool at_end)
{
    if (n == 0) return 0;
    const unsigned char c = at[0];
    const size_t length = c == '0'                                           ? 10
                          : (c == 0x20 || c == 0x21 || (c >= 0x28 && c <= 0x2E)) ? 7
                          : in(c, "fb`gh")                                   ? 2
                                                                             : 1;
    return by_lead(n, at_end, length);
}

// Language 26: the job record 0xFF with its 16-bit length, a path's
// header 0x00 0x20 with its point count and 13 bytes a point, the end
// record 0xFE of 13 bytes.
size_t drv_command_records(const unsigned char* at, size_t n, bool at_end)
{
    if (n == 0) return 0;
    if (at[0] == 0xFF) return n >= 4 ? by_lead(n, at_end, 4 + (at[2] | size_t(at[3]) << 8)) : (at_end ? n : 0);
    if (at[0] == 0xFE) return by_lead(n, at_end, 13);
    if (at[0] != 0x00) return 1;
    if (n < 5) return at_end ? n : 0;
    return at[1] == 0x20 ? by_lead(n, at_end, 35 + 13 * (at[3] | size_t(at[4]) << 8)) : 1;
}

// Language 31: the byte 0x01 alone, frames 0x02 with their length in
// their fourth byte.
size_t drv_command_punch(const unsigned char* at, size_t n, bool at_end)
{
    if (n == 0) return 0;
    if (at[0] != 0x02) return 1;
    if (n < 4) return at_end ? n : 0;
    return by_lead(n, at_end, at[3] < 4 ? 4 : at[3]);
}
