/*
 * Builds the hook and port records of a plot job in layers, where a later layer replaces what an
 * earlier one put in. The neutral defaults go first, then the language's row, its class's bind,
 * the limits set by the job's settings and last a module's take-over of the port. The default
 * hooks for job end, abort and pen state follow; they share the job's output state, which lets the
 * end see what an abort has already sent and the pen hook skip a repeated command.
 */
#include "plot/driver.h"

#include "core/msgcodes.h"
#include "plot/curverun.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/override.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"
#include "render/prnrec.h"
#include "document/doccontext.h"

#include <cstring>

namespace {

// The command language of printing.
constexpr int32_t CMDLANGUAGE_PRINTER = 5;

// ---------------------------------------------------------------- a module's take-over of the port

int ovr_open(PortChannel* ch, int32_t, int32_t)
{
    // No device is opened here: 0 only marks the channel as open until ovr_close puts both handles
    // back to -1.
    ch->handle = 0;
    return 1;
}

PortChannel* ovr_close(PortChannel* ch)
{
    ch->handle = -1;
    ch->answer_handle = -1;
    return ch;
}

// The context goes unused, so no abort command is sent from here.
void ovr_abort_close(PortChannel* ch, DocContext*)
{
    ovr_close(ch);
}

void ovr_purge_input(PortChannel*) {}

void ovr_set_timeout(PortChannel*, int32_t) {}

// The buffer is emptied so that a caller does not take an earlier line for a new answer.
int16_t ovr_read_line(PortChannel*, char* buffer)
{
    if (buffer) buffer[0] = 0;
    return 1;
}

// The byte is left as it was, so a caller has to preset it, as wait_ack of the acknowledged line
// writer does with 0.
int16_t ovr_read_byte(PortChannel*, char*)
{
    return 1;
}

int ovr_write(PortChannel*, const char* data, int32_t length)
{
    // Without a module the answer is 0, which callers of drv_send read as a stopped job. The
    // message carries the caller's pointer and length unchanged, so a length of 0 still means
    // zero-terminated text.
    if (!plot_job().port_override || !plot_job().port_override->module) return 0;
    PortWriteMsg m{{MSGREC_PORT_WRITE, int32_t(sizeof m)}, data, length};
    return bus_send(plot_job().port_override->module, PORT_MSG_WRITE, &m);
}

int ovr_flush(PortChannel*)
{
    if (!plot_job().port_override || !plot_job().port_override->module) return 0;
    return bus_send(plot_job().port_override->module, PORT_MSG_FLUSH, nullptr);
}

// Replaces just the operations whose bits are set: 0x81 takes over open and write and leaves the
// rest with the port layer. Write goes into drv_send, so it displaces a language's own sender too.
void install_override(int32_t ops)
{
    if (ops & PORT_OVR_OPEN) plot_job().port_io.open = ovr_open;
    if (ops & PORT_OVR_CLOSE) plot_job().port_io.close = ovr_close;
    if (ops & PORT_OVR_ABORT_CLOSE) plot_job().port_io.abort_close = ovr_abort_close;
    if (ops & PORT_OVR_PURGE) plot_job().port_io.purge_input = ovr_purge_input;
    if (ops & PORT_OVR_TIMEOUT) plot_job().port_io.set_timeout = ovr_set_timeout;
    if (ops & PORT_OVR_READ_LINE) plot_job().port_io.read_line = ovr_read_line;
    if (ops & PORT_OVR_READ_BYTE) plot_job().port_io.read_byte = ovr_read_byte;
    if (ops & PORT_OVR_WRITE) plot_job().hooks.drv_send = ovr_write;
    if (ops & PORT_OVR_FLUSH) plot_job().port_io.flush = ovr_flush;
}

// ---------------------------------------------------------------- the binding's steps

// The context's callbacks of a plot job, the port sub-kind and the
// relative quantum as every language starts.
void bind_context(DocContext* ctx)
{
    plot_job().settings.port.sub_kind = 0;
    plot_job().output.rel_quantum = 1.0;
    if (!ctx) return;
    DrawCallbacks& d = ctx->draw;
    d.path_out = plot_select_tool;
    d.move_to = plot_move_to;
    d.draw_to = plot_draw_to;
    d.arc_out = plot_arc_to;
    d.spline_out = curve_run_flattener;
    // Cleared here because install_row never writes a null: the callbacks of the language bound
    // before would otherwise stay.
    d.object_begin = nullptr;
    d.after_path = nullptr;
    ctx->output_kind &= ~OUT_OWN_FIGURES;
}

void bind_defaults()
{
    // The values are matched by position, so their order must follow the members of PortIoHooks;
    // the last one, flush, stays null.
    plot_job().port_io = PortIoHooks{port_open,        port_close,     port_abort_close, port_purge_input,
                                     port_set_timeout, port_read_line, port_read_byte,   nullptr};
    // Emptying the whole record drops the hooks of the previous language, which a row with null
    // slots would not overwrite.
    plot_job().hooks = PlotDriverHooks{};
    plot_job().hooks.drv_send = port_write;
    plot_job().hooks.drv_job_init = drv_job_init_default;
    plot_job().hooks.drv_job_end = drv_job_end_default;
    plot_job().hooks.drv_job_abort = drv_job_abort_default;
    plot_job().hooks.drv_query_area = drv_query_area_default;
    plot_job().hooks.drv_pen_state = drv_pen_state_default;
    plot_job().hooks.drv_segment_end = drv_segment_end_default;
}

// A null in a row means "keep what is there", so a row cannot switch a default off this way.
template <class Fn>
void take(Fn& slot, Fn own)
{
    if (own) slot = own;
}

// The row's slots over the defaults, its callbacks over the context's.
void install_row(DocContext* ctx, const PlotLanguage& row, DrvBinding& b)
{
    const PlotDriverHooks& h = row.hooks;
    PlotDriverHooks& d = plot_job().hooks;
    take(d.drv_job_init, h.drv_job_init);
    take(d.drv_job_end, h.drv_job_end);
    take(d.drv_job_abort, h.drv_job_abort);
    take(d.drv_move, h.drv_move);
    take(d.drv_draw, h.drv_draw);
    take(d.drv_draw_run, h.drv_draw_run);
    take(d.drv_arc, h.drv_arc);
    take(d.drv_circle, h.drv_circle);
    take(d.drv_query_area, h.drv_query_area);
    take(d.drv_segment_end, h.drv_segment_end);
    take(d.drv_pen_state, h.drv_pen_state);
    take(d.drv_phase, h.drv_phase);
    take(d.drv_spline, h.drv_spline);
    take(d.drv_send, h.drv_send);
    take(d.drv_speed, h.drv_speed);
    b.caps = row.caps;
    if (row.quantum > 0) plot_job().output.rel_quantum = row.quantum;
    // The hook and the capability word change together: a row with DRV_CAPS_ARCS (12) ends with
    // 68, so arcs are turned into lines before they could reach the missing hook.
    if ((row.flags & LANG_ARCS_OPTIONAL) && (plot_job().desc.flags & PDF_NO_ARCS)) {
        d.drv_arc = nullptr;
        b.caps = DRV_CAPS_LINES;
    }
    // The flag can only switch asking on; without it the value from the use_plotter_window setting
    // stands.
    if (row.flags & LANG_ASK_DEVICE) b.ask_device = 1;
    if (row.flags & LANG_ANSWERING_PORT) plot_job().settings.port.sub_kind = 1;
    if (!ctx) return;
    DrawCallbacks& cb = ctx->draw;
    take(cb.path_out, row.draw.path_out);
    take(cb.spline_out, row.draw.spline_out);
    take(cb.object_begin, row.draw.object_begin);
    take(cb.after_path, row.draw.after_path);
    if (row.flags & LANG_OWN_FIGURES) ctx->output_kind |= OUT_OWN_FIGURES;
    if (row.flags & LANG_NO_SMOOTH) ctx->view_flags &= ~uint32_t(VIEW_SMOOTH);
}

}  // namespace

