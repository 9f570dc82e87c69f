// Glyphs and symbols in the point editor.
#include "pointedit/digisym.h"

#include "pointedit/digiframe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dlg.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "exchange/logo.h"
#include "exchange/sym.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "geometry/arcfit.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"
#include "document/guide.h"
#include "document/docdialog.h"

namespace {

// Kind passed to font_add when a written symbol is entered in the symbol list.
constexpr int16_t SYMBOL_KIND = 3;

// Null when there is no editor state or no edited object. A non-null result therefore also vouches
// for digi_state() and its object, which is why the entry points test it before they use either.
DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

// Maps a source point into the document: scaled first, then shifted. With sx 0.05 and x 10, px 400
// becomes 400 * 0.05 + 10 = 30. The selected member is 0 or PTF_SELECTED and is ORed into the
// code, so the code's other bits stay as they were.
struct Placement {
    double sx, sy, x, y;
    int32_t selected;
    PathPoint at(int32_t code, double px, double py) const
    {
        return PathPoint{code | selected, px * sx + x, py * sy + y};
    }
};

// Appends one loop of the points; with a layer of its own colour when
// given, else sharing the last loop's layer. Its index, -1 when none.
int add_loop(DocContext* doc, const std::vector<PathPoint>& pts, const ColorSpec* colour)
{
    DigiLoopTable* t = table();
    if (pts.empty()) return -1;
    const int k = int(t->count);
    PathPoint* buf = nullptr;
    // The new loop goes behind the last one. Its buffer takes four times the points plus the
    // spare, 40 plus the spare for 10 points, because the filler and curve steps below work in the
    // same buffer.
    int idx = digi_insert_loop(digi_state()->object, int(pts.size()) * 4 + DIGI_LOAD_SPARE, k, &buf);
    if (idx < 0 || !buf) return -1;
    std::copy(pts.begin(), pts.end(), buf);
    t->loops[k].count = uint32_t(pts.size());
    if (colour) {
        const bool same =
            t->loops[k].layer && std::strncmp(t->loops[k].layer->colour.name, colour->name, sizeof colour->name) == 0;
        if (!same)
            if (PathLayer* fresh = layr_new(1)) t->loops[k].layer = fresh;
        if (t->loops[k].layer) layr_set_colour(t->loops[k].layer, colour);
    }
    // Buffer and lock index go in by address and may come back changed, so the steps below use
    // these variables and take the count from the table, not from pts.
    digi_insert_fillers(digi_state()->object, &buf, k, &idx);
    digi_fill_curves(buf, int(t->loops[k].count));
    digi_loop_bounds(doc, buf, k);
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    return k;
}

// The paths of a symbol's stored container, layer by layer.
void load_objects(DocContext* doc, OutlineContainer* c, const Placement& pl)
{
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* layer = cnta_layer(c, l);
        ColorSpec cs{};
        layr_get_colour(layer, &cs);
        for (int i = 0; i < layr_pool_count(layer); ++i) {
            PointPool* pool = layr_pool(layer, i);
            const PathPoint* p = pool_points(pool);
            std::vector<PathPoint> pts;
            for (int k = 0; k < pool_point_count(pool); ++k) pts.push_back(pl.at(p[k].code, p[k].x, p[k].y));
            add_loop(doc, pts, &cs);
        }
    }
}

// The glyph's outline points: a point of code 1 starts a new path.
void load_outline(DocContext* doc, Glyph* g, const Placement& pl)
{
    std::vector<PathPoint> path;
    GlyphPoint* gp = nullptr;
    // The points arrive in batches and a path may run on from one batch into the next, so path
    // lives outside both loops. A path is added when the next PT_MOVE arrives; the last one has no
    // successor and is added after the loop. For a glyph without points that call meets an empty
    // path and adds nothing.
    for (int n; (n = glyph_read_points(g, &gp)) > 0;)
        for (int i = 0; i < n; ++i) {
            if (gp[i].code == PT_MOVE && !path.empty()) {
                add_loop(doc, path, nullptr);
                path.clear();
            }
            path.push_back(pl.at(gp[i].code, gp[i].x, gp[i].y));
        }
    add_loop(doc, path, nullptr);
}

