// The corner-marking PU/PD writer (language 53): one path per job as
// absolute "PU" and "PD" commands with native arcs, each corner of the
// path marked "IE" or "AE" by the direction of its turn (classified before
// the path is sent), closed by "PU count,0". It sends through the paced
// sender of the signed-increment writer.
//
// The device takes one path per job. Later paths of the job are not sent;
// the job's end tells the user how many paths were left uncut. A stopped
// job's closing "PU" goes with its end, counting the commands the device
// got (a stop drops those after the command in flight).
#include "core/dlg.h"
#include "geometry/flatten.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "plot/drivers/corner.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/increment.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr double CLOSE_POINTS_MM = 0.01;
constexpr uint32_t FLATTEN_FLAGS = 0x164;
constexpr int32_t SAMPLED_SPLINE_CODE = 15, SAMPLED_ARC_CODE = 14;
constexpr unsigned REDUCE_FLAGS = 13;

struct CornerRecord {
    int32_t corner_sent;  // the last command was "IE" or "AE"
    int32_t finished;     // the closing "PU" went out
    int32_t count;        // commands sent
    int32_t left_out;     // paths that came after it
};
CornerRecord rec;
// Where each counted command ended among the bytes the job handed to its
// port: a stop that drops commands leaves the device fewer of them.
std::vector<uint64_t> s_command_ends;

void counted()
{
    ++rec.count;
    s_command_ends.push_back(drv_job_bytes_handed());
}

// The commands the device got before the closing "PU": all that were
// sent, unless a stop dropped what followed the command in flight.
long commands_got()
{
    uint64_t taken = 0;
    if (!drv_job_bytes_dropped(&taken)) return long(s_command_ends.size());
    return long(std::upper_bound(s_command_ends.begin(), s_command_ends.end(), taken) - s_command_ends.begin());
}

// Where the closing "PU" ended among those bytes (0: not sent).
uint64_t s_closing_end = 0;

void send_closing(long count)
{
    rec.finished = 1;
    drv_sendf("PU%ld,%ld;\r\n", count, 0L);
    s_closing_end = drv_job_bytes_handed();
}

// A stopped job's closing "PU" goes with its end when the device did not
// get it: the path was not finished, or the stop dropped it.
bool closing_owed()
{
    if (!plot_job().output.stopped || rec.count == 0) return false;
    if (!rec.finished) return true;
    uint64_t taken = 0;
    return drv_job_bytes_dropped(&taken) && s_closing_end > taken;
}

void send_point(const char* cmd, const DPoint* p)
{
    const DPoint d = drv_device_point(p);
    drv_sendf("%s%ld,%ld;\r\n", cmd, long(drv_trunc(d.x)), long(drv_trunc(d.y)));
}

// Marks the straight-segment corners of the flattened pool.
void mark_corners(PointPool* pool)
{
    double low = 0, high = 0;
    corner_limits(plot_job().settings.rint[0], &low, &high);
    const int n = pool_point_count(pool);
    for (int i = 0; i + 2 < n; ++i) {
        PathPoint p[3];
        if (pool_get_points(pool, i, p, 3) != 0 || pt_kind(p[1].code) != PT_LINE) continue;
        double a = 0, b = 0;
        geo_point_angle(&p[0], &p[1], &a);
        geo_point_angle(&p[1], &p[2], &b);
        const int32_t mark = corner_mark(a * GEO_RAD_TO_DEG, b * GEO_RAD_TO_DEG, low, high);
        if (!mark) continue;
        p[1].code |= mark;
        pool_set_point(pool, i + 1, &p[1]);
    }
}

void classify_path(PointPool* pool)
{
    pool_drop_close_points(pool, CLOSE_POINTS_MM);
    FlattenParams req{};
    req.flags = FLATTEN_FLAGS;
    req.source = pool;
    req.spline_code = SAMPLED_SPLINE_CODE;
    req.arc_code = SAMPLED_ARC_CODE;
    PointPool* flat = pool_flatten(&req);
    if (!flat) return;
    mark_corners(flat);
    // The reduction frees the flattened pool.
    PointPool* reduced = pool_copy_reduced(flat, REDUCE_FLAGS);
    if (!reduced) return;
    pool_clear(pool);
    pool_join(pool, reduced, 0);
    pool_free(reduced);
}

int16_t drv53_phase(void*, int32_t phase)
{
    if (phase == DRV_PHASE_PATH_BEGIN) {
        if (rec.finished) {
            ++rec.left_out;
            return 1;
        }
        if (plot_job().params.current_path) classify_path(plot_job().params.current_path);
        return 1;
    }
    if (phase == DRV_PHASE_PATH_END && plot_job().params.writer_record == &rec && !rec.finished) {
        ++rec.count;
        send_closing(rec.count);
    }
    return 1;
}

