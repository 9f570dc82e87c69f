// The plot floor's slots (see plotserve.h).
#include "plot/plotserve.h"

#include "document/docservice.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "geometry/layer.h"
#include "plot/extent.h"
#include "plot/override.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/plotreq.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"
#include "plot/plughost.h"
#include "plot/prnmode.h"
#include "plot/print/print.h"
#include "plot/print/psout.h"
#include "render/outservice.h"

#include <cmath>

namespace {

// Reads the job at each call and keeps no copy, so the answer follows whatever plot_job() holds at
// that moment; the small getters below work the same way.
int plot_by_tool()
{
    return plot_job().output.tool_mode;
}

// Only the axis swap counts as turned; a job that is just mirrored answers 0 here, while view_box
// looks at both.
int plot_turned()
{
    return plot_job().output.axis_swap;
}

// ---- what the render stage asks of the plot job (render/outservice.h)

int aborted()
{
    return plot_job().output.plot_abort;
}

uint32_t caps()
{
    return plot_job().params.caps;
}

int hatch_fill()
{
    return plot_job().window.hatch_fill;
}

void curves(OutPlotCurves* out)
{
    const PlotJob& job = plot_job();
    // A quality of zero or less counts as 1, which keeps the division below defined.
    const int q = job.quality > 0 ? job.quality : 1;
    // A higher quality gives a finer tolerance: a factor of 8 with quality 4 gives 2, with quality
    // 0 it stays 8.
    out->tolerance = job.desc.quality_factor / q;
    out->max_arc_radius = job.desc.max_arc_radius;
    out->min_arc_radius = job.desc.min_arc_radius;
    // The capability is read from the hook itself: a driver that sets no spline or arc hook is
    // reported as lacking it.
    out->splines = job.hooks.drv_spline != nullptr;
    out->arcs = job.hooks.drv_arc != nullptr;
}

// Dimensioning draws are not tested against the table.
int extent_refuses(DocContext* ctx, DocObject* obj, int part, PathLayer* layer)
{
    if (plot_job().params.flags & PPF_DIMENSIONING) return 0;
    if (plot_extent_check(ctx, obj, part) != 0) return 1;
    // Reached only for an accepted object. The flag is set after the box, so the layer is never
    // marked as having an auxiliary box before it holds one.
    if (layer && plot_job().params.no_segmentation) {
        DRect box{};
        plot_extent_clip(&box, ctx, obj, part);
        layr_set_aux_box(layer, &box);
        layr_set_flags(layer, LAYRF_AUX_BOX);
    }
    return 0;
}

// Without segmentation the progress counts segments, not objects.
void object_done(DocContext*)
{
    if (!plot_job().params.no_segmentation) plot_progress_step();
}

// Brackets one curve run for the driver. The flags live in the job's params, so a begin must be
// matched by an end, or in_curve_run and last_segment stay set for later output.
void curve_run(DocContext* ctx, int step, double* work)
{
    PlotJob& job = plot_job();
    switch (step) {
    case OUT_RUN_BEGIN:
        job.params.in_curve_run = 1;
        if (job.hooks.drv_phase) {
            // The hook's first argument changes meaning with the phase: the work array here, the
            // context in the other two calls. The array is handed over before the run begins.
            job.hooks.drv_phase(work, DRV_PHASE_RUN_WORK);
            job.hooks.drv_phase(ctx, DRV_PHASE_RUN_BEGIN);
        }
        break;
    case OUT_RUN_LAST_SEGMENT:
        job.params.last_segment = 1;
        break;
    case OUT_RUN_END:
        // Called before the flags are cleared, so the driver still sees in_curve_run, and
        // last_segment if it was set, while it finishes the run.
        if (job.hooks.drv_phase) job.hooks.drv_phase(ctx, DRV_PHASE_RUN_END);
        job.params.in_curve_run = 0;
        job.params.last_segment = 0;
        break;
    default:
        break;
    }
}

int send_text(const char* text)
{
    PlotJob& job = plot_job();
    // Without a send hook the text is dropped and the answer is 0.
    return job.hooks.drv_send ? job.hooks.drv_send(&job.settings.port, text, 0) : 0;
}

// The plot window shows its document mirrored and turned as the job maps
// it.
int view_box(DRect* box)
{
    const PlotJob& job = plot_job();
    // Mirror and swap together cancel out, the same exclusive-or rule as in plot_job_point.
    if (job.output.mirror != job.output.axis_swap) {
        // Mirroring reverses the order of the edges: with width 100, left 10 and right 30 become
        // 90 and 70.
        box->left = std::trunc(job.params.mirror_width - box->left);
        box->right = std::trunc(job.params.mirror_width - box->right);
    }
    // The answer tells only whether the axes were swapped; on 0 the box may still have been
    // mirrored above.
    if (!job.output.axis_swap) return 0;
    *box = DRect{box->right, box->bottom, box->left, box->top};
    return 1;
}

// The module host's print group, while a print job runs.
int32_t print_request(int32_t request, void* p, void* q)
{
    return prn_job().record ? prn_host_request(request, p, q) : -1;
}

// The module host's image onto the print page (0xF01), while a print job
// runs; the other image requests are passed on.
int32_t print_bitmap_request(int32_t request, void* p, void*)
{
    if (request != 0xF01) return PLUGIN_REQUEST_PASSED;
    auto* r = plugin_record<HostBitmapRec>(p, HOSTREC_BITMAP);
    // Stricter than print_request, which needs only the record: here the job must be active too,
    // and a record that plugin_record rejects also gives -1.
    if (!r || !prn_job().active || !prn_job().record) return -1;
    DRect page{r->top, r->left, r->bottom, r->right};
    return prn_draw_bitmap_page(r->image, &page, 0) == 0 ? 0 : -1;
}

// The module host's groups the plot floor answers.
struct HostGroup {
    int group;
    PluginGroupFn fn;
};
// serve walks this table both to register and to remove, so a new group needs only a row here.
constexpr HostGroup HOST_GROUPS[] = {
    {HOST_PRINT, print_request},
    {HOST_BITMAP, print_bitmap_request},
    {HOST_PLOTTER, plot_plotter_request},
    {HOST_OUTPUT, plot_output_request},
    {HOST_PLOT, plot_module_command},
};

// Every slot the plot floor fills, set to its function (on) or emptied.
void serve(bool on)
{
    // One list serves both directions, so a slot added here is also emptied at the end.
    DocServices& d = doc_services();
    serve_slot(d.plot_next, plot_next_object, on);
    serve_slot(d.plot_by_tool, plot_by_tool, on);
    serve_slot(d.plot_object, plot_object, on);
    serve_slot(d.plot_output_point, plot_output_point, on);
    serve_slot(d.plot_turned, plot_turned, on);
    OutServices& s = out_services();
    serve_slot(s.plot_scale, plot_scale_factor, on);
    serve_slot(s.plot_aborted, aborted, on);
    serve_slot(s.plot_caps, caps, on);
    serve_slot(s.plot_hatch_fill, hatch_fill, on);
    serve_slot(s.plot_curves, curves, on);
    serve_slot(s.plot_extent_refuses, extent_refuses, on);
    serve_slot(s.plot_extent_add, plot_extent_add, on);
    serve_slot(s.plot_object_done, object_done, on);
    serve_slot(s.plot_curve_run, curve_run, on);
    serve_slot(s.plot_send_text, send_text, on);
    serve_slot(s.plot_view_box, view_box, on);
    serve_slot(s.print_bitmap, prn_place_bitmap, on);
    serve_slot(s.ps_bitmap, ps_place_bitmap, on);
    prn_mode() = on ? PrintModeSlots{prn_start, prn_end, prn_print_job} : PrintModeSlots{};
    for (const HostGroup& g : HOST_GROUPS) {
        if (on)
            plugin_host_set_group(g.group, g.fn);
        else
            plugin_host_unset_group(g.group, g.fn);
    }
}

}  // namespace

void plot_serve_document()
{
    serve(true);
    plot_host_init();
}

void plot_serve_end()
{
    // The slots are emptied before plot_host_exit runs, so the host is shut down only once they no
    // longer lead here.
    serve(false);
    plot_host_exit();
}
