// PostScript and EPS read and written by an independent program, Debian's
// ghostscript: pictures of a file (grey PNG of its bounding box), the box
// of what a file draws, files in the Illustrator-3 dialect of its ps2ai.ps
// and EPS files from its eps2write device. Only the tests run it, on files
// they made or that Debian ships.
#pragma once

#include "run_tool.h"

#include <cstdio>
#include <cstdlib>
#include <glob.h>
#include <string>

namespace ghostscript {

// ps2ai.ps of libgs10-common, or empty.
inline std::string ps2ai_path()
{
    glob_t g{};
    std::string p;
    if (glob("/usr/share/ghostscript/*/lib/ps2ai.ps", 0, nullptr, &g) == 0 && g.gl_pathc > 0) p = g.gl_pathv[0];
    globfree(&g);
    return p;
}

inline bool available()
{
    return run_tool::on_path("gs");
}

// A grey picture of the file's bounding box at the resolution (no
// smoothing): true when ghostscript made it. Ghostscript fills every pixel
// a filled area touches; with centres, only those whose centre it covers
// (fill adjustment 0), as a filled area sampled at pixel centres.
inline bool render_gray(const std::string& in, const std::string& png, int dpi = 72, bool centres = false)
{
    int status = 0;
    run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r" + std::to_string(dpi) +
                             " -sOutputFile=" + run_tool::shell_quoted(png) +
                             (centres ? " -c '0 0 .setfilladjust2' -f " : " ") + run_tool::shell_quoted(in) +
                             " >/dev/null 2>&1",
                         &status);
    return status == 0;
}

// The file in the Illustrator-3 dialect, as ps2ai.ps writes it (it needs
// file access, so only for Debian's example files and the tests' own).
inline bool ps2ai(const std::string& in, const std::string& out)
{
    const std::string script = ps2ai_path();
    if (script.empty()) return false;
    int status = 0;
    run_tool::run_output("gs -q -dNODISPLAY -dNOSAFER -dBATCH " + run_tool::shell_quoted(script) + " " +
                             run_tool::shell_quoted(in) + " > " + run_tool::shell_quoted(out) + " 2>/dev/null",
                         &status);
    return status == 0;
}

// The file as EPS of the eps2write device.
inline bool eps2write(const std::string& in, const std::string& out)
{
    int status = 0;
    run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=" +
                             run_tool::shell_quoted(out) + " " + run_tool::shell_quoted(in) + " >/dev/null 2>&1",
                         &status);
    return status == 0;
}

// The box of the marks the file makes in points (bbox device, HiResBoundingBox).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline bool bbox(const std::string& in, Box* box)
{
    int status = 0;
    const std::string out = run_tool::run_output(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + run_tool::shell_quoted(in) + " 2>&1", &status);
    const size_t at = out.find("%%HiResBoundingBox:");
    if (status != 0 || at == std::string::npos) return false;
    return std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box->x0, &box->y0, &box->x1,
                       &box->y1) == 4;
}

}  // namespace ghostscript
