// The D-code writers (languages 16, 20 and 51): coordinates followed by
// numbered D codes in the manner of photoplotter and engraver languages.
// 16 and 20 write comma-terminated words ("G0X..Y..D1,"); 20 sends the
// points of the engine's figures and all curve runs as 10-byte binary
// point records; 51 writes one command per line with modal G codes and
// native arcs with configurable centre letters.
//
// The init strings of 16 and 20 carry placeholders for RINT1 and RINT2;
// they are filled by drv_fill_placeholders, never used as a format.
#include "plot/drivers/dcode.h"

#include "geometry/plane.h"
#include "geometry/spline.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Plot coordinates in millimetres are scaled to device units and written out through the hook
// tables near the end, one set of hooks per language. The phase hook prepares state when a plot
// window opens and clears it at the close; for 16 and 20, job init then sends the init strings
// that the open phase filled. Language 20 swaps its move and draw hooks for each object, so that
// points pass through a one-point delay before they are packed as binary. Language 51 instead
// remembers its last G code between commands. All of this state is file-wide, so only one plot
// window can be served at a time.
constexpr int INIT_TEXT = 128;
constexpr int LANG_RECORDS = 20;

// Resolution is device units per millimetre: 2.5 mm at 40 gives 100. The fraction goes only after
// scaling, so callers pass unrounded millimetres.
long units(double mm)
{
    return long(drv_trunc(mm * plot_job().desc.resolution));
}

// Takes 1 for pen up and 0 for pen down; without a hook the change is not announced.
void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

// ---------------------------------------------------------------- init strings

// The init strings as loaded and their filled texts, while a plot window
// is open.
struct InitBlock {
    // Set by the open phase; a close without it returns 0 and leaves the description alone.
    bool open = false;
    const char* loaded_cut = nullptr;
    const char* loaded_draw = nullptr;
    // The description points into these two buffers while the window is open, so the block must
    // neither move nor be cleared before the loaded pointers are back.
    char cut[INIT_TEXT] = "";
    char draw[INIT_TEXT] = "";
};
InitBlock init_block;

// The description's string with both placeholders taking the value.
const char* fill(const char* loaded, int32_t value, char* out)
{
    // A null string stays null, so a description without one does not gain an empty one.
    if (!loaded) return nullptr;
    const std::string v = std::to_string(value);
    const char* values[2] = {v.c_str(), v.c_str()};
    drv_fill_placeholders(loaded, drv_str_len(loaded), values, 2, out, INIT_TEXT);
    return out;
}

// Opens and closes must alternate: the open saves whatever pointers the description holds, and
// those are the loaded strings only after a close has put them back.
int16_t drv16_phase(void*, int32_t phase)
{
    PlotterDesc& d = plot_job().desc;
    if (phase == DRV_PHASE_OPEN) {
        init_block = InitBlock{};
        init_block.open = true;
        init_block.loaded_cut = d.str_init_cut;
        init_block.loaded_draw = d.str_init_draw;
        // A nonzero job setting wins and zero falls back to the description: setting 0 with
        // description 7 fills in 7. The first value goes to the cut string, the second to the draw
        // string.
        const int32_t r1 = plot_job().settings.rint[0] ? plot_job().settings.rint[0] : d.rint[0];
        const int32_t r2 = plot_job().settings.rint[1] ? plot_job().settings.rint[1] : d.rint[1];
        d.str_init_cut = fill(init_block.loaded_cut, r1, init_block.cut);
        d.str_init_draw = fill(init_block.loaded_draw, r2, init_block.draw);
        plot_job().params.writer_record = &init_block;
        return 1;
    }
    if (phase == DRV_PHASE_CLOSE) {
        if (!init_block.open) return 0;
        // Restored before the block is reset, since the reset empties the buffers the description
        // still points to.
        d.str_init_cut = init_block.loaded_cut;
        d.str_init_draw = init_block.loaded_draw;
        init_block = InitBlock{};
        plot_job().params.writer_record = nullptr;
    }
    return 1;
}

void records_start();

