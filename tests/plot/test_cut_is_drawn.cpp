// What is cut is what is drawn: whole plot jobs of a few documents through
// every writer of the class table, to a file (or to a device that
// acknowledges every line, where the writer waits for that), read back by
// readers that no writer shares (hp2xx for HPGL, gcode-toolpath for
// G-code, decoders of the byte layouts for the text and binary dialects).
// Every point of the drawn outline must lie on the cut path and every
// point of the cut path on the outline, within the writer's unit and the
// curve tolerance, and the cut must be as long as the outline.
#include "core/settings.h"
#include "geometry/plane.h"
#include "plot/drivers/drvutil.h"
#include "plot/plotjob.h"
#include "plot/plotprev.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/xvt.h"
#include "cut_readers.h"
#include "plotjob_fixture.h"
#include "portfixture.h"
#include "writer_prompts.h"
#include "../support/files.h"
#include "../support/need_tool.h"
#include "../support/peer_shapes.h"
#include "../support/pools.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace {

constexpr double RES = 40;       // device units per millimetre
// QUALFAKT: arcs flattened to a tenth by the square root of their radius
// at quality 5 (a 30 mm circle in 0.5 mm lines, 0.001 mm off it).
constexpr double QUALITY = 0.5;

using Reader = std::function<cut::Paths(const std::string& stream)>;

enum class Oracle { HPGL, GCODE, BYTES };

struct Writer {
    int language;
    Oracle oracle;
    const char* keys;  // the description beyond the common keys
    Reader read;       // BYTES: the decoder; null for HPGL and G-code
    bool absolute_centres = false;
    double res = RES;  // RESOLUTION: a 16-bit dialect needs coarser units for 1.6 m
    bool asks = false;  // the job asks for a value or shows a dialog first
    const char* init = nullptr;  // the job's INIT file, when it needs one
    bool one_path = false;       // the writer cuts the job's first path only
    bool acknowledged = false;   // the job goes to a device that acknowledges every line
    const char* init_name = "job.ini";
    std::vector<std::pair<const char*, const char*>> beside{};  // files beside the INIT file: name, text
};

// A device on a pseudo-terminal that acknowledges (ACK) the handshake
// (ENQ) and every line, and keeps what it got.
class AckDevice {
  public:
    AckDevice() { thread_ = std::thread([this] { run(); }); }
    ~AckDevice()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& name() const { return pty_.name; }
    std::string got()
    {
        std::lock_guard<std::mutex> g(m_);
        return got_;
    }

