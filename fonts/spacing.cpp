// The spacing-table editor's entry and its arithmetic.
#include "fonts/spacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fonts/fontdlg.h"
#include "fonts/fontinfo.h"
#include "fonts/spacewin.h"

namespace {

enum { MODE_PAIRS = 0, MODE_FONT = 1, MODE_LETTER = 2 };
constexpr int STR_EDITOR_TITLE = 2188;
constexpr int GRID_LEFT = 5, GRID_TOP = 5, CELL_W = 15, CELL_H = 18, CELL_LEFT_PART = 8;
constexpr int FIRST_CODE = 32, LAST_CODE = 255, ROW_CODES = 32;

SpacingHooks g_hooks{};

bool is_home(int key)
{
    return key == K_HOME || key == K_LHOME;
}
bool is_end(int key)
{
    return key == K_END || key == K_LEND;
}

// The next (dir +1) or previous (-1) code with a glyph, wrapping between
// 255 and 32.
int neighbour(const FontInfoTable* t, int code, int dir)
{
    int c = code;
    for (int i = 0; i < 256; ++i) {
        c += dir;
        if (c > LAST_CODE) c = FIRST_CODE;
        if (c < FIRST_CODE && dir < 0) c = LAST_CODE;
        if (spe_has_glyph(t, c)) return c;
    }
    return code;
}

// Grid rows back (dir -1) or forward (+1), modulo 256, until a code has a
// glyph.
int row_step(const FontInfoTable* t, int code, int dir)
{
    int c = code;
    for (int i = 0; i < 256 / ROW_CODES; ++i) {
        c = (c + dir * ROW_CODES + 256) % 256;
        if (spe_has_glyph(t, c)) return c;
    }
    return code;
}

}  // namespace

void spacing_set_hooks(const SpacingHooks* hooks)
{
    g_hooks = hooks ? *hooks : SpacingHooks{};
}

const SpacingHooks& spacing_hooks()
{
    return g_hooks;
}

int spe_has_glyph(const FontInfoTable* t, int code)
{
    return code >= 0 && code <= 255 && fnt_has_glyph(t, uint8_t(code));
}

double spe_step_value(double value, double height, int key)
{
    const double s = height / SPE_ENTRIES_PER_HEIGHT;
    double v = value;
    switch (key) {
    case K_UP:
        v += s;
        break;
    case K_DOWN:
        v -= s;
        break;
    case K_PREV:
        v += 10 * s;
        break;
    case K_NEXT:
        v -= 10 * s;
        break;
    default:
        if (is_home(key)) v = SPE_ENTRY_LOW * s;
        if (is_end(key)) v = SPE_ENTRY_HIGH * s;
        break;
    }
    const double lo = SPE_ENTRY_LOW * s, hi = SPE_ENTRY_HIGH * s;
    return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

int spe_step_code(const FontInfoTable* t, int code, int key)
{
    switch (key) {
    case K_UP:
        return neighbour(t, code, 1);
    case K_DOWN:
        return neighbour(t, code, -1);
    case K_PREV:
        return row_step(t, code, -1);
    case K_NEXT:
        return row_step(t, code, 1);
    default:
        break;
    }
    if (is_home(key)) return spe_has_glyph(t, FIRST_CODE) ? FIRST_CODE : neighbour(t, code, 1);
    if (is_end(key)) return spe_has_glyph(t, LAST_CODE) ? LAST_CODE : neighbour(t, code, -1);
    return code;
}

int spe_grid_code(PNT where, bool* left)
{
    if (where.h < GRID_LEFT || where.v < GRID_TOP) return -1;
    const int col = (where.h - GRID_LEFT) / CELL_W, row = (where.v - GRID_TOP) / CELL_H;
    if (col >= ROW_CODES || row > 6) return -1;
    if (left) *left = (where.h - GRID_LEFT) % CELL_W < CELL_LEFT_PART;
    return ROW_CODES * row + col + FIRST_CODE;
}

RCT spe_grid_cell(int code)
{
    const int i = std::clamp(code, FIRST_CODE, LAST_CODE) - FIRST_CODE;
    const short left = short(GRID_LEFT + (i % ROW_CODES) * CELL_W), top = short(GRID_TOP + (i / ROW_CODES) * CELL_H);
    return RCT{top, left, short(top + CELL_H), short(left + CELL_W)};
}

void spe_take_kerning(FontInfoTable* w, const FontInfoTable& o)
{
    const size_t n = size_t(std::max(w->count, 0)), m = size_t(std::max(o.count, 0));
    if (w->kerning.size() != n * n || o.kerning.size() != m * m) return;
    const size_t both = std::min(n, m);
    for (size_t row = 0; row < both; ++row)
        std::copy_n(o.kerning.begin() + std::ptrdiff_t(row * m), both, w->kerning.begin() + std::ptrdiff_t(row * n));
}

int fnt_spacing_editor(const char* font_name, const char* directory)
{
    char name[FONT_NAME_MAX + 1], dir[FONT_DIRNAME_MAX + 1];
    std::snprintf(name, sizeof name, "%s", font_name ? font_name : "");
    std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
    if (!name[0]) {
        int mode = MODE_PAIRS;
        char letter = 'A';
        font_select_dlg_title(STR_EDITOR_TITLE);
        if (!font_select_dlg(dir, name, nullptr, &mode, &letter)) return -1;
        if (mode == MODE_FONT || mode == MODE_LETTER) {
            // The calculation's mode is the dialog's mode minus one.
            fnt_spacing_calc(name, dir, mode - 1, uint8_t(letter));
            return 0;
        }
    }
    return spe_open(name, dir);
}
