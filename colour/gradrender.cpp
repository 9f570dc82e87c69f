// The drawing events of gradient-filled objects: the gradient drawn with
// exclusive-or around the object's black fill on screen, clipped to the
// object's outline in print (PostScript by its own clip lines, PDF by the
// output's clip), and the table of gradient modes.
#include "colour/grad.h"

#include "core/msgcodes.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"

#include <cstring>

const GradModeRow grad_modes[GRAD_MODE_COUNT] = {
    {grad_render_linear, 0, 2430, {2424, -1, -1}, {0, 0, 0}},
    {grad_render_concentric, 0, 2431, {2425, 2426, -1}, {50, 50, -1}},
    {grad_render_conical, 0, 2432, {2424, 2425, 2426}, {0, 50, 50}},
    {grad_render_radial, 0, 2433, {2425, 2426, -1}, {50, 50, 0}},
    {grad_render_square, 0, 2434, {2425, 2426, -1}, {50, 50, -1}},
};

namespace {

// Bits of the drawing record's mode word.
constexpr int32_t MODE_POSTSCRIPT = 0x2;
constexpr int32_t MODE_PS_CLIP_OPEN = 0x4;

enum : int32_t {
    MEM_FIND = 0x003,
    OUT_CLIP_PATHS = 0x209,
    OUT_CLIP_END = 0x20A,
    OUT_LINE = 0x20F,
};

const char* const PS_OPEN[] = {"gsave", "\r\n/*U {} def", "/*u {} def", "/*S {} def", "initclip newpath\r\n"};
// The last line defines *S as the prolog does: "{/eofill stroke}" would
// push a name, leave it on the operand stack and fill nothing.
const char* const PS_CLIP[] = {"eoclip", "\r\n/*U /eofill ldef", "/*u /newpath ldef", "/*S {eofill stroke} bind def\r\n"};

void ps_line(const char* text)
{
    plugin_host(OUT_LINE, const_cast<char*>(text), nullptr);
}

// The black the object's paths are painted in between the two screen
// passes: k = 100, every other byte zero.
ColorSpec black_mask()
{
    ColorSpec c;
    std::memset(&c, 0, sizeof c);
    c.k = 100;
    return c;
}

bool in_range(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// Whether the renderer of the record's mode will draw it (the checks the
// renderers make before they draw).
bool drawable(const GradWork& w)
{
    const int32_t* p = w.head.param;
    switch (w.head.mode) {
    case GRAD_LINEAR:
        return in_range(p[0], -180, 180);
    case GRAD_CONICAL:
        return in_range(p[0], -180, 180) && in_range(p[1], 0, 100) && in_range(p[2], 0, 100);
    case GRAD_CONCENTRIC:
    case GRAD_RADIAL:
    case GRAD_SQUARE:
        return in_range(p[0], 0, 100) && in_range(p[1], 0, 100);
    default:
        return false;
    }
}

// The object's working copy, converting an older block once: false when
// the object has no block or one that makes no sense (drawn in its own
// colour; the block stays as it was).
bool prepare(DocObject* obj, GradWork* w)
{
    if (!obj || !obj->module_data) return false;
    const int at = plugin_host(MEM_FIND, obj->module_data, reinterpret_cast<void*>(intptr_t(GRAD_DATA_ID)));
    if (at < 0 || at >= obj->module_data->count) return false;
    ModuleDataItem* item = &obj->module_data->items[at];
    if (!item->data || item->size < GRAD_HEADER_SIZE) return false;
    int rc = 0;
    if (int32_t(get_le32(item->data)) == GRAD_VERSION_OLD)
        rc = grad_convert_old(obj, item, w);
    else
        rc = grad_parse_block(item->data, item->size, w);
    return rc == 0 && w->head.mode >= 0 && w->head.mode < GRAD_MODE_COUNT;
}

void paint_paths_black(OutlineContainer* c)
{
    if (!c) return;
    const ColorSpec black = black_mask();
    for (int i = 0; i < cnta_layer_count(c); ++i) layr_set_colour(cnta_layer(c, i), &black);
}

int render(const GradWork& w, DrawEventRecord* rec, int flags)
{
    return grad_modes[w.head.mode].render(rec->doc, rec->obj, &w, flags, rec->target);
}

int on_postscript(uint32_t code, DrawEventRecord* rec, const GradWork& w)
{
    if (code == EV_PRINT_OBJECT_BEGIN) {
        for (const char* line : PS_OPEN) ps_line(line);
        rec->mode |= MODE_PS_CLIP_OPEN;
        return 0;
    }
    for (const char* line : PS_CLIP) ps_line(line);
    render(w, rec, GRADF_PRINT);
    ps_line("grestore");
    rec->mode &= ~MODE_PS_CLIP_OPEN;
    return 0;
}

// A PDF print: the bands once, clipped to the object's outline; the object
// itself then paints nothing (its paths were the clip).
int on_device(uint32_t code, DrawEventRecord* rec, const GradWork& w)
{
    if (code != EV_DC_PATHS_BEGIN) return 0;
    auto* paths = static_cast<OutlineContainer*>(rec->collector);
    HostOutputRec clip{HOSTREC_OUTPUT, int32_t(sizeof(HostOutputRec)), rec->doc, rec->obj, 0, 0};
    if (!paths || plugin_host(OUT_CLIP_PATHS, &clip, paths) < 0) return 0;
    const int rc = render(w, rec, GRADF_PRINT);
    plugin_host(OUT_CLIP_END, &clip, nullptr);
    if (rc < 0) return 0;
    if (OutlineContainer* none = cnta_new(1)) {
        rec->collector = none;
        cnta_free(paths);
    }
    return 0;
}

}  // namespace

int grad_render(uint32_t code, void* record)
{
    auto* rec = static_cast<DrawEventRecord*>(record);
    if (!rec || rec->tag != MSGREC_DRAW_TAG || !rec->obj) return 0;
    GradWork w;
    if (!prepare(rec->obj, &w) || !drawable(w)) return 0;
    GradState* st = grad_state();
    const bool ps = (rec->mode & MODE_POSTSCRIPT) != 0;
    if (st) st->postscript = ps ? 1 : 0;
    if (ps) return on_postscript(code, rec, w);
    if (code == EV_DC_PATHS_BEGIN || code == EV_DC_PATHS_END) return on_device(code, rec, w);
    int flags = GRADF_SCREEN;
    if (st && (st->flags & GRAD_STATE_DIB_PAINT)) flags |= GRADF_FINE;
    if (render(w, rec, flags) == 0 && code == EV_DRAW_PATHS_BEGIN) {
        // Between the two inverted passes the object is painted black, so
        // that the second brings the gradient back inside it: its paths
        // (the screen collector) or its filled mask (the filled display,
        // e.g. the plot window's preview).
        paint_paths_black(static_cast<OutlineContainer*>(rec->collector));
        rec->fill_colour = 0x000000;
    }
    return 0;
}
