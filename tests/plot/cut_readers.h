// Readers of the writers' streams for the tests that compare what is cut
// with what is drawn: each turns a stream into the pen-down paths in
// device units. The text and binary dialects are read here from their
// byte layouts; HPGL goes to hp2xx and G-code to gcode-toolpath (outside
// readers), whose answers are turned into the same paths.
#pragma once

#include "../support/hp2xx.h"
#include "../support/run_tool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace cut {

struct Pt {
    double x, y;
};
using Path = std::vector<Pt>;
using Paths = std::vector<Path>;

// The pen and the paths it draws, in device units; where it ended and
// whether it was down there. A reader answers its pen, which stands for
// its paths.
struct Pen {
    Paths paths;
    Pt at{0, 0};
    bool down = false;
    bool drawing = false;  // the last path is still being drawn

    operator Paths() const { return paths; }

    void move(double x, double y)
    {
        at = {x, y};
        drawing = false;
    }
    void step(double dx, double dy) { to(at.x + dx, at.y + dy); }
    void to(double x, double y)
    {
        if (!down) return move(x, y);
        if (!drawing) {
            paths.push_back({at});
            drawing = true;
        }
        at = {x, y};
        paths.back().push_back(at);
    }
    void up()
    {
        down = false;
        drawing = false;
    }
    // An arc from here to (x, y) about (cx, cy), drawn in steps of a degree
    // at most.
    void arc(double x, double y, double cx, double cy, bool clockwise)
    {
        const double r = std::hypot(at.x - cx, at.y - cy);
        const double a0 = std::atan2(at.y - cy, at.x - cx);
        double sweep = std::atan2(y - cy, x - cx) - a0;
        if (clockwise && sweep >= -1e-12) sweep -= 2 * M_PI;
        if (!clockwise && sweep <= 1e-12) sweep += 2 * M_PI;
        const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 180))));
        for (int i = 1; i < n; ++i) to(cx + r * std::cos(a0 + sweep * i / n), cy + r * std::sin(a0 + sweep * i / n));
        to(x, y);
    }
};

inline std::vector<std::string> lines(const std::string& s, const char* breaks = "\r\n")
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t end = s.find_first_of(breaks, pos);
        if (end == std::string::npos) end = s.size();
        if (end > pos) out.push_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

