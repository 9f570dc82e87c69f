/*
 * Decides which import language a file is written in by running content probes in a fixed order,
 * where the first match wins and a bare PostScript header test is the last resort. Each probe
 * opens the file anew, so none depends on a read position left by another, and it answers through
 * its return value and the job's detected record. The PostScript probe searches upper-cased lines
 * for the creator table's patterns; the row found also supplies the markers behind which the
 * drawing starts. Detection runs inside the input folder and restores the previous one before it
 * returns.
 */
#include "exchange/impdetect.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/log.h"
#include "exchange/imphpgl.h"
#include "platform/os/osfile.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

// clang-format off
const EpsCreator eps_creators[EPS_CREATORS] = {
    // 0
    {5,
     {"ADOBE ILLUSTRATOR(R) 11", "ADOBE ILLUSTRATOR(R) X", "ADOBE ILLUSTRATOR(R) 13.0", "ADOBE ILLUSTRATOR(R) 15.",
      "ADOBE ILLUSTRATOR(R) 16.", "", "", ""},
     {"Adobe Illustrator", "Adobe Illustrator", "Adobe Illustrator", "Adobe Illustrator", "Adobe Illustrator", "", "", ""},
     "%%ENDPAGESETUP", "",
     {"%%PAGETRAILER", "CMYK", "", "MO", "LI", "CV", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      "", "", "", "", "RGB", ""},
     0.3527778, 0, 0, -0.3527778},
    // 1
    {6,
     {"MOR.VEK", "MORVEK7", "TRACER", "SIGN-TRONIC", "CASMATE", "POLYSIGN", "", ""},
     {"mor.vek", "MORVEK7", "Adobe Illustrator", "Sign-Tronic", "CASmate", "PolySign", "", ""},
     "", "",
     {"", "K", "", "M", "L", "C", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      ""},
     0.3527778, 0, 0, 0.3527778},
    // 2
    {1,
     {"ILOGVIEWS", "", "", "", "", "", "", ""},
     {"IlogViews", "", "", "", "", "", "", ""},
     "%%ENDPAGESETUP", "",
     {"", "", "", "MT", "L", "CURVETO", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      "SETGRAY", "SETRGBCOLOR", "S"},
     0.3527778, 0, 0, -0.3527778},
    // 3
    {1,
     {"CATIA", "", "", "", "", "", "", ""},
     {"CATIA", "", "", "", "", "", "", ""},
     "", "",
     {"", "", "", "MV", "LN", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      ""},
     0.3527778, 0, 0, 0.3527778},
    // 4: the first pattern is the deferred one
    {2,
     {"SIGN LAYOUT EXPORT", "MORVEC", "", "", "", "", "", ""},
     {"Sign layout export", "MorVec", "", "", "", "", "", ""},
     "", "",
     {"SHOWPAGE", "", "", "M", "L", "C", "", "", "S", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      "", "", ""},
     1, 0, 0, 1},
    // 5
    {6,
     {"FREEHAND 3.", "FREEHAND_HEADER 3", "FREEHAND 4.", "FREEHAND_HEADER 4", "FREEHAND 5", "FREEHAND 7", "", ""},
     {"FreeHand 3.x", "FreeHand 3.x", "FreeHand 4.x", "FreeHand 4.x", "FreeHand 5.x", "FreeHand 7.x", "", ""},
     "/LAYERSAVE SAVE DEF", "%%ENDSETUP",
     {"%%ENDDOCUMENT:", "", "", "M", "L", "C", "", "", "", "CONCAT", "CONCAT", "q", "Q", "", "", ")`", "", "", "",
      "", "", "", "", "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 6
    {1,
     {"STREAMLINE", "", "", "", "", "", "", ""},
     {"Adobe Streamline", "", "", "", "", "", "", ""},
     "", "",
     {"%%TRAILER", "X", "", "M", "L", "C", "", "", "", "", "", "GSAVE", "GRESTORE", "V", "Y", "", "", "", "", "", "",
      "", "", "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 7
    {1,
     {"ADOBE ILLUSTRATOR(TM) 3.2 EXPORTED FROM CORELDRAW ", "", "", "", "", "", "", ""},
     {"Adobe Illustrator", "", "", "", "", "", "", ""},
     "%%NOTE", "%%ENDSETUP",
     {"%%TRAILER", "K", "X", "M", "L", "C", "", "", "", "", "", "GSAVE", "GRESTORE", "V", "Y", ")`", "", "", "", "",
      "", "", "S", "F", "B", "G", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 8
    {8,
     {"ILLUSTRATOR", "GRAFITRONIKS", "GRAFITYP ART", "FREEHAND 8", "FREEHAND 9", "FREEHAND 10", "FREEHAND MX",
      "GenericEPS"},
     {"Adobe Illustrator", "Grafitronics", "Compatible EPS", "Freehand 8.x", "Freehand 9.x", "Freehand 10.x",
      "FreeHand MX", "Generic EPS"},
     "%%NOTE", "%%ENDSETUP",
     {"%%TRAILER", "K", "X", "M", "L", "C", "", "", "", "", "", "GSAVE", "GRESTORE", "V", "Y", ")`", "", "", "", "",
      "", "", "", "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 9
    {1,
     {"LETRASTUDIO", "", "", "", "", "", "", ""},
     {"LetraStudio", "", "", "", "", "", "", ""},
     "LETRASTUDIO BEGIN", "%%ENDDOCUMENT",
     {"DATA", "", "", "M", "L", "C", "", "", "", "", "", "GSAVE", "GRESTORE", "", "", "", "", "", "", "", "", "", "",
      "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 10
    {1,
     {"CORELDRAW", "", "", "", "", "", "", ""},
     {"Corel Draw!", "", "", "", "", "", "", ""},
     "%%NOTE", "%%ENDSETUP",
     {"%%TRAILER", "K", "X", "M", "L", "C", "", "", "", "", "", "GSAVE", "GRESTORE", "V", "Y", ")`", "", "", "", "",
      "", "", "", "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 11
    {1,
     {"COREL DRAW", "", "", "", "", "", "", ""},
     {"Corel Draw!", "", "", "", "", "", "", ""},
     "WSAV", "",
     {"END", "", "", "WMTO", "WLTO", "WCTO", "WR", "WE", "", "CONCAT", "", "WSAV", "WRES", "", "", "", "", "WTL", "",
      "", "WSTM", "", "", "", "", "", "", ""},
     0.0254, 0, 0, 0.0254},
    // 12
    {2,
     {"A&L_", "A&L-", "", "", "", "", "", ""},
     {"Arts & Letters", "Arts & Letters", "", "", "", "", "", ""},
     "%%NOTE", "",
     {"", "", "", "M", "L", "C", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
      ""},
     0.3527778, 0, 0, 0.3527778},
    // 13
    {1,
     {"FREEHAND", "", "", "", "", "", "", ""},
     {"Aldus FreeHand", "", "", "", "", "", "", ""},
     "/LAYERSAVE SAVE DEF", "%%ENDSETUP",
     {"%%ENDDOCUMENT:", "", "", "MOVETO", "LINETO", "CURVETO", "", "", "CLOSEPATH", "CONCAT", "CONCAT", "GSAVE",
      "GRESTORE", "", "", "%SETUP", "", "", "", "", "", "", "", "", "", "", "", ""},
     0.3527778, 0, 0, 0.3527778},
    // 14
    {1,
     {"MICROGRAFX", "", "", "", "", "", "", ""},
     {"Micrografx Designer", "", "", "", "", "", "", ""},
     "%%ENDPAGESETUP", "",
     {"%%EOF", "", "", "M", "L", "BZ", "", "E", "P", "", "", "GS", "GR", "", "", "", "", "", "", "", "D", "", "", "",
      "", "", "", ""},
     0.3527778, 0, 0, -0.352778},
};
// clang-format on

namespace {

// Lines the PostScript probe reads, and their length.
constexpr int EPS_PROBE_LINES = 2000;
// A longer line is not cut off: its rest goes into the next slot and counts as a further line
// towards EPS_PROBE_LINES.
constexpr int EPS_LINE_MAX = 90;
// Lines per pass and passes of the DXF probe; the length fgets reads.
constexpr int DXF_PASS_LINES = 201;
// Three passes of 201 lines make at most 603 lines. The passes share one block, each overwriting
// the lines of the one before.
constexpr int DXF_PASSES = 3;
constexpr int PROBE_LINE_MAX = 89;
// Bytes the HPGL probe reads.
constexpr int HPGL_PROBE_BYTES = 1024;
// Non-empty lines in front of the data of an FDS file.
constexpr int FDS_HEADER_LINES = 12;
// Bytes the SCANVEC probe needs.
constexpr int SCANVEC_PROBE_BYTES = 74;

// The row whose first hit is only taken when no later line names a creator.
constexpr int EPS_DEFERRED_ROW = 4;
// The row and pattern the plain-header probe gives.
constexpr int EPS_HEADER_ROW = 5;
// Index 5 of row 5 is "FreeHand 7.x": a file known by its header alone is treated as that dialect,
// with the row's operators and units.
constexpr int EPS_HEADER_NAME = 5;

// Stands in for exhausted memory in probe_block and imp_check_hpgl; other code asks for it through
// imp_memory_refused.
bool g_refuse_memory = false;

// Closes the file when its File goes out of scope, so the probes can return early at any point
// without a clean-up of their own.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Null when the path cannot be built as well as when the file cannot be opened; the callers treat
// both alike.
File open_input(const ImportJob* job, const char* mode)
{
    // The two extra bytes are for the slash that imp_spec_path may insert and for the terminating
    // zero.
    char path[XVT_PATH_MAX + SZ_FNAME + 2];
    if (!imp_spec_path(&job->input, path, sizeof path)) return nullptr;
    return File(os_fopen(path, mode));
}

// A probe's block of slots, or null after reporting that there is no
// memory for it (the detection then fails; nothing else is lost).
std::unique_ptr<ImpSlot[]> probe_block(int slots, const char* probe)
{
    // The PostScript probe asks for 2010 slots of 201 bytes, 404010 bytes in all. The slots are
    // not initialised, so a caller may read just those it has filled.
    std::unique_ptr<ImpSlot[]> block;
    if (!g_refuse_memory) block.reset(new (std::nothrow) ImpSlot[slots]);
    if (!block) {
        log_printf("memory-error: %s", probe);
        dlg_no_memory();
    }
    return block;
}

// The row and pattern of the first pattern found in the upper-cased line;
// false when none.
bool find_creator(const char* line, int* row, int* pattern)
{
    // The order of the rows is part of the matching. A line with "FREEHAND 9" also holds the plain
    // "FREEHAND" of row 13, but row 8 comes first and gives row 8, pattern 4. A more specific
    // pattern must therefore stand in front of a general one that it contains.
    for (int r = 0; r < EPS_CREATORS; ++r) {
        const EpsCreator& c = eps_creators[r];
        for (int j = 0; j < c.pattern_count && j < EPS_PATTERNS; ++j) {
            // An empty pattern has to be passed over, because strstr finds an empty text in every
            // line.
            if (c.patterns[j][0] && std::strstr(line, c.patterns[j])) {
                *row = r;
                *pattern = j;
                return true;
            }
        }
    }
    return false;
}

// The row and pattern that name the file's creator: the first hit, except
// that a first hit on the deferred row gives way to any later hit.
bool choose_creator(ImpSlot* lines, int searched, int* row, int* pattern)
{
    // The pattern of the first hit on the deferred row, -1 until there is one. It doubles as the
    // flag that the one postponement has been used.
    int deferred = -1;
    for (int i = 0; i < searched; ++i) {
        int r = 0, j = 0;
        if (!find_creator(lines[i], &r, &j)) continue;
        // Just the first such hit is held back. With "SIGN LAYOUT EXPORT" in one line and "MORVEC"
        // in a later one, the second hit is taken at once and gives row 4, pattern 1.
        if (r == EPS_DEFERRED_ROW && deferred < 0) {
            deferred = j;
            continue;
        }
        *row = r;
        *pattern = j;
        return true;
    }
    if (deferred < 0) return false;
    *row = EPS_DEFERRED_ROW;
    *pattern = deferred;
    return true;
}

// Reads upper-cased lines from the stream's position until one holds the
// row's marker 1 or (when not empty) its marker 2; false at the end of the
// file.
bool skip_to_marker(FILE* f, const EpsCreator& c)
{
    // Needs a non-empty marker 1, since an empty one would match the first line; check_eps tests
    // this before the call. Whichever marker comes first ends the search, and the stream then
    // stands right behind the piece just read, which the caller takes as the data start.
    char line[EPS_LINE_MAX + 1];
    while (imp_read_line(line, EPS_LINE_MAX, f)) {
        imp_str_upper(line);
        if (std::strstr(line, c.marker1)) return true;
        if (c.marker2[0] && std::strstr(line, c.marker2)) return true;
    }
    return false;
}

// "CONVERTEPS_ASMOR": PostScript curves keep only their end points.
int16_t g_own_curves = 0;
const IniKey detect_keys[] = {
    ini_flag("CONVERTEPS_ASMOR", &g_own_curves, 0, INI_READ_ONLY),
};
const IniTable detect_table = ini_table(detect_keys);
const IniTable* const detect_tables[] = {&detect_table};

// The settings row is bound to the address of g_own_curves, so the value is loaded there afresh
// for each match and then copied into the job.
void read_own_curves(ImportJob* job)
{
    ini_load_keys(app_settings_section(), detect_tables, 1, 0);
    job->detected.own_curves = g_own_curves;
}

// Counts the DXF keywords in one line, every one found once.
int dxf_hits(const char* line)
{
    // The keywords are searched as parts of the line and in upper case, so one line can score more
    // than once: "3DLINE" also contains "LINE" and gives 2, "POLYLINE" gives 1.
    static const char* const keywords[] = {"SECTION", "BLOCKS", "HEADER", "EOF",    "ENTITIES",
                                           "ENDBLK",  "3DLINE", "LINE",   "CIRCLE", "ARC"};
    int hits = 0;
    for (const char* k : keywords)
        if (std::strstr(line, k)) ++hits;
    return hits;
}

// Takes whole tokens in upper case: "PU" counts, "PU100" and "pu" do not.
bool is_hpgl_command(const char* token)
{
    static const char* const commands[] = {"PU", "PD", "VS", "IN", "PA", "PR", "AA", "AR", "CI", "LT", "SC", "SP"};
    if (std::strlen(token) != 2) return false;
    for (const char* c : commands)
        if (std::strcmp(token, c) == 0) return true;
    return false;
}

// Strips trailing line feeds and carriage returns.
void strip_line_end(char* line)
{
    // A line that held nothing but its line end becomes empty, which is how check_sali recognises
    // the lines it skips. Blanks at the end stay.
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

}  // namespace

void imp_test_refuse_memory(bool refuse)
{
    g_refuse_memory = refuse;
}

bool imp_memory_refused()
{
    return g_refuse_memory;
}

// Joins the parts with exactly one added slash at most: "/tmp" and "/tmp/" with "a.eps" both give
// "/tmp/a.eps", while an empty folder gives "/a.eps". An empty name is refused.
bool imp_spec_path(const FILE_SPEC* spec, char* out, int size)
{
    if (!spec || !out || size <= 0) return false;
    // strnlen returns the full array size when a field has no terminating zero, and such a field
    // is refused below instead of being read past its end.
    const size_t dir = strnlen(spec->dir.path, sizeof spec->dir.path);
    const size_t name = strnlen(spec->name, sizeof spec->name);
    if (dir == sizeof spec->dir.path || name == sizeof spec->name || name == 0) return false;
    const bool slash = dir > 0 && spec->dir.path[dir - 1] == '/';
    const int n = std::snprintf(out, size_t(size), "%.*s%s%.*s", int(dir), spec->dir.path, slash ? "" : "/", int(name),
                                spec->name);
    // snprintf returns the length the whole path would need, so n >= size means that it was cut;
    // out then holds an incomplete path that must not be used.
    return n > 0 && n < size;
}

void imp_str_upper(char* text)
{
    if (!text) return;
    // The cast matters: toupper is undefined for negative values, which bytes above 127 have where
    // char is signed.
    for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// Either line end character ends a line by itself. In a file with CR LF, "ABC" arrives as "ABC"
// with its carriage return and then as a line holding just the line feed, and both count towards a
// probe's line limit.
char* imp_read_line(char* buffer, int max, FILE* f)
{
    if (!buffer || !f || max < 0) return nullptr;
    int n = 0;
    while (n < max) {
        const int ch = std::getc(f);
        if (ch == EOF) break;
        buffer[n++] = char(ch);
        if (ch == '\n' || ch == '\r') break;
    }
    buffer[n] = '\0';
    return n > 0 ? buffer : nullptr;
}

// The outputs are zeroed before the signature is tested, so a plain or very short file gives 0 and
// 0 and callers can seek to the offset without asking which kind of file it is.
void imp_eps_section(FILE* f, uint32_t* offset, uint32_t* length)
{
    uint8_t head[30] = {};
    std::rewind(f);
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    *offset = 0;
    *length = 0;
    if (got < 12 || head[0] != 0xC5 || head[1] != 0xD0 || head[2] != 0xD3 || head[3] != 0xC6) return;
    // Builds the value byte by byte, so it does not depend on the byte order of the machine: 1E 00
    // 00 00 gives 30. The casts to unsigned keep the shift by 24 from running into a sign bit.
    auto le32 = [&](int at) {
        return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
               uint32_t(head[at + 3]) << 24;
    };
    *offset = le32(4);
    *length = le32(8);
}

// Works in two readings of the section: the first collects lines to find the creator, the second
// looks for the markers of the creator's row. The job is written to after both have succeeded, so
// a failed probe leaves it as it was.
int check_eps(ImportJob* job)
{
    File f = open_input(job, "rb");
    if (!f) return IMP_DETECT_NO_EPS;
    std::unique_ptr<ImpSlot[]> lines = probe_block(IMP_EPS_SLOTS, "check_eps");
    if (!lines) return IMP_DETECT_MEMORY;

    uint32_t offset = 0, length = 0;
    imp_eps_section(f.get(), &offset, &length);
    // The offset ends up in a signed 32-bit field, hence the limit. Seeking behind the end of the
    // file may succeed; the probe then reads no line and finds no creator.
    if (offset > uint32_t(INT32_MAX) || std::fseek(f.get(), long(offset), SEEK_SET) != 0) return IMP_DETECT_NO_EPS;

    int read = 0;
    while (read < EPS_PROBE_LINES && imp_read_line(lines[read], EPS_LINE_MAX, f.get())) {
        imp_str_upper(lines[read]);
        ++read;
    }
    // When all 2000 lines were read, the last one is left out and 1999 are searched; a shorter
    // file is searched completely.
    const int searched = read == EPS_PROBE_LINES ? EPS_PROBE_LINES - 1 : read;
    int row = 0, pattern = 0;
    if (!choose_creator(lines.get(), searched, &row, &pattern)) return IMP_DETECT_NO_EPS;

    const EpsCreator& c = eps_creators[row];
    // A row without a marker 1 starts its conversion at the beginning of the section.
    long start = long(offset);
    if (c.marker1[0]) {
        // The first reading has moved past the drawing's start, so the marker search begins again
        // at the section. It is not bound by the 2000 lines and runs to the end of the file if
        // need be.
        if (std::fseek(f.get(), long(offset), SEEK_SET) != 0 || !skip_to_marker(f.get(), c)) return IMP_DETECT_NO_EPS;
        start = std::ftell(f.get());
    }
    job->detected.data_start = int32_t(start);
    job->detected.ps_length = 0;
    if (length != 0) {
        // What is left of the section behind the marker: with offset 30, length 1000 and a start
        // at 230, 1000 - (230 - 30) = 800. A start beyond the section's end would be negative and
        // is set to 0.
        const long long rest = (long long)length - (start - long(offset));
        job->detected.ps_length = int32_t(rest > 0 ? (rest > INT32_MAX ? INT32_MAX : rest) : 0);
    }
    job->creator_index = row;
    // Points into the static table, so the job does not own the text and must not free it.
    job->creator_name = c.names[pattern];
    f.reset();
    lines.reset();
    read_own_curves(job);
    return 0;
}

// The hits add up over the passes, and three are enough to end the search, whether they come from
// three lines or from fewer.
int check_dxf(ImportJob* job)
{
    File f = open_input(job, "rb");
    if (!f) return IMP_DETECT_NO_DXF;
    std::unique_ptr<ImpSlot[]> lines = probe_block(IMP_SLOTS, "check_dxf");
    if (!lines) return IMP_DETECT_MEMORY;
    job->detected.data_start = 0;

    int hits = 0;
    for (int pass = 0; pass < DXF_PASSES && hits < 3; ++pass) {
        int read = 0;
        while (read < DXF_PASS_LINES && std::fgets(lines[read], PROBE_LINE_MAX + 1, f.get())) ++read;
        // Slot 0 of a pass is not searched, nor the last slot of a full pass.
        const int last = read == DXF_PASS_LINES ? DXF_PASS_LINES - 2 : read - 1;
        // A full pass searches slots 1 to 199, a last pass of 50 lines slots 1 to 49.
        for (int i = 1; i <= last && hits < 3; ++i) hits += dxf_hits(lines[i]);
        // A pass that was not filled has reached the end of the file.
        if (read < DXF_PASS_LINES) break;
    }
    return hits >= 3 ? 0 : IMP_DETECT_NO_DXF;
}

// Lack of memory is answered like a missing match and without a message, unlike in the probes that
// use probe_block. The detection then goes on to the next probe instead of stopping.
int imp_check_hpgl(ImportJob* job)
{
    if (g_refuse_memory) return IMP_DETECT_NO_DXF;
    // The block is zero-filled, so the text of a file shorter than the block is terminated without
    // using the count that fread returns.
    std::unique_ptr<char[]> text(new (std::nothrow) char[HPGL_PROBE_BYTES]());
    std::unique_ptr<ImpSlot[]> tokens(new (std::nothrow) ImpSlot[IMP_SLOTS]);
    if (!text || !tokens) return IMP_DETECT_NO_DXF;
    File f = open_input(job, "r");
    if (!f) return IMP_DETECT_NO_DXF;
    const size_t got = std::fread(text.get(), 1, HPGL_PROBE_BYTES, f.get());
    (void)got;
    // A full read leaves no zero at the end; the last byte is given up for it, so at most 1023
    // characters are split into tokens.
    text[HPGL_PROBE_BYTES - 1] = '\0';

    int16_t terminated = 0;
    const int n = imp_hpgl_tokenize(text.get(), tokens.get(), &terminated);
    int known = 0;
    // Emptied so that slot 0 cannot count as a command.
    tokens[0][0] = '\0';
    // Repeated commands count each time: the tokens PU, PD and PU are enough.
    for (int i = 0; i <= n && known < 3; ++i) {
        if (std::isdigit(static_cast<unsigned char>(tokens[i][0]))) continue;
        if (is_hpgl_command(tokens[i])) ++known;
    }
    job->detected.data_start = 0;
    return known >= 3 ? 0 : IMP_DETECT_NO_DXF;
}

// Recognises the format by its twelfth non-empty line, which must be a rule of dashes, and lets
// the data start directly behind it.
int check_sali(ImportJob* job)
{
    File f = open_input(job, "rb");
    if (!f) return IMP_DETECT_NO_DXF;
    std::unique_ptr<ImpSlot[]> lines = probe_block(IMP_SLOTS, "check-sali");
    if (!lines) return IMP_DETECT_MEMORY;
    job->detected.data_start = 0;

    int collected = 0;
    while (collected < FDS_HEADER_LINES) {
        char* line = lines[collected];
        // An empty line does not advance the count, so the next one overwrites its slot. A file
        // that ends before the twelfth line is no match.
        if (!std::fgets(line, PROBE_LINE_MAX + 1, f.get())) return IMP_DETECT_NO_DXF;
        strip_line_end(line);
        if (line[0]) ++collected;
    }
    const char* twelfth = lines[FDS_HEADER_LINES - 1];
    // Either a pair of dashes followed by a blank, as between column rules, or seven dashes in a
    // row; a line of just six dashes fails.
    if (!std::strstr(twelfth, "-- ") && !std::strstr(twelfth, "-------")) return IMP_DETECT_NO_DXF;
    job->detected.data_start = int32_t(std::ftell(f.get()));
    return 0;
}

int imp_check_scanvec(ImportJob* job)
{
    File f = open_input(job, "rb");
    if (!f) return IMP_DETECT_NO_DXF;
    uint8_t head[SCANVEC_PROBE_BYTES];
    // Ten bytes are compared, but a file shorter than the 74 is refused even when it begins with
    // the name.
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return IMP_DETECT_NO_DXF;
    static const char name[] = "SCANVEC!!";  // with its terminating zero
    // sizeof includes the zero, so the tenth byte of the file must be 0 as well.
    if (std::memcmp(head, name, sizeof name) != 0) return IMP_DETECT_NO_DXF;
    job->detected.data_start = 0;
    return 0;
}

// Leaves type and creator to imp_detect_type. The data start is the section start itself, so the
// section length is taken over unreduced, limited to the signed 32-bit range.
int imp_check_ps_header(ImportJob* job)
{
    File f = open_input(job, "rb");
    if (!f) return IMP_DETECT_NO_DXF;
    uint32_t offset = 0, length = 0;
    imp_eps_section(f.get(), &offset, &length);
    if (offset > uint32_t(INT32_MAX) || std::fseek(f.get(), long(offset), SEEK_SET) != 0) return IMP_DETECT_NO_DXF;
    static const char magic[] = "%!PS-ADOBE";
    // One byte longer than what is read and zero-filled, so that imp_str_upper finds an end.
    char head[sizeof magic] = {};
    if (std::fread(head, 1, sizeof magic - 1, f.get()) != sizeof magic - 1) return IMP_DETECT_NO_DXF;
    imp_str_upper(head);
    if (std::memcmp(head, magic, sizeof magic - 1) != 0) return IMP_DETECT_NO_DXF;
    job->detected.data_start = int32_t(offset);
    job->detected.ps_length = int32_t(length > uint32_t(INT32_MAX) ? INT32_MAX : length);
    f.reset();
    read_own_curves(job);
    return 0;
}

// On failure the job's type keeps the value the caller gave it, while the detected record and the
// creator index have been reset.
int imp_detect_type(ImportJob* job)
{
    if (!job) return IMP_DETECT_NO_FILE;
    job->detected = ImportDetected{};
    job->creator_index = -1;

    DIRECTORY saved{};
    xvt_fsys_get_dir(&saved);
    // The probes open the file by its full path; entering the folder shows separately that it is
    // accessible, which gives a missing folder its own result.
    if (!xvt_fsys_set_dir(&job->input.dir)) {
        xvt_fsys_set_dir(&saved);
        return IMP_DETECT_NO_FOLDER;
    }
    // The file is closed again at once. The test is made here because the probes report a file
    // they cannot open as a mere mismatch.
    if (!open_input(job, "rb")) {
        xvt_fsys_set_dir(&saved);
        return IMP_DETECT_NO_FILE;
    }

    struct Probe {
        int (*probe)(ImportJob*);
        int32_t type;
    };
    // The order decides for a file that would satisfy several probes: the earliest one gives the
    // type.
    static const Probe probes[] = {
        {check_eps, IMP_TYPE_EPS},
        {check_dxf, IMP_TYPE_DXF},
        {imp_check_hpgl, IMP_TYPE_HPGL},
        {check_sali, IMP_TYPE_FDS},
        {imp_check_scanvec, IMP_TYPE_SCANVEC},
    };
    int result = IMP_DETECT_NO_DXF;
    for (const Probe& p : probes) {
        result = p.probe(job);
        if (result == 0) {
            job->type = p.type;
            break;
        }
        // The user has already been told about the lack of memory; further probes, and the header
        // test below, would only run into it again.
        if (result == IMP_DETECT_MEMORY) break;
    }
    // Reached when no probe matched, which includes PostScript files with an unknown creator and
    // those whose creator is known but whose markers were not found.
    if (result < 0 && result != IMP_DETECT_MEMORY) {
        // Some probes set the data start before they fail, so the record is cleared for the header
        // test.
        job->detected = ImportDetected{};
        result = imp_check_ps_header(job);
        if (result == 0) {
            job->type = IMP_TYPE_EPS;
            job->creator_index = EPS_HEADER_ROW;
            job->creator_name = eps_creators[EPS_HEADER_ROW].names[EPS_HEADER_NAME];
        }
    }
    xvt_fsys_set_dir(&saved);
    return result;
}
