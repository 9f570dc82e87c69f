// The template-driven G-code writer (languages 44 and 52): job texts, line
// numbering and up to 20 user variables from the INIT file's sections
// "I", "E", "U", "D", "N" and "V"; every text goes out through drv44_send,
// which expands the variable references and numbers the lines.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstddef>
#include <cstdint>

struct PortChannel;

constexpr int TPL_TEXT_SIZE = 2048;
constexpr int TPL_WORK_SIZE = 4096;
constexpr int TPL_VARS = 20;
constexpr int TPL_NAME_SIZE = 64;
constexpr int TPL_VALUE_SIZE = 256;
constexpr int TPL_FORMAT_SIZE = 64;

enum : int { TPL_INIT = 0, TPL_END = 1, TPL_UP = 2, TPL_DOWN = 3, TPL_RECIPE = 4, TPL_TEXTS = 5 };

struct Drv44Record {
    char text[TPL_TEXTS][TPL_TEXT_SIZE];  // TPL_*: "I", "E", "U", "D", "N"
    int32_t number, start, largest, step;
    int16_t numbering_on;
    int16_t variables_on;
    char format[TPL_FORMAT_SIZE];  // the line number's form, "N%d" by default
    char prefix[TPL_FORMAT_SIZE];  // lines beginning with it go out without number
    char value[TPL_VARS][TPL_VALUE_SIZE];
    char name[TPL_VARS][TPL_NAME_SIZE];
    int16_t ask[TPL_VARS];
};

// Reads the numbering recipe (the "N" text) into the record: numbering off
// for a recipe of 10 characters or fewer.
void drv44_read_recipe(Drv44Record* r, const char* recipe);
// Reads the variable table (the "V" text): variables off for a table of
// 10 characters or fewer.
void drv44_read_variables(Drv44Record* r, const char* table);
// Replaces the variable references ("@" and a number 1..20, two digits
// taken before one) in text (size bytes) by the values. A value's own
// references are expanded too, but never a variable inside its own
// expansion (that reference stays as it stands), and the work is bounded;
// the result is cut at size - 1 characters. The new length.
int drv44_substitute(const Drv44Record* r, char* text, int size);
// Prints a line number with the recipe's number form: a text with
// exactly one integer conversion ("%d" or "%i" with optional flags, width
// and precision of at most two digits each, "%%" for a percent sign). Any
// other form prints as "N%d" (core/textfmt.h checks it).
void drv44_format_number(const char* format, long number, char* out, size_t size);
// The writer's one sender (the record's variables and numbering).
int drv44_send(PortChannel* ch, const char* text, int32_t length);

// Dialog 188: the asked variables (at most 10) edited; 1 on "OK".
int drv44_dialog_run(Drv44Record* r);
long drv44_dialog(WINDOW dlg, EVENT* ev);
