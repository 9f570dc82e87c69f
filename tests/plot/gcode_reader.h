// A small G-code reader for the tests of the G-code writers, written from
// the writers' grammar: optional N word, words of a letter and a number,
// modal G0/G1/G2/G3, arcs by their centre (absolute or relative to the
// start, as the language writes I and J) or by their radius R. It turns
// a stream into the tool's path, checks that every arc's start and end
// lie on one circle, and lists each line's values as printrun's parser
// (tests/data/gcode/printrun_lines.py) lists them, so that parser checks
// this reader.
#pragma once

#include "../support/run_tool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace gcode {

// One element of the tool path: a rapid move, a line or an arc to the end.
struct Step {
    char kind;  // 'M' move, 'L' line, 'C' clockwise, 'A' counter-clockwise
    double x, y;
    double cx = 0, cy = 0;  // arcs: the centre
    bool operator==(const Step& o) const
    {
        auto near = [](double a, double b) { return std::fabs(a - b) < 0.01; };
        return kind == o.kind && near(x, o.x) && near(y, o.y) &&
               (kind == 'M' || kind == 'L' || (near(cx, o.cx) && near(cy, o.cy)));
    }
};

inline std::string text(const std::vector<Step>& path)
{
    std::string s;
    char buf[128];
    for (const Step& p : path) {
        if (p.kind == 'C' || p.kind == 'A')
            std::snprintf(buf, sizeof buf, "%c%.3f,%.3f@%.3f,%.3f ", p.kind, p.x, p.y, p.cx, p.cy);
        else
            std::snprintf(buf, sizeof buf, "%c%.3f,%.3f ", p.kind, p.x, p.y);
        s += buf;
    }
    return s;
}

struct Reading {
    std::vector<Step> path;
    std::vector<std::string> lines;  // per line: command and X Y Z I J F as printrun_lines.py prints them
    std::vector<int> numbers;        // the N words in order
    std::vector<std::string> faults; // arcs off their circle, untrimmed numbers (when asked)
};

// Reads the stream. relative_ij: I and J are relative to the arc's start;
// trimmed: a number ending in a decimal point or in ".0..." is a fault.
inline Reading read(const std::string& stream, bool relative_ij, bool trimmed = false)
{
    Reading out;
    int motion = 0;
    double x = 0, y = 0;
    size_t pos = 0;
    while (pos <= stream.size()) {
        size_t end = stream.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = stream.size();
        std::string line = stream.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line[0] == '\0' || line[0] == ' ')) line.erase(0, 1);
        if (line.empty() || line[0] == '%') continue;
        // Comments: "(...)" and everything after ";".
        for (size_t open; (open = line.find('(')) != std::string::npos;) {
            const size_t close = line.find(')', open);
            line.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
        }
        if (const size_t semi = line.find(';'); semi != std::string::npos) line.erase(semi);
        std::map<char, double> w;
        std::string command;
        bool any = false;
        for (size_t i = 0; i < line.size();) {
            const char letter = char(std::toupper(static_cast<unsigned char>(line[i])));
            size_t j = i + 1;
            while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.' ||
                                       line[j] == '-' || line[j] == '+'))
                ++j;
            const std::string num = line.substr(i + 1, j - i - 1);
            i = j;
            if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
            // The words printrun's parser knows besides N.
            if (std::string("XYZEFIJGTMD").find(letter) != std::string::npos) any = true;
            const double v = num.empty() ? 0 : std::atof(num.c_str());
            const size_t dot = num.find('.');
            if (trimmed && dot != std::string::npos && num.find_first_not_of('0', dot + 1) == std::string::npos)
                out.faults.push_back("untrimmed " + line);
            if (letter == 'N' && w.empty() && command.empty()) {
                out.numbers.push_back(int(v));
                continue;
            }
            if ((letter == 'G' || letter == 'M' || letter == 'T') && command.empty())
                command = std::string(1, letter) + std::to_string(int(v));
            else if (!num.empty() && !w.count(letter))
                w[letter] = v;
            if (letter == 'G' && v >= 0 && v <= 3 && command == "G" + std::to_string(int(v))) motion = int(v);
        }
        if (!any) continue;
        char buf[256];
        auto val = [&](char c) {
            if (!w.count(c)) return std::string("-");
            std::snprintf(buf, sizeof buf, "%.4f", w[c]);
            return std::string(buf);
        };
        out.lines.push_back((command.empty() ? "." : command) + " " + val('X') + " " + val('Y') + " " + val('Z') +
                            " " + val('I') + " " + val('J') + " " + val('F'));
        if (!w.count('X') && !w.count('Y')) continue;
        if (!command.empty() && command[0] != 'G') continue;
        const double nx = w.count('X') ? w['X'] : x, ny = w.count('Y') ? w['Y'] : y;
        Step s{motion == 0 ? 'M' : motion == 1 ? 'L' : motion == 2 ? 'C' : 'A', nx, ny};
        if (motion >= 2) {
            if (w.count('R')) {
                // The centre of the shorter arc on the side the direction gives.
                const double r = std::fabs(w['R']), dx = nx - x, dy = ny - y, d = std::hypot(dx, dy);
                const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
                const double side = motion == 2 ? -1 : 1;
                s.cx = x + dx / 2 - side * h * dy / d;
                s.cy = y + dy / 2 + side * h * dx / d;
            } else {
                s.cx = (relative_ij ? x : 0) + (w.count('I') ? w['I'] : 0);
                s.cy = (relative_ij ? y : 0) + (w.count('J') ? w['J'] : 0);
            }
            const double r0 = std::hypot(x - s.cx, y - s.cy), r1 = std::hypot(nx - s.cx, ny - s.cy);
            if (std::fabs(r0 - r1) > std::max(0.005, 0.001 * r0)) out.faults.push_back("arc off its circle: " + line);
        }
        out.path.push_back(s);
        x = nx, y = ny;
    }
    return out;
}

// printrun's reading of the stream (the lines of printrun_lines.py); false
// with the reason when python3 or printrun cannot run.
inline bool printrun_lines(const std::string& stream, const std::string& dir, std::vector<std::string>& lines,
                           std::string& why)
{
    const std::string path = dir + "/stream.gcode";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = "cannot write " + path;
        return false;
    }
    std::fwrite(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    int status = 0;
    const std::string out = run_tool::run_output(
        "/usr/bin/python3 " + run_tool::shell_quoted(std::string(MORVEK_TEST_DATA) + "/gcode/printrun_lines.py") +
            " " + run_tool::shell_quoted(path) + " 2>/dev/null",
        &status);
    if (status != 0) {
        why = "python3 with printrun (Debian printrun-common) did not run";
        return false;
    }
    lines.clear();
    size_t p = 0;
    while (p < out.size()) {
        size_t e = out.find('\n', p);
        if (e == std::string::npos) e = out.size();
        lines.push_back(out.substr(p, e - p));
        p = e + 1;
    }
    return true;
}

}  // namespace gcode