inline unsigned byte(const std::string& s, size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

// ---------------------------------------------------------------- outside readers

// HPGL through hp2xx's normalised absolute PU/PD form, every stream in one
// shell (a stream like one before it is read once). The paths of each
// stream in turn; the streams hp2xx failed on in *why.
inline std::vector<Paths> hpgl(const std::vector<std::string>& streams, const std::string& dir, std::string* why)
{
    std::vector<size_t> first(streams.size());  // the first stream with the same bytes
    std::string cmd;
    for (size_t i = 0; i < streams.size(); ++i) {
        first[i] = size_t(std::find(streams.begin(), streams.end(), streams[i]) - streams.begin());
        if (first[i] != i) continue;
        const std::string file = dir + "/stream" + std::to_string(i) + ".hpgl";
        test_files::spit(file, streams[i]);
        const std::string q = run_tool::shell_quoted(file);
        cmd += "hp2xx -q -t -m hpgl -f " + q + ".out " + q + " </dev/null >/dev/null 2>&1 || echo " + q + ";";
    }
    int status = 0;
    const std::string failed = run_tool::run_output(cmd, &status);
    if ((status != 0 || !failed.empty()) && why) *why = "hp2xx failed: " + failed;
    std::vector<Paths> read(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        if (first[i] != i) {
            read[i] = read[first[i]];
            continue;
        }
        const std::string normalised = test_files::slurp(dir + "/stream" + std::to_string(i) + ".hpgl.out");
        for (const hp2xx::Path& p : hp2xx::parse(normalised)) {
            Path q;
            for (const hp2xx::Pt& v : p) q.push_back({v.x, v.y});
            read[i].push_back(q);
        }
    }
    return read;
}

// A G-code stream and whether its dialect's I and J are the centre itself
// rather than the offset from the arc's start.
struct GcodeStream {
    std::string bytes;
    bool absolute_centres;
};

// G-code through gcode-toolpath (tests/data/gcode/toolpath.js), every
// stream in one run of it: rapid moves lift the tool, lines and arcs cut.
// The paths of each stream in turn; what the reader said in *why when it
// failed.
inline std::vector<Paths> gcode(const std::vector<GcodeStream>& streams, const std::string& modules,
                                const std::string& dir, std::string* why)
{
    std::string args;
    for (size_t i = 0; i < streams.size(); ++i) {
        const std::string file = dir + "/stream" + std::to_string(i) + ".nc";
        FILE* f = std::fopen(file.c_str(), "wb");
        if (f) std::fwrite(streams[i].bytes.data(), 1, streams[i].bytes.size(), f), std::fclose(f);
        args += " " + run_tool::shell_quoted((streams[i].absolute_centres ? "absolute:" : "") + file);
    }
    int status = 0;
    const std::string out = run_tool::run_output(
        "node " + run_tool::shell_quoted(std::string(MORVEK_TEST_DATA) + "/gcode/toolpath.js") + " " +
            run_tool::shell_quoted(modules) + args + " 2>&1",
        &status);
    if (status != 0 && why) *why = out;
    std::vector<Paths> read;
    Pen pen;
    for (const std::string& l : lines(out)) {
        if (l == "E") {
            read.push_back(pen.paths);
            pen = Pen{};
            continue;
        }
        char k = 0;
        double x = 0, y = 0, cx = 0, cy = 0;
        if (std::sscanf(l.c_str(), "%c %lf %lf %lf %lf", &k, &x, &y, &cx, &cy) < 3) continue;
        pen.down = k != 'M';
        if (k == 'M') pen.move(x, y);
        if (k == 'L') pen.to(x, y);
        if (k == 'A' || k == 'C') pen.arc(x, y, cx, cy, k == 'C');
    }
    read.resize(streams.size());
    return read;
}

// ---------------------------------------------------------------- binary dialects

// Six-byte packets '>' move and '=' draw, two 16-bit numbers high byte
// first; flipped: the first is height - y and the second x.
inline Pen packet6(const std::string& s, bool flipped, double height_units)
{
    Pen pen;
    for (size_t i = 0; i + 6 <= s.size(); i += 6) {
        const double a = (byte(s, i + 1) << 8) | byte(s, i + 2), b = (byte(s, i + 3) << 8) | byte(s, i + 4);
        const double x = flipped ? b : a, y = flipped ? height_units - a : b;
        pen.down = s[i] == '=';
        pen.to(x, y);
    }
    return pen;
}

// Nine-byte packets of a letter, two numbers and a checksum; the pen
// strings are packets "P1" (up) and "P0" (down); "G" carries a 32-bit x
// and a signed 24-bit y, little-endian.
inline Pen packet8(const std::string& s)
{
    Pen pen;
    for (size_t i = 0; i + 9 <= s.size(); i += 9) {
        if (s[i] == 'P') pen.down = s[i + 1] == '0';
        if (s[i] != 'G') continue;
        const int32_t x = int32_t(byte(s, i + 1) | byte(s, i + 2) << 8 | byte(s, i + 3) << 16 | byte(s, i + 4) << 24);
        int32_t y = int32_t(byte(s, i + 5) | byte(s, i + 6) << 8 | byte(s, i + 7) << 16);
        if (y & 0x800000) y -= 0x1000000;
        pen.to(x, y);
    }
    return pen;
}

// The three-axis packets: absolute moves '0' with signed 24-bit x, y, z
// (high byte first), relative steps 0x28..0x2E, Z jogs, one- and two-byte
// commands. The tool cuts while its z is the working depth.
inline Pen zaxis(const std::string& s, long working_z)
{
    Pen pen;
    auto s24 = [&](size_t i) {
        long v = long(byte(s, i)) << 16 | long(byte(s, i + 1)) << 8 | long(byte(s, i + 2));
        return v & 0x800000 ? v - 0x1000000 : v;
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned c = byte(s, i);
        if (c == '0' && i + 10 <= s.size()) {
            pen.down = s24(i + 7) == working_z;
            pen.to(double(s24(i + 1)), double(s24(i + 4)));
            i += 10;
        } else if (c >= 0x28 && c <= 0x2E && i + 7 <= s.size()) {
            const double dx = (byte(s, i + 1) << 8) | byte(s, i + 2), dy = (byte(s, i + 3) << 8) | byte(s, i + 4);
            pen.step(c & 4 ? -dx : dx, c & 2 ? -dy : dy);
            i += 7;
        } else if ((c == 0x20 || c == 0x21) && i + 7 <= s.size()) {
            i += 7;
        } else if (c == 'f' || c == 'b' || c == 0x60 || c == 0x67 || c == 0x68) {
            i += 2;
        } else {
            ++i;  // "U", "T"
        }
    }
    return pen;
}

inline float f32(const std::string& s, size_t i)
{
    float f;
    std::memcpy(&f, s.data() + i, 4);
    return f;
}

// The path records: a job record, then per path a 35-byte header with its
// point count and 13-byte point records (code, x, y as floats), an end
// record 0xFE.
inline Pen records(const std::string& s)
{
    Pen pen;
    size_t i = 0;
    if (!s.empty() && byte(s, 0) == 0xFF) i = 4 + ((byte(s, 2) | byte(s, 3) << 8) - 20) + 20;
    while (i + 35 <= s.size() && byte(s, i) == 0 && byte(s, i + 1) == 0x20) {
        const unsigned n = byte(s, i + 3) | byte(s, i + 4) << 8;
        i += 35;
        for (unsigned k = 0; k < n && i + 13 <= s.size(); ++k, i += 13) {
            pen.down = byte(s, i) != 1;
            pen.to(f32(s, i + 1), f32(s, i + 5));
        }
        pen.up();
    }
    return pen;
}

// Base-95 frames: 0x02, 0x20, payload + 0x20, 0x03. Pen frames 3 (up) and
// 2 (down); a step frame's command byte gives the digit count and sign of
// each axis.
inline Pen base95(const std::string& s)
{
    static const int table[7][7] = {
        {19, 43, 47, 31, 46, 42, 18},  {51, 23, 59, 35, 58, 22, 50}, {55, 63, 27, 39, 26, 62, 54},
        {29, 33, 37, 127, 38, 34, 30}, {53, 61, 25, 36, 24, 60, 52}, {49, 21, 57, 32, 56, 20, 48},
        {17, 41, 45, 28, 44, 40, 16},
    };
    Pen pen;
    for (size_t i = 0; i < s.size(); ++i) {
        if (byte(s, i) != 0x02) continue;
        std::vector<int> p;
        size_t j = i + 2;
        for (; j < s.size() && byte(s, j) != 0x03; ++j) p.push_back(int(byte(s, j)) - 0x20);
        i = j;
        if (p.empty()) continue;
        if (p.size() == 1 && (p[0] == 2 || p[0] == 3)) {
            pen.down = p[0] == 2;
            if (!pen.down) pen.up();
            continue;
        }
        int kx = 9, ky = 9;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (table[r][c] == p[0]) ky = r - 3, kx = c - 3;
        if (kx == 9 || int(p.size()) != 1 + std::abs(kx) + std::abs(ky)) continue;
        auto number = [&](size_t from, int k) {
            long v = 0;
            for (int d = 0; d < std::abs(k); ++d) v = v * 95 + p[from + size_t(d)];
            return double(k < 0 ? -v : v);
        };
        pen.step(number(1, kx), number(1 + size_t(std::abs(kx)), ky));
    }
    return pen;
}

// The punching packets: 0x02, a counter, the length, ...; line packets
// (command 0x10) and arc packets (0x13) carry their start and end (and the
// arc its centre and direction) as signed 16-bit numbers, low byte first.
inline Pen punch(const std::string& s)
{
    Pen pen;
    auto s16 = [&](size_t i) { return double(int16_t(uint16_t(byte(s, i) | byte(s, i + 1) << 8))); };
    for (size_t i = 0; i + 5 <= s.size();) {
        if (byte(s, i) != 0x02) {
            ++i;
            continue;
        }
        const size_t n = byte(s, i + 3);
        if (n < 14 || i + n > s.size()) break;
        const unsigned cmd = byte(s, i + 11);
        if (cmd == 0x10 || cmd == 0x13) {
            const double sx = s16(i + 6), sy = s16(i + 8);
            if (!pen.drawing || std::fabs(pen.at.x - sx) > 0.5 || std::fabs(pen.at.y - sy) > 0.5) {
                pen.down = false;
                pen.move(sx, sy);
            }
            pen.down = true;
            if (cmd == 0x10) pen.to(s16(i + 12), s16(i + 14));
            else pen.arc(s16(i + 12), s16(i + 14), s16(i + 16), s16(i + 18), byte(s, i + 22) == 0);
        }
        i += n;
    }
    return pen;
}

// A float in the byte order b2, b3 + 2^24 exponent step, b0, b1 of its
// IEEE bytes b0..b3 (little-endian); four zero bytes are 0.
inline double vax_float(const std::string& s, size_t i)
{
    if (byte(s, i) == 0 && byte(s, i + 1) == 0) return 0;
    const unsigned char b[4] = {static_cast<unsigned char>(byte(s, i + 2)), static_cast<unsigned char>(byte(s, i + 3)),
                                static_cast<unsigned char>(byte(s, i)), static_cast<unsigned char>(byte(s, i + 1) - 1)};
    float f;
    std::memcpy(&f, b, 4);
    return f;
}

// Point records after "D74M": code (1 move, others cut), a zero byte, x
// and y as floats (vax_float); the record of code 6 is the path's last.
// The comma-ended words between them ("G0X..Y..D0,") do not cut.
inline Pen point_records(const std::string& s)
{
    Pen pen;
    for (size_t at = s.find("D74M"); at != std::string::npos; at = s.find("D74M", at)) {
        size_t i = at + 4;
        for (; i + 10 <= s.size(); i += 10) {
            const unsigned code = byte(s, i);
            pen.down = code != 1;
            if (!pen.down) pen.up();
            pen.to(vax_float(s, i + 2), vax_float(s, i + 6));
            if (code == 6) {
                i += 10;
                break;
            }
        }
        pen.up();
        at = i;
    }
    return pen;
}

// ---------------------------------------------------------------- text dialects

// The number after a letter at i (its end in *end).
inline double number_at(const std::string& s, size_t i, size_t* end)
{
    char* e = nullptr;
    const double v = std::strtod(s.c_str() + i, &e);
    *end = size_t(e - s.c_str());
    return v;
}

// Relative steps "SX..Y.." with pen lines "U"/"D" and arcs "CCX..Y.."
// (centre step) followed by "CLX..Y.." or "CRX..Y.." (end step).
inline Pen steps2(const std::string& s)
{
    Pen pen;
    double cx = 0, cy = 0;
    for (const std::string& l : lines(s)) {
        size_t e = 0;
        if (l == "U") pen.up();
        if (l == "D") pen.down = true;
        const bool centre = l.rfind("CCX", 0) == 0, end = l.rfind("CLX", 0) == 0 || l.rfind("CRX", 0) == 0;
        if (l.rfind("SX", 0) != 0 && !centre && !end) continue;
        const size_t at = l.find('X') + 1;
        const double x = number_at(l, at, &e), y = number_at(l, l.find('Y') + 1, &e);
        if (centre) cx = pen.at.x + x, cy = pen.at.y + y;
        else if (end) pen.arc(pen.at.x + x, pen.at.y + y, cx, cy, l[1] == 'R');
        else pen.step(x, y);
    }
    return pen;
}

// Letter lines: a letter (move_letters lift, the others cut), then the x
// and y numbers separated by sep; relative or absolute; scale multiplies
// the numbers (thousandths of units).
inline Pen letters(const std::string& s, const std::string& move_letters, const std::string& draw_letters,
                     bool relative, double scale = 1, const char* breaks = "\r\n")
{
    Pen pen;
    for (const std::string& l : lines(s, breaks)) {
        if (l.empty()) continue;
        const bool mv = move_letters.find(l[0]) != std::string::npos, dr = draw_letters.find(l[0]) != std::string::npos;
        if (!mv && !dr) continue;
        // Every number in the line: x, then y (empty ones are 0).
        std::vector<double> v;
        const char* p = l.c_str() + 1;
        while (*p) {
            if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.') {
                char* e = nullptr;
                v.push_back(std::strtod(p, &e));
                p = e;
            } else {
                if (*p == 'Y' && v.empty()) v.push_back(0);
                ++p;
            }
        }
        while (v.size() < 2) v.push_back(0);
        pen.down = dr;
        if (mv) pen.up();
        if (relative) pen.step(v[0] * scale, v[1] * scale);
        else pen.to(v[0] * scale, v[1] * scale);
    }
    return pen;
}

