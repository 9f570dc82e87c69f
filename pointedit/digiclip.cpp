// The point editor's clipboard exchange file.
#include "pointedit/digiclip.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/colour.h"
#include "core/dlg.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"

namespace {

// Copies the selected loops of the open editor object to an exchange file and pastes such a file
// back as new loops. Writing walks the loop table and stores each loop that has selected points in
// full, unselected points included; reading parses the complete byte block into ClipLoop values
// before the first loop is added, so a damaged file leaves the table as it was. The selection is
// reduced on the paste side, in paste_loop, and digi_clip_paste then places fillers, bounds and
// selection flags inside one undo bracket. The functions find the object through digi_state(), so
// an open editor is a precondition.
constexpr size_t POINT_BYTES = 20;
constexpr size_t LOOP_HEAD = COLORSPEC_STORED_SIZE + 4;

DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

// The order of the tests decides which code is reported: without a window the path is not looked
// at, and a null path is caught before it is dereferenced.
int check_args(DocContext* doc, const char* path)
{
    if (!doc) return DIGI_CLIP_NO_WINDOW;
    if (!table()) return DIGI_CLIP_NO_OBJECT;
    if (!path) return DIGI_CLIP_NULL_PATH;
    if (!*path) return DIGI_CLIP_EMPTY_PATH;
    return 0;
}

// One loop as stored.
struct ClipLoop {
    ColorSpec colour{};
    std::vector<PathPoint> points;
};

// The whole file checked and read before anything changes.
bool parse(const uint8_t* data, size_t size, std::vector<ClipLoop>* out, std::string* why)
{
    BufferReader r(data, size);
    int32_t loops = 0;
    // The sign is tested before the cast, and the count is limited by the smallest possible loop,
    // a head without points. With 123-byte colour records a head is 127 bytes, so 254 remaining
    // bytes allow at most 2 loops.
    if (!r.le_i32(loops) || loops < 0 || uint64_t(loops) > r.remaining() / LOOP_HEAD) {
        *why = "die Anzahl der Loops passt nicht zur Dateilänge";
        return false;
    }
    for (int32_t i = 0; i < loops; ++i) {
        ClipLoop l;
        uint32_t n = 0;
        if (r.remaining() < LOOP_HEAD || !col_spec_read(r, l.colour) || !r.le32(n)) {
            *why = "ein Loop reicht über das Dateiende";
            return false;
        }
        // Dividing the remaining bytes avoids the overflow that n times 20 could give, and the
        // test must precede the resize, which would otherwise allocate whatever count the file
        // claims. With 50 bytes left, at most 2 points pass.
        if (n > r.remaining() / POINT_BYTES) {
            *why = "die Punkte reichen über das Dateiende";
            return false;
        }
        l.points.resize(n);
        for (PathPoint& p : l.points)
            if (!r.le_i32(p.code) || !r.le_f64(p.x) || !r.le_f64(p.y)) break;
        out->push_back(std::move(l));
    }
    if (!r.ok() || r.remaining() != 0) {
        *why = "hinter dem letzten Loop stehen weitere Daten";
        return false;
    }
    return true;
}

// Appends one pasted loop: only its selected points, moved by the offset.
void paste_loop(const ClipLoop& l)
{
    DigiLoopTable* t = table();
    DocObject* obj = digi_state()->object;
    // The old table count is the index of the new loop, so pasted loops are appended and
    // digi_clip_paste can find them from its remembered count on.
    const int k = int(t->count);
    PathPoint* buf = nullptr;
    const int idx = digi_insert_loop(obj, int(l.points.size()) + 1, k, &buf);
    if (idx < 0 || !buf) return;
    std::copy(l.points.begin(), l.points.end(), buf);
    t->loops[k].count = uint32_t(l.points.size());
    PathLayer* layer = t->loops[k].layer;
    if (!layer || std::strncmp(layer->colour.name, l.colour.name, sizeof l.colour.name) != 0) {
        if (PathLayer* fresh = layr_new(1)) {
            // A layer made for this loop alone goes again.
            bool used = false;
            for (int i = 0; i < k && !used; ++i) used = t->loops[i].layer == layer;
            // The replaced layer is freed only when no earlier loop points to it and
            // cnta_find_layer returns non-zero for it; a layer still in use by another loop would
            // otherwise be left dangling there.
            if (layer && !used && cnta_find_layer(digi_state()->work, layer) != 0) layr_free(layer);
            layer = t->loops[k].layer = fresh;
        }
    }
    if (layer) layr_set_colour(layer, &l.colour);
    // Unselected points are recoded as fillers so that the following strip removes them together
    // with the real fillers. Of five points with the middle three selected, three remain.
    for (size_t i = 0; i < l.points.size(); ++i)
        if (!(buf[i].code & PTF_SELECTED)) buf[i].code = PT_SPLINE_FILL;
    const int n = digi_strip_fillers(buf, obj, k);
    // The first and last survivors may have been inner points of the copied loop, so they get the
    // codes of a loop's start and end. The test also keeps an empty result from indexing buf[-1].
    if (n > 0) {
        buf[0].code = PTF_SELECTED | PT_MOVE;
        buf[n - 1].code = PTF_SELECTED | PT_LINE;
    }
    for (int i = 0; i < n; ++i) {
        buf[i].x += DIGI_CLIP_OFFSET;
        buf[i].y += DIGI_CLIP_OFFSET;
    }
    digi_release_loop(obj, idx, DCE_CHANGED);
}

}  // namespace

