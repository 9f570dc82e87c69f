// Round corners in the point editor.
#include "pointedit/digiround.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/appinfo.h"
#include "core/ini.h"
#include "geometry/flatten.h"
#include "geometry/pool.h"
#include "geometry/round.h"
#include "plot/roundmod.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/statusface.h"
#include "document/doccontext.h"

namespace {

// FLAT_CONSUME hands the source pool over to pool_flatten; see the clean-up in rounded_pool.
constexpr uint32_t FLATTEN_FLAGS = FLAT_CONSUME | FLAT_ARCS | FLAT_ARC_FIXED;  // 0xC1
constexpr int ARC_STEPS = 24;
constexpr int SPLINE_STEPS = 5;

DigiState* S()
{
    return digi_state();
}

// Whether the loop has a selected corner (a first or straight point).
bool has_selected_corner(int loop)
{
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(S()->object, loop, &pts);
    bool found = false;
    for (uint32_t k = 0; pts && k < S()->table.loops[loop].count && !found; ++k) {
        const int32_t c = pts[k].code;
        // A filler is known by its whole code, so it is ruled out before the selected bit and the
        // kind are read.
        found = c != PT_SPLINE_FILL && (c & PTF_SELECTED) && (pt_kind(c) == PT_MOVE || pt_kind(c) == PT_LINE);
    }
    digi_release_loop(S()->object, idx, 0);
    return found;
}

// The loop's real points rounded and flattened into a new pool; null when
// it cannot be made.
PointPool* rounded_pool(DocContext* doc, int loop, const RoundParams& params)
{
    // Sized by the loop's points, not its count, because fillers are left out.
    PointPool* pool = pool_new(S()->table.loops[loop].points + 1);
    if (!pool) return nullptr;
    digi_loop_to_pool(doc, loop, pool);
    RoundParams p = params;
    // ROUND_MARKED limits the rounding to the selected corners. With ROUND_CONSUME the input pool
    // belongs to the result after success; after a failure it is still ours and is freed below.
    p.flags |= ROUND_MARKED | ROUND_CONSUME;
    PointPool* rounded = round_path_corners(pool, &p);
    if (!rounded) {
        pool_free(pool);
        return nullptr;
    }
    FlattenParams fp{};
    fp.flags = FLATTEN_FLAGS;
    fp.source = rounded;
    fp.arc_code = PT_LINE;
    fp.spline_steps = SPLINE_STEPS;
    fp.arc_steps = ARC_STEPS;
    PointPool* flat = pool_flatten(&fp);
    // A source still set after a failure was not taken over, so it is freed here.
    if (!flat && fp.source) pool_free(fp.source);
    return flat;
}

}  // namespace

// The defaults go in first, so each failure below leaves them standing. The default limit angle is
// 171 degrees in radians.
void digi_round_load(RoundParams* params)
{
    if (!params) return;
    *params = RoundParams{DIGI_ROUND_DEFAULT_FLAGS, ROUND_DEFAULT_RADIUS, ROUND_DEFAULT_RADIUS, 2.9845130209199997};
    char buf[256] = "";
    ini_read_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, buf, sizeof buf, "");
    double r1 = 0, r2 = 0, limit = 0;
    int flags = 0;
    // All four values must be read: "5 5" yields two and is rejected, while "2 3 1.5 19" gives
    // radii 2 and 3, limit 1.5 and flags 19. The text has the flags last, the structure has them
    // first.
    if (buf[0] && std::sscanf(buf, "%lf %lf  %lf %d", &r1, &r2, &limit, &flags) == 4 && std::isfinite(r1) &&
        std::isfinite(r2) && std::isfinite(limit) && r1 >= 0 && r2 >= 0)
        *params = RoundParams{flags, r1, r2, limit};
}

int digi_round_apply(DocContext* doc, const RoundParams& params)
{
    DigiLoopTable* t = S() ? digi_table(S()->object) : nullptr;
    if (!doc || !t) return 0;
    digi_undo_loops_begin(doc, 0, DIGI_UNDO_ROUND);
    // The loops recorded before: the same set is recorded after, though
    // the rounding replaced their selected corners.
    std::vector<uint32_t> recorded;
    for (uint32_t i = 0; i < t->count; ++i)
        if (t->loops[i].flags & DLF_HAS_SELECTED) recorded.push_back(i);
    int rounded = 0;
    for (uint32_t i : recorded) {
        if (!has_selected_corner(int(i))) continue;
        // The loop is XOR drawn before and after the change: the first call erases the old shape,
        // the second shows the new one. Both run even when no pool could be made, so the old shape
        // then reappears.
        digi_xor_loops(doc, int(i), 1, 1);
        PointPool* pool = rounded_pool(doc, int(i), params);
        if (pool) {
            digi_load_loop(doc, int(i), pool);
            pool_free(pool);
            ++rounded;
        }
        digi_xor_loops(doc, int(i), 1, 1);
    }
    // The flag is forced back on so that the undo entry closes over the loops it was opened with.
    // Afterwards it is cleared again where no selected point remains.
    for (uint32_t i : recorded) t->loops[i].flags |= DLF_HAS_SELECTED;
    digi_undo_loops_end(doc, 0);
    for (uint32_t i : recorded)
        if (t->loops[i].selected == 0) t->loops[i].flags &= ~uint32_t(DLF_HAS_SELECTED);
    doc_set_modified(doc, 1);
    return rounded;
}

int digi_round_corners(DocContext* doc)
{
    if (!doc || !S() || !S()->object) return 0;
    RoundParams params{};
    digi_round_load(&params);
    // Added after loading, so these two hold whatever flags the settings contain.
    params.flags |= ROUND_SEPARATE | ROUND_REVERSED;
    // A nonzero result ends the command before the settings or the loops are touched.
    if (round_corner_dlg(static_cast<WINDOW>(doc->window), &params) != 0) return 0;
    char buf[256];
    // Same order as digi_round_load reads. Six decimals are kept, so the default limit is stored
    // as 2.984513.
    std::snprintf(buf, sizeof buf, "%lf %lf %lf %d", params.inner_radius, params.outer_radius, params.limit,
                  int(params.flags));
    ini_write_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, buf);
    digi_round_apply(doc, params);
    if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    return 0;
}
