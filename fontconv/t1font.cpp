// The Type 1 converter's driver: the detector, the temporary files, the
// reading of the tokenised font, the glyphs of the 146 slots and the .FNT
// that is written of them.
#include "fontconv/t1int.h"

#include "core/tempfile.h"
#include "fontconv/fconv.h"
#include "fontconv/fconvio.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int DETECT_BYTES = 256;
// A .pfb file has a 6-byte segment header before its text, so the signature is looked for behind
// it as well as at the very start.
constexpr int PFB_HEADER = 6;
constexpr double DEG_TO_RAD = 0.017453292519;
constexpr int ANGLE_CHARS = 5;
constexpr int H_SLOT = 40;  // 'H', the letter that sets the height
constexpr double SCALE_WITHOUT_H = 9.6;
constexpr long MAX_SUBRS = 65536;
constexpr int SPLINE_RUN = 199;  // spline points in a row before a corner is forced
constexpr size_t LEFT_OUT_SHOWN = 8;  // names of glyphs left out that the note lists

// Kept between conversions: once a directory is set, by a caller or by the first t1_convert(),
// later sources use it too until t1_set_afm_dir() is called again.
std::string g_afm_dir;
bool g_afm_dir_set = false;

bool starts_with_at(const uint8_t* buf, size_t n, size_t at, const char* text)
{
    size_t len = std::strlen(text);
    // The length test comes first, so a file shorter than the signature is a mismatch and nothing
    // behind the n bytes is compared.
    return at + len <= n && std::memcmp(buf + at, text, len) == 0;
}

// The result is not empty for any path: "font.pfb" gives ".", "/font.pfb" gives "/" and
// "/a/font.pfb" gives "/a". t1_convert() relies on this, since an empty directory would count as
// not set.
std::string dir_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads one line (without its end) of at most T1_MAX_LINE characters.
// 1 a line, 0 at the end, -1 for a longer line.
int read_line(FILE* f, std::string* line)
{
    line->clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        // An empty line returns 1 as well, so the caller's loop goes on over blank lines; a CR LF
        // pair gives the line and then an empty one.
        if (c == '\n' || c == '\r') return 1;
        // Tested after the line end and before the character is added, so a line of exactly
        // T1_MAX_LINE characters still passes.
        if (line->size() >= size_t(T1_MAX_LINE)) return -1;
        *line += char(c);
    }
    // A last line without a line end still counts; the next call then returns 0.
    return line->empty() ? 0 : 1;
}

// The text of a line after its first '/', or null.
const char* after_slash(const std::string& line)
{
    size_t s = line.find('/');
    return s == std::string::npos ? nullptr : line.c_str() + s + 1;
}

// One "dup <index> <tokens> NP" line of the subroutines.
bool read_subr(const std::string& line, T1Program* prog, std::string* why)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // p + 3 steps over "dup", which the caller has checked. When no digits follow, strtol leaves
    // end at p + 3.
    long index = std::strtol(p + 3, &end, 10);
    if (end == p + 3 || index < 0 || index >= long(prog->subrs.size())) {
        *why = fconv_string(FCONV_WHY_SUBR_INDEX);
        return false;
    }
    std::string text = end;
    // npos is the largest size_t, so min gives the earlier marker, or npos when neither is there.
    // The J token can go because the interpreter also returns at the end of a text. "dup 4 10 20 D
    // J NP" stores " 10 20 D" at index 4.
    size_t cut = std::min(text.find(" J"), text.find(" NP"));
    if (cut != std::string::npos) text.resize(cut);
    prog->subrs[size_t(index)] = text;
    prog->subr_defined[size_t(index)] = true;
    return true;
}

// A glyph line: the token text after the first blank, cut at " ND" or " |-".
void read_glyph(const std::string& line, T1Program* prog)
{
    const char* name = after_slash(line);
    if (!name) return;
    size_t blank = line.find(' ');
    std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    size_t cut = std::min(text.find(" ND"), text.find(" |-"));
    if (cut != std::string::npos) text.resize(cut);
    // A line that ends a charstring defines a glyph of the font.
    if (cut != std::string::npos) prog->names.emplace_back(name, std::strcspn(name, " \t"));
    // The loop has no break, so a name that stands twice in the table fills both entries. The test
    // for the blank keeps the entry "A" from taking the line of "AE".
    for (int i = 0; i < T1_NAMES; ++i) {
        size_t len = std::strlen(t1_names[i].name);
        if (std::strncmp(name, t1_names[i].name, len) == 0 && name[len] == ' ') {
            prog->glyphs[size_t(i)] = text;
            prog->glyph_defined[size_t(i)] = true;
        }
    }
}