int digi_clip_write(DocContext* doc, const char* path)
{
    // Reset before any check, so that a failing copy leaves 0 here and not the count of the
    // previous one.
    if (digi_state()) digi_state()->clip_points = 0;
    if (check_args(doc, path) != 0) return 0;
    DigiLoopTable* t = table();
    ByteWriter w;
    // Placeholder for the loop count, which is known only after the walk and is patched into the
    // first four bytes below.
    w.le32(0);
    uint32_t loops = 0;
    int total = 0;
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        ColorSpec cs{};
        if (t->loops[i].layer) layr_get_colour(t->loops[i].layer, &cs);
        col_spec_write(w, cs);
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, int(i), &pts);
        // A loop whose points can't be locked is stored with count 0, which keeps the record
        // readable because its colour is already written.
        const uint32_t n = pts ? t->loops[i].count : 0;
        w.le32(n);
        for (uint32_t k = 0; k < n; ++k) {
            w.le32(uint32_t(pts[k].code));
            w.le_f64(pts[k].x);
            w.le_f64(pts[k].y);
        }
        digi_release_loop(digi_state()->object, idx, 0);
        ++loops;
        // Counts the stored points, not the selected ones: loops of 10 and 7 points give 17 even
        // if only four points are selected.
        total += int(n);
    }
    std::vector<uint8_t> bytes = w.data();
    put_le32(bytes.data(), loops);
    FILE* f = os_fopen(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as that of
    // fwrite.
    if (std::fclose(f) != 0 || !written) return 0;
    digi_state()->clip_points = total;
    return total;
}

int digi_clip_read_data(DocContext* doc, const uint8_t* data, size_t size, std::string* why)
{
    if (!doc) return DIGI_CLIP_NO_WINDOW;
    if (!table()) return DIGI_CLIP_NO_OBJECT;
    std::vector<ClipLoop> loops;
    std::string reason;
    // Parsing into a local list first is what makes the paste all or nothing with respect to
    // damaged data; a partly filled list is simply dropped.
    if (!parse(data, size, &loops, &reason)) {
        if (why) *why = reason;
        return DIGI_CLIP_DAMAGED;
    }
    for (const ClipLoop& l : loops) paste_loop(l);
    return 0;
}

bool digi_read_rest(FILE* f, std::vector<uint8_t>* data)
{
    uint8_t piece[65536];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) data->insert(data->end(), piece, piece + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    // The bytes are appended, so existing contents of *data stay.
    return std::ferror(f) == 0;
}

int digi_clip_read(DocContext* doc, const char* path)
{
    if (const int rc = check_args(doc, path)) return rc;
    FILE* f = os_fopen(path, "rb");
    if (!f) return DIGI_CLIP_NO_FILE;
    std::vector<uint8_t> data;
    const bool failed = !digi_read_rest(f, &data);
    std::fclose(f);
    if (failed) return DIGI_CLIP_NO_FILE;
    std::string why;
    const int rc = digi_clip_read_data(doc, data.data(), data.size(), &why);
    if (rc == DIGI_CLIP_DAMAGED) dlg_message("Die Zwischenablage-Datei %s ist beschädigt: %s", path, why.c_str());
    return rc;
}

void digi_clip_paste(DocContext* doc, const char* path)
{
    constexpr int32_t ACT_PASTE = 24;  // "Einsetzen"
    DocObject* obj = digi_state() ? digi_state()->object : nullptr;
    DigiLoopTable* t = digi_table(obj);
    if (!t) return;
    digi_select_all(doc, 0);
    // Must be taken before the read, as it marks where the new loops begin.
    const int first = int(t->count);
    digi_undo_table_begin(doc, ACT_PASTE);
    const int read_rc = digi_clip_read(doc, path);
    if (read_rc != 0) {
        // The undo bracket is already open at this point, so the failure path has to close it too.
        digi_undo_table_end(doc);
        return;
    }
    // The new loops come selected, with their fillers placed and their
    // bounds known.
    for (int k = first; k < int(t->count); ++k) {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(obj, k, &buf);
        if (idx < 0 || !buf) continue;
        DigiLoop* l = digi_loop(obj, k);
        l->flags |= DLF_SELECTED | DLF_HAS_SELECTED;
        digi_strip_fillers(buf, obj, k);
        // Inserting fillers gets the addresses of both the buffer and the lock index, so the later
        // steps must use the updated buf and the release the updated index. Curves are computed
        // only after their fillers exist, and bounds only after the curves.
        int index = idx;
        digi_insert_fillers(obj, &buf, k, &index);
        digi_fill_curves(buf, int(l->count));
        digi_count_points(buf, l);
        digi_loop_bounds(doc, buf, k);
        digi_release_loop(obj, index, DCE_CHANGED);
    }
    digi_undo_table_end(doc);
    doc_invalidate(doc);
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
}
