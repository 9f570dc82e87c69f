/*
 * Loads the values and job texts of a milling job from three files that share a directory and a
 * base name. drv32_read_sidefiles first checks that the set is complete, then parses the .VAR and
 * .MAT contents into the record's parameters, and last reads the .TYP sections and fills their
 * placeholders from those parameters. The values must therefore be in the record before the texts
 * are read. The record's thickness and focal length are inputs: they select the material row and
 * the height taken from it.
 */
#include "plot/drivers/millfiles.h"

#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t MAT_LINE_MAX = 253;
constexpr size_t SIDE_FILE_MAX = 1 << 20;  // side files are a few lines

// One line of the buffer from *pos (without its end), at most max
// characters; false at the end of the data.
bool next_line(const char* data, size_t size, size_t* pos, std::string& line, size_t max)
{
    if (*pos >= size) return false;
    line.clear();
    while (*pos < size && data[*pos] != '\n' && data[*pos] != '\r') {
        // Characters beyond max are dropped but still consumed, so the next call starts at the
        // next line and not in the rest of this one.
        if (line.size() < max) line.push_back(data[*pos]);
        ++*pos;
    }
    if (*pos < size && data[*pos] == '\r') ++*pos;
    if (*pos < size && data[*pos] == '\n') ++*pos;
    return true;
}

// Numbers separated by commas, as "%lf,%lf,..." reads them: the count read.
int read_numbers(const std::string& line, double* v, int n)
{
    const char* p = line.c_str();
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (*p != ',') return i;
            ++p;
        }
        char* end = nullptr;
        const double d = std::strtod(p, &end);
        // Stops at text that is no number and at "inf" or "nan"; earlier values are already
        // stored. From "3, 20,x" the first two are set and 2 is returned.
        if (end == p || !std::isfinite(d)) return i;
        v[i] = d;
        p = end;
    }
    return n;
}

std::string dir_of(const FILE_SPEC* spec)
{
    char dir[XVT_PATH_MAX] = "";
    if (!xvt_fsys_convert_dir_to_str(&spec->dir, dir, sizeof dir)) return "";
    return dir;
}

