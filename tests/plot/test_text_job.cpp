// Texts cut as they are laid out, read from a saved file: a generated
// table of texts of one to five lines in the program's own fonts and in
// TrueType fonts, 5 mm to 2 m high, at every alignment, anchor and a few
// line spacings, each saved into a document file and read back, then cut
// with the weeding lines between their lines and the weeding frame round
// the job, the job placed by the plot window's own extent. hp2xx reads the
// job back; what it drew is judged against the text as the program lays
// it out: every letter's outline closed and whole inside the frame (the
// job's extent holds the round letters' overshoot and the descenders), the
// frame closed at its distance round the job, and the weeding line between
// two lines 0.35 character heights below the upper line's baseline, which
// the flat feet of its capitals show, reaching 2 mm beyond the letters.
#include "text_job_fixture.h"

#include "../support/need_tool.h"

#include <algorithm>
#include <set>

namespace {

using namespace text_job;
using hp2xx::Path;
using hp2xx::Pt;

// Plotter units are whole hundredths of a millimetre: positions agree
// within two of them.
constexpr double UNIT_TOL = 0.02;

bool closed(const Path& p)
{
    return p.size() >= 4 && std::fabs(p.front().x - p.back().x) <= UNIT_TOL &&
           std::fabs(p.front().y - p.back().y) <= UNIT_TOL;
}

DRect box_of(const Path& p)
{
    DRect b = drect_empty();
    for (const Pt& q : p) drect_add(b, q.x, q.y);
    return b;
}

// A closed axis-parallel rectangle of four sides.
bool rectangle(const Path& p, DRect* box)
{
    if (p.size() != 5 || !closed(p)) return false;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (std::fabs(p[i].x - p[i + 1].x) > UNIT_TOL && std::fabs(p[i].y - p[i + 1].y) > UNIT_TOL) return false;
    *box = box_of(p);
    return true;
}

// What hp2xx drew of a text job with its weeding frame.
struct TextCut {
    bool framed = false;
    DRect frame{};                    // the weeding frame
    std::vector<Path> outlines;       // the letters' contours
    std::vector<Path> weeding;        // the pieces of the weeding lines
    DRect letters = drect_empty();    // the box of the letters' contours
};

TextCut sort_out(const std::vector<Path>& paths)
{
    TextCut c;
    double largest = -1;
    for (const Path& p : paths) {
        DRect b{};
        if (rectangle(p, &b) && (b.right - b.left) * (b.top - b.bottom) > largest) {
            largest = (b.right - b.left) * (b.top - b.bottom);
            c.frame = b;
            c.framed = true;
        }
    }
    for (const Path& p : paths) {
        DRect b{};
        if (c.framed && rectangle(p, &b) && std::fabs(b.left - c.frame.left) <= UNIT_TOL &&
            std::fabs(b.top - c.frame.top) <= UNIT_TOL && std::fabs(b.right - c.frame.right) <= UNIT_TOL)
            continue;
        if (p.size() == 2) {
            c.weeding.push_back(p);
            continue;
        }
        c.outlines.push_back(p);
        for (const Pt& q : p) drect_add(c.letters, q.x, q.y);
    }
    return c;
}

// The baselines of the lines, top line first: where the flat feet of the
// capitals stand (closed contours one character height high whose lowest
// points lie level over a tenth of a height).
std::vector<double> baselines_of(const TextCut& c, double h)
{
    std::vector<double> feet;
    for (const Path& p : c.outlines) {
        const DRect b = box_of(p);
        if (!closed(p) || std::fabs((b.top - b.bottom) - h) > std::max(0.002 * h, UNIT_TOL)) continue;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Pt& q : p)
            if (std::fabs(q.y - b.bottom) <= UNIT_TOL) lo = std::min(lo, q.x), hi = std::max(hi, q.x);
        if (hi - lo >= 0.1 * h) feet.push_back(b.bottom);
    }
    std::sort(feet.begin(), feet.end(), std::greater<double>());
    std::vector<double> lines;
    for (double y : feet)
        if (lines.empty() || lines.back() - y > 0.5 * h) lines.push_back(y);
    return lines;
}

// The contours the painter draws of the text (outside any job).
size_t contours_drawn(DocObject* text)
{
    static size_t moves;
    moves = 0;
    DocRecord d{};
    xform_init(&d.xform);
    d.kind = WINKIND_DOCUMENT;
    d.output_kind = 0;  // no collector: the points reach the callbacks only
    d.draw_mode = DRAW_OUTLINE;
    d.draw.move_to = [](DocContext*, const PathPoint*) { ++moves; };
    d.draw.draw_to = [](DocContext*, const PathPoint*) {};
    text_outline(&d, text);
    return moves;
}

