// "Überl&appung..." of the point editor: two selected loops combined by
// the kernel's boolean operation on loop files and replaced by the result.
#include "pointedit/digiloopops.h"

#include <string>

#include "core/dlg.h"
#include "core/tempfile.h"
#include "document/contfile.h"
#include "document/doccontext.h"
#include "document/statusface.h"
#include "document/waitcursor.h"
#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "platform/os/osfile.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digijoin.h"
#include "pointedit/digilgo.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "tools/trap.h"

namespace {

constexpr uint32_t WRITE_FLAGS = DLGO_SELECTED_RUNS | DLGO_VERSION_200 | DLGO_WORLD;

DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

// The two selected loops; false unless exactly two are.
bool two_selected(int* a, int* b)
{
    DigiLoopTable* t = table();
    *a = *b = -1;
    // The scan runs upwards, so a is always the earlier loop, which delete_both relies on. A third
    // selected loop overwrites *b but makes the result false.
    int n = 0;
    for (int i = 0; i < int(t->count); ++i) {
        if (!(t->loops[i].flags & DLF_SELECTED)) continue;
        (n == 0 ? *a : *b) = i;
        ++n;
    }
    return n == 2;
}

// Writes the selected loop other than `other` alone into a new temporary loop file; its path,
// empty when it could not be written.
std::string write_alone(DocContext* doc, int other)
{
    // Only selected loops are written, so the other one is deselected for the call and selected
    // again before the result is looked at. Both loops are thus selected on the failing path too.
    digi_select_loop(doc, other, 0, 0);
    char path[256] = "";
    double scale = 1.0;
    const int n = digi_write_lgo(doc, path, DIR_TEMP, DLGO_MODE_NO_STORE, &scale, WRITE_FLAGS);
    digi_select_loop(doc, other, 1, 1);
    if (n <= 0) return std::string();
    // A path that starts with a slash is already complete; any other gets the temporary directory
    // put in front.
    return path[0] == '/' ? std::string(path) : std::string(app_dir_table[DIR_TEMP]) + path;
}

void remove_file(const std::string& p)
{
    // An empty path means that no file was made, so callers can pass the result of a failed write.
    if (!p.empty()) os_remove(p.c_str());
}

// Deletes the two loops, the later one first.
void delete_both(DocContext* doc, int a, int b)
{
    DRect area = digi_empty_bounds();
    // Deleting the later loop first leaves the earlier index valid. With loops 2 and 5, removing 2
    // first would move the other to 4. The bounds are collected before each deletion, while the
    // loop still exists.
    for (int k : {b, a}) {
        digi_xor_loops(doc, k, 1, 1);
        digi_add_loop_bounds(&area, k);
        digi_delete_loop(digi_state()->object, k);
    }
    digi_flush_loops();
    digi_invalidate(doc, &area, 1);
}

}  // namespace

// Both loops are written to files before either is deleted, so a failure up to that point leaves
// the drawing as it was. Each way out removes the temporary files made by then.
void digi_overlap(DocContext* doc, const OverlapParams* params)
{
    int a = -1, b = -1;
    if (!doc || !table() || !params || !two_selected(&a, &b)) return;
    int16_t rule_a = params->rule_a, rule_b = params->rule_b;
    // The pair 1, 0 is rewritten as 0, 1, which also lets the distance step below apply. With 1, 0
    // and a distance of 5 the second loop is replaced by its contour; with distance 0 that step is
    // skipped.
    if (rule_a == 1 && rule_b == 0) {
        // "Überfüllen": only a distance of 0 or more, as a difference.
        if (params->distance < 0) return;
        rule_a = 0;
        rule_b = 1;
    }
    DocWaitCursor wait(doc);
    digi_select_loop(doc, a, 1, 1);
    digi_select_loop(doc, b, 1, 1);
    const std::string file_a = write_alone(doc, b);
    std::string file_b = write_alone(doc, a);
    if (file_a.empty() || file_b.empty()) {
        remove_file(file_a);
        remove_file(file_b);
        return;
    }
    if (params->distance != 0 && rule_a == 0 && rule_b == 1) {
        char contour[256] = "";
        // The contour takes the place of the second loop's file, and the earlier file is removed
        // at once. No points counts as failure, but the contour file may exist by then and is
        // removed as well.
        const int32_t points = contour_tempfile(file_b.c_str(), contour, params->distance, 0, doc->window);
        remove_file(file_b);
        file_b = points > 0 ? std::string(contour) : std::string();
        if (file_b.empty()) {
            remove_file(contour);
            remove_file(file_a);
            return;
        }
    }
    // The undo table is opened before the deletion and closed after the flush, so one undo covers
    // both the removed loops and those read in.
    digi_undo_table_begin(doc, DIGI_UNDO_JOIN);
    delete_both(doc, a, b);
    const int32_t rc = poly_bool_files(file_a.c_str(), file_b.c_str(), rule_a, rule_b);
    remove_file(file_a);
    // The result is read from the second file, with its loops selected. An open loop is reported
    // as an error but its result is still taken.
    if (rc >= 0 || rc == POLY_ERR_OPEN_LOOP) digi_read_lgo(doc, file_b.c_str(), 0, 0, 1.0, DLGO_READ_SELECT);
    remove_file(file_b);
    digi_flush_loops();
    digi_undo_table_end(doc);
    doc_set_modified(doc, 1);
    if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
}

void digi_overlap_cmd(DocContext* doc)
{
    int a = -1, b = -1;
    // The selection is tested before the dialog opens, so it does not appear unless exactly two
    // loops are selected. digi_overlap tests again because it can be called directly.
    if (!doc || !table() || !two_selected(&a, &b)) return;
    digi_select_loop(doc, a, 1, 1);
    digi_select_loop(doc, b, 1, 1);
    OverlapParams p{doc, 0, 0, 0};
    // The dialog fills p through its address, which stays valid because the call is modal. A zero
    // result ends the command with both loops kept.
    if (!dlg_run_modal(DLG_OVERLAP, overlap_dlg_cb, reinterpret_cast<long>(&p))) return;
    digi_overlap(doc, &p);
}