// Reads the font as a small state machine: the header, the subroutine lines counted down by
// subrs_left, and from the CharStrings line on nothing but glyph lines. A line() that returns
// false has set the reason and ends the reading.
struct ProgramReader {
    T1Program* prog;
    std::string* why;
    bool charstrings = false;
    long subrs_left = 0;
    // The first ItalicAngle line fills stored_angle; a later one copies that value into angle,
    // from which the shear is taken. With a single such line angle stays 0.
    int angle_seen = 0;
    double stored_angle = 0;
    double angle = 0;

    bool line(const std::string& l)
    {
        if (charstrings) {
            read_glyph(l, prog);
            return true;
        }
        const char* first = l.c_str();
        while (*first == ' ' || *first == '\t') ++first;
        // A "dup" line is read as a subroutine only while some are due; the header may hold
        // others, as in an encoding array.
        if (subrs_left > 0) {
            if (std::strncmp(first, "dup", 3) == 0) {
                --subrs_left;
                return read_subr(l, prog, why);
            }
            // Fewer lines than announced are accepted. The line that ends the list is still tested
            // below, so a CharStrings line here is not lost, and indexes without a line stay
            // undefined.
            subrs_left = 0;
        }
        if (l.find("CharStrings") != std::string::npos) {
            charstrings = true;
            // ItalicAngle is negative for a slant to the right, hence the minus: -12 degrees gives
            // tan(0.2094), about 0.213, which moves a point 1000 units up by about 213 to the
            // right.
            prog->shear = std::tan(angle * -DEG_TO_RAD);
            return true;
        }
        const char* slash = after_slash(l);
        if (slash && std::strncmp(slash, "Subrs ", 6) == 0) return subrs(slash + 6);
        size_t ia = l.find("ItalicAngle ");
        if (ia != std::string::npos) {
            char num[ANGLE_CHARS + 1] = {};
            // At most five characters are copied and the sixth stays zero, so num is terminated.
            // "-12.5 def" gives -12.5; for "-9 def" strtod stops at the blank.
            std::strncpy(num, l.c_str() + ia + 12, ANGLE_CHARS);
            double v = std::strtod(num, nullptr);
            if (angle_seen++ == 0)
                stored_angle = std::isfinite(v) ? v : 0;
            else
                angle = stored_angle;
        }
        return true;
    }

    bool subrs(const char* count_text)
    {
        char* end = nullptr;
        long n = std::strtol(count_text, &end, 10);
        // The count is checked before the tables are sized by it, so a damaged number cannot ask
        // for a huge allocation. Zero is allowed.
        if (end == count_text || n < 0 || n > MAX_SUBRS) {
            *why = fconv_string(FCONV_WHY_SUBRS_COUNT);
            return false;
        }
        prog->subrs.assign(size_t(n), std::string());
        prog->subr_defined.assign(size_t(n), false);
        subrs_left = n;
        return true;
    }
};

