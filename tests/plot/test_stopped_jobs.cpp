// A job stopped early leaves the device at rest: whole plot jobs in every
// writer language of the class table, to a file port (language 14, which
// waits for every line's acknowledgement, to a device that gives it),
// stopped three ways: a coordinate beyond the language's range in the
// middle of the job, the user's "Unterbrechen" in the plot window after
// half the objects, and a device that stops taking bytes after some of
// them, given up with "Unterbrechen". For each, the bytes the device got
// are read back by the language's own grammar and a reader of its pen:
// they are whole commands only, end with the language's complete job end
// (the pen or tool up, parked where an undisturbed job parks, the closing
// bytes), hold every object that went out before the stop and nothing
// begun after it, and the stop was told once. Then (StoppedOnPorts) jobs
// stopped where a device of every port kind stands still.
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/ackline.h"
#include "plot/drivers/drvutil.h"
#include "plot/plotjob.h"
#include "plot/plotopts.h"
#include "plot/plotprev.h"
#include "plot/portbuffer.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/xvt.h"
#include "cut_readers.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "pty_device.h"
#include "stalling_device.h"
#include "writer_prompts.h"
#include "../support/files.h"
#include "../support/pools.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace {

constexpr double RES = 40;  // device units per millimetre
constexpr size_t WHOLE = std::string::npos;

// ---------------------------------------------------------------- grammars

// The offset of the first byte of s that is not part of a whole command
// of the language; WHOLE when there is none.
using Grammar = std::function<size_t(const std::string& s)>;

// A grammar of commands each matching one of the patterns (ECMAScript,
// "[\s\S]" for any byte; each ends where its command ends, so the first
// that matches is the command). The markers the tests give the
// description strings are commands of every language.
Grammar commands(std::vector<std::string> patterns)
{
    patterns.insert(patterns.end(), {"<END>", "<ABORT>"});
    std::string all;
    for (const std::string& p : patterns) all += (all.empty() ? "(?:" : "|(?:") + p + ")";
    auto re = std::make_shared<std::regex>(all, std::regex::ECMAScript | std::regex::optimize);
    return [re](const std::string& s) {
        for (size_t at = 0; at < s.size();) {
            // A command is short: the search looks at the next bytes only.
            const auto end = s.begin() + std::ptrdiff_t(std::min(s.size(), at + 400));
            std::smatch m;
            if (!std::regex_search(s.begin() + std::ptrdiff_t(at), end, m, *re, std::regex_constants::match_continuous) ||
                m.length(0) == 0)
                return at;
            at += size_t(m.length(0));
        }
        return WHOLE;
    };
}

