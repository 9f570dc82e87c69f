// The colour-table popup: the layout of its swatches over the anchor, the
// name of the colour under the pointer, the click that chooses.
#include "tools/ctabfull.h"

#include "core/arry.h"
#include "core/dlg.h"
#include "core/sysutil.h"

#include <algorithm>
#include <string>

namespace {

constexpr int SWATCH = 24;      // pixels, before any shrinking
constexpr int SIDE_IN = 20;     // the popup starts this far inside the anchor
constexpr int ABOVE = 2;        // its bottom this far below the anchor's top
constexpr int STEP = 50;        // narrower or further left per step
constexpr int TOP_MARGIN = 50;  // the least distance to the screen's top
constexpr int MIN_SWATCH = 10;
constexpr int FRAME_W = 9, FRAME_H = 49;   // the window around the swatches
constexpr int GRID_LEFT = 5, GRID_TOP = 40;  // the first swatch in the window

int colour_count(ArryHeader* table)
{
    // A missing table counts as empty, so Layout and BuildSwatches need no null test of their own.
    return table ? int(arry_count(table)) : 0;
}

// Columns and rows for n colours in a width, and the window's size.
void fit(CTabFullLayout& l, int right, int bottom, int n)
{
    // Each swatch takes s + 1 pixels, the extra one being the gap to its neighbour. A width of 360
    // at size 24 gives 360 / 25 = 14 columns; 40 colours then need (40 + 13) / 14 = 3 rows, and
    // the window becomes 14 * 25 + 9 = 359 wide and 3 * 25 + 49 = 124 high. The lower limit of 1
    // keeps a narrow anchor from causing a division by zero in the next line.
    l.cols = std::max(1, (right - l.left) / (l.s + 1));
    l.rows = std::max(1, (n + l.cols - 1) / l.cols);
    l.width = l.cols * l.s + l.cols + FRAME_W;
    l.height = l.rows * l.s + l.rows + FRAME_H;
    // The bottom edge is fixed, so more rows make the popup grow upwards.
    l.top = bottom - l.height;
}

}  // namespace

// ------------------------------------------------------------ swatch

void CStaticColored::SetColor(const ColorSpec* spec)
{
    // Null leaves the present colour as it is.
    if (spec) col_spec_copy(spec, &colour);
}

