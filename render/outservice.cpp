// The render stage's slots to the floors above it (see outservice.h).
#include "render/outservice.h"


// Routes render-stage calls through one shared record of function pointers, which is filled and
// emptied through the reference out_services returns. Each wrapper tests its slot at the moment of
// the call, so a slot may be filled or cleared between calls. An empty slot gives a neutral answer
// or does nothing. Where results come back through pointers, some wrappers write defaults before
// the call and others leave the caller's memory alone.
OutServices& out_services()
{
    // Built on first use, so it is ready even during another file's static initialisation; the
    // braces null every slot, which the wrappers' tests rely on.
    static OutServices s{};
    return s;
}

double out_plot_scale()
{
    return out_services().plot_scale ? out_services().plot_scale() : 1.0;
}

int out_plot_aborted()
{
    return out_services().plot_aborted ? out_services().plot_aborted() : 0;
}

uint32_t out_plot_caps()
{
    return out_services().plot_caps ? out_services().plot_caps() : 0;
}

int out_plot_hatch_fill()
{
    return out_services().plot_hatch_fill ? out_services().plot_hatch_fill() : 0;
}

OutPlotCurves out_plot_curves()
{
    // Zeroed before the call, so a field the slot leaves unset reads as 0.
    OutPlotCurves c{};
    if (out_services().plot_curves) out_services().plot_curves(&c);
    return c;
}

int out_plot_extent_refuses(DocContext* ctx, DocObject* obj, int part, PathLayer* layer)
{
    const OutServices& s = out_services();
    return s.plot_extent_refuses ? s.plot_extent_refuses(ctx, obj, part, layer) : 0;
}

void out_plot_extent_add(DocContext* ctx, DocObject* obj, const float* box, int part, int part2)
{
    if (out_services().plot_extent_add) out_services().plot_extent_add(ctx, obj, box, part, part2);
}

void out_plot_object_done(DocContext* ctx)
{
    if (out_services().plot_object_done) out_services().plot_object_done(ctx);
}

void out_plot_curve_run(DocContext* ctx, int step, double* work)
{
    if (out_services().plot_curve_run) out_services().plot_curve_run(ctx, step, work);
}

int out_plot_send_text(const char* text)
{
    return out_services().plot_send_text ? out_services().plot_send_text(text) : 0;
}

int out_plot_view_box(DRect* box)
{
    return out_services().plot_view_box ? out_services().plot_view_box(box) : 0;
}

// With the slot empty, out is not written, so a caller that reads it afterwards must set it first.
void out_print_bitmap(ImageHandle image, const DRect* box, const void* data, int flags, DRect* out)
{
    if (out_services().print_bitmap) out_services().print_bitmap(image, box, data, flags, out);
}

void out_ps_bitmap(ImageHandle image, const DRect* box, int flags)
{
    if (out_services().ps_bitmap) out_services().ps_bitmap(image, box, flags);
}

void out_draw_tempfile(DocContext* ctx, DocObject* obj, int part)
{
    if (out_services().draw_tempfile) out_services().draw_tempfile(ctx, obj, part);
}

int out_ps_object_colour(DocContext* doc, DocObject* obj)
{
    return out_services().ps_object_colour ? out_services().ps_object_colour(doc, obj) : 0;
}

void out_ps_cmyk(double* cmyk)
{
    // The default goes in first because the slot may overwrite it; cmyk needs room for four
    // doubles even when the slot is empty.
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = 1;
    if (out_services().ps_cmyk) out_services().ps_cmyk(cmyk);
}

void out_eps_page(DocContext* doc, int end)
{
    if (out_services().eps_page) out_services().eps_page(doc, end);
}

void out_export_scale(double* sx, double* sy)
{
    *sx = *sy = 1;
    if (out_services().export_scale) out_services().export_scale(sx, sy);
}