// The points of a slot from the last to the first (the contours reversed),
// scaled; equal neighbours after scaling are merged.
bool write_points(std::vector<T1Point> pts, double scale, FntFile* font, int16_t* count, std::string* why)
{
    std::vector<FntPoint> out;
    bool start = true;
    int run = 0;
    // Runs backwards, so a contour's last point opens it and its T1_PT_MOVE point closes it: move
    // a, line b, line c is written as c move, b line, a end of glyph. pts is a copy because kinds
    // are changed on the way.
    for (size_t p = pts.size(); p-- > 0;) {
        int16_t x = 0, y = 0, px = 0, py = 0;
        if (!t1_to_s16(pts[p].x * scale, &x) || !t1_to_s16(pts[p].y * scale, &y)) {
            *why = fconv_string(FCONV_WHY_POINT_RANGE);
            return false;
        }
        const int16_t kind = pts[p].kind;
        // Drops a point that lands on the same integers as the one before it in pts: at scale 0.5,
        // 10 and 11 both become 5. A line or corner kind passes to that neighbour so the join
        // survives, and start is left alone so the next point can still open the contour.
        if (p > 0 && kind != T1_PT_MOVE && t1_to_s16(pts[p - 1].x * scale, &px) &&
            t1_to_s16(pts[p - 1].y * scale, &py) && px == x && py == y) {
            // A contour's start keeps its kind: contours never merge.
            if ((kind == T1_PT_LINE || kind == T1_PT_CORNER) && pts[p - 1].kind != T1_PT_MOVE) pts[p - 1].kind = kind;
            continue;
        }
        int16_t code;
        // The order of the tests matters: index 0 ends the glyph whatever its kind, and the first
        // point of a contour is a move even if it was a line or spline point.
        if (p == 0) {
            code = FNT_PT_GLYPH_END;
        } else if (start) {
            code = FNT_PT_MOVE;
        } else if (kind == T1_PT_MOVE) {
            code = FNT_PT_CLOSE;
        } else if (kind == T1_PT_SPLINE) {
            // Up to 199 curve points go out in a row; the 200th is written as a corner and the
            // count begins again.
            code = run == SPLINE_RUN ? int16_t(FNT_PT_CORNER) : int16_t(FNT_PT_CURVE);
            run = run == SPLINE_RUN ? 0 : run + 1;
        } else {
            code = kind;
        }
        if (kind != T1_PT_SPLINE) run = 0;
        start = kind == T1_PT_MOVE;
        out.push_back({code, x, y});
    }
    *count = int16_t(out.size());
    font->points.insert(font->points.end(), out.begin(), out.end());
    return true;
}

bool fill_record(const T1Glyph& g, double scale, FntCharRecord* r)
{
    // The width is split into left space, ink width (stored in advance) and right space. Width
    // 600, left 50, xmin 0 and xmax 500 give 600 + 0 - 500 - 50 = 50 on the right.
    const double right = g.width + g.xmin - g.xmax - g.left;
    return t1_to_s16(right * scale, &r->right_space) && t1_to_s16((g.xmax - g.xmin) * scale, &r->advance) &&
           t1_to_s16(g.left * scale, &r->left_space) && t1_to_s16(g.xmin * scale, &r->xmin) &&
           t1_to_s16(g.ymin * scale, &r->ymin) && t1_to_s16(g.xmax * scale, &r->xmax) &&
           t1_to_s16(g.ymax * scale, &r->ymax);
}

}  // namespace

bool t1_to_s16(double v, int16_t* out)
{
    // Cutting the fraction first lets 32767.9 through as 32767. The range test is negated so that
    // NaN, which fails both comparisons, is refused too.
    double t = std::trunc(v);
    if (!(t >= -32768.0 && t <= 32767.0)) return false;
    *out = int16_t(t);
    return true;
}

bool t1_is_type1(const char* path)
{
    FILE* f = path ? os_fopen(path, "rb") : nullptr;
    if (!f) return false;
    uint8_t buf[DETECT_BYTES];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    for (size_t at : {size_t(PFB_HEADER), size_t(0)})
        for (const char* sig : {"%!FontType1", "%!PS-AdobeFont-1.0", "%!PS-AdobeFont :"})
            if (starts_with_at(buf, n, at, sig)) return true;
    return false;
}

int t1_read_program(FILE* temp2, T1Program* prog, std::string* why)
{
    prog->glyphs.assign(T1_NAMES, std::string());
    prog->glyph_defined.assign(T1_NAMES, false);
    std::fseek(temp2, 0, SEEK_END);
    // At least 1, because ftell may give 0 or -1 and the progress below divides by it.
    const long size = std::max(1L, std::ftell(temp2));
    std::rewind(temp2);
    ProgramReader reader{prog, why};
    std::string line;
    int r, shown = -1;
    long number = 0;
    while ((r = read_line(temp2, &line)) > 0) {
        ++number;
        if (!reader.line(line)) return T1_ERR_FONT;
        // This stage covers 40 to 50 percent: halfway through the file gives 40 + 20 * 0.5 / 2 =
        // 45.
        int percent = int(40 + 20 * double(std::ftell(temp2)) / double(size) / 2);
        if (percent != shown) fconv_progress(shown = percent);
    }
    if (r < 0) {
        *why = fconv_text(FCONV_WHY_LONG_LINE, {std::to_string(number + 1)});
        return T1_ERR_FONT;
    }
    // read_line() returns 0 for a read error just as for the end of the file, so the two are told
    // apart here.
    if (std::ferror(temp2)) {
        *why = fconv_string(FCONV_WHY_TEMP_READ);
        return T1_ERR_TEMP;
    }
    return T1_OK;
}