// Only the loops from `first` on are selected.
void select_new(int first)
{
    DigiLoopTable* t = table();
    for (int i = 0; i < int(t->count); ++i) {
        if (i < first) {
            t->loops[i].flags &= ~DLF_SELECTED;
            t->loops[i].runs = 0;
        } else {
            // A wholly selected loop counts as one run and an unselected one as none, so runs has
            // to change together with the flags.
            t->loops[i].flags |= DLF_SELECTED | DLF_HAS_SELECTED;
            t->loops[i].runs = 1;
        }
    }
}


}  // namespace

int digi_load_glyph(DocContext* doc, GlyphLoadRequest* req, uint32_t flags)
{
    if (!doc || !req || !table()) return DIGI_ERR_ARG1;
    // The request's fields may be filled to the last byte without a terminator. The precision
    // stops reading at the field's size and the extra byte takes the terminator.
    char name[sizeof req->file_name + 1];
    std::snprintf(name, sizeof name, "%.*s", int(sizeof req->file_name), req->file_name);
    char dir[sizeof req->directory + 1];
    std::snprintf(dir, sizeof dir, "%.*s", int(sizeof req->directory), req->directory);
    char glyph_name[sizeof req->glyph_name + 1];
    std::snprintf(glyph_name, sizeof glyph_name, "%.*s", int(sizeof req->glyph_name), req->glyph_name);
    // From here on h and later g belong to this function, and each early return has to free the
    // glyph before it closes the font.
    FontHandle* h = font_open(req->list, name, dir, 0);
    if (!h) return -10;
    Glyph* g = glyph_new(h, glyph_name, -1);
    if (!g) {
        font_close(h);
        return -20;
    }
    GlyphInfo gi{};
    if (glyph_get_info(h, glyph_name, &gi) != 0) {
        glyph_free(g);
        font_close(h);
        return -30;
    }
    Placement pl{};
    // The requested width covers the glyph's advance and the height its units: width 50 with
    // advance 1000 gives 0.05. A zero advance or unit count leaves the scale at 1 instead of
    // dividing by zero.
    pl.sx = gi.advance != 0 ? req->width / gi.advance : 1.0;
    pl.sy = gi.units != 0 ? req->height / gi.units : 1.0;
    pl.x = req->x;
    pl.y = req->y;
    pl.selected = (flags & DIGI_GLYPH_SELECT) ? PTF_SELECTED : 0;
    // add_loop appends, so this count is the index of the first new loop. With 3 loops before and
    // 2 loaded, loops 3 and 4 are selected and drawn below.
    const int first = int(table()->count);
    // Stored objects bring their own layers and colours, so they are preferred to the plain
    // outline. The container is freed here once its points have been copied into loops.
    OutlineContainer* objects = font_has_preview(h) ? font_get_objects(h) : nullptr;
    if (objects) {
        load_objects(doc, objects, pl);
        cnta_free(objects);
    } else {
        load_outline(doc, g, pl);
    }
    select_new(first);
    for (int i = first; i < int(table()->count); ++i) digi_xor_loops(doc, i, 1, 1);
    digi_flush_loops();
    digi_state()->object->flags |= OBJF_OUTLINE;
    if (flags & DIGI_GLYPH_FRAME) {
        // The order is upper y, left x, lower y, right x, the same as in the guide call that
        // follows.
        digi_state()->frame = DRect{req->y + req->height, req->x, req->y, req->x + req->width};
        guide_move_margin_guides(doc, req->y + req->height, req->x, req->y, req->x + req->width, 1);
        req->bearing_out = gi.left_space * pl.sx;
        req->extra_out = gi.right_space * pl.sx;
        if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    }
    glyph_free(g);
    font_close(h);
    return gi.point_count;
}

