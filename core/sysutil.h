// Small utilities shared by many components: the numbered fatal-error
// report, trimming of fixed-width name fields, directory creation, point
// rotation and the Windows <-> DOS code-page conversion of texts.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <string>

struct ColorSpec;

// Shows "fatal error # code (sub_code) ! CONTACT YOUR DEALER FOR SUPPORT"
// and ends the program.
[[noreturn]] void app_fatal_error(int code, int sub_code);

// Cuts the text at the first blank, CR or LF at or after its second
// character. 1 for a non-empty text, 0 for an empty (or null) one.
int sys_trim_right(char* text);

// 0 when the two specifications name the same file (names compared with
// case, then the directories), -1 otherwise.
int sys_compare_filespec(const FILE_SPEC* a, const FILE_SPEC* b);
// 0 when the directories' texts are equal apart from one trailing '/'.
int sys_compare_dir(const DIRECTORY* a, const DIRECTORY* b);
// Splits a path at its last '/' into directory and name; the whole record
// is set in every case (all empty for an empty path). 0, or -1 when the
// directory or the name does not fit a file specification.
int sys_path_to_filespec(const char* path, FILE_SPEC* fs);
// The path of a file specification into path (room for 1256 characters). With
// shorten, a path longer than 32 characters keeps its first one or two
// folders, then "...". 0, or -1 when the directory cannot be converted.
int sys_filespec_to_path(const FILE_SPEC* fs, char* path, int16_t shorten);
// The path of a FILE_SPEC as one text ("" without one, or when its
// directory or name is not a proper text): the one conversion every module
// uses that opens a file it holds as a FILE_SPEC.
std::string sys_spec_path(const FILE_SPEC* fs);
// The size of a toolkit font.
long sys_font_size(XVT_FNTID font);

// Creates a directory with every missing parent. 0 created, 1 existed
// already, -1 cannot be created (no parent to try, or the system refused),
// -2 the missing parent would be the root.
int sys_make_dirs(const char* path);

// The name a user typed into a save or export dialog, given its type's
// extension: kept as typed when it ends in that extension (in any case);
// otherwise "." and the extension in lower case are appended (a trailing
// "." is dropped first, and a final extension equal to `replaced`, in any
// case, is replaced). Nothing before the last '.' is ever cut, so that
// "Müller.Schild.mor" stays itself and never becomes "Müller.MOR".
std::string sys_name_with_ext(const std::string& typed, const char* ext, const char* replaced = nullptr);

// Rotates (x, y) counter-clockwise by angle degrees about (cx, cy), y up.
// Returns 1.
int sys_rotate_point(double& x, double& y, double angle, double cx, double cy);

// In place Windows-1252 -> CP850 (with the euro sign carried as 0xFE
// before conversion) and back. Return the length of the text.
int sys_ansi_to_oem(char* text);
int sys_oem_to_ansi(char* text);

// A colour without a model whose name has the CMYK form (at least three
// '/') becomes a CMYK colour (model 1). 0, -10 for a missing record, -20
// for an empty name.
int sys_colorspec_fix_model(ColorSpec* spec);
// The drawing colour 0xRRGGBB of a colour record: an RGB colour as it is
// (negative components as 0), any other read as CMYK in percent with each
// of red, green and blue = ceil(max(0, 100 - c - k) x 2.55) from its own
// component. 0 for a missing record.
uint32_t sys_colorspec_to_colorref(const ColorSpec* spec);