double t1_font_scale(const std::vector<T1Glyph>& glyphs)
{
    // An H of height 700 gives 9600 / 700, about 13.71. If H has no outline, the next slot that
    // has one sets the scale; slots below 40 are not tried.
    for (size_t s = H_SLOT; s < glyphs.size(); ++s)
        if (!glyphs[s].points.empty() && glyphs[s].ymax > glyphs[s].ymin)
            return T1_HEIGHT / (glyphs[s].ymax - glyphs[s].ymin);
    return SCALE_WITHOUT_H;
}

int t1_build_font(const std::vector<T1Glyph>& glyphs, double scale, FntFile* font, std::string* why)
{
    *font = FntFile();
    font->header.magic = FNT_MAGIC_CONVERTED;
    font->header.version = FNT_VERSION;
    font->header.char_count = T1_SLOTS;
    font->index.assign(T1_SLOTS, FntCharRecord());
    font->kerning.assign(size_t(T1_SLOTS) * T1_SLOTS, 0);
    for (int s = 0; s < T1_SLOTS && size_t(s) < glyphs.size(); ++s) {
        const T1Glyph& g = glyphs[size_t(s)];
        FntCharRecord& r = font->index[size_t(s)];
        r.code = uint8_t(s + 32);
        r.scale = 1.0f;
        const char* name = t1_slots[s].name ? t1_slots[s].name : "?";
        // A glyph without an outline, such as a space, keeps its whole width in advance and leaves
        // the other measures at their defaults.
        if (g.points.empty()) {
            if (!t1_to_s16(g.width * scale, &r.advance)) {
                *why = fconv_text(FCONV_WHY_GLYPH, {name, fconv_string(FCONV_WHY_WIDTH_RANGE)});
                return T1_ERR_FONT;
            }
            continue;
        }
        // first_point counts from 1 and has 16 bits, so a glyph may start no later than at point
        // 32767.
        if (font->points.size() + 1 > 32767) {
            *why = fconv_string(FCONV_WHY_FONT_TOO_MANY_POINTS);
            return T1_ERR_FONT;
        }
        r.first_point = int16_t(font->points.size() + 1);
        std::string reason;
        // write_points() gives its own reason; when reason is still empty, it was fill_record()
        // that failed.
        if (!fill_record(g, scale, &r) || !write_points(g.points, scale, font, &r.point_count, &reason)) {
            *why = fconv_text(FCONV_WHY_GLYPH, {name, reason.empty() ? fconv_string(FCONV_WHY_MEASURES_RANGE) : reason});
            return T1_ERR_FONT;
        }
        fconv_progress(60 + 20 * s / T1_SLOTS);
    }
    // The test in the loop sees only where a glyph starts; this one catches the last glyph running
    // over the limit.
    if (font->points.size() > 32767) {
        *why = fconv_string(FCONV_WHY_FONT_TOO_MANY_POINTS);
        return T1_ERR_FONT;
    }
    font->header.point_total = uint32_t(font->points.size());
    return T1_OK;
}

void t1_set_afm_dir(const char* dir)
{
    g_afm_dir = dir ? dir : "";
    // Null or an empty text brings back the unset state, in which the next t1_convert() takes the
    // directory of its source.
    g_afm_dir_set = !g_afm_dir.empty();
}

const std::string& t1_afm_dir()
{
    return g_afm_dir;
}

