// The plot window's side of a plug-in module's HOST_PLOT requests.
#include "core/dlgcombo.h"
#include "plot/driver.h"
#include "plot/override.h"
#include "plot/plot.h"
#include "plot/plotjob.h"
#include "plot/plotprev.h"
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plot/segments.h"
#include "plot/print/print.h"
#include "document/doccontext.h"
#include "ui/panel.h"

#include <algorithm>
#include <cstring>

namespace {

// Side-panel lists: their list position is 3 - level (speed and
// acceleration) or 9 - level (quality).
constexpr int kSpeedTop = 3, kQualityTop = 9;

int tool_offset()
{
    // Modules count tools without the extra first entry that a plotter choosing tools by colour
    // has: window.tool 3 is reported as 2, and a module's 2 is stored as 3.
    return (plot_job().desc.flags & PDF_TOOL_BY_COLOUR) ? 1 : 0;
}

OwnerDrawList* combo_of(int32_t item)
{
    // Answers null without a side panel, for an unknown item and for an item that has no list, so
    // callers need a single test.
    PropPanel* sp = plotwin_state().sidepanel;
    if (!sp) return nullptr;
    const int32_t index = panel_find_item(sp, item);
    return index < 0 ? nullptr : sp->items[index].combo;
}

void show_choice(int32_t item, int selection)
{
    PropPanel* sp = plotwin_state().sidepanel;
    if (!sp) return;
    const int32_t index = panel_find_item(sp, item);
    if (index < 0) return;
    // The choice is kept twice, in the item and in its list control, and both must agree. An item
    // without a control still gets the value.
    sp->items[index].value.i = selection;
    if (OwnerDrawList* c = sp->items[index].combo) dlg_combo_set_sel(c, selection);
    plotwin_redraw_panels();
}

// The entries of a side-panel list from entry 0, each with its NUL and a
// further NUL after the last; -1 when they do not fit into *size bytes.
int list_names(int32_t item, void* buf, void* size)
{
    // The size argument points to the buffer's capacity in bytes; without it nothing can be packed
    // and the answer is -1.
    const int32_t* n = static_cast<const int32_t*>(size);
    if (!n) return -1;
    return plotwin_pack_names(
        0, plotwin_list_count(item),
        [item](int i) {
            // A missing entry is packed as an empty name, so the positions of the later names
            // still match the list.
            const char* e = plotwin_list_entry(item, i);
            return e ? std::string_view(e) : std::string_view();
        },
        static_cast<char*>(buf), *n);
}

int replace_list(int32_t item, void* text, void* separator)
{
    OwnerDrawList* c = combo_of(item);
    if (!c || !text) return -1;
    // The separator comes by value inside the pointer argument: its low byte is the character, so
    // 0x3B means a semicolon.
    const int r = dlg_combo_set_list(c, static_cast<const char*>(text), char(intptr_t(separator) & 0xFF));
    plotwin_redraw_panels();
    return r;
}

int32_t read_int(void* p)
{
    // A null argument reads as 0, so requests that must tell "absent" from 0 test the pointer
    // themselves before calling.
    return p ? *static_cast<int32_t*>(p) : 0;
}

void write_int(void* p, int32_t v)
{
    if (p) *static_cast<int32_t*>(p) = v;
}

// Speed or acceleration as a level counted from the top: answered into
// *arg1, or set from it and shown in the item's choice.
int speed_level(int32_t& value, int32_t item, bool set, void* arg1)
{
    if (!set) {
        write_int(arg1, kSpeedTop - value);
        return 0;
    }
    if (!arg1) return 0;
    // The same subtraction serves both directions: level 0 is stored as 3 and a stored 3 is
    // answered as 0. The result is also the list position to choose.
    value = kSpeedTop - read_int(arg1);
    show_choice(item, kSpeedTop - value);
    return 0;
}

int levels(int32_t code, void* arg1)
{
    // An answer of -1 means the code is not handled here and sends it on to window_requests, so
    // the cases of this switch must not answer -1 for reasons of their own.
    switch (code) {
    case 0x1007:
    case 0x1008:
        return speed_level(plot_job().settings.speed, PSP_SPEED, code == 0x1008, arg1);
    case 0x1009:
    case 0x100A:
        return speed_level(plot_job().settings.accel, PSP_ACCEL, code == 0x100A, arg1);
    case 0x100B:
        write_int(arg1, kQualityTop - plot_job().quality);
        return 0;
    case 0x100C:
        if (!arg1) return 0;
        // Level 0 gives quality 9 and level 8 gives 1; a level of 20 is held at 1. The lower bound
        // also keeps the division below from dividing by 0.
        plot_job().quality = std::clamp(kQualityTop - read_int(arg1), 1, 9);
        // Derived from the quality, so both change together: a factor of 18 gives 2 at quality 9
        // and 18 at quality 1.
        plot_job().output.curve_tolerance = plot_job().desc.quality_factor / plot_job().quality;
        show_choice(PSP_QUALITY, kQualityTop - plot_job().quality);
        return 0;
    default:
        return -1;
    }
}

int window_requests(int32_t code, void* arg1, void* arg2)
{
    switch (code) {
    case 0x100D:
        // The second argument is a flag passed by value, of which only the low 16 bits count.
        plotwin_open(static_cast<DocContext*>(arg1), (intptr_t(arg2) & 0xFFFF) != 0);
        return 0;
    case 0x100E:
        // Without a document the window is closed whatever it shows; with one, only if that is the
        // document being plotted.
        if (plotwin_state().win != NULL_WIN && (!arg1 || arg1 == plot_job().params.plot_doc))
            plotwin_close(plotwin_state().win);
        return 0;
    case 0x1013:
        plotwin_rebind();
        return 0;
    case 0x1014: {
        if (!arg1 || !arg2 || !plotwin_state().sidepanel) return 0;
        const int32_t item = read_int(arg1);
        // The item number is read as 32 bits but this switch as 16, so the module has to pass a
        // pointer to each of those sizes.
        const bool hide = *static_cast<int16_t*>(arg2) != 0;
        // Disabled while hidden (a hidden item keeps its enabled state).
        if (hide) panel_enable_item(plotwin_state().sidepanel, item, 0);
        panel_hide_item(plotwin_state().sidepanel, item, hide ? 1 : 0);
        if (!hide) panel_enable_item(plotwin_state().sidepanel, item, 1);
        plotwin_redraw_panels();
        return 0;
    }
    case 0x1015:
        if (arg1) *static_cast<double*>(arg1) = plotwin_state().preview_scale;
        return 0;
    case 0x1016:
        if (arg1) *static_cast<RCT*>(arg1) = plotwin_state().media_rect;
        return 0;
    default:
        return -1;
    }
}

bool toolbar_pressed(int32_t item)
{
    return plotwin_state().toolbar && (panel_get_item_flags(plotwin_state().toolbar, item) & PITEM_PRESSED);
}

void tell_modules(const PlotJobRequest& r, DocContext* ctx)
{
    // The record lives on the stack for the length of the broadcast, and fields not set below stay
    // 0.
    PlotJobRequestMsg m{};
    m.header = {MSGREC_MODULE, 96};
    m.doc = ctx;
    m.value16 = r.value16;
    m.value32 = r.value32;
    m.value48 = r.value48;
    m.value56 = r.value56;
    bus_broadcast(EV_PLOT_JOB_REQUEST, &m, 0);
}

// What the job changed is put back and the window shows the document's
// job again.
void job_request_end(DocContext* ctx, int16_t printing, const PlotParams& kept, int16_t swap, int16_t mirror)
{
    plot_seg_free();
    plot_override_end();
    // The scale, the switches and the print state are put back before the extent, the segments and
    // the preview are worked out again, so that these describe the document's own job.
    prn_job().active = printing;
    ctx->output_kind = (ctx->output_kind & ~OUT_PLOTTER) | OUT_DEVICE;
    // The counterpart of prn_end in job_request; both run only in print mode.
    if (plot_job().print_mode) prn_start();
    plot_job().params.scale = kept.scale;
    plot_job().params.margin_mode = kept.margin_mode;
    plot_job().output.axis_swap = swap;
    plot_job().output.mirror = mirror;
    plotwin_set_running(0);
    if (plotwin_state().win != NULL_WIN) {
        xvt_scr_set_focus_vobj(plotwin_state().win);
        xvt_vobj_raise(plotwin_state().win);
    }
    plotwin_job_extent(ctx);
    calc_segments(ctx, 0);
    plotwin_show_values();
    plotwin_draw_preview(ctx);
    plot_job().output.command_job = 0;
}

// A module's plot job on the document it gives.
int job_request(const PlotJobRequest* r)
{
    if (!r || !r->doc) return -1;
    DocContext* ctx = r->doc;
    // Nothing of the plotter changes while another job runs on it.
    if (!job_hold_may_begin(plot_job_hold(ctx))) return -1;
    const int16_t printing = prn_job().active;
    // Taken from the tool bar's buttons and not from the job's output state; without a tool bar
    // both are 0.
    const int16_t swap = toolbar_pressed(PTB_ROTATE) ? 1 : 0, mirror = toolbar_pressed(PTB_MIRROR) ? 1 : 0;
    plot_job().output.command_job = r->command_job;
    PlotParams kept{};
    // A full copy is taken, though only the scale and margin mode are read from it later, here and
    // in job_request_end.
    plot_params_copy(&kept, &plot_job().params);
    if (plot_job().print_mode) prn_end();
    prn_job().active = 0;
    ctx->output_kind = (ctx->output_kind | OUT_PLOTTER) & ~OUT_DEVICE;
    calc_segments(ctx, 0);
    const int16_t tool_mode = plot_job().window.filter >= 1 ? 1 : 0;
    plot_job().output.tool_mode = tool_mode;
    plot_job().output.at_origin = 0;
    const int32_t flags = plot_job().desc.flags;
    // Where tools are not chosen by colour and the plotter can cut, the tool at position 1 means
    // cutting and another position does not.
    if (!(flags & PDF_TOOL_BY_COLOUR) && (flags & PDF_CUT))
        plot_job().settings.cut = plot_job().window.tool == 1 ? 1 : 0;
    plot_override_begin();
    // Written after plot_override_begin, so the job runs with the scale and margin mode the
    // document had, whatever the override left there.
    plot_job().params.scale = kept.scale;
    plot_job().params.margin_mode = kept.margin_mode;
    drv_bind_plotter(ctx);
    plotwin_set_running(1);
    plotwin_job_extent(ctx);
    calc_segments(ctx, 1);
    if (plot_job().hooks.drv_phase && !plot_job().hooks.drv_phase(const_cast<PlotJobRequest*>(r), 1)) return -1;
    tell_modules(*r, ctx);
    // Set after the driver hook and the modules have had their turn, so values they left in these
    // three fields do not reach plot_job_run.
    plot_job().output.axis_swap = swap;
    plot_job().output.mirror = mirror;
    plot_job().output.tool_mode = tool_mode;
    plot_job_run(ctx);
    if (plot_job().hooks.drv_phase && !plot_job().hooks.drv_phase(const_cast<PlotJobRequest*>(r), 2)) {
        plotwin_set_running(0);
        return -1;
    }
    job_request_end(ctx, printing, kept, swap, mirror);
    return 0;
}

}  // namespace