// Pen strings "U" and "D" each followed by pairs "<lead>x,y" (absolute).
inline Pen pen_pairs(const std::string& s, char lead = ',')
{
    Pen pen;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == 'U') pen.up(), ++i;
        else if (c == 'D') pen.down = true, ++i;
        else if (c == lead && i + 1 < s.size() && (std::isdigit(byte(s, i + 1)) || s[i + 1] == '-')) {
            size_t e = 0, f = 0;
            const double x = number_at(s, i + 1, &e);
            if (e >= s.size() || s[e] != ',') {
                i = e;
                continue;
            }
            const double y = number_at(s, e + 1, &f);
            pen.to(x, y);
            i = f;
        } else {
            ++i;
        }
    }
    return pen;
}

// The letters of a word and the numbers after them ("G2X10Y-5D1" is G 2,
// X 10, Y -5, D 1); a letter without a number has 0.
struct Words {
    std::vector<std::pair<char, double>> w;
    explicit Words(const std::string& l)
    {
        for (size_t i = 0; i < l.size();) {
            if (!std::isalpha(byte(l, i))) {
                ++i;
                continue;
            }
            // Only the decimal digits (strtod would read "0X40" as hex).
            size_t e = i + 1;
            while (e < l.size() && (std::isdigit(byte(l, e)) || l[e] == '-' || l[e] == '+' || l[e] == '.')) ++e;
            const double v = std::atof(l.substr(i + 1, e - i - 1).c_str());
            w.push_back({char(std::toupper(byte(l, i))), v});
            i = e;
        }
    }
    bool has(char c) const
    {
        return std::any_of(w.begin(), w.end(), [&](const auto& p) { return p.first == c; });
    }
    double operator[](char c) const
    {
        for (const auto& p : w)
            if (p.first == c) return p.second;
        return 0;
    }
};