  private:
    void run()
    {
        while (!stop_) {
            pollfd p{pty_.master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[4096];
            const ssize_t r = read(pty_.master, buf, sizeof buf);
            if (r <= 0) continue;
            std::string acks;
            for (ssize_t i = 0; i < r; ++i)
                if (buf[i] == 5 || buf[i] == '\n') acks += '\x06';
            {
                std::lock_guard<std::mutex> g(m_);
                got_.append(buf, size_t(r));
            }
            if (!acks.empty()) pty_.say(acks);
        }
    }
    Pty pty_;
    std::mutex m_;
    std::string got_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Adds the points of the path, sampled every step millimetres, to out.
void sample(const cut::Path& p, double step, std::vector<cut::Pt>& out)
{
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const int n = std::max(1, int(std::ceil(std::hypot(dx, dy) / step)));
        for (int k = 0; k < n; ++k) out.push_back({p[i].x + dx * k / n, p[i].y + dy * k / n});
    }
    if (!p.empty()) out.push_back(p.back());
}

double length(const cut::Paths& paths)
{
    double l = 0;
    for (const cut::Path& p : paths)
        for (size_t i = 0; i + 1 < p.size(); ++i) l += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
    return l;
}

// The segments of paths in square cells over their box (a millimetre or
// more, at most 65536 of them), for the distance of a point to them within
// a millimetre.
class SegmentGrid {
  public:
    explicit SegmentGrid(const cut::Paths& paths)
    {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const cut::Path& p : paths) {
            if (p.size() == 1) segs_.push_back({p[0], p[0]});
            for (size_t i = 0; i + 1 < p.size(); ++i) segs_.push_back({p[i], p[i + 1]});
            for (const cut::Pt& q : p) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        if (segs_.empty()) return;
        size_ = std::max(1.0, std::ceil(std::sqrt((x1 - x0 + 1) * (y1 - y0 + 1) / 65536)));
        x0_ = x0, y0_ = y0;
        nx_ = cell(x1 - x0) + 1, ny_ = cell(y1 - y0) + 1;
        // Each cell's segments, cell after cell: first their counts.
        first_.assign(size_t(nx_) * size_t(ny_) + 1, 0);
        for (size_t k = 0; k < segs_.size(); ++k) each_cell(k, [&](size_t c) { ++first_[c + 1]; });
        for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        std::vector<size_t> fill(first_.begin(), first_.end() - 1);
        in_cell_.resize(first_.back());
        for (size_t k = 0; k < segs_.size(); ++k) each_cell(k, [&](size_t c) { in_cell_[fill[c]++] = k; });
    }
    // The distance of q to the nearest segment, when that is below a
    // millimetre; a millimetre otherwise.
    double distance(const cut::Pt& q) const
    {
        double best = 1.0;
        const long cx = cell(q.x - x0_), cy = cell(q.y - y0_);
        for (long x = std::max(cx - 1, 0L); x <= std::min(cx + 1, nx_ - 1); ++x)
            for (long y = std::max(cy - 1, 0L); y <= std::min(cy + 1, ny_ - 1); ++y) {
                const size_t c = index(x, y);
                for (size_t i = first_[c]; i < first_[c + 1]; ++i)
                    best = std::min(best, to_segment(q, segs_[in_cell_[i]].first, segs_[in_cell_[i]].second));
            }
        return best;
    }

  private:
    long cell(double v) const { return long(std::floor(v / size_)); }
    size_t index(long x, long y) const { return size_t(x) * size_t(ny_) + size_t(y); }
    template <class F> void each_cell(size_t k, F f) const
    {
        const cut::Pt &a = segs_[k].first, &b = segs_[k].second;
        for (long x = cell(std::min(a.x, b.x) - x0_); x <= cell(std::max(a.x, b.x) - x0_); ++x)
            for (long y = cell(std::min(a.y, b.y) - y0_); y <= cell(std::max(a.y, b.y) - y0_); ++y) f(index(x, y));
    }
    static double to_segment(const cut::Pt& q, const cut::Pt& a, const cut::Pt& b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y, ll = dx * dx + dy * dy;
        const double t = ll > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / ll, 0.0, 1.0) : 0;
        return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
    }
    std::vector<std::pair<cut::Pt, cut::Pt>> segs_;
    double size_ = 1, x0_ = 0, y0_ = 0;  // a cell's side; the box's corner
    long nx_ = 0, ny_ = 0;               // the cells across and up
    std::vector<size_t> first_;          // per cell, where its segments begin in in_cell_
    std::vector<size_t> in_cell_;        // the segments of every cell
};

// The paths moved so that their lower-left corner is 0,0.
cut::Paths to_corner(cut::Paths paths)
{
    double x = HUGE_VAL, y = HUGE_VAL;
    for (const cut::Path& p : paths)
        for (const cut::Pt& q : p) x = std::min(x, q.x), y = std::min(y, q.y);
    for (cut::Path& p : paths)
        for (cut::Pt& q : p) q.x -= x, q.y -= y;
    return paths;
}

// The points of the paths every millimetre.
std::vector<cut::Pt> samples(const cut::Paths& paths)
{
    std::vector<cut::Pt> pts;
    for (const cut::Path& p : paths) sample(p, 1.0, pts);
    return pts;
}

// The worst distance (up to a millimetre) of the points to the grid's
// segments, and where it is.
double worst(const std::vector<cut::Pt>& pts, const SegmentGrid& grid, cut::Pt* at)
{
    double w = 0;
    for (const cut::Pt& q : pts)
        if (const double d = grid.distance(q); d > w) w = d, *at = q;
    return w;
}