// The lines of a text: capitals with flat feet, round letters, figures and
// descenders.
const std::vector<std::string> WORDS = {"HEIZUNG 30", "Hagel OCR", "HELP 1988", "Hygiene Co", "HOLZ 2026 gjpq"};
const std::vector<std::string> SHORT_WORDS = {"HOg 3", "HEC 8"};

struct Case {
    Font font;
    int lines;
    double height, spacing;
    int32_t align, vref, href;
};

// Every font with one to five lines, twice; the anchors, alignments,
// spacings and the right-hand anchor cycle through the table so that each
// meets every font and line count. The large heights (in one or two lines
// of short words: a 2 m letter is many points) meet every font.
std::vector<Case> table()
{
    const Font fonts[] = {OWN_SANS, OWN_BOLD, OWN_MONO, TT_SANS, TT_SERIF};
    const double large[] = {2000, 400, 5, 50}, small[] = {5, 20, 50};
    const double spacings[] = {1.2, 1.35, 1.6, 2.0};
    const int32_t aligns[] = {TEXT_ALIGN_LEFT, TEXT_ALIGN_CENTER, TEXT_ALIGN_RIGHT, TEXT_ALIGN_JUSTIFY};
    const int32_t vrefs[] = {TEXT_VANCHOR_BOTTOM, TEXT_VANCHOR_LAST_BASE, TEXT_VANCHOR_FIRST_BASE};
    std::vector<Case> out;
    int k = 0;
    for (int f = 0; f < 5; ++f)
        for (int n = 1; n <= 5; ++n)
            for (int j = 0; j < 2; ++j, ++k) {
                const double h = n <= 2 ? large[((n - 1) * 2 + j + f) % 4] : small[(n + j + f) % 3];
                out.push_back(Case{fonts[f], n, h, spacings[(k / 5) % 4], aligns[(k / 3) % 4], vrefs[k % 3],
                                   (k / 7) % 2 ? TEXT_HANCHOR_RIGHT : 0});
            }
    return out;
}

class TextJob : public TextJobTest {
  protected:
    // The pen-down paths of the job, read without a picture (a 2 m text
    // would make one of gigapixels).
    std::vector<Path> read_job()
    {
        Listener plotter;
        PortChannel& port = plot_job().settings.port;
        port.kind = PORT_KIND_TCP;
        port.ip_address = int32_t(0x7f000001);
        port.ip_port = plotter.port;
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0, 60000));
        std::string normalised;
        EXPECT_EQ(hp2xx::run(plotter.data(0), "hpgl", &normalised), 0);
        std::vector<Path> paths = hp2xx::parse(normalised);
        for (Path& p : paths)
            for (Pt& q : p) q.x /= RES, q.y /= RES;
        return paths;
    }
};