// The general init string goes first, then the cut or draw string already filled by the open
// phase, then the plot area, and the user's init file last. Language 20 also clears its pending
// point here.
int16_t drv16_job_init(DocContext*)
{
    PlotOutputState& o = plot_job().output;
    if (!o.at_origin) o.rel_base_x = o.rel_base_y = 0;
    const PlotterDesc& d = plot_job().desc;
    drv_send_desc(d.str_init);
    if (d.cmd_language == LANG_RECORDS) {
        records_start();
        drv_sendf("D74Q%d,", plot_job().quality);
    }
    drv_send_desc(plot_job().settings.cut ? d.str_init_cut : d.str_init_draw);
    // The area's right and top edges go out in device units: 100 by 50 mm at resolution 40 gives
    // D82I4000J2000.
    drv_sendf("D81I0J0,D82I%ldJ%ld,D80I1,", units(o.plot_area.right), units(o.plot_area.top));
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

// ---------------------------------------------------------------- moves, draws, feed of 16 and 20

void drv16_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_sendf("G0X%ldY%ldD0,", units(p->x), units(p->y));
    plot_job().output.pen_down = 0;
}

void drv16_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_sendf("G0X%ldY%ldD1,", units(p->x), units(p->y));
    // Stays 0 even after a draw: each word carries its own D code, and the writers of 16 and 20
    // never read this flag.
    plot_job().output.pen_down = 0;
}

// A run of draws: their words written into one block, as drv16_draw
// writes each. With another draw hook in place of this writer's, point by
// point.
void drv16_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    if (job.hooks.drv_draw != drv16_draw) {
        drv_draw_run_gathered(ctx, run);
        return;
    }
    const double res = job.desc.resolution;
    // "G0X", two numbers of 20 characters, "Y" and "D1,".
    constexpr int WORD = 48;
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const DPoint& p = run->points[k];
        char* b = out.end;
        std::memcpy(b, "G0X", 3);
        // The scaling must stay the same as in units(), or a run would give other coordinates than
        // single draws.
        b = drv_put_long(b + 3, long(drv_trunc(p.x * res)));
        *b++ = 'Y';
        b = drv_put_long(b, long(drv_trunc(p.y * res)));
        std::memcpy(b, "D1,", 3);
        out.end = b + 3;
        job.output.pen_down = 0;
        // WORD covers the longest possible word: 3 + 20 + 1 + 20 + 3 = 47 characters.
        out.command(WORD);
    }
    out.flush();
}

int32_t drv16_segment_end(DocContext*, int32_t, int32_t, double feed)
{
    pen_state(1);
    drv_sendf("D95I%ldJ-1,", units(feed));
    return 1;
}

void drv16_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    const bool clockwise = piece.clockwise != 0;
    if (piece.needs_move) {
        pen_state(1);
        DPoint start = piece.start;
        drv16_move(ctx, &start);
    }
    DPoint end = piece.end;
    // An arc turning less than the minimum angle is replaced by a straight draw to its end point.
    if (std::fabs(drv_arc_sweep(*piece.job, clockwise)) < plot_job().params.arc_min_angle) {
        drv16_draw(ctx, &end);
        return;
    }
    const DPoint c = piece.centre;
    // The centre is absolute here, unlike in language 51: centre (10,0) and end (20,0) at
    // resolution 40, counter-clockwise, give G3I400J0X800Y0D1.
    drv_sendf("%sI%ldJ%ldX%ldY%ldD1,", clockwise ? "G2" : "G3", units(c.x), units(c.y), units(end.x), units(end.y));
}

void drv16_arc(DocContext* ctx, ArcInfo* in)
{
    drv_arc_pieces(ctx, in, nullptr, false, drv16_piece);
}

// ---------------------------------------------------------------- point records of language 20

struct RecordState {
    int32_t code;
    double x, y;
    // True while no point is pending; the next point is then stored without writing anything.
    bool first;
};
// The point received last but not yet written. Holding it back lets a later point replace it or
// change its code.
RecordState record;

// A job starts with no point pending: the end of a path before any figure
// writes no record.
void records_start()
{
    record = RecordState{0, 0, 0, true};
}

// Goes straight to the send hook with an explicit length, because the records contain zero bytes
// that would end a text string.
void write_record(const RecordState& r)
{
    char bytes[DCODE_RECORD_SIZE];
    dcode_record(r.code, r.x, r.y, bytes);
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, bytes, DCODE_RECORD_SIZE);
}