// The partner's name: the ".TYP" of the name replaced by ext, in the case
// the name's own extension has.
std::string partner(const std::string& name, size_t at, const char* ext)
{
    // Whatever follows the base is dropped, and the first letter after the dot decides the case:
    // "PLATE.typ" with at 5 and ".MAT" gives "PLATE.mat".
    std::string out = name.substr(0, at) + ext;
    const bool lower = std::islower(static_cast<unsigned char>(name[at + 1])) != 0;
    if (lower)
        for (size_t i = at; i < out.size(); ++i) out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

// Where ".TYP" stands in the name, compared in upper case; npos without.
size_t typ_at(const std::string& name)
{
    // The first match counts and need not end the name: "A.TYPX" gives 1.
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(".TYP");
}

// The side files are found in any case of their names' letters (they come
// from systems whose file names ignore it).
bool readable(const std::string& path)
{
    FILE* f = os_fopen(os_path_any_case(path.c_str()).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// An empty file succeeds with out empty. A file above the limit is cut without an error.
bool slurp(const std::string& path, std::string& out)
{
    FILE* f = os_fopen(os_path_any_case(path.c_str()).c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < SIDE_FILE_MAX) out.append(buf, n);
    std::fclose(f);
    return true;
}

struct Placeholder {
    int number;
    int param;  // -1: removed without a value
};
// Pairs the two digits after "R#" with an index into the parameters: "R#54" takes param[4], the
// feed.
constexpr Placeholder PLACEHOLDERS[] = {{0, -1}, {51, 1}, {52, 2}, {53, 3}, {54, 4},
                                        {55, 5}, {56, 6}, {64, 7}, {66, 8}};

const Placeholder* placeholder(const char* p)
{
    // At the end of the text p[0] is the terminator, which is no digit, so p[1] beyond it is not
    // read.
    if (!std::isdigit(static_cast<unsigned char>(p[0])) || !std::isdigit(static_cast<unsigned char>(p[1])))
        return nullptr;
    const int n = (p[0] - '0') * 10 + (p[1] - '0');
    for (const Placeholder& h : PLACEHOLDERS)
        if (h.number == n) return &h;
    return nullptr;
}

}  // namespace

void mill_read_var(const char* data, size_t size, bool third, double* param)
{
    const int targets[] = {MILL_TRAVEL, MILL_PLUNGE, MILL_VAR3};
    size_t pos = 0;
    std::string line;
    // A line's position picks its target, so an unreadable line still uses up its turn. "0,5" then
    // "0,12" set the travel to 5 and the plunge to 12.
    for (int i = 0; i < (third ? 3 : 2); ++i) {
        if (!next_line(data, size, &pos, line, MAT_LINE_MAX)) return;
        double v[2];
        if (read_numbers(line, v, 2) == 2) param[targets[i]] = v[1];
    }
}

void mill_read_mat(const char* data, size_t size, double thickness, double* row)
{
    for (int i = 0; i < 5; ++i) row[i] = 0;
    size_t pos = 0;
    std::string line;
    // Stops at the first row at least as thick as asked: for 4 with rows of 3 and 5, the row of 5
    // is kept. When all rows are thinner, the last one read stays.
    while (thickness > row[0] && next_line(data, size, &pos, line, MAT_LINE_MAX)) {
        // A line that does not read keeps the row's values.
        read_numbers(line, row, 5);
    }
}

void drv32_fill_placeholders(char* text, const double* param)
{
    if (!text) return;
    size_t from = 0;
    for (;;) {
        char* at = std::strstr(text + from, "R#");
        if (!at) return;
        const Placeholder* h = placeholder(at + 2);
        if (!h) {
            // Searching on behind this "R#" keeps the loop from finding it again forever.
            from = size_t(at - text) + 2;  // left as it stands
            continue;
        }
        char value[32] = "";
        if (h->param >= 0) std::snprintf(value, sizeof value, "%.0lf", param[h->param]);
        // The tail is copied out first because text is overwritten below.
        std::string rest = at + 4;
        const size_t head = size_t(at - text);
        std::string out = std::string(text, head) + value + rest;
        if (out.size() > MILL_TEXT_SIZE - 1) out.resize(MILL_TEXT_SIZE - 1);
        std::memcpy(text, out.c_str(), out.size() + 1);
        // The search resumes behind the inserted value: "Z-R#51;" with a travel of 5 becomes
        // "Z-5;" and goes on at the semicolon.
        from = head + std::strlen(value);
        // The cut to the buffer size can remove part of the value itself, which would put from
        // past the terminator.
        if (from > out.size()) return;
    }
}

int drv32_sidefiles_check(const FILE_SPEC* spec)
{
    if (!spec) return 0;
    const std::string dir = dir_of(spec);
    if (dir.empty()) return 0;
    const std::string name = spec->name;
    const size_t at = typ_at(name);
    if (at == std::string::npos) return 0;
    for (const char* ext : {".TYP", ".MAT", ".VAR"}) {
        const std::string n = std::string(ext) == ".TYP" ? name : partner(name, at, ext);
        if (!readable(dir + "/" + n)) return 0;
    }
    return 1;
}

int drv32_read_sidefiles(int flags)
{
    Drv32Record* r = drv_record_get<Drv32Record>();
    const FILE_SPEC* spec = &plot_job().params.initfile;
    const std::string dir = dir_of(spec);
    if (dir.empty()) return 0;
    if (!plot_job().params.initfile_on || !drv32_sidefiles_check(spec) || !r) return 1;
    const std::string name = spec->name;
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return 0;
    const size_t at = typ_at(name);
    const std::string base = name.substr(0, dot);
    auto side = [&](const char* ext) { return dir + "/" + partner(base + name.substr(at), base.size(), ext); };
    std::string data;
    if (flags & MILL_READ_VALUES) {
        if (!slurp(side(".VAR"), data)) return 0;
        // The length test keeps both indexes inside the base; "PLATEFR" has no third value, and
        // the letters must be upper case.
        const bool third = !(base.size() >= 7 && base[5] == 'F' && base[6] == 'R');
        mill_read_var(data.data(), data.size(), third, r->param);
        if (!slurp(side(".MAT"), data)) return 0;
        double row[5];
        mill_read_mat(data.data(), data.size(), r->param[MILL_THICKNESS], row);
        r->param[MILL_FEED] = row[1];
        r->param[MILL_FEED_TENTH] = row[1] * 0.1;
        // Columns 2 to 4 hold the heights by focal length, so focal 1 takes row[3]; a focal
        // outside 0 to 2 uses the first.
        r->param[MILL_WORK_HEIGHT] = row[2 + (r->focal >= 0 && r->focal <= 2 ? r->focal : 0)];
    }
    if (flags & MILL_READ_TEXTS) {
        const int fd = os_open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) return 0;
        // Clears all the texts, including those past the four filled below, but only once the file
        // is open, so a failed open keeps the old ones.
        std::memset(r->text, 0, sizeof r->text);
        // The order must match MILL_TEXT_START, END, UP and DOWN, as the index is used for both.
        const char* sections[] = {"$S", "$E", "$L M10", "$L M11"};
        for (int i = 0; i < 4; ++i) {
            drv_initfile_section(fd, sections[i], r->text[i], MILL_TEXT_SIZE);
            drv32_fill_placeholders(r->text[i], r->param);
        }
        ::close(fd);
    }
    return 1;
}
