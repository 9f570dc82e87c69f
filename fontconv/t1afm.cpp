// The kerning table of a converted Type 1 font: the spacing of every pair
// from the glyphs' side bearings, and the kerning pairs (KPX lines) of the
// font's AFM file on top.
#include "fontconv/t1int.h"

#include "fontconv/fconv.h"
#include "fontconv/fconvdlg.h"
#include "platform/os/osfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Fills the kerning table in two layers. t1_default_kerning sizes it to n by n, with the left
// glyph as row and the right glyph as column, and gives every cell the pair's spacing; t1_read_afm
// then replaces the cells of the pairs it finds. The default must run first, since it creates the
// cells that apply_pair writes to and would wipe the pairs if it ran later. t1_find_afm supplies
// the path, and an empty one means that no file was found or chosen.
constexpr double KERN_STEP = FNT_KERN_STEP;
constexpr int AFM_LINE = 16000;

// Drops the fraction towards zero, then limits to the range of int8_t before the cast: -3.7 gives
// -3 and 200.5 gives 127.
int8_t clamp_step(double v)
{
    double t = std::trunc(v);
    return int8_t(t < -128 ? -128 : t > 127 ? 127 : t);
}

std::string file_part(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_part(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    // A file directly under the root keeps "/", because an empty result stands for a path without
    // a directory.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path without the extension of its file name.
std::string base_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "fonts.d/abc" stays whole, while
    // "a.b.pfb" becomes "a.b".
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

std::string existing_afm(const std::string& base)
{
    for (const char* ext : {".AFM", ".afm"}) {
        std::string p = base + ext;
        if (os_file_exists(p.c_str())) return p;
    }
    return "";
}

void apply_pair(int first_code, int second_code, double value, double scale, FntFile* font)
{
    const int n = font->header.char_count;
    // Several slots may carry the same kern code, so the search goes on after a match and sets
    // every combination. The double bound keeps i inside both the font's index and t1_slots.
    for (int i = 0; i < n && i < T1_SLOTS; ++i) {
        if (t1_slots[i].kern_code != first_code) continue;
        for (int j = 0; j < n && j < T1_SLOTS; ++j) {
            if (t1_slots[j].kern_code != second_code) continue;
            // The spacing is computed afresh instead of read from the cell. A pair listed twice
            // therefore takes its last value rather than the sum, and rounding happens once: 2.6
            // and 0.6 steps give 3, not 2.
            const double space = double(font->index[size_t(i)].right_space) + font->index[size_t(j)].left_space;
            font->kerning[size_t(i) * size_t(n) + size_t(j)] =
                clamp_step(space / KERN_STEP + value * scale / KERN_STEP);
        }
    }
}

// "KPX first second value": 1 applied, 0 skipped.
int kpx_line(const char* line, double scale, FntFile* font)
{
    char first[256], second[256];
    char value_text[64];
    // The widths leave one byte of each buffer for the closing zero.
    if (std::sscanf(line, "KPX %255s %255s %63s", first, second, value_text) != 3) return 0;
    char* end = nullptr;
    double value = std::strtod(value_text, &end);
    // strtod also accepts "inf" and "nan", which must not reach the conversion to an integer.
    if (end == value_text || !std::isfinite(value)) return 0;
    int a = t1_name_index(first), b = t1_name_index(second);
    if (a < 0 || b < 0 || t1_names[a].code < 0 || t1_names[b].code < 0) return 0;
    apply_pair(t1_names[a].code, t1_names[b].code, value, scale, font);
    return 1;
}

}  // namespace

void t1_default_kerning(FntFile* font)
{
    const int n = font->header.char_count;
    font->kerning.assign(size_t(n) * size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double space = double(font->index[size_t(i)].right_space) + font->index[size_t(j)].left_space;
            font->kerning[size_t(i) * size_t(n) + size_t(j)] = clamp_step(space / KERN_STEP);
        }
        fconv_progress(80 + 20 * i / n);
    }
}

int t1_read_afm(const char* path, double scale, FntFile* font)
{
    // A null path and a file that does not open both give -1 and leave the table untouched.
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return -1;
    std::string line;
    bool too_long = false;
    int c;
    auto finish = [&]() {
        // The keyword must stand at the very start of the line; an indented one is passed over.
        if (!too_long && line.compare(0, 4, "KPX ") == 0) kpx_line(line.c_str(), scale, font);
        line.clear();
        too_long = false;
    };
    while ((c = std::fgetc(f)) != EOF) {
        // Either character ends a line, so a CR LF pair merely yields an extra empty line that
        // matches nothing.
        if (c == '\n' || c == '\r') {
            finish();
        } else if (line.size() < size_t(AFM_LINE)) {
            line += char(c);
        } else {
            too_long = true;  // not a line of the format: skipped
        }
    }
    // Handles a last line that has no line break.
    finish();
    std::fclose(f);
    return 0;
}

std::string t1_find_afm(const char* source)
{
    const std::string base = base_of(source);
    std::string found = existing_afm(base);
    if (found.empty() && !t1_afm_dir().empty()) found = existing_afm(t1_afm_dir() + "/" + file_part(base));
    if (!found.empty()) return found;
    FILE_SPEC fs{};
    // The dialog opens in the remembered AFM directory, or beside the font when there is none.
    xvt_fsys_convert_str_to_dir(t1_afm_dir().empty() ? dir_part(source).c_str() : t1_afm_dir().c_str(), &fs.dir);
    std::snprintf(fs.name, sizeof fs.name, "*.afm");
    std::string title = fconv_string(FCONV_STR_LOCATE_AFM) + " " + file_part(source);
    std::string filter = fconv_string(FCONV_STR_AFM_FILTER);
    int index = 0;
    if (fconv_file_dialog(&fs, title.c_str(), filter.c_str(), &index) != FCONV_DLG_OK) return "";
    char path[XVT_PATH_MAX + SZ_FNAME + 2];
    if (!xvt_fsys_convert_fspec_to_str(&fs, path, sizeof path)) return "";
    // Remembered so that the next font whose AFM file lies in the same directory is found without
    // asking.
    t1_set_afm_dir(fs.dir.path);
    return path;
}