// Runs one point behind: a new point pushes out the pending one and takes its place. Of several
// moves in a row only the last survives. Coordinates are in device units, not truncated.
void record_point(int32_t code, double x, double y)
{
    RecordState& r = record;
    if (r.first) {
        r = RecordState{code, x, y, false};
        return;
    }
    if (code == PT_MOVE && r.code == PT_MOVE) {
        r = RecordState{code, x, y, false};
        return;
    }
    // This is 0.025 mm in device units. At resolution 40 it is 1 unit, so after (100,100) a point
    // at (100.5,101) is dropped and the pending position stays.
    const double tol = plot_job().desc.resolution * 0.025;
    if (std::fabs(x - r.x) <= tol && std::fabs(y - r.y) <= tol) {
        // A pending open-spline point takes the code of the point that coincides with it; with
        // other codes the pending one is kept.
        if (r.code == PT_SPLINE) r.code = code;
        return;
    }
    write_record(r);
    r = RecordState{code, x, y, false};
}

void record_hook(DocContext*, DPoint* p)
{
    if (!p) return;
    const double res = plot_job().desc.resolution;
    record_point(plot_job().params.point_code, p->x * res, p->y * res);
}

int drv20_object_begin(DocContext*, DocObject*)
{
    // Discards the end marker that the previous path left pending, which must not reach the
    // device.
    record.first = true;
    drv_sendf("D74M");
    plot_job().hooks.drv_move = plot_job().hooks.drv_draw = record_hook;
    return 0;
}

int drv20_after_path(DocContext*, DocObject*)
{
    // The last real point is recoded as the closing one, then pushed out by a DBL_MAX point that
    // no tolerance can match. That marker itself stays pending. If no point was pending, nothing
    // is written.
    record.code = PT_CLOSE;
    record_point(PT_CLOSE, DBL_MAX, DBL_MAX);
    plot_job().hooks.drv_move = plot_job().hooks.drv_draw = drv16_move;
    return 0;
}

// Feeds the curve points directly to record_point, past the move and draw hooks, so offsets,
// mirroring and axis swap are applied here. A null array or an index out of range writes nothing
// but still returns last + 1.
int drv20_spline_out(DocContext*, int first, int last, int closed, int, double* work)
{
    if (!work || first < 0 || last >= SPLINE_MAX_KNOTS) return last + 1;
    const PlotOutputState& o = plot_job().output;
    const double res = plot_job().desc.resolution;
    const double ox = o.output_offset_x + o.copy_offset_x - o.segment_rect.left;
    const double oy = o.output_offset_y + o.copy_offset_y - o.segment_rect.bottom;
    const bool swap = o.axis_swap != 0;
    const int32_t code = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
    for (int i = first; i <= last; ++i) {
        double x = work[SPLINE_X + i];
        const double y = work[SPLINE_Y + i];
        // Mirrors x when exactly one of swap and mirror is set; both together cancel out. With a
        // job width of 200, x = 30 becomes 170.
        if ((o.axis_swap != 0) != (o.mirror != 0)) x = plot_job().params.job_width - x;
        if (swap)
            record_point(code, (ox + y) * res, (oy + x) * res);
        else
            record_point(code, (ox + x) * res, (oy + y) * res);
    }
    return last + 1;
}

// ---------------------------------------------------------------- language 51

// The G code sent last, while a plot window is open.
struct GCodeMemory {
    bool open = false;
    // Empty after opening, which matches no G code, so the first command always carries one.
    char code[10] = "";
};
GCodeMemory gmem;

int16_t drv51_phase(void*, int32_t phase)
{
    if (phase == DRV_PHASE_OPEN) {
        gmem = GCodeMemory{};
        gmem.open = true;
        plot_job().params.writer_record = &gmem;
    } else if (phase == DRV_PHASE_CLOSE) {
        if (!gmem.open) return 0;
        gmem = GCodeMemory{};
        plot_job().params.writer_record = nullptr;
    }
    return 1;
}

// Must be called before remember() for the same command, as it compares with the code sent before.
const char* modal(const char* code)
{
    return std::strcmp(gmem.code, code) == 0 ? "" : code;
}

void remember(const char* code)
{
    std::snprintf(gmem.code, sizeof gmem.code, "%s", code);
}

// Moves and draws share G1 and differ only in D2 and D1. From a fresh start at resolution 40, a
// move to (10,0) sends G1X400Y0D2 and a draw to (20,0) with the pen up then sends X800Y0D1.
void drv51_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_sendf("%sX%dY%dD2\r\n", modal("G1"), int(units(p->x)), int(units(p->y)));
    pen_state(1);
    remember("G1");
}

void drv51_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    // Chosen before pen_state(0) below, so that D1 reflects the pen as it was before this draw.
    const char* tail = plot_job().output.pen_down ? "\r\n" : "D1\r\n";
    drv_sendf("%sX%dY%d%s", modal("G1"), int(units(p->x)), int(units(p->y)), tail);
    pen_state(0);
    remember("G1");
}

