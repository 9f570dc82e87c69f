// The milling job files of language 32: a .TYP file of job texts
// (sectioned as an INIT file, with "R#nn" placeholders), a .MAT table of
// material rows and a .VAR file of machine values, one base name in one
// directory; the job record that receives them.
//
// .MAT: rows "thickness,feed,height 2.5,height 5,height 7.5" in ascending
// thickness. .VAR: lines "a,b" of which b counts: travel height, plunge
// feed, a third value (not read for base names whose 6th and 7th
// characters are "FR"). Every reader is bounded by its buffer; a line
// that does not read leaves its values.
#pragma once

#include <cstddef>
#include <cstdint>

struct FILE_SPEC;

constexpr int MILL_PARAMS = 9;
constexpr int MILL_TEXTS = 6;
constexpr int MILL_TEXT_SIZE = 256;

// Parameters of the record.
enum : int {
    MILL_THICKNESS = 0,
    MILL_TRAVEL = 1,
    MILL_WORK_HEIGHT = 2,
    MILL_PLUNGE = 3,
    MILL_FEED = 4,
    MILL_SPINDLE = 5,
    MILL_LASER = 6,
    MILL_FEED_TENTH = 7,
    MILL_VAR3 = 8,
};
// Job texts of the record.
enum : int { MILL_TEXT_START = 0, MILL_TEXT_END = 1, MILL_TEXT_UP = 2, MILL_TEXT_DOWN = 3 };

struct Drv32Record {
    int32_t line;               // next line number
    double param[MILL_PARAMS];  // MILL_*
    int32_t focal;              // focal length 0, 1, 2: 2.5, 5, 7.5
    char text[MILL_TEXTS][MILL_TEXT_SIZE];
};

// Flags of drv32_read_sidefiles.
enum : int { MILL_READ_VALUES = 2, MILL_READ_TEXTS = 4 };

// 1 when the file spec names a .TYP file (in any case) whose .MAT and
// .VAR partners exist beside it, else 0.
int drv32_sidefiles_check(const FILE_SPEC* spec);
// Fills the writer record (a Drv32Record) from the side files of the
// job's INIT file: MILL_READ_VALUES the .VAR and .MAT values, with
// MILL_READ_TEXTS the .TYP texts. 0 when the INIT file's directory cannot
// be named, its name has no "." or a side file does not open (what was
// read stays); 1 when the INIT file is off or the set is incomplete
// (nothing read), and when everything was read.
int drv32_read_sidefiles(int flags);
// Replaces every placeholder of a job text (MILL_TEXT_SIZE bytes) in
// place: "R#00" is removed, a number of the table becomes its parameter
// rounded to a whole number, any other "R#" stays as it stands. The text
// never grows beyond its size.
void drv32_fill_placeholders(char* text, const double* param);

// The readers on bytes (the files' contents).
// The .VAR values into param.
void mill_read_var(const char* data, size_t size, bool third, double* param);
// The .MAT row for the thickness into row (five numbers; zeros for a
// thickness of 0 or less).
void mill_read_mat(const char* data, size_t size, double thickness, double* row);