void drv_bind_plotter(DocContext* ctx)
{
    bind_context(ctx);
    bind_defaults();
    const int32_t language = plot_job().desc.cmd_language;
    // Written at every binding, so a plotter bound after a printer does not inherit the printing
    // state.
    prn_job().active = language == CMDLANGUAGE_PRINTER ? 1 : 0;

    DrvBinding b{plot_job().settings.use_plotter_window, DRV_CAPS_LINES};
    const PlotDriverClass* cls = nullptr;
    // A language without a row keeps the defaults: drv_move and drv_draw stay null and the paths
    // arrive as lines.
    if (const PlotLanguage* row = drv_find_language(language, &cls)) {
        install_row(ctx, *row, b);
        if (cls->bind) cls->bind(ctx, row, &b);
    }

    // This test has to follow the class's bind, which receives b and the installed hooks. The
    // language's own query survives only if asking is wanted, the job does not go to a spool file
    // and the port can be read.
    if (!b.ask_device || plot_job().output.spool_mode || !port_can_read(&plot_job().settings.port))
        plot_job().hooks.drv_query_area = drv_query_area_default;
    // A row's own segment end holds only with PLOPT_OWN_FEED set.
    if (!(plot_job().settings.options & PLOPT_OWN_FEED)) plot_job().hooks.drv_segment_end = drv_segment_end_default;
    plot_job().params.caps = b.caps;

    // Done last so that the module wins over the language's sender. The plot area then comes from
    // the default query, whichever operations the module took.
    if (plot_job().port_override && plot_job().port_override->module) {
        install_override(plot_job().port_override->operations);
        plot_job().hooks.drv_query_area = drv_query_area_default;
    }
}