// Comma-ended D-code words: "G0X..Y..D0," moves, "...D1," cuts, arcs
// "G2I..J..X..Y..D1," (clockwise; G3 counter-clockwise) about the absolute
// centre I, J.
inline Pen dcodes(const std::string& s)
{
    Pen pen;
    for (const std::string& l : lines(s, ",")) {
        const Words w(l);
        if (!w.has('X') || !w.has('Y') || !w.has('D') || !w.has('G')) continue;
        pen.down = w['D'] == 1;
        if (!pen.down) pen.up();
        if (w['G'] == 2 || w['G'] == 3) pen.arc(w['X'], w['Y'], w['I'], w['J'], w['G'] == 2);
        else pen.to(w['X'], w['Y']);
    }
    return pen;
}

// D-code lines with modal G codes: "X..Y..D2" moves, other lines cut; G2
// (clockwise) and G3 arcs carry the centre as an offset from their start
// behind the letters i and j.
inline Pen dcode_lines(const std::string& s, char i, char j)
{
    Pen pen;
    int g = 1;
    for (const std::string& l : lines(s)) {
        const Words w(l);
        if (w.has('G')) g = int(w['G']);
        if (!w.has('X') || !w.has('Y')) continue;
        const bool move = w.has('D') && w['D'] == 2;
        if (move) {
            pen.up();
            pen.to(w['X'], w['Y']);
            continue;
        }
        pen.down = true;
        if (g == 2 || g == 3) pen.arc(w['X'], w['Y'], pen.at.x + w[i], pen.at.y + w[j], g == 2);
        else pen.to(w['X'], w['Y']);
    }
    return pen;
}

