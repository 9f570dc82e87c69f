// Numbers of dialog fields exchanged strictly, as the class dialogs do: a
// field whose text is not a number (or lies outside a range) is refused
// with the standard message, its field gets the focus, and the caller
// keeps the dialog open.
#pragma once

#include "platform/toolkit/xvt.h"

// The number in field item (decimal comma accepted, blanks around it
// allowed) into *out: 1, or 0 after telling the user (out unchanged).
int dlg_take_double(WINDOW dlg, int item, double* out);
// The same, refused outside lo .. hi.
int dlg_take_double_in(WINDOW dlg, int item, double lo, double hi, double* out);
// A whole number.
int dlg_take_int_in(WINDOW dlg, int item, int lo, int hi, int* out);
// The text as a number: 1 when all of it is one.
int dlg_parse_number(const char* text, double* out);