namespace {

int decode_slots(const T1Program& prog, std::vector<T1Glyph>* glyphs, std::string* why)
{
    glyphs->assign(T1_SLOTS, T1Glyph());
    bool any = false;
    for (int s = 0; s < T1_SLOTS; ++s) {
        if (!t1_slots[s].name) continue;
        // A slot whose glyph the font lacks comes back as T1_OK without points, so it does not
        // stop the conversion; a broken charstring does.
        int r = t1_decode_character(prog, t1_name_index(t1_slots[s].name), &(*glyphs)[size_t(s)], why);
        if (r != T1_OK) return r;
        any = any || !(*glyphs)[size_t(s)].points.empty();
        fconv_progress(50 + 10 * s / T1_SLOTS);
    }
    if (!any) {
        *why = fconv_string(FCONV_WHY_NO_SLOT_GLYPH);
        return T1_ERR_FONT;
    }
    return T1_OK;
}

// The glyphs of the font that no slot of the converter's character set
// takes (".notdef" aside), as a note; empty when there are none.
std::string left_out(const T1Program& prog)
{
    std::vector<std::string> names;
    for (const std::string& n : prog.names) {
        // Names already collected count as taken, so a glyph defined twice is listed once.
        bool taken = n == ".notdef" || std::find(names.begin(), names.end(), n) != names.end();
        for (int s = 0; s < T1_SLOTS && !taken; ++s) taken = t1_slots[s].name && n == t1_slots[s].name;
        if (!taken) names.push_back(n);
    }
    if (names.empty()) return "";
    std::string shown;
    for (size_t i = 0; i < names.size() && i < LEFT_OUT_SHOWN; ++i) shown += (i ? " " : "") + names[i];
    // With 11 names, eight are shown and the text for the rest gets 3; the total passed on below
    // is still 11.
    if (names.size() > LEFT_OUT_SHOWN)
        shown = fconv_text(FCONV_WHY_AND_MORE, {shown, std::to_string(names.size() - LEFT_OUT_SHOWN)});
    return fconv_text(FCONV_WHY_OUTSIDE_SET, {std::to_string(names.size()), shown});
}

int convert(const char* source, const char* target, std::string* why)
{
    FconvTempFile temp1("TEMP1"), temp2("TEMP2");
    if (!temp1.fp() || !temp2.fp()) {
        *why = fconv_string(FCONV_WHY_NO_TEMP);
        return T1_ERR_TEMP;
    }
    int r = t1_decrypt_file(source, temp1.fp(), why);
    if (r != T1_OK) return r;
    fconv_progress(20);
    if ((r = t1_decrypt_charstrings(temp1.fp(), temp2.fp(), why)) != T1_OK) return r;
    fconv_progress(40);
    T1Program prog;
    if ((r = t1_read_program(temp2.fp(), &prog, why)) != T1_OK) return r;
    std::vector<T1Glyph> glyphs;
    if ((r = decode_slots(prog, &glyphs, why)) != T1_OK) return r;
    const double scale = t1_font_scale(glyphs);
    FntFile font;
    if ((r = t1_build_font(glyphs, scale, &font, why)) != T1_OK) return r;
    // The default has to come first: it fills the table and would overwrite the AFM pairs if it
    // ran after them.
    t1_default_kerning(&font);
    std::string afm = t1_find_afm(source);
    if (!afm.empty()) t1_read_afm(afm.c_str(), scale, &font);
    if (fnt_write_file(target, font) != 0) {
        *why = fconv_string(FCONV_WHY_FONT_WRITE);
        return T1_ERR_TARGET;
    }
    // What the font lost on the way is told in the end report.
    std::string note = afm.empty() ? fconv_string(FCONV_WHY_NO_AFM) : "";
    // The font is already written at this point, so the result from here on is T1_OK or T1_NOTED.
    const std::string dropped = left_out(prog);
    if (!dropped.empty()) note += (note.empty() ? "" : "; ") + dropped;
    if (note.empty()) return T1_OK;
    *why = note;
    return T1_NOTED;
}

}  // namespace

int t1_convert(const char* source, const char* target, std::string* why)
{
    // The stages write into a local text, so the caller may pass null for why.
    std::string reason;
    if (!source || !*source || !target || !*target) {
        reason = fconv_string(FCONV_WHY_NOTHING_GIVEN);
        if (why) *why = reason;
        return T1_ERR_SOURCE;
    }
    if (!g_afm_dir_set) t1_set_afm_dir(dir_of(source).c_str());
    int r = convert(source, target, &reason);
    if (why) *why = reason;
    return r;
}