int plotwin_module_command(int32_t code, void* arg1, void* arg2)
{
    // Subtracted from tool numbers going out to the module and added to those coming in;
    // show_choice takes the window's own number, without the shift.
    const int k = tool_offset();
    switch (code) {
    case 0x1001:
        if (!arg2) return -1;
        return plotwin_list_names(plot_job().window.tool_entries, plot_job().window.tool_entry_count, k,
                                  static_cast<char*>(arg1), *static_cast<int32_t*>(arg2));
    case 0x1002:
        return list_names(PSP_SPEED, arg1, arg2);
    case 0x1003:
        return list_names(PSP_ACCEL, arg1, arg2);
    case 0x1004:
        return list_names(PSP_QUALITY, arg1, arg2);
    case 0x1005:
        write_int(arg1, plot_job().window.tool - k);
        return 0;
    case 0x1006:
        if (!arg1) return 0;
        plot_job().window.tool = read_int(arg1) + k;
        show_choice(PSP_TOOL, plot_job().window.tool);
        return 0;
    case 0x100F:
        return replace_list(PSP_TOOL, arg1, arg2);
    case 0x1010:
        return replace_list(PSP_SPEED, arg1, arg2);
    case 0x1011:
        return replace_list(PSP_ACCEL, arg1, arg2);
    case 0x1012: {
        const int r = replace_list(PSP_QUALITY, arg1, arg2);
        // From here on a choice in the quality list also redraws the preview; list_chosen in the
        // panel code tests this flag.
        plotwin_state().list_flags |= PLOTWIN_LIST_MODULE_QUALITY;
        return r;
    }
    case 0x1017:
        return job_request(static_cast<const PlotJobRequest*>(arg1));
    default:
        break;
    }
    // Codes not found above are offered to levels first and then to window_requests, whose -1 for
    // an unknown code is the final answer.
    const int r = levels(code, arg1);
    return r != -1 ? r : window_requests(code, arg1, arg2);
}