// The drawn outline and what every comparison needs of it, made once.
struct Outline {
    explicit Outline(cut::Paths drawn) : paths(to_corner(std::move(drawn))), grid(paths), pts(samples(paths)), len(length(paths)) {}
    cut::Paths paths;
    SegmentGrid grid;
    std::vector<cut::Pt> pts;
    double len;
};

std::string with_breaks(std::string s, const char* before)
{
    std::string out;
    for (char c : s) {
        if (std::strchr(before, c)) out += '\n';
        out += c;
    }
    return out;
}

// A line of text in DejaVu Sans (fonts-dejavu-core) read by FreeType, its
// capitals 20 mm high and its baseline from (x, y): every contour a closed
// path of short lines within 0.05 mm of the font's curves.
OutlineContainer* text_line(double x, double y)
{
    PathLayer* layer = layr_new(1);
    for (const peer_shapes::Ring& r : peer_shapes::TextLine::make(peer_shapes::TEXT_FONT, "Sign 40", 20, 0.05)) {
        testpools::Path p;
        for (const peer_shapes::XY& q : r) p.push_back({p.empty() ? PT_MOVE : PT_LINE, x + q.x, y + q.y});
        p.push_back({PT_LINE, p.front().x, p.front().y});
        PointPool* pool = testpools::pool_of(p, 0);
        layr_append_pool(layer, &pool);
    }
    OutlineContainer* c = cnta_new(1);
    cnta_append_layer(c, &layer);
    return c;
}