// Falls back when the description has no list, the list is too short or the entry is null.
const char* centre_letter(int i, const char* fallback)
{
    const PlotterDesc& d = plot_job().desc;
    return (d.special && i < d.special_count && d.special[i]) ? d.special[i] : fallback;
}

void drv51_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    const bool clockwise = piece.clockwise != 0;
    // Needed even without a move, because the centre is given relative to it.
    DPoint start = piece.start;
    if (piece.needs_move) drv51_move(ctx, &start);
    DPoint end = piece.end;
    if (std::fabs(drv_arc_sweep(*piece.job, clockwise)) < plot_job().params.arc_min_angle) {
        drv51_draw(ctx, &end);
        return;
    }
    const char* ci = centre_letter(0, "I");
    const char* cj = centre_letter(1, "J");
    const DPoint c = piece.centre;
    const char* g = clockwise ? "G2" : "G3";
    // Centre offsets are subtracted in millimetres and then scaled: start (10,0) and centre (20,0)
    // at resolution 40 give 400 and 0.
    drv_sendf("%sX%dY%d%s%d%s%d%s", modal(g), int(units(end.x)), int(units(end.y)), ci, int(units(c.x - start.x)), cj,
              int(units(c.y - start.y)), plot_job().output.pen_down ? "\r\n" : "D1\r\n");
    remember(g);
    pen_state(0);
}

void drv51_arc(DocContext* ctx, ArcInfo* in)
{
    if (drv_arc_pieces(ctx, in, nullptr, false, drv51_piece) < 0) return;
    pen_state(0);
}

// Languages 16 and 20 share job init, segment end and phase hooks, so a change to those reaches
// both.
const PlotLanguage dcode_languages[] = {
    {.language = 16,
     .hooks = {.drv_job_init = drv16_job_init,
               .drv_move = drv16_move,
               .drv_draw = drv16_draw,
               .drv_draw_run = drv16_draw_run,
               .drv_arc = drv16_arc,
               .drv_segment_end = drv16_segment_end,
               .drv_phase = drv16_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    // Language 16's writer in its point-record form: the move command
    // serves as move and draw.
    {.language = 20,
     .hooks = {.drv_job_init = drv16_job_init,
               .drv_move = drv16_move,
               .drv_draw = drv16_move,
               .drv_segment_end = drv16_segment_end,
               .drv_phase = drv16_phase},
     .draw = {.spline_out = drv20_spline_out, .object_begin = drv20_object_begin, .after_path = drv20_after_path},
     .caps = DRV_CAPS_NONE,
     .flags = LANG_NO_SMOOTH},
    {.language = 51,
     .hooks = {.drv_move = drv51_move, .drv_draw = drv51_draw, .drv_arc = drv51_arc, .drv_phase = drv51_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL,
     .command = drv_command_line},
};

}  // namespace

// Rearranges an IEEE single into VAX F format: the 16-bit halves swap places and the exponent is
// rebiased. 1.0 is 3F800000 and comes out as bytes 80 40 00 00.
void dcode_vax_float(double v, char out[4])
{
    // Clamped first, since converting a double beyond the float range is undefined in C++.
    const double c = v > FLT_MAX ? FLT_MAX : v < -FLT_MAX ? -FLT_MAX : v;
    const float f = float(c);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const uint8_t b0 = uint8_t(bits), b1 = uint8_t(bits >> 8), b2 = uint8_t(bits >> 16), b3 = uint8_t(bits >> 24);
    out[0] = char(b2);
    // Adding 1 to the top byte raises the exponent by 2, as its lowest bit is the exponent's
    // second. Zero is left out so that it stays all zero bytes.
    out[1] = char((b2 == 0 && b3 == 0) ? 0 : uint8_t(b3 + 1));
    out[2] = char(b0);
    out[3] = char(b1);
}

// Code in byte 0, zero in byte 1, x in bytes 2 to 5, y in bytes 6 to 9. Only the low 8 bits of the
// code are kept.
void dcode_record(int32_t code, double x, double y, char out[DCODE_RECORD_SIZE])
{
    out[0] = char(code & 0xFF);
    out[1] = 0;
    dcode_vax_float(x, out + 2);
    dcode_vax_float(y, out + 6);
}

const PlotDriverClass drv_dcode_class = {"dcode", dcode_languages, int32_t(std::size(dcode_languages)), nullptr, drv_command_comma};