void CStaticColored::DrawItem(WINDOW win) const
{
    int32_t rgb = 0;
    col_spec_to_rgb(&colour, &rgb);
    const COLOR c = XVT_MAKE_COLOR((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    CBRUSH brush{PAT_SOLID, c};
    // The pen has the colour of the fill, so the swatch shows no outline.
    CPEN pen{1, PAT_SOLID, P_SOLID, c};
    xvt_dwin_set_cbrush(win, &brush);
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_draw_rect(win, &rect);
}

// ------------------------------------------------------------ popup

void CDlgCTabFull::SetParams(int left, int top, int right, int bottom, int min_left)
{
    anchor_[0] = left, anchor_[1] = top, anchor_[2] = right, anchor_[3] = bottom;
    min_left_ = min_left;
}

void CDlgCTabFull::SetColorTable(ArryHeader* table)
{
    // Only the pointer is kept: the table must live until BuildSwatches has copied its colours.
    table_ = table;
}

CTabFullLayout CDlgCTabFull::Layout() const
{
    const int n = colour_count(table_);
    CTabFullLayout l;
    l.s = SWATCH;
    l.left = anchor_[0] + SIDE_IN;
    int right = anchor_[2] - SIDE_IN;
    const int bottom = anchor_[1] + ABOVE;
    fit(l, right, bottom, n);
    // The right edge moves in until there are three rows. From a width of 360, 5 colours go
    // through 14, 12, 10, 8, 6 and 4 columns to 2, which gives 3 rows. 4 colours in 2 columns give
    // just 2 rows, so the grid is set to 3 columns and 2 rows. Without that exit one or two
    // colours would never end the loop.
    while (l.rows < 3) {
        right -= STEP;
        fit(l, right, bottom, n);
        if (l.rows < 3 && l.cols < 3) {
            l.cols = 3;
            l.rows = std::max(1, (n + 2) / 3);
            l.width = 3 * l.s + 3 + FRAME_W;
            l.height = l.rows * l.s + l.rows + FRAME_H;
            l.top = bottom - l.height;
            break;
        }
    }
    // A popup too near the screen's top first grows to the left, since more columns need fewer
    // rows. Once the left edge would pass min_left_, it stays there and each pass takes 2 pixels
    // off the swatches instead. The loop ends at the latest when their size falls below
    // MIN_SWATCH, even if the top is still above the margin.
    while (l.top < TOP_MARGIN && l.s >= MIN_SWATCH) {
        l.left -= STEP;
        if (l.left < min_left_) {
            l.left = min_left_;
            l.s -= 2;
        }
        fit(l, right, bottom, n);
    }
    return l;
}

void CDlgCTabFull::BuildSwatches(const CTabFullLayout& l)
{
    swatches_.clear();
    const int n = colour_count(table_);
    for (int i = 0; i < n; ++i) {
        // The grid fills row by row, and a swatch's index stays its colour's index in the table;
        // the choice relies on that. Colour 15 in 14 columns of size 24 lies in column 1, row 1:
        // left 25 + 5 = 30, top 25 + 40 = 65.
        const int c = i % l.cols, r = i / l.cols;
        CStaticColored sw;
        sw.rect.left = short(c * (l.s + 1) + GRID_LEFT);
        sw.rect.top = short(r * (l.s + 1) + GRID_TOP);
        sw.rect.right = short(sw.rect.left + l.s);
        sw.rect.bottom = short(sw.rect.top + l.s);
        ColorSpec spec{};
        arry_get(table_, i, &spec);
        sw.SetColor(&spec);
        swatches_.push_back(sw);
    }
}

int CDlgCTabFull::HitTest(PNT p) const
{
    for (size_t i = 0; i < swatches_.size(); ++i) {
        const RCT& r = swatches_[i].rect;
        // Right and bottom are exclusive: at size 24 the first swatch covers 5 to 28 across, and
        // pixel 29 is the gap that belongs to no swatch.
        if (p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom) return int(i);
    }
    return -1;
}

std::string CDlgCTabFull::NameAt(PNT p) const
{
    const int i = HitTest(p);
    if (i < 0) return "";
    const ColorSpec& c = swatches_[size_t(i)].colour;
    return std::string(c.name) + ":" + (c.model == COLOR_MODEL_CMYK ? "CMYK" : "RGB");
}

void CDlgCTabFull::OnMouseMove(WINDOW dlg, PNT p)
{
    if (WINDOW text = xvt_win_get_ctl(dlg, CTABFULL_NAME)) xvt_vobj_set_title(text, NameAt(p).c_str());
}

int CDlgCTabFull::OnLButtonUp(WINDOW dlg, PNT p)
{
    RCT outer{};
    xvt_vobj_get_client_rect(dlg, &outer);
    if (p.h < outer.left || p.h >= outer.right || p.v < outer.top || p.v >= outer.bottom) {
        xvt_win_release_pointer();
        dlg_end_cancel(dlg);
        return 1;
    }
    const int i = HitTest(p);
    // A click on a gap or on the free border keeps the popup open and the pointer trapped.
    if (i < 0) return 0;
    chosen_ = i;
    xvt_win_release_pointer();
    dlg_end_ok(dlg);
    return 1;
}

// ------------------------------------------------------------ dialog

namespace {

void init_popup(WINDOW dlg, CDlgCTabFull* d)
{
    xvt_win_trap_pointer(dlg);
    if (!d->table()) return;
    // With nothing to choose the popup ends as cancelled, and the trap set above has to be
    // released first.
    if (colour_count(d->table()) == 0) {
        xvt_win_release_pointer();
        dlg_end_cancel(dlg);
        return;
    }
    const CTabFullLayout l = d->Layout();
    // The fields of RCT run top, left, bottom, right.
    RCT place{short(l.top), short(l.left), short(l.top + l.height), short(l.left + l.width)};
    xvt_vobj_move(dlg, &place);
    if (WINDOW text = xvt_win_get_ctl(dlg, CTABFULL_NAME)) {
        RCT r{};
        xvt_vobj_get_outer_rect(text, &r);
        const short h = short(r.bottom - r.top);
        r.left = 5;
        r.right = short(l.width - 5);
        r.bottom = short(r.top + h);
        xvt_vobj_move(text, &r);
    }
    // The swatches need the same layout that sized the window. The invalidation then brings the
    // update event that draws them.
    d->BuildSwatches(l);
    xvt_dwin_invalidate_rect(dlg, nullptr);
}

}  // namespace

long ctabfull_dlg(WINDOW dlg, EVENT* ep)
{
    auto* d = reinterpret_cast<CDlgCTabFull*>(xvt_vobj_get_data(dlg));
    if (!d) return 0;
    switch (ep->type) {
    case E_CREATE:
        init_popup(dlg, d);
        break;
    case E_UPDATE:
        for (const CStaticColored& s : d->swatches()) s.DrawItem(dlg);
        break;
    case E_MOUSE_MOVE:
        d->OnMouseMove(dlg, ep->v.mouse.where);
        break;
    case E_MOUSE_UP:
        if (ep->v.mouse.button == 0) d->OnLButtonUp(dlg, ep->v.mouse.where);
        break;
    case E_CHAR:
        if (ep->v.chr.ch == K_ESC || ep->v.chr.ch == K_ENTER) {
            xvt_win_release_pointer();
            // Enter ends the popup with OK, but only a click on a swatch sets chosen_, so the
            // caller still gets -1.
            if (ep->v.chr.ch == K_ENTER)
                dlg_end_ok(dlg);
            else
                dlg_end_cancel(dlg);
        }
        break;
    case E_CLOSE:
        xvt_win_release_pointer();
        dlg_end_cancel(dlg);
        break;
    default:
        break;
    }
    return 0;
}

int dlg_ctab_full(WINDOW, ArryHeader* table, int left, int top, int right, int bottom, int min_left, int, int)
{
    // The handler works on this local object through the dialog's data. Its creation event already
    // computes the layout, so the anchor and the table must be set before the run.
    CDlgCTabFull d;
    d.SetParams(left, top, right, bottom, min_left);
    d.SetColorTable(table);
    if (dlg_run_modal(CTABFULL_DIALOG, ctabfull_dlg, reinterpret_cast<long>(&d)) != 1) return -1;
    return d.GetChosen();
}