class CutIsDrawn : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        drv_clock() = DrvClock{xvt_headless_now, xvt_headless_advance};
        curves_as_drawn() = true;
        messages();
    }
    void TearDown() override
    {
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        drv_clock() = drv_clock_system();
        plot_job().params.margin_mode = 0;
        plot_job().params.initfile_on = 0;
        settings_exit();
        PlotJobTest::TearDown();
    }

    // The documents: a 100 x 50 mm rectangle, a circle of radius 30 as two
    // arcs, a half circle with a notch, a 270-degree arc of radius 50 closed
    // by two radii, a line of TrueType text, and a small square 1.5 m away.
    void documents()
    {
        add(outline({rect(20, 20, 120, 70)}));
        add(outline({path({{PT_MOVE, 210, 50},
                           {PT_ARC_MID, 180, 80},
                           {PT_ARC_END, 150, 50},
                           {PT_ARC_MID, 180, 20},
                           {PT_ARC_END, 210, 50}})}));
        add(outline({path({{PT_MOVE, 250, 50},
                           {PT_LINE, 270, 50},
                           {PT_LINE, 275, 58},
                           {PT_LINE, 280, 50},
                           {PT_LINE, 310, 50},
                           {PT_ARC_MID, 280, 80},
                           {PT_ARC_END, 250, 50}})}));
        const double h = 50 * std::sqrt(0.5);
        add(outline({path({{PT_MOVE, 400, 60},
                           {PT_LINE, 450, 60},
                           {PT_ARC_MID, 400 - h, 60 + h},
                           {PT_ARC_END, 400, 10},
                           {PT_LINE, 400, 60}})}));
        add(text_line(500, 20));
        add(outline({rect(1620, 20, 1630, 30)}));
    }
    // The outline as drawn, in millimetres (curves within a micrometre).
    cut::Paths drawn()
    {
        cut::Paths out;
        for (DocObject* o = doc.first_object; o; o = o->next)
            cnta_each_pool(o->outline, [&](PointPool* pool) {
                cut::Path p;
                for (const hp2xx::Pt& q : finely_flattened(pool, 0.05)) p.push_back({q.x, q.y});
                out.push_back(p);
            });
        return out;
    }
    // Runs the job of the writer to a file; the bytes written.
    std::string run(const Writer& w)
    {
        describe("CMDLANGUAGE=" + std::to_string(w.language) + "\nRESOLUTION=" + std::to_string(int(w.res)) +
                     "\nQUALFAKT=" + std::to_string(QUALITY) + "\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=20\n" + w.keys,
                 1800, 1000);
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().params.initfile_on = 0;
        if (w.init) {
            test_files::spit(dir_ + "/" + w.init_name, w.init);
            for (const auto& [name, text] : w.beside) test_files::spit(dir_ + "/" + name, text);
            EXPECT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
            std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", w.init_name);
            plot_job().params.initfile_on = 1;
        }
        if (!doc.first_object) documents();
        // A page that holds the job.
        doc.page_width = 1800;
        doc.page_height = 1000;
        prepare();
        // The job's extent as the plot window takes it, the objects moved
        // to the origin.
        plot_job().params.margin_mode = 1;
        plotwin_job_extent(&ctx);
        EXPECT_EQ(calc_segments(&ctx, 1), 1);
        const std::string file = dir_ + "/job.out";
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_FILE;
        std::snprintf(p.path, sizeof p.path, "%s", file.c_str());
        std::unique_ptr<AckDevice> device;
        if (w.acknowledged) {
            device = std::make_unique<AckDevice>();
            p.kind = PORT_KIND_SERIAL;
            std::snprintf(p.path, sizeof p.path, "%s", device->name().c_str());
        }
        drv_bind_plotter(&ctx);
        plot_job().output.running = 0;
        if (plot_job().hooks.drv_phase) {
            EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
        }
        plot_job_run(&ctx);
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        drv_record_free();
        if (device) {
            // Every line was acknowledged once it had arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return device->got();
        }
        return test_files::slurp(file);
    }
    // Compares the cut with the drawn outline.
    void check(const Writer& w, const cut::Paths& read, const Outline& want)
    {
        cut::Paths got;
        for (const cut::Path& p : read) {
            cut::Path q;
            for (const cut::Pt& v : p) q.push_back({v.x / w.res, v.y / w.res});
            if (q.size() >= 2) got.push_back(q);
        }
        got = to_corner(got);
        // The unit (with rounding on both ends of a step), and hp2xx's arc
        // chords (5 degrees: 0.03 mm off a 30 mm circle).
        const double tol = 1.5 / w.res + 0.05;
        cut::Pt at{};
        const double missed = worst(want.pts, SegmentGrid(got), &at);
        EXPECT_LE(missed, tol) << "the outline at " << at.x << "," << at.y << " is not cut";
        const double stray = worst(samples(got), want.grid, &at);
        EXPECT_LE(stray, tol) << "the cut at " << at.x << "," << at.y << " is off the outline";
        EXPECT_NEAR(length(got), want.len, 0.01 * want.len) << "the cut's length";
    }
};