TEST_F(TextJob, EveryTextReadFromItsFileIsCutWholeWithItsWeedingLinesBetweenItsLines)
{
    NEED_TOOL(hp2xx::available(), "hp2xx (package hp2xx)");
    for (const char* f : TT_FILES) NEED_TOOL(std::filesystem::exists(f), f << " (packages fonts-dejavu-core, fonts-liberation2)");
    constexpr double FRAME = 10, AROUND = 2;
    for (const Case& c : table()) {
        SCOPED_TRACE(testing::Message() << c.font.name << ", " << c.lines << " lines of " << c.height
                                        << " mm, spacing " << c.spacing << ", align " << c.align << ", anchor "
                                        << c.vref << (c.href ? ", right-hand" : ""));
        TextSpec s{c.font, {}, c.height, c.spacing, c.align, c.vref, c.href, 30000, 30000};
        for (int i = 0; i < c.lines; ++i) s.lines.push_back((c.height >= 400 ? SHORT_WORDS : WORDS)[size_t(i)]);
        add_text(s);
        save_and_read();
        ASSERT_NE(doc.first_object, nullptr);
        const size_t contours = contours_drawn(doc.first_object);
        weed_between_lines_and_frame(FRAME);
        place_job();
        const double W = plot_job().params.job_width, H = plot_job().params.job_height;
        const TextCut cut = sort_out(read_job());

        // The frame: closed, at its distance round the job.
        ASSERT_TRUE(cut.framed) << "no weeding frame";
        EXPECT_NEAR(cut.frame.right - cut.frame.left, W + 2 * FRAME, UNIT_TOL);
        EXPECT_NEAR(cut.frame.top - cut.frame.bottom, H + 2 * FRAME, UNIT_TOL);
        // Every contour of the letters whole, inside the job.
        EXPECT_EQ(cut.outlines.size(), contours) << "contours lost or cut apart";
        EXPECT_TRUE(std::all_of(cut.outlines.begin(), cut.outlines.end(), closed)) << "a contour cut open";
        const DRect job{cut.frame.top - FRAME, cut.frame.left + FRAME, cut.frame.bottom + FRAME,
                        cut.frame.right - FRAME};
        EXPECT_GE(cut.letters.bottom, job.bottom - UNIT_TOL) << "below the job";
        EXPECT_LE(cut.letters.top, job.top + UNIT_TOL) << "above the job";
        EXPECT_GE(cut.letters.left, job.left - UNIT_TOL);
        EXPECT_LE(cut.letters.right, job.right + UNIT_TOL);
        // ... and the job no larger than the letters.
        const double slack = 0.002 * c.height + UNIT_TOL;
        EXPECT_NEAR(cut.letters.bottom, job.bottom, slack);
        EXPECT_NEAR(cut.letters.top, job.top, slack);

        // The weeding lines: 0.35 heights below every baseline but the
        // last, from 2 mm left of the letters to 2 mm right of them.
        const std::vector<double> base = baselines_of(cut, c.height);
        ASSERT_EQ(base.size(), size_t(c.lines)) << "the capitals' feet show the lines";
        std::set<long> want, got;
        for (int i = 0; i + 1 < c.lines; ++i) want.insert(std::lround((base[size_t(i)] - 0.35 * c.height) / UNIT_TOL));
        double left = HUGE_VAL, right = -HUGE_VAL;
        for (const Path& p : cut.weeding) {
            EXPECT_NEAR(p[0].y, p[1].y, UNIT_TOL) << "a weeding line across";
            const long y = std::lround(p[0].y / UNIT_TOL);
            got.insert(want.count(y - 1) ? y - 1 : want.count(y + 1) ? y + 1 : y);
            left = std::min({left, p[0].x, p[1].x});
            right = std::max({right, p[0].x, p[1].x});
        }
        EXPECT_EQ(got, want) << "weeding lines (hundredths of a mm above the job's corner)";
        if (c.lines > 1) {
            EXPECT_NEAR(left, cut.letters.left - AROUND, 0.05);
            EXPECT_NEAR(right, cut.letters.right + AROUND, 0.05);
        }
        if (HasFailure()) return;
    }
}

}  // namespace

namespace {

using namespace text_job;
using hp2xx::Path;

double pen_length(const std::vector<Path>& paths)
{
    double l = 0;
    for (const Path& p : paths)
        for (size_t i = 0; i + 1 < p.size(); ++i) l += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
    return l;
}

// A text wider than the media is cut in segments side by side: every
// segment cuts the part of the letters that lies in it, wherever the
// letters lie about the text's position (a text anchored at its right
// edge, as older documents hold them, has its letters left of it): the
// segments together cut as much as one job on media wide enough.
TEST_F(TextJob, ATextWiderThanTheMediaIsCutWholeInSegments)
{
    NEED_TOOL(hp2xx::available(), "hp2xx (package hp2xx)");
    for (int32_t href : {0, TEXT_HANCHOR_RIGHT}) {
        SCOPED_TRACE(href ? "anchored at its right edge" : "anchored at its left edge");
        double lengths[2] = {0, 0};
        for (int segmented = 0; segmented < 2; ++segmented) {
            describe(CUTTER, segmented ? 250 : 60000, 60000);
            TextSpec s{OWN_SANS, {"HEIZUNG 30 OCR"}, 50, 1.2, TEXT_ALIGN_LEFT, TEXT_VANCHOR_LAST_BASE, href, 30000, 30000};
            add_text(s);
            save_and_read();
            place_job();
            if (segmented) ASSERT_GE(plot_job().params.seg_columns, 2);
            // (the segments one after the other, as a cutter's plot area takes them)
            lengths[segmented] = pen_length(run_job());
        }
        EXPECT_NEAR(lengths[1], lengths[0], 0.002 * lengths[0]) << "mm cut in segments and in one piece";
    }
}

}  // namespace