namespace {

// Two empty strings count as equal, and memcmp is not reached for them, so their pointers are not
// read.
bool same_desc_string(const char* a, const char* b)
{
    const int n = drv_str_len(a);
    return n == drv_str_len(b) && (n == 0 || std::memcmp(a, b, size_t(n)) == 0);
}

}  // namespace

int drv_job_end_default(DocContext* ctx)
{
    // After a stop the abort went first: what it sent goes out once.
    const bool after_abort = plot_job().output.job_ending && plot_job().output.abort_parked;
    const PlotterDesc& d = plot_job().desc;
    // After an abort during the job's end, the end move is left out if it would park at the corner
    // again, and STREND if it equals STRABORT. With different strings both go out, STRABORT first.
    if (!after_abort || !plot_end_parks_at_corner()) plot_end_move(ctx);
    if (!after_abort || !same_desc_string(d.str_end, d.str_abort)) drv_send_desc(d.str_end);
    return 1;
}

int drv_job_abort_default(DocContext* ctx)
{
    if (plot_job().hooks.drv_move) {
        // A DPoint holds y before x, hence bottom before left.
        DPoint corner{plot_job().output.plot_area.bottom, plot_job().output.plot_area.left};
        plot_job().hooks.drv_move(ctx, &corner);
    }
    drv_send_desc(plot_job().desc.str_abort);
    // Noted only while the job is ending, since drv_job_end_default skips its repeats on this
    // mark.
    if (plot_job().output.job_ending) plot_job().output.abort_parked = 1;
    return 1;
}

int16_t drv_pen_state_default(int16_t up)
{
    const int16_t down = up ? 0 : 1;
    // With the pen up, a further call with up = 1 gives down = 0, matches the record and sends
    // nothing.
    if ((plot_job().output.pen_down != 0) == (down != 0)) return 1;
    const char* command = up ? plot_job().desc.str_pen_up : plot_job().desc.str_pen_down;
    // The pen is where the device was told: a string that did not go out
    // (the port failed, or refused it while the job is stopped) leaves it.
    if (drv_str_set(command)) {
        const int sent = drv_send_desc(command);
        // A 0 without plot_abort still counts as sent. The answer is 1 even on failure, so a
        // caller learns of it from pen_down or plot_abort.
        if (sent < 0 || (sent == 0 && plot_job().output.plot_abort)) return 1;
    }
    // Also reached when the string is empty, so the state is tracked for devices without pen
    // commands.
    plot_job().output.pen_down = down;
    return 1;
}