// The languages of the class table. Left out, as their streams do not
// tell a cut from a move: 39, whose "@0M" lines are the same for moves and
// draws, with no pen string or tool command between them; and 20, whose
// draws are its move word "G0X..Y..D0," (its point records carry only the
// engine's own figures and curve runs, which these documents do not have).
// And 5, the printer: what it makes is a printed page, read back elsewhere
// by poppler.
const Writer writers[] = {
    // HPGL and its dialects, read by hp2xx; without pen strings, as the
    // writers lower and lift the pen themselves.
    {1, Oracle::HPGL, "", nullptr},
    {3, Oracle::HPGL, "", nullptr},
    {4, Oracle::HPGL, "", nullptr},
    {6, Oracle::HPGL, "", nullptr},
    {7, Oracle::HPGL, "", nullptr},
    {8, Oracle::HPGL, "", nullptr},
    {17, Oracle::HPGL, "", nullptr},
    {19, Oracle::HPGL, "", nullptr},
    {21, Oracle::HPGL, "", nullptr},
    {23, Oracle::HPGL, "", nullptr},
    {37, Oracle::HPGL, "", nullptr},
    {40, Oracle::HPGL, "", nullptr},
    {45, Oracle::HPGL, "", nullptr},
    {46, Oracle::HPGL, "", nullptr},
    {47, Oracle::HPGL, "", nullptr},
    {49, Oracle::HPGL, "", nullptr},
    {50, Oracle::HPGL, "", nullptr},
    {11, Oracle::HPGL, "", nullptr},
    // Speeds 10, 2 and 3 mm/s; Z reference 5, depth 1.5, material 2 mm.
    {38, Oracle::HPGL, "PLOTOFFSETZ=1\nRINT1=1000\nRINT2=200\nRINT3=300\nRINT4=500\nRINT5=150\nRINT6=200\n", nullptr, false, RES,
     true},
    {42, Oracle::HPGL, "RINT1=1000\n", nullptr, false, RES, true},  // 10 mm/s
    {53, Oracle::HPGL, "", nullptr, false, RES, true, nullptr, true},  // says that it cut one path
    // G-code, read by gcode-toolpath.
    {27, Oracle::GCODE, "", nullptr, true, RES, true},
    {33, Oracle::GCODE, "", nullptr},
    {36, Oracle::GCODE, "", nullptr, true, RES, true},
    {44, Oracle::GCODE, "", nullptr, true},
    {52, Oracle::GCODE, "", nullptr, true},
    // Its job texts from the milling side files (thickness 2 mm: the
    // second row of the material table).
    {.language = 32,
     .oracle = Oracle::GCODE,
     .keys = "RINT1=20\nRINT2=1\n",
     .read = nullptr,
     .asks = true,
     .init = "$$S\nG21\nG90 FR#54\n$$E\nM30R#00\n$$L M10\nG00 ZR#51\n$$L M11\nG01 Z-R#52 FR#53\n",
     .init_name = "JOB.TYP",
     .beside = {{"JOB.MAT", "1,1200,3,4,5\n3,1500,1,2,3\n"}, {"JOB.VAR", "0,10\n0,200\n0,1\n"}}},
    // Upper and lower Z 5 and 2 mm; its INIT file goes out whole.
    {.language = 41, .oracle = Oracle::GCODE, .keys = "RINT1=50\nRINT2=20\n", .read = nullptr, .asks = true, .init = "G21\r\nG90\r\n"},
    // Binary dialects.
    {9, Oracle::BYTES, "", [](const std::string& s) { return cut::packet6(s, false, 0); }},
    {15, Oracle::BYTES, "", [](const std::string& s) { return cut::packet6(s, true, 1000 * RES); }},
    {10, Oracle::BYTES, "STRPENUP=\"P1\"\nSTRPENDOWN=\"P0\"\n", cut::packet8},
    {25, Oracle::BYTES, "RINT1=50\nRINT2=50\nRINT3=10\nRINT4=20\nRINT5=40\nRINT6=10\n",
     [](const std::string& s) { return cut::zaxis(s, 60); }, false, RES, true},  // working Z 6 mm at 10 steps
    {26, Oracle::BYTES, "", cut::records},
    {28, Oracle::BYTES, "", cut::base95},
    {31, Oracle::BYTES, "RINT1=125\nRINT2=1\n", cut::punch, false, 10, true},
    // Text dialects.
    {2, Oracle::BYTES, "STRPENUP=\"U\\x0D\"\nSTRPENDOWN=\"D\\x0D\"\n", cut::steps2},
    {12, Oracle::BYTES, "", [](const std::string& s) { return cut::letters(s, "R", "I", true); }},
    {13, Oracle::BYTES, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", [](const std::string& s) { return cut::pen_pairs(s); }},
    {18, Oracle::BYTES, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", [](const std::string& s) { return cut::pen_pairs(s); }},
    {35, Oracle::BYTES, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", [](const std::string& s) { return cut::pen_pairs(s); }},
    {43, Oracle::BYTES, "STRPENUP=\"U\"\nSTRPENDOWN=\"D\"\n", [](const std::string& s) { return cut::pen_pairs(s, ' '); }},
    {16, Oracle::BYTES, "", cut::dcodes},
    {14, Oracle::BYTES, "", cut::ack_lines, false, RES, false, nullptr, false, true},
    {51, Oracle::BYTES, "", [](const std::string& s) { return cut::dcode_lines(s, 'I', 'J'); }},
    {48, Oracle::BYTES, "DBLCNT=4\nDBLVAL[1]=500\nDBLVAL[2]=0\nDBLVAL[3]=0\nDBLVAL[4]=0\n",
     [](const std::string& s) { return cut::tool_lines(s, "M3", "M5"); }, false, RES, true, "$I\nG90\n$D\nM3\n$U\nM5\n$E\nM30\n"},
    {22, Oracle::BYTES, "",
     [](const std::string& s) {
         std::string t = s;
         for (size_t at; (at = t.find("M69X")) != std::string::npos;) t.replace(at, 4, "MX");
         return cut::letters(t, "M", "X", true, 1000);
     },
     false, RES, true},
    {24, Oracle::BYTES, "", [](const std::string& s) { return cut::letters(with_breaks(s, "MD"), "M", "D", false); }},
    {29, Oracle::BYTES, "", cut::increments, false, RES, true},
    {30, Oracle::BYTES, "", [](const std::string& s) { return cut::letters(s, "U", "DPF", true); }},
    {34, Oracle::BYTES, "STRPENUP=\"U\\x0D\"\nSTRPENDOWN=\"D\\x0D\"\nRINT1=100\nRINT2=10\nRINT3=10\n", cut::numbered, false, RES, true},
};

TEST_F(CutIsDrawn, EveryWriterCutsTheOutlineAndNothingElse)
{
    NEED_TOOL(hp2xx::available(), "hp2xx (package hp2xx)");
    const std::string modules = std::string(MORVEK_SOURCE_DIR) + "/.ci/npm/node_modules";
    NEED_TOOL(run_tool::on_path("node") && std::filesystem::exists(modules + "/gcode-toolpath"),
              "node and gcode-toolpath (.ci/install-deps)");
    NEED_TOOL(std::filesystem::exists(peer_shapes::TEXT_FONT), "DejaVu Sans (package fonts-dejavu-core)");
    std::vector<std::string> streams;
    std::vector<cut::GcodeStream> gcode;
    std::vector<std::string> hpgl;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.language);
        answer_writer_prompts(w.language);
        streams.push_back(run(w));
        EXPECT_FALSE(streams.back().empty());
        EXPECT_EQ(xvt_headless_steps_left(), 0) << "the dialog answered for the job was not shown";
        // What the writer's prompt or dialog showed is no message.
        const std::vector<std::string> shown = messages();
        if (!w.asks) {
            for (const std::string& m : shown) ADD_FAILURE() << "message: " << m;
        }
        if (w.oracle == Oracle::GCODE) gcode.push_back({streams.back(), w.absolute_centres});
        if (w.oracle == Oracle::HPGL) hpgl.push_back(streams.back());
    }
    std::string why;
    const std::vector<cut::Paths> gcode_read = cut::gcode(gcode, modules, dir_, &why);
    EXPECT_TRUE(why.empty()) << why;
    why.clear();
    const std::vector<cut::Paths> hpgl_read = cut::hpgl(hpgl, dir_, &why);
    EXPECT_TRUE(why.empty()) << why;
    const Outline want(drawn());
    size_t next_gcode = 0, next_hpgl = 0;
    for (size_t i = 0; i < std::size(writers); ++i) {
        const Writer& w = writers[i];
        SCOPED_TRACE(w.language);
        cut::Paths read;
        if (w.oracle == Oracle::HPGL) read = hpgl_read[next_hpgl++];
        if (w.oracle == Oracle::GCODE) read = gcode_read[next_gcode++];
        if (w.oracle == Oracle::BYTES) read = w.read(streams[i]);
        if (!w.one_path) {
            check(w, read, want);
            continue;
        }
        // One path a job: the cut is the whole of one of the drawn
        // contours, the one as long as the cut.
        const double cut_len = length(read) / w.res;
        const cut::Path* best = &want.paths.front();
        for (const cut::Path& p : want.paths)
            if (std::fabs(length({p}) - cut_len) < std::fabs(length({*best}) - cut_len)) best = &p;
        check(w, read, Outline(cut::Paths{*best}));
    }
}

}  // namespace