int16_t drv53_job_init(DocContext*)
{
    rec = CornerRecord{};
    s_command_ends.clear();
    s_closing_end = 0;
    plot_job().params.writer_record = &rec;
    return 1;
}

int drv53_job_end(DocContext* ctx)
{
    const int32_t left_out = rec.left_out;
    if (closing_owed()) send_closing(commands_got() + 1);
    drv_job_end_default(ctx);
    if (left_out > 0)
        dlg_message("Das Ger\xe4t nimmt nur einen Weg je Auftrag: %ld weitere Wege wurden nicht geschnitten.",
                    long(left_out));
    rec.left_out = 0;
    return 1;
}

void drv53_move(DocContext*, DPoint* p)
{
    if (!p || rec.finished) return;
    plot_job().output.pen_down = 0;
    plot_job().hpgl_prefix_again = 0;
    send_point("PU", p);
    counted();
    rec.corner_sent = 0;
}

// The corner mark of the current point; without ";" after an arc.
void send_mark(const char* tail)
{
    const int32_t code = plot_job().params.point_code;
    const char* mark = (code & CORNER_MARK_INSIDE) ? "IE" : (code & CORNER_MARK_OUTSIDE) ? "AE" : nullptr;
    if (!mark) return;
    drv_sendf("%s%s", mark, tail);
    counted();
    rec.corner_sent = 1;
}

void drv53_draw(DocContext*, DPoint* p)
{
    if (!p || rec.finished) return;
    plot_job().hpgl_prefix_again = 0;
    plot_job().output.pen_down = 1;
    send_point("PD", p);
    counted();
    rec.corner_sent = 0;
    // Both marks are tested, as the device expects.
    if (plot_job().params.point_code & CORNER_MARK_INSIDE) {
        drv_sendf("IE;\r\n");
        counted();
        rec.corner_sent = 1;
    }
    if (plot_job().params.point_code & CORNER_MARK_OUTSIDE) {
        drv_sendf("AE;\r\n");
        counted();
        rec.corner_sent = 1;
    }
}

void send_piece(DocContext* ctx, const DrvArcPiece& piece)
{
    if (!plot_job().output.pen_down) {
        drv_sendf("PD\r\n");
        counted();
        plot_job().output.pen_down = 1;
    }
    DPoint end = piece.end;
    const double sweep = drv_arc_sweep(*piece.job, piece.clockwise != 0);
    if (std::fabs(sweep) < plot_job().params.arc_min_angle) {
        drv53_draw(ctx, &end);
        return;
    }
    const DPoint centre = piece.centre;
    const DPoint c = drv_device_point(&centre);
    drv_sendf("AA%ld,%ld,%.3lf;\r\n", long(drv_trunc(c.x)), long(drv_trunc(c.y)), sweep);
    counted();
    plot_job().hpgl_prefix_again = 1;
    const DPoint e = drv_device_point(&end);
    plot_job().output.rel_base_x = e.x;
    plot_job().output.rel_base_y = e.y;
    rec.corner_sent = 0;
}

void drv53_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    if (piece.needs_move) {
        DPoint start = piece.start;
        drv53_move(ctx, &start);
    }
    send_piece(ctx, piece);
}

void drv53_arc(DocContext* ctx, ArcInfo* in)
{
    if (rec.finished) return;
    rec.corner_sent = 0;
    if (drv_arc_pieces(ctx, in, nullptr, false, drv53_piece) < 0) return;
    if (!rec.corner_sent) send_mark("\r\n");
}

const PlotLanguage corner_languages[] = {
    {.language = 53,
     .hooks = {.drv_job_init = drv53_job_init,
               .drv_job_end = drv53_job_end,
               .drv_move = drv53_move,
               .drv_draw = drv53_draw,
               .drv_arc = drv53_arc,
               .drv_phase = drv53_phase,
               .drv_send = drv_send_paced},
     .caps = DRV_CAPS_ARCS},
};

}  // namespace

void corner_limits(int32_t tolerance, double* low, double* high)
{
    *low = std::min(180.0 - tolerance, 175.0);
    *high = std::max(180.0 + tolerance, 185.0);
}

int32_t corner_mark(double a_deg, double b_deg, double low, double high)
{
    double t = std::fmod(b_deg - a_deg, 360.0);
    if (t < 0) t += 360;
    if (t > high) return CORNER_MARK_OUTSIDE;
    if (t < low) return CORNER_MARK_INSIDE;
    return 0;
}

const PlotDriverClass drv_corner_class = {"corner", corner_languages, int32_t(std::size(corner_languages)), nullptr, drv_command_hpgl};
