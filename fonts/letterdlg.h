// The letter record of letter writing and reading (LetterParams) and the
// letter dialog (170) that fills it: font, letter and measures before a
// letter is stored into an own font or loaded from a font. User-interface
// thread only.
#pragma once

#include <cstdint>

struct DocContext;

struct LetterParams {
    DocContext* doc = nullptr;  // the point editor's window
    char directory[32] = {};
    char font_name[64] = {};
    int32_t list = 0;                 // font list of the letter's font
    double width = 0, height = 0;     // millimetres
    double left_space = 0, right_space = 0;  // storing
    double x = 0, y = 0;              // reading: where the origin goes
    int32_t spacing_mode = 0;         // 0 leave, 1 letter, 2 whole table
    uint8_t character = ' ';          // 254 for the euro sign
    int16_t create_font = 0;          // the user agreed to create the font
    int16_t read_mode = 0;            // 1 reading, 0 storing
    int16_t use_metrics = 0;          // reading: frame and spacing from the glyph
};

enum {
    DLG_LETTER = 170,
    LTD_LIST = 4,
    LTD_PREVIEW = 5,
    LTD_NAME = 6,
    LTD_LETTER = 7,
    LTD_HEIGHT = 8,
    LTD_WIDTH = 9,
    LTD_VALUE1 = 10,
    LTD_VALUE2 = 11,
    LTD_MODE0 = 12,
    LTD_MODE_LABEL = 19,
    LTD_METRICS = 21,
    LTD_DUPLICATE = 22,
    LTD_DIRS = 23,
    LTD_VALUES_LABEL = 18,
};
// The euro sign's letter code, and its Windows code in the letter field.
constexpr uint8_t LETTER_EURO = 254;
constexpr uint8_t LETTER_EURO_WINDOWS = 0x80;

// Copies the own font under a name the user gives in the name dialog:
// font_name (64 bytes) and directory (32 bytes) in, the copy's out. 0, or
// -1 cancelled (or no name dialog), -10 a path cannot be made (a name that
// is not a plain file name is refused), -20 the copy failed.
int fnt_duplicate_font(char* font_name, char* directory);
// The name dialog of the windows above the fonts (ui/valuedlg.h
// dlg_import_name): kind, name and directory in and out, title string or
// text; 1 after OK. Null empties the slot.
typedef int (*FntNameDialog)(int32_t kind, char* name, char* directory, int title_id, const char* title_text);
void fnt_set_name_dialog(FntNameDialog dialog);

// Dialog 170 modally: 1 after OK (the record filled), 0 after cancel.
int fnt_letter_dlg(LetterParams* params);
