// contourjudge PATHS DISTANCE ANGLE: GEOS's judgement of an outward
// contour of outlines (tests/support/contour_judge.h), for the real-window
// tests that read both from a plot job. PATHS holds one path a line, in
// millimetres: "o x y x y ..." for a path of the outlines (closed loops;
// they fill by parity, holes and all), "c x y x y ..." for a path of the
// contour. DISTANCE is the contour's distance (> 0), ANGLE the corner limit
// it was made with (degrees). Prints the measures, one a line ("loops N",
// "buffer_loops N", "outer_loops N", "missing TOTAL LARGEST X Y", "beyond
// TOTAL LARGEST X Y", "length L", "near LENGTH WORST X Y", "far LENGTH
// WORST X Y"), then a line "fault TEXT" for each fault found. Exit 1 when
// the file cannot be read.
#include "tests/support/contour_judge.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using contour_judge::Ring;
    std::vector<Ring> outlines, contour;
    if (argc != 4 || !contour_judge::read_paths(argv[1], &outlines, &contour)) {
        std::fprintf(stderr, "usage: contourjudge PATHS DISTANCE ANGLE\n");
        return 1;
    }
    GeosOracle geos;
    const contour_judge::Judgement j = contour_judge::judge(geos, outlines, contour, std::atof(argv[2]), std::atof(argv[3]));
    std::printf("loops %d\nbuffer_loops %d\nouter_loops %d\n", j.loops, j.buffer_loops, j.outer_loops);
    for (const auto& [name, p] : {std::make_pair("missing", j.missing), std::make_pair("beyond", j.beyond)})
        std::printf("%s %.4f %.4f %.3f %.3f\n", name, p.total, p.largest, p.x, p.y);
    std::printf("length %.3f\n", j.length);
    for (const auto& [name, b] : {std::make_pair("near", j.near), std::make_pair("far", j.far)})
        std::printf("%s %.3f %.4f %.3f %.3f\n", name, b.length, b.worst, b.x, b.y);
    for (const std::string& f : j.faults()) std::printf("fault %s\n", f.c_str());
    return 0;
}