inline unsigned byte_at(const std::string& s, size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

// The length of the description string's marker at s[at], 0 for none.
size_t marker_at(const std::string& s, size_t at)
{
    for (const char* m : {"<END>", "<ABORT>"})
        if (s.compare(at, std::strlen(m), m) == 0) return std::strlen(m);
    return 0;
}

// The punching packets: the start byte 0x01, then frames 0x02, a counter
// of two bytes, the frame's length, ..., BEL, ETX; the closing 0x01.
size_t punch_grammar(const std::string& s)
{
    size_t at = 0;
    while (at < s.size()) {
        if (const size_t m = marker_at(s, at)) {
            at += m;
            continue;
        }
        if (byte_at(s, at) == 0x01) {
            ++at;
            continue;
        }
        if (byte_at(s, at) != 0x02 || at + 4 > s.size()) return at;
        const size_t n = byte_at(s, at + 3);
        if (n < 6 || at + n > s.size() || byte_at(s, at + n - 2) != 0x07 || byte_at(s, at + n - 1) != 0x03) return at;
        at += n;
    }
    return WHOLE;
}

// HPGL as the writers send it: two-letter commands, each with numbers
// separated by commas (PA, PD and PR with pairs of them), ended by ";",
// a blank, a line end or the next command.
size_t hpgl_grammar(const std::string& s)
{
    size_t at = 0;
    while (at < s.size()) {
        if (const size_t m = marker_at(s, at)) {
            at += m;
            continue;
        }
        const char c = s[at];
        if (c == ';' || c == ' ' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (at + 2 > s.size() || !std::isupper(byte_at(s, at)) || !std::isupper(byte_at(s, at + 1))) return at;
        const size_t start = at;
        const bool pairs = s[at] == 'P' && (s[at + 1] == 'A' || s[at + 1] == 'D' || s[at + 1] == 'R');
        at += 2;
        if (at < s.size() && s[at] == ' ') ++at;
        size_t numbers = 0;
        while (at < s.size() && (s[at] == '-' || std::isdigit(byte_at(s, at)))) {
            const size_t from = at;
            if (s[at] == '-') ++at;
            while (at < s.size() && (std::isdigit(byte_at(s, at)) || s[at] == '.')) ++at;
            if (at == from + 1 && s[from] == '-') return start;
            ++numbers;
            if (at < s.size() && s[at] == ',') {
                ++at;
                if (at >= s.size() || !(s[at] == '-' || std::isdigit(byte_at(s, at)))) return start;
            }
        }
        if (pairs && numbers % 2) return start;
    }
    return WHOLE;
}

// The path records: the job record 0xFF with its length, per path a
// 35-byte header 0x00 0x20 with its point count and that many 13-byte
// points, the end record 0xFE of 13 bytes.
size_t record_grammar(const std::string& s)
{
    size_t at = 0;
    if (!s.empty() && byte_at(s, 0) == 0xFF) {
        if (s.size() < 4) return 0;
        at = 4 + (byte_at(s, 2) | byte_at(s, 3) << 8);
    }
    while (at < s.size()) {
        if (byte_at(s, at) == 0xFE) {
            if (at + 13 > s.size()) return at;
            at += 13;
            continue;
        }
        if (at + 35 > s.size() || byte_at(s, at) != 0 || byte_at(s, at + 1) != 0x20) return at;
        const size_t n = byte_at(s, at + 3) | byte_at(s, at + 4) << 8;
        if (at + 35 + 13 * n > s.size()) return at;
        at += 35 + 13 * n;
    }
    return WHOLE;
}

// ---------------------------------------------------------------- readers of the outside dialects

// HPGL in the writers' own forms: PU, PD, PA and PR with pairs, the pen
// going down with PD; other commands do not move.
cut::Pen hpgl_pen(const std::string& s)
{
    cut::Pen pen;
    bool relative = false;
    for (size_t i = 0; i + 1 < s.size();) {
        if (!std::isupper(byte_at(s, i)) || !std::isupper(byte_at(s, i + 1))) {
            ++i;
            continue;
        }
        const std::string cmd = s.substr(i, 2);
        i += 2;
        std::vector<double> v;
        while (i < s.size() && (std::isdigit(byte_at(s, i)) || s[i] == '-' || s[i] == '.' || s[i] == ',')) {
            if (s[i] == ',') {
                ++i;
                continue;
            }
            char* e = nullptr;
            v.push_back(std::strtod(s.c_str() + i, &e));
            i = size_t(e - s.c_str());
        }
        if (cmd == "PU") pen.up();
        if (cmd == "PD") pen.down = true;
        if (cmd == "PA") relative = false;
        if (cmd == "PR") relative = true;
        if (cmd != "PU" && cmd != "PD" && cmd != "PA" && cmd != "PR") continue;
        for (size_t k = 0; k + 1 < v.size(); k += 2) {
            if (relative)
                pen.step(v[k], v[k + 1]);
            else
                pen.to(v[k], v[k + 1]);
        }
    }
    return pen;
}

// G-code lines: a rapid move (G0, G00 or the dialect's move word) lifts
// the tool, a line (G1, G01) cuts; X and Y absolute, modal.
cut::Pen gcode_pen(const std::string& s, const std::string& down = "", const std::string& up = "")
{
    cut::Pen pen;
    bool cutting = false;
    for (const std::string& l : cut::lines(s)) {
        if (!down.empty() && l == down) cutting = true;
        if (!up.empty() && l == up) cutting = false;
        const cut::Words w(l);
        for (const auto& [c, v] : w.w)
            if (c == 'G' && (v == 0 || v == 1)) cutting = v == 1;
        if (!w.has('X') && !w.has('Y')) {
            if (!cutting) pen.up();
            continue;
        }
        pen.down = cutting;
        if (!cutting) pen.up();
        pen.to(w.has('X') ? w['X'] : pen.at.x, w.has('Y') ? w['Y'] : pen.at.y);
    }
    return pen;
}

using Reader = std::function<cut::Pen(const std::string& s)>;

// ---------------------------------------------------------------- the languages

// The end of an HPGL job: the pen lifted on its way to the plot area's
// corner, the description's end string.
const char* const HPGL_END = ";PU;PA0,0;\r\n<END>";

struct Language {
    int language;
    const char* keys;  // the description beyond the common keys
    Grammar grammar;
    Reader read;
    // The bytes the job's end leaves last (a pattern).
    const char* tail;
    // Where the language refuses a coordinate (the far object's x in
    // millimetres); 0: it takes every one.
    double far = 0;
    double res = RES;
    bool asks = false;  // the job asks for a value or shows a dialog first
    const char* init = nullptr;  // the job's INIT file, when it needs one
    const char* init_name = "job.ini";
    std::vector<std::pair<const char*, const char*>> beside{};  // files beside the INIT file: name, text
    // A note the language shows in every job.
    const char* note = nullptr;
    // The device acknowledges every line (a serial device, not a file).
    bool acknowledged = false;
    // Whether the stream tells the pen's state (a move from a cut), where
    // the job parks it, and what is cut.
    bool reads_pen = true, reads_park = true, reads_cuts = true;
    // The writer packs the description's strings into packets of its own.
    bool packs_strings = false;
    // The longest command the writer hands whole (a stop lets it finish).
    size_t longest = 256;
    // The job's closing "PU n,0" counts the commands the device got, its
    // own included (each command a line): no park.
    bool closing_counts = false;
};

Reader hpgl_reader = hpgl_pen;

const Language languages[] = {
    {1, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {3, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {4, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {6, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {7, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {8, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {11, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {17, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {19, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {21, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {23, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {37, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {40, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {45, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {46, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {47, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {49, "", hpgl_grammar, hpgl_reader, HPGL_END},
    {50, "", hpgl_grammar, hpgl_reader, HPGL_END},
    // Speeds 10, 2 and 3 mm/s; Z reference 5, depth 1.5, material 2 mm.
    {.language = 38,
     .keys = "PLOTOFFSETZ=1\nRINT1=1000\nRINT2=200\nRINT3=300\nRINT4=500\nRINT5=150\nRINT6=200\n",
     .grammar = hpgl_grammar,
     .read = hpgl_reader,
     .tail = "ZV0; ;PU;PA0,0;\r\n<END>",
     .asks = true},
    {.language = 42, .keys = "RINT1=1000\n", .grammar = hpgl_grammar, .read = hpgl_reader, .tail = HPGL_END, .asks = true},
    // The corner marks: one path a job.
    {.language = 53,
     .keys = "",
     .grammar = commands({"P[UD]-?\\d+,-?\\d+;\r\n", "[AI]E;\r\n"}),
     .read = hpgl_reader,
     .tail = "PU\\d+,0;\r\n<END>",
     .asks = true,
     .note = "nur einen Weg je Auftrag",
     .reads_park = false,
     .closing_counts = true},
    // G-code.
    {.language = 27,
     .keys = "",
     .grammar = commands({"T\\d+\r\n", "F\\d+\r\n", "G0[01]X-?\\d+Y-?\\d+\r\n", "M\\d+\r\n", "G04F\\d+\r\n"}),
     .read = [](const std::string& s) { return gcode_pen(s); },
     .tail = "G00X0Y0\r\nM59\r\nM2\r\n",
     .asks = true},
    {.language = 33,
     .keys = "",
     .grammar = commands({"G[01]X-?\\d+\\.\\d{3}Y-?\\d+\\.\\d{3}\r\n", "\r\n"}),
     .read = [](const std::string& s) { return gcode_pen(s); },
     .tail = "G0X0\\.000Y0\\.000\r\n<END>"},
    {.language = 36,
     .keys = "",
     .grammar = commands({"%\r\n", "N\\d{4,}(F\\d+|G0[01]X-?\\d+Y-?\\d+)?(<END>|<ABORT>)*\r\n"}),
     .read = [](const std::string& s) { return gcode_pen(s); },
     .tail = "N\\d+G00X0Y0\r\nN\\d+<END>\r\n",
     .asks = true},
    {44, "", commands({"G0[01] X-?\\d+ Y-?\\d+\r\n"}), [](const std::string& s) { return gcode_pen(s); },
     "G00 X0 Y0\r\n"},
    {52, "", commands({"G0[01] X-?\\d+ Y-?\\d+\r\n"}), [](const std::string& s) { return gcode_pen(s); },
     "G00 X0 Y0\r\n"},
    // Its job texts from the milling side files (thickness 2 mm: the
    // second row of the material table).
    {.language = 32,
     .keys = "RINT1=20\nRINT2=1\n",
     .grammar = commands({"\r\n", "%\n", "N\\d+G0[01]X-?\\d+\\.\\d{3}Y-?\\d+\\.\\d{3}\r\n",
                          "N\\d+G0[01] Z-?\\d+( F\\d+)?\r\n", "N\\d+[PGM]\\d+( F\\d+)?\r\n", "M99\r\r\n"}),
     .read = [](const std::string& s) { return gcode_pen(s); },
     .tail = "N\\d+M30\r\n",
     .asks = true,
     .init = "$$S\nG21\nG90 FR#54\n$$E\nM30R#00\n$$L M10\nG00 ZR#51\n$$L M11\nG01 Z-R#52 FR#53\n",
     .init_name = "JOB.TYP",
     .beside = {{"JOB.MAT", "1,1200,3,4,5\n3,1500,1,2,3\n"}, {"JOB.VAR", "0,10\n0,200\n0,1\n"}}},
    // Upper and lower Z 5 and 2 mm; its INIT file goes out whole.
    {.language = 41,
     .keys = "RINT1=50\nRINT2=20\n",
     .grammar = commands({"\\x00+\r\n", "[PG]\\d+\r\n", "N\\d+(G0\\d)*(X-?\\d+Y-?\\d+|Z-?\\d+)\r\n",
                          "N\\d+M\\d+\r\n", "\\x00{20}"}),
     .read = [](const std::string& s) { return gcode_pen(s); },
     .tail = "N\\d+M29\r\n\\x00{20}",
     .asks = true,
     .init = "G21\r\nG90\r\n"},
    {.language = 48,
     .keys = "DBLCNT=4\nDBLVAL[1]=500\nDBLVAL[2]=0\nDBLVAL[3]=0\nDBLVAL[4]=0\n",
     .grammar = commands({"(G90|M3|M5|M30|F\\d+|JN9999|G[09]|X-?[\\d.]+Y-?[\\d.]+)\r\n"}),
     .read = [](const std::string& s) { return cut::tool_lines(s, "M3", "M5"); },
     .tail = "M30\r\nX0Y0\r\nJN9999\r\n",
     .asks = true,
     .init = "$I\nG90\n$D\nM3\n$U\nM5\n$E\nM30\n"},
    // Binary dialects.
    {.language = 9,
     .keys = "",
     .grammar = commands({"[>=][\\s\\S]{4}\r"}),
     .read = [](const std::string& s) { return cut::packet6(s, false, 0); },
     .tail = ">\\x00\\x00\\x00\\x00\r<END>",
     .far = 2000},
    {.language = 15,
     .keys = "",
     .grammar = commands({"[>=][\\s\\S]{4}\r"}),
     .read = [](const std::string& s) { return cut::packet6(s, true, 1000 * RES); },
     .tail = ">\\x9C@\\x00\\x00\r<END>",
     .far = 2000},
    // Its fields hold every coordinate of a plot area whose height (sent
    // at the job's start) they hold.
    {.language = 10,
     .keys = "STRPENUP=\"P1\"\nSTRPENDOWN=\"P0\"\n",
     .grammar = commands({"[GPTU<][\\s\\S]{8}"}),
     .read = [](const std::string& s) { return cut::packet8(s); },
     .tail = "G\\x00{7}G",
     .packs_strings = true},
    // Working Z 6 mm at 10 steps, 400 steps a millimetre.
    {.language = 25,
     .keys = "RINT1=50\nRINT2=50\nRINT3=10\nRINT4=20\nRINT5=400\nRINT6=10\n",
     .grammar = commands({"0[\\s\\S]{9}", "[\\x28-\\x2E][\\s\\S]{6}", "[\\x20\\x21][\\s\\S]{6}", "f[012]", "b\\*",
                          "`[\\s\\S]", "g[\\s\\S]", "h[\\s\\S]", "U", "T"}),
     .read = [](const std::string& s) { return cut::zaxis(s, 60); },
     .tail = "f10[\\s\\S]{9}g\\x0Cg\\x08g\\x00T",
     .far = 25000,
     .asks = true},
    // The device parks by itself after the end record.
    {.language = 26,
     .keys = "",
     .grammar = record_grammar,
     .read = [](const std::string& s) { return cut::records(s); },
     .tail = "\\xFE[\\s\\S]{12}",
     .reads_park = false,
     // A path's record is one command.
     .longest = 1 << 16},
    {28, "", commands({"\\x02 [\\x20-\\x7E]*\\x03"}), [](const std::string& s) { return cut::base95(s); },
     "\\x02 /\\x03"},
    {.language = 31,
     .keys = "RINT1=125\nRINT2=1\n",
     .grammar = punch_grammar,
     .read = [](const std::string& s) { return cut::punch(s); },
     .tail = "\\x07\\x03\\x01",
     .far = 4000,
     .res = 10,
     .asks = true,
     // Every packet cuts: there is no pen to lift, nor a move to park.
     .reads_pen = false,
     .reads_park = false},
    // Text dialects.
    {2, "STRPENUP=\"U\\x0D\"\nSTRPENDOWN=\"D\\x0D\"\n", commands({"[UD]\r", "SX-?\\d+\\.\\d\\dY-?\\d+\\.\\d\\d\r"}),
     [](const std::string& s) { return cut::steps2(s); }, "U\rSX-?\\d+\\.\\d\\dY-?\\d+\\.\\d\\d\r<END>"},
    {12, "", commands({"[IR]-?\\d+,-?\\d+\r"}), [](const std::string& s) { return cut::letters(s, "R", "I", true); },
     "R-?\\d+,-?\\d+\r<END>"},
    {13, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", commands({"[UD]", ",-?\\d+,-?\\d+"}),
     [](const std::string& s) { return cut::pen_pairs(s); }, ",0,0<END>"},
    {18, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", commands({"[UD]", ",-?\\d+,-?\\d+"}),
     [](const std::string& s) { return cut::pen_pairs(s); }, ",0,0<END>"},
    {35, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", commands({"[UD]", ",-?\\d+,-?\\d+"}),
     [](const std::string& s) { return cut::pen_pairs(s); }, ",0,0<END>"},
    {43, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", commands({"[UD]", " -?\\d+,-?\\d+"}),
     [](const std::string& s) { return cut::pen_pairs(s, ' '); }, " 0,0<END>"},
    {16, "",
     commands({"D8[0-2](I-?\\d+(J-?\\d+)?)?,", "G[0-3]X-?\\d+Y-?\\d+D[01],", "G[23]I-?\\d+J-?\\d+X-?\\d+Y-?\\d+D1,"}),
     [](const std::string& s) { return cut::dcodes(s); }, "G0X0Y0D0,<END>"},
    // Its draws are its move word: what is cut is not told from the words.
    {.language = 20,
     .keys = "",
     .grammar = commands({"D74Q\\d+,", "D8[0-2](I-?\\d+(J-?\\d+)?)?,", "G0X-?\\d+Y-?\\d+D0,"}),
     .read = [](const std::string& s) { return cut::dcodes(s); },
     .tail = "G0X0Y0D0,<END>",
     .reads_pen = false,
     .reads_park = false,
     .reads_cuts = false},
    {51, "", commands({"G1X-?\\d+Y-?\\d+D2\r\n", "X-?\\d+Y-?\\d+(D[12])?\r\n"}),
     [](const std::string& s) { return cut::dcode_lines(s, 'I', 'J'); }, "X0Y0D2\r\n<END>"},
    {.language = 14,
     .keys = "",
     .grammar = commands({"\\x05", "L -?[\\d.]+ -?[\\d.]+ -?[\\d.]+ -?[\\d.]+\r\n", "[MNZ]\r\n"}),
     .read = [](const std::string& s) { return cut::ack_lines(s); },
     .tail = "<END>",
     .acknowledged = true,
     // Every line cuts; a move is no command of its own.
     .reads_pen = false,
     .reads_park = false},
    {.language = 22,
     .keys = "",
     .grammar = commands({"(M69)?X(-?\\d+\\.\\d{3})?Y(-?\\d+\\.\\d{3})?R?\r"}),
     .read =
         [](const std::string& s) {
             std::string t = s;
             for (size_t at; (at = t.find("M69X")) != std::string::npos;) t.replace(at, 4, "MX");
             return cut::letters(t, "M", "X", true, 1000);
         },
     .tail = "M69X-?\\d+\\.\\d{3}Y(-?\\d+\\.\\d{3})?R\r<END>",
     .asks = true},
    {24, "", commands({"[MD]-?\\d+,-?\\d+"}),
     [](const std::string& s) {
         std::string t;
         for (char c : s) t += (c == 'M' || c == 'D') ? std::string("\n") + c : std::string(1, c);
         return cut::letters(t, "M", "D", false);
     },
     "M0,0<END>"},
    {.language = 29,
     .keys = "",
     .grammar = commands({"(%|39\\+\\d+|[56]|[+-]\\d+[+-]\\d+|0|/|!)\r"}),
     .read = [](const std::string& s) { return cut::increments(s); },
     .tail = "[+-]\\d+[+-]\\d+\r<END>0\r/\r/\r!\r",
     .asks = true},
    {30, "", commands({"[UD]-?\\d+,-?\\d+\r"}), [](const std::string& s) { return cut::letters(s, "U", "D", true); },
     "U-?\\d+,-?\\d+\r<END>"},
    {.language = 34,
     .keys = "STRPENUP=\"U\\x0D\"\nSTRPENDOWN=\"D\\x0D\"\nRINT1=100\nRINT2=10\nRINT3=10\n",
     .grammar = commands({"(9|11|[12]) -?\\d+ -?\\d+\r", "[UD]\r"}),
     .read = [](const std::string& s) { return cut::numbered(s); },
     .tail = "1 0 0\r<END>",
     .asks = true},
    // Its "@0M" lines are the same for moves and draws, with no pen
    // string between them: the pen is not read.
    {.language = 39,
     .keys = "",
     .grammar = commands({"@0M-?\\d+,-?\\d+,-?\\d+,-?\\d+\r\n"}),
     .read = [](const std::string& s) { return cut::at_commands(s); },
     .tail = "@0M0,0,0,0\r\n<END>",
     .reads_pen = false,
     .reads_park = false,
     .reads_cuts = false},
};

}  // namespace

namespace {

// ---------------------------------------------------------------- the devices

// How the job is stopped.
enum class Stop { NONE, REFUSED, USER, PORT };

const char* stop_name(Stop s)
{
    switch (s) {
    case Stop::REFUSED:
        return "a coordinate beyond the range";
    case Stop::USER:
        return "the user's Unterbrechen";
    case Stop::PORT:
        return "a device that stopped taking bytes";
    default:
        return "no stop";
    }
}

// Whether the transfer question was asked.
bool transfer_question_asked()
{
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind == SHOWN_ASK && s.text.find("Datentransfer") != std::string::npos) return true;
    return false;
}

// The plotter at the other end of a named pipe with a small buffer: it
// reads whenever the job's events run (the port lets them run while the
// pipe is full), takes `limit` bytes and then stands still until the user
// has been asked about the transfer, and then takes everything.
class PipeDevice {
  public:
    PipeDevice(const std::string& path, size_t limit) : path_(path), limit_(limit)
    {
        mkfifo(path.c_str(), 0600);
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
        hand_ = std::make_unique<EventHand>([this] {
            read_some();
            return true;
        });
        hand_->post();
    }
    ~PipeDevice()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Everything, once the port has closed.
    std::string all()
    {
        stalled_ok_ = true;
        read_some();
        return got_;
    }

  private:
    void read_some()
    {
        if (!stalled_ok_ && got_.size() >= limit_ && !transfer_question_asked()) return;
        char buf[65536];
        for (;;) {
            const size_t want = stalled_ok_ || transfer_question_asked() ? sizeof buf : std::min(sizeof buf, limit_ - got_.size());
            if (want == 0) return;
            const ssize_t r = read(fd_, buf, want);
            if (r <= 0) return;
            got_.append(buf, size_t(r));
        }
    }
    std::string path_;
    size_t limit_;
    int fd_ = -1;
    bool stalled_ok_ = false;
    std::string got_;
    std::unique_ptr<EventHand> hand_;
};

// ---------------------------------------------------------------- the documents

constexpr int OBJECTS = 8;
// The object in the middle of the job: the far one, or the one during
// which the user stops.
constexpr int MIDDLE = 4;
// The size of the large job: beyond the port's block of 256 KiB (a job
// written through it stops in its middle), at most this many points an
// object. And the bytes the device of the third way takes before it
// stands still.
constexpr size_t LARGE_BYTES = 420 * 1024;
constexpr int LARGE_POINTS_MAX = 8000;
constexpr size_t DEVICE_LIMIT = 3000;

// What happened to each object in the job.
struct ObjectSeen {
    bool begun = false, begun_stopped = false;  // begun, and after the stop
    bool ended = false, ended_clean = false;    // ended, and before the stop
};

// What a stopped job left: the bytes the device got, what the user was
// told, and the objects.
struct Outcome {
    std::string bytes;
    std::vector<std::string> told;
    ObjectSeen objects[OBJECTS];
};

class StoppedJob : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        drv_clock() = DrvClock{xvt_headless_now, xvt_headless_advance};
        messages();
        s_self = this;
        watcher_ = bus_subscribe(watch, MSG_CLASS_OBJECT, 200, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(watcher_);
        s_self = nullptr;
        drop_objects();
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        drv_clock() = drv_clock_system();
        plot_job().params.margin_mode = 0;
        plot_job().params.initfile_on = 0;
        settings_exit();
        PlotJobTest::TearDown();
    }

    void drop_objects()
    {
        free_objects();
        index_.clear();
    }
    // The document: eight objects of four small squares each in a row (the
    // job's events run every few paths: the user's stop comes soon after
    // it was asked for), the middle one at `far` (in x, or in y) when that
    // is given (its x); or eight large zigzags of one path each.
    void document(bool large, double far = 0, int points = LARGE_POINTS_MAX)
    {
        drop_objects();
        for (int k = 0; k < OBJECTS; ++k) {
            DocObject* o = nullptr;
            if (large) {
                testpools::Path p;
                const double x0 = 10 + 120 * k;
                for (int i = 0; i < points; ++i)
                    p.push_back({i ? PT_LINE : PT_MOVE, x0 + i % 100, 10 + i / 100 + (i % 2) * 0.5});
                o = add(outline({testpools::pool_of(p, 0)}));
            } else {
                const double x = k == MIDDLE && far > 0 ? far : 10 + 40 * k, y = 10;
                o = add(outline({rect(x, y, x + 8, y + 8), rect(x + 12, y, x + 20, y + 8),
                                 rect(x + 12, y + 12, x + 20, y + 20), rect(x, y + 12, x + 8, y + 20)}));
            }
            index_[o] = k;
        }
    }

    // The plotter of the language, wide enough for the far object.
    void describe_for(const Language& l)
    {
        const double far = l.far > 0 ? l.far : 2500;
        const double width = far + 1000, height = 1000;
        describe("CMDLANGUAGE=" + std::to_string(l.language) + "\nRESOLUTION=" + std::to_string(int(l.res)) +
                     "\nQUALFAKT=0.5\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=2\nSTREND=\"<END>\"\nSTRABORT=\"<ABORT>\"\n" + l.keys,
                 width, height);
        doc.page_width = width;
        doc.page_height = height;
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().params.initfile_on = 0;
        if (l.init) {
            test_files::spit(dir_ + "/" + l.init_name, l.init);
            for (const auto& [name, text] : l.beside) test_files::spit(dir_ + "/" + name, text);
            EXPECT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
            std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", l.init_name);
            plot_job().params.initfile_on = 1;
        }
    }

    // The outcome, its bytes kept in the test's directory for a look.
    Outcome keep(const Language& l, Outcome got, const char* what)
    {
        test_files::spit(dir_ + "/" + std::to_string(l.language) + "-" + what + ".bin", got.bytes);
        return got;
    }

    // The plotter of the language and the document's job on it.
    void prepare_job(const Language& l)
    {
        describe_for(l);
        prepare();
        plot_job().params.margin_mode = 1;
        plotwin_job_extent(&ctx);
        EXPECT_EQ(calc_segments(&ctx, 1), 1) << "one segment";
        outcome_ = Outcome{};
    }

    // Runs the prepared job as the plot window does: the writer's prompts
    // answered, and the transfer question with "Unterbrechen" when it
    // comes with give_up. What the user was told goes into the outcome.
    void run_prepared(const Language& l, bool give_up)
    {
        drv_bind_plotter(&ctx);
        plot_job().output.running = 0;
        if (plot_job().hooks.drv_phase) {
            EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
        }
        xvt_headless_clear_shown();
        answer_writer_prompts(l.language);
        if (give_up) xvt_headless_push_answer(2);  // "Unterbrechen"
        plot_job_run(&ctx);
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        for (const XvtShown& s : xvt_headless_shown()) {
            const bool message = s.kind == SHOWN_ASK || s.kind == SHOWN_NOTE || s.kind == SHOWN_WARNING ||
                                 s.kind == SHOWN_ERROR || s.kind == SHOWN_FATAL;
            if (message || (s.kind == SHOWN_DIALOG && (s.rid == 9053 || s.rid == 146)))
                outcome_.told.push_back(s.rid == 146 ? "146" : s.text);
        }
        xvt_headless_clear_shown();
    }

    // The plot window's interrupt question, answered "Unterbrechen".
    static void user_stops()
    {
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        plotwin_interrupt();
    }

    // Runs the job of the document in the language, stopped as asked.
    Outcome run(const Language& l, Stop stop)
    {
        prepare_job(l);
        stop_ = stop;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_FILE;
        const std::string file = dir_ + (stop == Stop::PORT ? "/device.fifo" : "/job.out");
        std::remove(file.c_str());
        std::snprintf(p.path, sizeof p.path, "%s", file.c_str());
        std::unique_ptr<PipeDevice> pipe;
        if (stop == Stop::PORT && !l.acknowledged) pipe = std::make_unique<PipeDevice>(file, DEVICE_LIMIT);
        std::unique_ptr<PtyDevice> device;
        if (l.acknowledged) {
            device = acknowledging_device(stop == Stop::PORT);
            p.kind = PORT_KIND_SERIAL;
            std::snprintf(p.path, sizeof p.path, "%s", device->channel().path);
        }
        // The user's hand, for the stop after half the objects.
        user_ = std::make_unique<EventHand>([] {
            user_stops();
            return false;
        });
        run_prepared(l, stop == Stop::PORT);
        user_.reset();
        if (device) {
            outcome_.bytes = received_when_quiet(*device);
        } else {
            outcome_.bytes = pipe ? pipe->all() : test_files::slurp(file);
        }
        return outcome_;
    }

    // The device of language 14: it acknowledges the handshake and every
    // line; with `stalls`, after DEVICE_LIMIT bytes no more until the user
    // was asked about the transfer.
    std::unique_ptr<PtyDevice> acknowledging_device(bool stalls)
    {
        resumed_ = !stalls;
        auto rule = [this](std::string& unread) {
            // Standing still, it keeps what came unanswered.
            if (!resumed_ && taken_ > DEVICE_LIMIT) return std::string();
            std::string acks;
            // The handshake, every line, and the description's strings.
            for (char c : unread)
                if (c == 5 || c == '\n' || c == '>') acks += '\x06';
            taken_ += unread.size();
            unread.clear();
            return acks;
        };
        taken_ = 0;
        auto device = std::make_unique<PtyDevice>(rule);
        asked_hand_ = std::make_unique<EventHand>([this] {
            if (transfer_question_asked()) resumed_ = true;
            return !resumed_;
        });
        asked_hand_->post();
        return device;
    }
    // What the acknowledging device got, once nothing more comes.
    static std::string received_when_quiet(PtyDevice& device)
    {
        std::string got = device.received();
        for (int quiet = 0; quiet < 20;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string now = device.received();
            quiet = now == got ? quiet + 1 : 0;
            got = now;
        }
        return got;
    }

    static int watch(uint32_t code, void* data, intptr_t)
    {
        if (!s_self || (code != EV_PLOT_OBJECT_BEGIN && code != EV_PLOT_OBJECT_END)) return 0;
        auto* rec = static_cast<DrawEventRecord*>(data);
        const auto it = rec ? s_self->index_.find(rec->obj) : s_self->index_.end();
        if (it == s_self->index_.end()) return 0;
        ObjectSeen& seen = s_self->outcome_.objects[it->second];
        const bool stopped = plot_job().output.plot_abort != 0;
        if (code == EV_PLOT_OBJECT_BEGIN) {
            seen.begun = true;
            seen.begun_stopped = stopped;
            if (it->second == MIDDLE && s_self->stop_ == Stop::USER) s_self->user_->post();
        } else {
            seen.ended = true;
            seen.ended_clean = !stopped;
        }
        return 0;
    }

    static StoppedJob* s_self;
    BusSubscriber* watcher_ = nullptr;
    std::map<DocObject*, int> index_;
    Outcome outcome_;
    Stop stop_ = Stop::NONE;
    std::unique_ptr<EventHand> user_, asked_hand_;
    std::atomic<bool> resumed_{true};
    std::atomic<size_t> taken_{0};
};

StoppedJob* StoppedJob::s_self = nullptr;

}  // namespace

namespace {

// ---------------------------------------------------------------- the checks

std::string shown_bytes(const std::string& s, size_t at, size_t n = 40)
{
    std::string out;
    for (size_t i = at > 20 ? at - 20 : 0; i < std::min(s.size(), at + n); ++i) {
        const unsigned c = byte_at(s, i);
        char b[8];
        std::snprintf(b, sizeof b, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
        out += b;
    }
    return out;
}

// The stream without the description strings' markers (the readers know
// the language's own commands only); a writer that packs every string
// into its packets keeps them.
std::string without_markers(const Language& l, std::string s)
{
    if (l.packs_strings) return s;
    for (const char* m : {"<END>", "<ABORT>"})
        for (size_t at; (at = s.find(m)) != std::string::npos;) s.erase(at, std::strlen(m));
    return s;
}

// Whether the stream ends with the language's job end (its abort's
// marker, which comes before it, left out).
bool ends_with_job_end(const Language& l, const std::string& s)
{
    std::string last = s.substr(s.size() > 400 ? s.size() - 400 : 0);
    if (!l.packs_strings)
        for (size_t at; (at = last.find("<ABORT>")) != std::string::npos;) last.erase(at, 7);
    return std::regex_search(last, std::regex(std::string("(") + l.tail + ")$"));
}

// Whether the first n points of both paths are the same, within tol.
bool same_path(const cut::Path& a, const cut::Path& b, size_t n, double tol = 1e-6)
{
    if (a.size() < n || b.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(a[i].x - b[i].x) > tol || std::fabs(a[i].y - b[i].y) > tol) return false;
    return true;
}

// What every stream must be: whole commands, ending with the job's end,
// the pen up; the reader's pen.
cut::Pen check_stream(const Language& l, const std::string& bytes)
{
    const size_t broken = l.grammar(bytes);
    EXPECT_EQ(broken, WHOLE) << "half a command: " << shown_bytes(bytes, broken);
    EXPECT_TRUE(ends_with_job_end(l, bytes))
        << "the job's end: " << shown_bytes(bytes, bytes.size() > 40 ? bytes.size() - 40 : 0, 60);
    const cut::Pen pen = l.read(without_markers(l, bytes));
    if (l.reads_pen) {
        EXPECT_FALSE(pen.down) << "the pen is up at the end";
    }
    if (l.closing_counts) {
        const std::string s = without_markers(l, bytes);
        const size_t closing = s.rfind("PU");
        const size_t lines = size_t(std::count(s.begin(), s.begin() + std::ptrdiff_t(std::min(closing, s.size())), '\n'));
        EXPECT_EQ(s.substr(closing), "PU" + std::to_string(lines + 1) + ",0;\r\n") << "the closing counts the commands";
    }
    return pen;
}

// The stream of an undisturbed job; nothing told but the language's own
// note.
cut::Pen check_undisturbed(const Language& l, const Outcome& got)
{
    for (const std::string& t : got.told)
        if (!l.note || t.find(l.note) == std::string::npos) ADD_FAILURE() << "told: " << t;
    return check_stream(l, got.bytes);
}

// The stream of a job stopped as asked, against the undisturbed job of
// the same objects (its pen ref).
void check_stopped(const Language& l, Stop stop, const Outcome& got, const cut::Pen& ref, bool mid_job)
{
    // The undisturbed job's paths of one object (a writer that cuts one
    // path a job: that one).
    const size_t per_object = std::max<size_t>(1, ref.paths.size() / OBJECTS);
    SCOPED_TRACE(stop_name(stop));
    const cut::Pen pen = check_stream(l, got.bytes);
    if (l.reads_park) {
        EXPECT_NEAR(pen.at.x, ref.at.x, 1e-6) << "parked where the job parks";
        EXPECT_NEAR(pen.at.y, ref.at.y, 1e-6) << "parked where the job parks";
    }
    // The stop was told once, and nothing else.
    std::vector<std::string> told;
    for (const std::string& t : got.told)
        if (!l.note || t.find(l.note) == std::string::npos) told.push_back(t);
    const bool refuses = stop == Stop::REFUSED && l.far > 0;
    if (stop == Stop::REFUSED && !refuses) {
        EXPECT_TRUE(told.empty()) << "the language takes the far coordinate: " << ::testing::PrintToString(told);
    } else {
        ASSERT_EQ(told.size(), 1u) << "told once: " << ::testing::PrintToString(told);
        const char* what = stop == Stop::REFUSED ? "abgebrochen" : stop == Stop::USER ? "146" : "Datentransfer";
        EXPECT_NE(told[0].find(what), std::string::npos) << told[0];
    }
    // The objects that went out before the stop were cut whole, those
    // begun after it not at all (the undisturbed job cuts the objects'
    // paths in order).
    if (!l.reads_cuts) return;
    size_t clean = 0;
    while (clean < size_t(OBJECTS) && got.objects[clean].ended_clean) ++clean;
    for (size_t k = clean; k < size_t(OBJECTS); ++k)
        if (got.objects[k].ended_clean) ADD_FAILURE() << "object " << k << " went out after the stop";
    if (stop == Stop::REFUSED && !refuses) {
        EXPECT_EQ(clean, size_t(OBJECTS)) << "every object went out";
        // Back from the far object, a writer that splits long steps into
        // equal repeats carries what the division leaves into the next
        // step: a tenth of a millimetre.
        ASSERT_EQ(pen.paths.size(), ref.paths.size());
        for (size_t i = 0; i < ref.paths.size(); ++i)
            EXPECT_TRUE(i / per_object == MIDDLE || same_path(pen.paths[i], ref.paths[i], ref.paths[i].size(), l.res / 10))
                << "path " << i;
        return;
    }
    if (mid_job) {
        EXPECT_LT(clean, size_t(OBJECTS)) << "the job stopped before its end";
    }
    size_t want = std::min(clean * per_object, ref.paths.size());
    // Stopped where the device stood still, the device does not get what
    // it had not taken when the stop came, objects the writer finished
    // before it included: what went out is the whole paths it cut, none of
    // them sent after the stop.
    if (stop == Stop::PORT) {
        size_t whole = 0;
        while (whole < std::min(pen.paths.size(), ref.paths.size()) &&
               same_path(pen.paths[whole], ref.paths[whole], ref.paths[whole].size()))
            ++whole;
        EXPECT_LE(whole, want) << "nothing cut that was sent after the stop";
        want = whole;
    }
    SCOPED_TRACE(std::to_string(clean) + " objects went out before the stop");
    ASSERT_GE(pen.paths.size(), want) << "every object sent before the stop is cut";
    for (size_t i = 0; i < want; ++i)
        EXPECT_TRUE(same_path(pen.paths[i], ref.paths[i], ref.paths[i].size())) << "path " << i << " cut whole";
    EXPECT_LE(pen.paths.size(), want + per_object) << "nothing is cut after the stop";
    // The object of the stop: cut along its own lines only.
    std::set<std::array<long long, 4>> lines;
    const auto key = [](const cut::Pt& a, const cut::Pt& b) {
        return std::array<long long, 4>{std::llround(a.x * 1000), std::llround(a.y * 1000), std::llround(b.x * 1000),
                                        std::llround(b.y * 1000)};
    };
    for (size_t i = want; i < std::min(want + per_object, ref.paths.size()); ++i)
        for (size_t k = 0; k + 1 < ref.paths[i].size(); ++k) {
            lines.insert(key(ref.paths[i][k], ref.paths[i][k + 1]));
            lines.insert(key(ref.paths[i][k + 1], ref.paths[i][k]));
        }
    for (size_t i = want; i < pen.paths.size(); ++i)
        for (size_t k = 0; k + 1 < pen.paths[i].size(); ++k)
            if (!lines.count(key(pen.paths[i][k], pen.paths[i][k + 1]))) {
                ADD_FAILURE() << "path " << i << " cuts off the object of the stop at " << pen.paths[i][k].x << ","
                              << pen.paths[i][k].y;
                break;
            }
}

// A file sent as it is ("Datei senden...") is cut only where a command of
// its language ends: every language's job, walked command by command by
// the language's framing, ends each command where the language's grammar
// finds whole commands; a command's length is the same whether its bytes
// come at once or in pieces (a piece that ends inside it asks for more).
// A stopped job's end goes out once: a writer whose abort is its end sends
// it once, and the default abort's park and string (the end's too, where
// the description gives both the same) are not sent again by the end.
TEST_F(StoppedJob, AStoppedJobsEndGoesOutOnce)
{
    document(false);
    for (int number : {1, 25, 28, 38, 48}) {
        Language l = [number] {
            for (const Language& k : languages)
                if (k.language == number) return k;
            return languages[0];
        }();
        const std::string keys = std::string(l.keys) + "STRABORT=\"<END>\"\n";
        l.keys = keys.c_str();
        SCOPED_TRACE("language " + std::to_string(l.language));
        const std::regex end(l.tail);
        auto ends = [&end](const std::string& s) {
            return std::distance(std::sregex_iterator(s.begin(), s.end(), end), std::sregex_iterator());
        };
        EXPECT_EQ(ends(run(l, Stop::NONE).bytes), 1) << "the undisturbed job's end";
        const Outcome stopped = run(l, Stop::USER);
        check_stream(l, stopped.bytes);
        EXPECT_EQ(ends(stopped.bytes), 1) << "the stopped job's end: " << shown_bytes(stopped.bytes, stopped.bytes.size() - 60, 80);
    }
}

class CommandFraming : public StoppedJob {};

TEST_F(CommandFraming, EveryLanguagesFramingFindsItsCommands)
{
    document(false);
    for (const Language& l : languages) {
        SCOPED_TRACE("language " + std::to_string(l.language));
        const std::string s = run(l, Stop::NONE).bytes;
        ASSERT_FALSE(s.empty());
        const DrvCommandLength length = drv_command_framing(l.language);
        ASSERT_NE(length, nullptr);
        const auto* b = reinterpret_cast<const unsigned char*>(s.data());
        size_t commands = 0;
        for (size_t at = 0; at < s.size(); ++commands) {
            // The description strings' markers are commands of the test's.
            const size_t marker = l.packs_strings ? 0 : marker_at(s, at);
            const size_t rest = s.size() - at;
            const size_t n = marker ? marker : length(b + at, rest, true);
            ASSERT_GT(n, 0u) << "at " << at;
            ASSERT_LE(n, rest);
            for (size_t piece : {size_t(1), n / 2, n - 1, n, n + 1, rest})
                if (!marker && piece > 0 && piece <= rest && piece < rest) {
                    const size_t got = length(b + at, piece, false);
                    EXPECT_TRUE(got == 0 ? piece <= n : got == n)
                        << "a piece of " << piece << " bytes of the command of " << n << " at " << at << " gives " << got;
                }
            at += n;
            ASSERT_EQ(l.grammar(s.substr(0, at)), WHOLE) << "half a command: " << shown_bytes(s, at);
        }
        EXPECT_GT(commands, size_t(OBJECTS)) << "the job's commands are told apart";
    }
}

TEST_F(StoppedJob, EveryWriterLeavesTheDeviceAtRest)
{
    const char* only = std::getenv("STOPPED_JOB_LANGUAGE");
    for (const Language& l : languages) {
        if (only && std::atoi(only) != l.language) continue;
        SCOPED_TRACE("language " + std::to_string(l.language));
        document(false);
        const Outcome first = keep(l, run(l, Stop::NONE), "small");
        const size_t small_bytes = first.bytes.size();
        const cut::Pen small = check_undisturbed(l, first);
        document(false, l.far > 0 ? l.far : 2500);
        check_stopped(l, Stop::REFUSED, keep(l, run(l, Stop::REFUSED), "refused"), small, true);
        document(false);
        check_stopped(l, Stop::USER, keep(l, run(l, Stop::USER), "user"), small, true);
        // Points enough for LARGE_BYTES at the small job's bytes a point (a
        // device that acknowledges every line stands still at once).
        const double per_point = double(small_bytes) / (OBJECTS * 4 * 5);
        document(true, 0,
                 l.acknowledged ? 100 : std::clamp(int(LARGE_BYTES / (OBJECTS * per_point)) + 1, 100, LARGE_POINTS_MAX));
        const Outcome undisturbed = keep(l, run(l, Stop::NONE), "large");
        const cut::Pen large = check_undisturbed(l, undisturbed);
        const bool mid_job = undisturbed.bytes.size() > 300 * 1024 || l.acknowledged;
        check_stopped(l, Stop::PORT, keep(l, run(l, Stop::PORT), "port"), large, mid_job);
    }
}

// ---------------------------------------------------------------- stopped where the device stands still

// Whole jobs to a device of every port kind that stands still after some
// bytes (stalling_device.h), stopped there by the user ("Unterbrechen" in
// the plot window) or by the transfer given up: the device gets the job
// as far as it took it when the stop reached the port, the command that
// was going out, whole, and then the job's complete end, and nothing
// else; the plot window hears how far the job got.

// A job's end (its abort and end, the park) is at most this long.
constexpr size_t JOB_END = 600;

// What the device got after a stop where it stood still, against the
// undisturbed job of the same document.
void check_cut(const Language& l, Stop stop, const Outcome& job, const Outcome& got, const StallingDevice& device)
{
    const std::string &whole = job.bytes, &bytes = got.bytes;
    const cut::Pen pen = check_stream(l, bytes);
    const cut::Pen ref = l.read(without_markers(l, whole));
    if (l.reads_park) {
        EXPECT_NEAR(pen.at.x, ref.at.x, 1e-6) << "parked where the job parks";
        EXPECT_NEAR(pen.at.y, ref.at.y, 1e-6) << "parked where the job parks";
    }
    // Where the stop reached the port: it cut the job's commands there, or
    // (a stop between the writer's commands, the device's buffers taking
    // the last of them) the job had gone as far as it had been sent.
    const PortJobBytes b = port_job_bytes();
    const uint64_t stop_at = b.cut ? b.cut_at : b.taken;
    EXPECT_GE(stop_at, device.limit);
    EXPECT_LE(stop_at, device.limit + device.slack()) << "the job went on no further than the device's buffers";
    const size_t same = size_t(std::mismatch(bytes.begin(), bytes.end(), whole.begin(), whole.end()).first - bytes.begin());
    EXPECT_GE(same, stop_at) << "the job as the device took it";
    EXPECT_LE(same, stop_at + l.longest) << "then the command in flight and no more of the job: "
                                          << shown_bytes(bytes, same);
    EXPECT_LE(bytes.size() - same, JOB_END) << "then the job's end";
    ASSERT_LT(same + JOB_END, whole.size()) << "stopped well before the job's end";
    // What is cut: the job's paths as far as it went, the last one along
    // its own lines.
    if (l.reads_cuts) {
        ASSERT_LE(pen.paths.size(), ref.paths.size());
        for (size_t i = 0; i < pen.paths.size(); ++i) {
            const size_t n = i + 1 < pen.paths.size() ? ref.paths[i].size() : pen.paths[i].size();
            EXPECT_TRUE(same_path(pen.paths[i], ref.paths[i], n)) << "path " << i << " as the job cuts it";
        }
    }
    ASSERT_EQ(got.told.size(), 1u) << "told once: " << ::testing::PrintToString(got.told);
    EXPECT_NE(got.told[0].find(stop == Stop::USER ? "146" : "Datentransfer"), std::string::npos) << got.told[0];
    // The plot window hears that the job was stopped, and how far it got.
    EXPECT_EQ(plot_job().output.stopped, 1);
    EXPECT_GE(plot_job().output.reached_percent, 0);
    EXPECT_LT(plot_job().output.reached_percent, 100);
    EXPECT_EQ(plot_job().output.end_unfinished, 0);
}

const Language& language(int number)
{
    for (const Language& l : languages)
        if (l.language == number) return l;
    ADD_FAILURE() << "no language " << number;
    return languages[0];
}

// A stop at one moment of a job: on the kind's device, after limit bytes,
// the job about bytes long (a device file's job within its block of
// 256 KiB goes out as the job ends; a longer one stops while an early
// block goes out).
struct StopCase {
    int language;
    int kind;
    Stop stop;
    size_t limit, bytes;
};

// The channel's time-out (tenths of a second) while the device reads: it
// reads in the job's rounds, which a busy machine may hold back for a
// while, so only a device that stands still by design is waited out: the
// transfer is given up after the short time-out of the plotter described.
constexpr int32_t READING_TIMEOUT = 600, STILL_TIMEOUT = 2;

class StoppedOnPorts : public StoppedJob {
  protected:
    // The job of the document in the language on the device, stopped as
    // asked (Stop::USER or Stop::PORT) where the device stands still;
    // read_at_end: what the device had read as the job ended (it reads in
    // the job's events only).
    Outcome run_on(const Language& l, StallingDevice& device, Stop stop, size_t* read_at_end = nullptr)
    {
        prepare_job(l);
        stop_ = Stop::NONE;
        plot_job().desc.timeout = READING_TIMEOUT;
        device.set_up(plot_job().settings.port);
        device.on_stall = [this, stop] {
            if (at_stall) at_stall();
            if (stop == Stop::USER) user_stops();
            if (stop == Stop::PORT) port_set_timeout(&plot_job().settings.port, STILL_TIMEOUT);
        };
        // It takes again once the stop reached the port: when that cut
        // the job's commands, or when the job's end goes.
        device.resume = [] {
            if (!port_job_bytes().cut && !plot_job().output.job_ending) return false;
            port_set_timeout(&plot_job().settings.port, READING_TIMEOUT);
            return true;
        };
        device.start();
        run_prepared(l, stop == Stop::PORT);
        if (read_at_end) *read_at_end = device.got.size();
        outcome_.bytes = device.all();
        return outcome_;
    }

    // Called as the device stands still, before the stop.
    std::function<void()> at_stall;

    // A document whose job in the language takes about bytes.
    void document_of(const Language& l, size_t bytes)
    {
        document(false);
        const size_t small = run(l, Stop::NONE).bytes.size();
        const double per_point = double(small) / (OBJECTS * 4 * 5);
        document(true, 0, std::clamp(int(double(bytes) / (OBJECTS * per_point)) + 1, 20, LARGE_POINTS_MAX));
    }

    // The cases in order; cases of one document (the same language and
    // size, one after another) share its undisturbed job.
    void run_cases(const std::vector<StopCase>& cases)
    {
        Outcome job;
        for (size_t i = 0; i < cases.size(); ++i) {
            const StopCase& c = cases[i];
            const Language& l = language(c.language);
            SCOPED_TRACE("language " + std::to_string(l.language) + " on " + port_kind_name(c.kind) + ", " +
                         stop_name(c.stop) + " after " + std::to_string(c.limit) + " bytes of about " +
                         std::to_string(c.bytes));
            if (i == 0 || c.language != cases[i - 1].language || c.bytes != cases[i - 1].bytes) {
                document_of(l, c.bytes);
                job = keep(l, run(l, Stop::NONE), "whole");
            }
            auto device = stalling_device(c.kind, dir_, c.limit);
            check_cut(l, c.stop, job, keep(l, run_on(l, *device, c.stop), port_kind_name(c.kind)), *device);
        }
    }
};

constexpr size_t SMALL = 48 * 1024, LARGE = 320 * 1024;

// Every writer family of the class table (a writer of each module, each
// handing its commands its own way: single commands, blocks of them,
// packets, frames, records), stopped at three moments: while a serial
// line takes a writer's block, while a file's one block goes out as the
// job ends, and inside a transfer to a parallel port given up.
TEST_F(StoppedOnPorts, EveryWriterFamilyGetsTheCommandInFlightThenItsEnd)
{
    std::vector<StopCase> cases;
    size_t limit = 2000;
    for (int language : {1, 2, 9, 16, 22, 24, 25, 26, 27, 28, 29, 30, 31, 44}) {
        cases.push_back({language, PORT_KIND_SERIAL, Stop::USER, limit, SMALL});
        cases.push_back({language, PORT_KIND_FILE, Stop::USER, limit + 3000, SMALL});
        cases.push_back({language, PORT_KIND_PARALLEL, Stop::PORT, limit + 6000, SMALL});
        limit += 211;
    }
    run_cases(cases);
}

// Every port kind, stopped while an early block of a long job goes out,
// while the job's one block goes out as it ends, and inside a transfer
// given up (the USB printer class with the writer that uses it).
TEST_F(StoppedOnPorts, EveryPortKindGetsTheCommandInFlightThenTheEnd)
{
    run_cases({
        {1, PORT_KIND_FILE, Stop::USER, 5000, LARGE},
        {1, PORT_KIND_PARALLEL, Stop::USER, 7000, LARGE},
        {1, PORT_KIND_TCP, Stop::USER, 3000, LARGE},
        {1, PORT_KIND_TCP, Stop::PORT, 9000, LARGE},
        {1, PORT_KIND_SERIAL, Stop::PORT, 4000, SMALL},
        {1, PORT_KIND_FILE, Stop::PORT, 6000, SMALL},
        {43, PORT_KIND_USB, Stop::USER, 2500, SMALL},
        {43, PORT_KIND_USB, Stop::PORT, 8000, SMALL},
        {43, PORT_KIND_FILE, Stop::USER, 4500, SMALL},
    });
}

// How far the stopped job got, as the plot window says it: on a
// connection, the share of the job the device had taken as the job ended
// (much of what went out after the stop still waited in the connection's
// buffers: the device reads slowly again); on a device file, whose device
// cannot be asked, the share that was sent.
TEST_F(StoppedOnPorts, TheWindowSaysHowFarTheDeviceGot)
{
    const Language& l = language(1);
    // What the device's side of the connection takes unread, at most.
    constexpr size_t BUFFERS = 16 * 1024;
    for (int kind : {PORT_KIND_TCP, PORT_KIND_FILE}) {
        SCOPED_TRACE(port_kind_name(kind));
        document_of(l, SMALL);
        const size_t whole = run(l, Stop::NONE).bytes.size();
        auto device = stalling_device(kind, dir_, 3000);
        device->again_piece = 128;
        size_t read = 0;
        run_on(l, *device, Stop::USER, &read);
        const PlotOutputState& o = plot_job().output;
        ASSERT_EQ(o.stopped, 1);
        EXPECT_EQ(o.reached_sent, kind == PORT_KIND_FILE ? 1 : 0) << "whether the port could tell";
        const PortJobBytes b = port_job_bytes();
        if (kind == PORT_KIND_FILE) {
            EXPECT_EQ(b.unsent, 0u);
            continue;
        }
        EXPECT_TRUE(b.tells);
        EXPECT_GE(b.taken - b.unsent, read) << "what the device read, at least";
        EXPECT_LE(b.taken - b.unsent, read + BUFFERS) << "and what it had in its buffer";
        // The share of the objects whose bytes reached it, one object more
        // at most.
        const double reached = 100.0 * double(read + BUFFERS) / double(whole) + 100.0 / OBJECTS;
        EXPECT_LE(o.reached_percent, reached) << "the device read " << read << " of " << whole << " bytes";
        EXPECT_GE(o.reached_percent, 0);
    }
}

// While the job waits for a connection's device that reads slowly, the
// progress the plot window shows counts the objects whose bytes the device
// took, as the stopped job's word does: the connection's buffers hold much
// of what the system took (the window once showed 87 % of a job whose
// device had 8 %).
TEST_F(StoppedOnPorts, TheProgressCountsWhatTheDeviceTook)
{
    const Language& l = language(1);
    // What the device's side of the connection takes unread, at most.
    constexpr size_t BUFFERS = 16 * 1024;
    document_of(l, LARGE);
    const size_t whole = run(l, Stop::NONE).bytes.size();
    auto device = stalling_device(PORT_KIND_TCP, dir_, 3000);
    double shown = -1, handed = -1;
    size_t read = 0;
    at_stall = [&] {
        const PlotParams& p = plot_job().params;
        ASSERT_GT(p.progress_total, 0);
        shown = 100.0 * p.progress_shown / p.progress_total;
        handed = 100.0 * p.progress_done / p.progress_total;
        read = device->got.size();
    };
    run_on(l, *device, Stop::USER);
    at_stall = nullptr;
    ASSERT_GE(shown, 0) << "the device stood still";
    const double reached = 100.0 * double(read + BUFFERS) / double(whole) + 100.0 / OBJECTS;
    EXPECT_LE(shown, reached) << "the device read " << read << " of " << whole << " bytes; the writers were at "
                              << handed << " %";
    EXPECT_LE(shown, handed);
}

// A device that takes nothing more after the stop: the channel is let go
// after the time-out, the user is told once that the cutter may hold an
// unfinished job, and the plot window hears it.
TEST_F(StoppedOnPorts, ADeviceThatTakesNoMoreIsLetGoAndTheUserTold)
{
    const Language& l = language(1);
    document_of(l, SMALL);
    const Outcome job = run(l, Stop::NONE);
    auto device = stalling_device(PORT_KIND_FILE, dir_, 5000);
    prepare_job(l);
    stop_ = Stop::NONE;
    plot_job().desc.timeout = READING_TIMEOUT;
    device->set_up(plot_job().settings.port);
    device->on_stall = [] {
        port_set_timeout(&plot_job().settings.port, STILL_TIMEOUT);
        user_stops();
    };
    device->resume = [] { return false; };
    device->start();
    run_prepared(l, false);
    const std::string got = device->all();
    EXPECT_EQ(got, job.bytes.substr(0, got.size())) << "only the job as it goes, up to where it stood still";
    ASSERT_EQ(outcome_.told.size(), 2u) << ::testing::PrintToString(outcome_.told);
    EXPECT_EQ(outcome_.told[0], "146");
    EXPECT_NE(outcome_.told[1].find("unvollst"), std::string::npos) << outcome_.told[1];
    EXPECT_EQ(plot_job().output.stopped, 1);
    EXPECT_EQ(plot_job().output.end_unfinished, 1);
    EXPECT_EQ(plot_job().settings.port.handle, -1);
}

}  // namespace
