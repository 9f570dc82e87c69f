// DXF files for the import tests, written as their group lines: an ENTITIES
// section and the entities the import reads.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace dxf_text {

// A file of the entities' group lines.
inline std::string file(const std::vector<std::string>& entities)
{
    // Entities are joined without separators, so each string must end in a newline and start with
    // its own "  0" group; an empty list still gives a valid, empty section.
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    for (const std::string& e : entities) s += e;
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

inline std::string colour_group(int colour)
{
    // Colour 0 leaves group 62 out altogether, so the entity carries no colour of its own; 5 gives
    // " 62", then "5".
    return colour ? " 62\n" + std::to_string(colour) + "\n" : "";
}

inline std::string line(double x1, double y1, double x2, double y2, int colour = 0)
{
    char buf[160];
    // Seventeen significant digits bring a double back exactly when the import parses it.
    std::snprintf(buf, sizeof buf, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 11\n%.17g\n 21\n%.17g\n 31\n0.0\n", x1, y1, x2,
                  y2);
    return "  0\nLINE\n  5\n1F\n  8\n0\n" + colour_group(colour) + buf;
}

// Angles are in degrees, counter-clockwise from a1 to a2, as DXF defines groups 50 and 51.
inline std::string arc(double cx, double cy, double r, double a1, double a2, int colour = 0)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 40\n%.17g\n 50\n%.17g\n 51\n%.17g\n", cx, cy, r,
                  a1, a2);
    return "  0\nARC\n  8\n0\n" + colour_group(colour) + buf;
}

inline std::string circle(double cx, double cy, double r, int colour = 0)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 40\n%.17g\n", cx, cy, r);
    return "  0\nCIRCLE\n  8\n0\n" + colour_group(colour) + buf;
}

struct Vertex {
    // The bulge is the tangent of a quarter of the arc's angle from this vertex to the next: 0 is
    // straight, 1 a counter-clockwise half circle, negative values run clockwise.
    double x, y, bulge;
};

// An old-style POLYLINE with VERTEX entries and SEQEND.
inline std::string polyline(const std::vector<Vertex>& v, bool closed, const std::string& header_extra = "")
{
    // header_extra must be whole group lines, such as a colour_group result, since it lands
    // between the layer and group 66.
    std::string s = "  0\nPOLYLINE\n  8\n0\n" + header_extra + " 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n" +
                    (closed ? "1" : "0") + "\n";
    char buf[200];
    for (const Vertex& p : v) {
        std::snprintf(buf, sizeof buf, "  0\nVERTEX\n  8\n0\n 10\n%.17g\n 20\n%.17g\n 30\n0.0\n", p.x, p.y);
        s += buf;
        if (p.bulge != 0) {
            std::snprintf(buf, sizeof buf, " 42\n%.17g\n", p.bulge);
            s += buf;
        }
    }
    return s + "  0\nSEQEND\n  8\n0\n";
}

// An LWPOLYLINE as a program of today writes it.
inline std::string lwpolyline(const std::vector<Vertex>& v, bool closed, int colour = 0)
{
    std::string s = "  0\nLWPOLYLINE\n  5\n2A\n330\n1F\n100\nAcDbEntity\n  8\nLayer one\n  6\nCONTINUOUS\n" +
                    colour_group(colour) + "370\n0\n100\nAcDbPolyline\n 90\n" + std::to_string(v.size()) + "\n 70\n" +
                    (closed ? "129" : "128") + "\n 43\n0.0\n";
    char buf[200];
    for (const Vertex& p : v) {
        std::snprintf(buf, sizeof buf, " 10\n%.17g\n 20\n%.17g\n", p.x, p.y);
        s += buf;
        // Group 42 belongs to the vertex opened by the last group 10, so it has to follow that
        // pair.
        if (p.bulge != 0) {
            std::snprintf(buf, sizeof buf, " 42\n%.17g\n", p.bulge);
            s += buf;
        }
    }
    return s;
}

}  // namespace dxf_text
