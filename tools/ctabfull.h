// The colour-table popup: every colour of a table as a grid of swatches
// above the place the user clicked; the swatch clicked is the choice. The
// popup is dialog 206 without a frame, its pointer trapped while it is
// open, so that a click outside it reaches it (and cancels it). Slides in
// and out become a plain show and hide.
//
// User-interface thread only.
#pragma once

#include "core/colour.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <vector>

struct ArryHeader;

constexpr int CTABFULL_DIALOG = 206;
constexpr int CTABFULL_NAME = 333;  // the text naming the colour under the pointer

// Shows the colours (ColorSpec records) in a popup over the anchor
// rectangle (screen pixels), not left of min_left. The index of the colour
// clicked, -1 when the popup was left without a choice. owner, a and b are
// not used.
int dlg_ctab_full(WINDOW owner, ArryHeader* table, int left, int top, int right, int bottom, int min_left, int a,
                  int b);

// One swatch: its rectangle in the popup's client pixels and its colour.
class CStaticColored {
  public:
    RCT rect{};
    ColorSpec colour{};
    void SetColor(const ColorSpec* spec);
    // Fills the whole rectangle with the colour on the window.
    void DrawItem(WINDOW win) const;
};

// Where the popup goes and how its swatches lie: window rectangle in
// screen pixels (left, top and the size), columns, rows, swatch size.
struct CTabFullLayout {
    int left = 0, top = 0, width = 0, height = 0;
    int cols = 1, rows = 1, s = 24;
};

class CDlgCTabFull {
  public:
    int32_t show_flags = 0x40008;  // slide bottom to top (shown plainly here)
    int32_t hide_flags = 0x40004;
    int32_t show_time = 200;
    int32_t hide_time = 100;

    void SetParams(int left, int top, int right, int bottom, int min_left);
    void SetColorTable(ArryHeader* table);
    int GetChosen() const { return chosen_; }
    // The popup's place and grid for the table's colours.
    CTabFullLayout Layout() const;
    // Builds the swatches of the layout (client pixels).
    void BuildSwatches(const CTabFullLayout& l);
    // The first swatch whose rectangle holds the point (client pixels), -1.
    int HitTest(PNT p) const;
    // The text for the point: name, ":", "CMYK" or "RGB"; "" off swatches.
    std::string NameAt(PNT p) const;
    void OnMouseMove(WINDOW dlg, PNT p);
    // 1 when the click ended the popup (chosen set for a swatch).
    int OnLButtonUp(WINDOW dlg, PNT p);
    const std::vector<CStaticColored>& swatches() const { return swatches_; }
    ArryHeader* table() const { return table_; }

  private:
    ArryHeader* table_ = nullptr;
    std::vector<CStaticColored> swatches_;
    int32_t chosen_ = -1;
    int32_t anchor_[4] = {0, 0, 0, 0};
    int32_t min_left_ = 0;
};

// The popup's event handler (the dialog's app data is its CDlgCTabFull).
long ctabfull_dlg(WINDOW dlg, EVENT* ep);