int16_t digi_read_symbol_cmd(DocContext* doc)
{
    // May still be null here; the table() test in the next line rules that out before st->object
    // is read.
    DigiState* st = digi_state();
    if (!doc || !table()) return 0;
    DocObject* real = st->object;
    // The dialog works on this copy as the current object, so the edited object keeps its values
    // even after a cancel. The links are cleared because the copy is in no list and must not lead
    // into the real one.
    DocObject copy = *real;
    copy.type = OBJ_LOGO;
    copy.prev = copy.next = copy.chain_prev = copy.chain_next = nullptr;
    DocObject* saved_current = doc->current_object;
    doc->current_object = &copy;
    sym_pending_title = DIGI_STR_READ_SYMBOL;
    const int16_t ok = sym_dlg_run(doc, 1);
    sym_pending_title = 0;
    // Put back before the result is looked at: the copy is a local and must not stay the current
    // object on either way out.
    doc->current_object = saved_current;
    if (!ok) return 0;
    GlyphLoadRequest req{};
    req.window = doc;
    std::snprintf(req.file_name, sizeof req.file_name, "%.63s", copy.name);
    std::snprintf(req.directory, sizeof req.directory, "%s", copy.style_name);
    std::snprintf(req.glyph_name, sizeof req.glyph_name, "%s", copy.tail.sym.symbol_name);
    req.list = FONT_LIST_LOGOS;
    req.x = copy.x;
    req.y = copy.y;
    // A width factor of 0 or less counts as 1; width 40 with factor 0.5 loads the symbol 20 wide.
    req.width = copy.width * (copy.width_factor > 0 ? copy.width_factor : 1.0);
    req.height = copy.height;
    // Opened before the deselection, so that undo also brings the earlier selection back. The
    // matching end call runs even when loading fails, which completes the entry.
    digi_undo_table_begin(doc, DIGI_UNDO_READ_SYMBOL);
    digi_select_all(doc, 0);
    const int got = digi_load_glyph(doc, &req, DIGI_GLYPH_SELECT | DIGI_GLYPH_FRAME);
    digi_undo_table_end(doc);
    if (got < 0) dlg_message("Das Symbol %s kann nicht gelesen werden.", req.file_name);
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
    return got >= 0 ? 1 : 0;
}

int digi_write_symbol_file(DocContext* doc, const char* path)
{
    if (!doc || !path || !*path || !table() || !digi_state()->work) return DIGI_ERR_ARG1;
    digi_select_all(doc, 0);
    digi_flush_loops();
    OutlineContainer* c = digi_state()->work;
    // Without margin guides to measure from, the origin stays at 0, 0 and the paths are written at
    // their document position.
    DPoint origin{};
    if (guide_margin_origin(doc, &origin) != 0) origin = DPoint{};
    cnta_translate(c, -origin.x, -origin.y);
    FILE* f = os_fopen(path, "w+b");
    bool ok = f && logo_write_objects_fd(c, fileno(f));
    // A close that fails counts as a failed write, since the system may report a write error only
    // then.
    if (f && std::fclose(f) != 0) ok = false;
    // The editor's loops stay where they are.
    cnta_translate(c, origin.x, origin.y);
    if (!ok) {
        os_remove(path);
        return DIGI_ERR_ARG1;
    }
    return 0;
}

int16_t digi_write_symbol_cmd(DocContext* doc)
{
    if (!doc || !table()) return 0;
    doc_read_modifiers(doc);
    // The frame follows the margin guides, and a frame without width or
    // height is refused (message 2059) before anything is asked.
    if (!doc->control_down) digi_fit_size(doc);
    if (!digi_check_frame(doc)) return 0;
    char name[64] = "", dir[32] = "";
    if (!doc_import_name(FONT_LIST_LOGOS, name, dir, DIGI_STR_WRITE_SYMBOL, nullptr)) return 0;
    std::string file = name;
    // A dot anywhere in the name stops the extension from being added: ROSE becomes ROSE.LGO,
    // ROSE.V2 stays.
    if (file.find('.') == std::string::npos) file += ".LGO";
    std::string full;
    if (!font_file_path(FONT_LIST_LOGOS, file.c_str(), dir, "LGO", &full)) return 0;
    if (digi_write_symbol_file(doc, full.c_str()) != 0) {
        dlg_message("Das Symbol %s kann nicht geschrieben werden.", full.c_str());
        return 0;
    }
    // The preview goes with the container as it stands in the file.
    if (OutlineContainer* c = digi_state()->work) {
        // digi_write_symbol_file has already moved the container back, so it is shifted once more
        // for the picture and then returned.
        DPoint origin{};
        if (guide_margin_origin(doc, &origin) != 0) origin = DPoint{};
        cnta_translate(c, -origin.x, -origin.y);
        logo_preview_from_objects(c, full.c_str(), DIGI_SYMBOL_PREVIEW_W, DIGI_SYMBOL_PREVIEW_H, 0);
        cnta_translate(c, origin.x, origin.y);
    }
    font_add(FONT_LIST_LOGOS, file.c_str(), dir, SYMBOL_KIND);
    return 1;
}