// Lines "L x0 y0 x1 y1" and arcs "A r cx cy x0 y0 x1 y1 d" (d 1
// clockwise), in hundredths of units; the ENQ, ACK and the brackets "M"
// and "N" do not move.
inline Pen ack_lines(const std::string& s)
{
    Pen pen;
    pen.down = true;
    for (const std::string& l : lines(s, "\r\n\x05\x06")) {
        double v[8] = {};
        int d = 0;
        if (std::sscanf(l.c_str(), "L %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4) {
            if (!pen.drawing || pen.at.x != v[0] || pen.at.y != v[1]) pen.up(), pen.move(v[0], v[1]), pen.down = true;
            pen.to(v[2], v[3]);
        } else if (std::sscanf(l.c_str(), "A %lf %lf %lf %lf %lf %lf %lf %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                               &v[6], &d) == 8) {
            if (!pen.drawing || pen.at.x != v[3] || pen.at.y != v[4]) pen.up(), pen.move(v[3], v[4]), pen.down = true;
            pen.arc(v[5], v[6], v[1], v[2], d == 1);
        }
    }
    return pen;
}

// "@0Mx,z,y,z" lines for moves and cuts alike, the pen lines "U" and "D"
// between them.
inline Pen at_commands(const std::string& s)
{
    Pen pen;
    for (const std::string& l : lines(s)) {
        if (l == "U") pen.up();
        if (l == "D") pen.down = true;
        long x = 0, z1 = 0, y = 0, z2 = 0;
        if (std::sscanf(l.c_str(), "@0M%ld,%ld,%ld,%ld", &x, &z1, &y, &z2) == 4) pen.to(double(x), double(y));
    }
    return pen;
}

// G-code lines whose tool goes down and up with the lines down and up
// (the job's own texts); coordinates "X..Y.." cut while it is down, arcs
// G2 (clockwise) and G3 with I and J from their start; feed words, "G9"
// and "G0" (the corner words) and the handshake do not move.
inline Pen tool_lines(const std::string& s, const std::string& down, const std::string& up)
{
    Pen pen;
    for (const std::string& l : lines(s)) {
        if (l == up) pen.up();
        if (l == down) pen.down = true;
        const Words w(l);
        if (!w.has('X') || !w.has('Y')) continue;
        bool cw = false, ccw = false;
        for (const auto& [c, v] : w.w) cw |= c == 'G' && v == 2, ccw |= c == 'G' && v == 3;
        if (cw || ccw) pen.arc(w['X'], w['Y'], pen.at.x + w['I'], pen.at.y + w['J'], cw);
        else pen.to(w['X'], w['Y']);
    }
    return pen;
}

// Numbered commands: "1 x y" absolute, "2 dx dy" relative; pen lines "U"/"D".
inline Pen numbered(const std::string& s)
{
    Pen pen;
    for (const std::string& l : lines(s)) {
        if (l == "U") pen.up();
        if (l == "D") pen.down = true;
        long c = 0, a = 0, b = 0;
        if (std::sscanf(l.c_str(), "%ld %ld %ld", &c, &a, &b) != 3) continue;
        if (c == 1) pen.to(double(a), double(b));
        if (c == 2) pen.step(double(a), double(b));
    }
    return pen;
}

// Signed increments: "5" lifts, "6" lowers; "+x+y" steps; "+x+y+i+j+"
// arcs (end step, centre step, direction: "-" clockwise).
inline Pen increments(const std::string& s)
{
    Pen pen;
    for (const std::string& l : lines(s, "\r")) {
        if (l == "5") pen.up();
        if (l == "6") pen.down = true;
        if (l.empty() || (l[0] != '+' && l[0] != '-')) continue;
        std::vector<double> v;
        for (size_t i = 0; i + 1 < l.size() && (l[i] == '+' || l[i] == '-') &&
                           std::isdigit(static_cast<unsigned char>(l[i + 1]));) {
            size_t e = 0;
            v.push_back(number_at(l, i, &e));
            i = e;
        }
        if (v.size() == 2) pen.step(v[0], v[1]);
        if (v.size() == 4) {
            const Pt from = pen.at;
            pen.arc(from.x + v[0], from.y + v[1], from.x + v[2], from.y + v[3], l.back() == '-');
        }
    }
    return pen;
}

}  // namespace cut
