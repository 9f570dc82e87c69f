// Shared setup of the point editor's editing tests: the editor on a
// vector object in a document window, points selected by index, pointer
// drags through the window's events, the bytes of the newest undo entry,
// and expected stored forms built from plain little-endian values.
#pragma once

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/colour.h"
#include "digi_fixture.h"
#include "pointedit/digimove.h"
#include "pointedit/digidelete.h"
#include "pointedit/digilgo.h"
#include "pointedit/digisel.h"
#include "pointedit/digiundo.h"
#include "platform/os/bytes.h"
#include "ui/tool.h"

namespace digi_test {

// The expected stored form, built from plain little-endian values.
struct Bytes {
    std::vector<uint8_t> b;
    template <class T>
    Bytes& put(T v)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof v);
        b.insert(b.end(), raw, raw + sizeof v);
        return *this;
    }
    // A stored loop record from its values.
    Bytes& rec(int32_t count, int32_t points, int32_t selected, int32_t runs, uint32_t flags, double xmin, double ymin,
               double xmax, double ymax)
    {
        put(count).put(points).put(selected).put(runs).put(flags).put<int32_t>(0);
        return put(xmin).put(ymin).put(xmax).put(ymax);
    }
    // A stored run.
    Bytes& run(int32_t start, int32_t end, int32_t loop, uint32_t flags, int32_t offset = -1, int32_t count = 0,
               int32_t fillers = 0)
    {
        return put(start).put(end).put(loop).put(flags).put(offset).put(count).put(fillers);
    }
    Bytes& point(int32_t code, double x, double y) { return put(code).put(x).put(y); }
    // The stored colour of a loop of that RGB colour.
    Bytes& colour(uint32_t rgb)
    {
        ColorSpec cs{};
        col_rgb_to_spec(int32_t(rgb), &cs);
        ByteWriter w;
        col_spec_write(w, cs);
        b.insert(b.end(), w.data().begin(), w.data().end());
        return *this;
    }
    Bytes& loop(const DigiLoop& l)
    {
        put<int32_t>(int32_t(l.count)).put<int32_t>(l.points).put<int32_t>(l.selected).put<int32_t>(l.runs);
        put<uint32_t>(l.flags).put<int32_t>(0);
        return put(l.xmin).put(l.ymin).put(l.xmax).put(l.ymax);
    }
};

// The stack's temporary file through its descriptor (it may have no name).
inline std::string fd_path(const UndoStack* st)
{
    return "/proc/self/fd/" + std::to_string(st->fd);
}

// A world position.
inline DPoint wp(double x, double y)
{
    DPoint p{};
    p.x = x;
    p.y = y;
    return p;
}

// Where two byte strings first differ; -1 when they are equal.
inline long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// The whole loop table: every loop's points as the editor holds them.
inline std::vector<Points> all_loops()
{
    std::vector<Points> out;
    for (uint32_t i = 0; i < digi_state()->table.count; ++i) out.push_back(loop_points(int(i)));
    return out;
}

// Where two loop tables differ: an empty text when they are equal.
inline std::string table_difference(const std::vector<Points>& a, const std::vector<Points>& b)
{
    if (a.size() != b.size()) return "loops " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (size_t l = 0; l < a.size(); ++l) {
        if (a[l].size() != b[l].size()) return "loop " + std::to_string(l) + " size";
        for (size_t i = 0; i < a[l].size(); ++i)
            if (a[l][i].code != b[l][i].code || a[l][i].x != b[l][i].x || a[l][i].y != b[l][i].y)
                return "loop " + std::to_string(l) + " point " + std::to_string(i) + ": " +
                       std::to_string(a[l][i].code) + " " + std::to_string(a[l][i].x) + " vs " +
                       std::to_string(b[l][i].code) + " " + std::to_string(b[l][i].x);
    }
    return "";
}

class DigiEdit : public DigiTest {
  protected:
    DocContext* d = nullptr;

    void edit(const std::vector<LayerSpec>& layers)
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, layers, 0, 0);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        ASSERT_TRUE(digi_state()->object);
        d->tool = DIGI_TOOL_SELECT;
        xvt_headless_focus(d->window);
    }
    PNT pixel_of(double x, double y)
    {
        PathPoint p{PT_LINE, x, y};
        PNT s{};
        digi_to_screen(d, &p, &s, 1, 0, 0);
        return s;
    }
    // The bytes of the newest entry of the editor's stack.
    std::vector<uint8_t> top_entry()
    {
        UndoStack* st = d->undo;
        EXPECT_GT(st->count, 0);
        std::ifstream f(fd_path(st), std::ios::binary);
        std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const int32_t from = st->entries[st->count - 1].offsets[0];
        if (from < 0 || size_t(from) > all.size()) return {};
        return std::vector<uint8_t>(all.begin() + from, all.end());
    }
    // Pixels that differ between two snapshots.
    static int differing(const PngPixels& a, const PngPixels& b)
    {
        if (a.width != b.width || a.height != b.height) return -1;
        int n = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
        return n;
    }
    // The offsets of the newest entry's marks, relative to its start.
    std::vector<int32_t> marks()
    {
        const UndoEntry& e = d->undo->entries[d->undo->count - 1];
        std::vector<int32_t> out;
        for (int i = 1; i < 6 && e.offsets[i] >= 0; ++i) out.push_back(e.offsets[i] - e.offsets[0]);
        return out;
    }
    // A drag of point `point` of loop `loop` by the editor's drag calls,
    // the pointer at exact world positions.
    void drag_point(int loop, int point, DPoint from, DPoint to)
    {
        digi_state()->cur_loop = loop;
        digi_state()->cur_point = point;
        d->pointer = from;
        ASSERT_EQ(digi_drag_begin(d), 1);
        d->pointer = to;
        digi_drag_track(d);
        digi_drag_finish(d);
    }
    static std::vector<double> xs(int loop)
    {
        std::vector<double> out;
        for (const PathPoint& p : real_points(loop_points(loop))) out.push_back(p.x);
        return out;
    }
    static std::vector<double> ys(int loop)
    {
        std::vector<double> out;
        for (const PathPoint& p : real_points(loop_points(loop))) out.push_back(p.y);
        return out;
    }
    // The command's result table, then after undo the table before and
    // after redo the result again.
    void expect_undo_redo(const std::vector<Points>& before)
    {
        const std::vector<Points> after = all_loops();
        ASSERT_EQ(undo_undo(d), 0);
        EXPECT_EQ(table_difference(all_loops(), before), "") << "after undo";
        ASSERT_EQ(undo_redo(d), 0);
        EXPECT_EQ(table_difference(all_loops(), after), "") << "after redo";
    }
    void drag(PNT from, PNT to, bool shift = false, bool control = false)
    {
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, from.h, from.v, shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(from.h + 5), short(from.v + 5), shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, to.h, to.v, shift, control);
        xvt_headless_mouse(d->window, E_MOUSE_UP, to.h, to.v, shift, control);
    }
};

}  // namespace digi_test
