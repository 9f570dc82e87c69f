// The colour mixer: a colour set as CMYK percentages or as RGB values next
// to the toolkit's colour picker, and the conversions between the two forms
// in hundredths that it works with.
#pragma once

#include <cstdint>

struct ColorSpec;

// Converts arrays of colour records in hundredths. A record is four
// unsigned 16-bit values: RGB {red, green, blue, unused} on the 0..25500
// scale, CMYK {c, m, y, k} on 0..10000.
class CColorTransfer {
  public:
    enum : int { KIND_RGB = 2, KIND_CMYK = 7 };
    virtual ~CColorTransfer() = default;

    // Sets the kinds, the number of records and the records.
    void set(int source_kind, int target_kind, int records, const uint16_t* from, uint16_t* to);
    // Converts every record: CMYK to RGB: channel = (10000 - min(partner +
    // k, 10000)) x 2.55 truncated, at most 25500; RGB to CMYK: a = (25500 -
    // red) x 0.39215686274509803 truncated (b, c likewise), k the least of
    // them, the others less k. False for kinds it does not convert.
    bool convert() const;

    int source = KIND_RGB;
    int target = KIND_CMYK;
    int count = 0;
    const uint16_t* from = nullptr;
    uint16_t* to = nullptr;
};

// A value in hundredths as the mixer shows it: value / 100 rounded, a
// fraction below 0.500001 toward zero, from it on away from zero.
int col_display_round(int hundredths);

// What the mixer answers: OK on a colour the user changed, or OK on the
// colour as it came (the record is then exactly as it came, its name,
// model and packed value untouched by any conversion).
enum : int {
    COL_MIXER_CHANGED = 1,
    COL_MIXER_UNTOUCHED = 2,
};

// Runs the mixer on the record. A record of model 0 with a packed value
// (0x00RRGGBB) is first made the RGB record of that value. Model 2 starts
// in RGB mode, any other in CMYK mode; a CMYK record made from its packed
// value shows that value's red, green and blue. After OK on a changed
// colour the record holds model 2 and r, g, b (k 0), or model 1 and c, m,
// y, k, as last set; name, value and source stay: COL_MIXER_CHANGED. OK
// with the colour as it came: COL_MIXER_UNTOUCHED. 0 otherwise.
int col_cmyk_dialog(ColorSpec* colour, const int32_t* packed);

// The dialog's resource number.
constexpr int DLG_COLOR_MIXER = 9062;
