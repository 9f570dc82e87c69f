// Painting a document window on the headless toolkit: a sign of 1000 x 600
// mm with 10,000 objects (straight lines, Bézier curves and text-like
// outlines of letters with counters), shown whole in a client area of
// 1600 x 1000 pixels with rulers and tool strip.
//
//  - BM_FullRepaint: the whole window invalidated and painted (rulers,
//    frame, every object through the render stage and the screen
//    collector), in the filled and in the outline view.
//  - BM_ScrollPage: at twice that zoom, a page down and back up with the
//    vertical scroll bar: pixels moved, the uncovered strip and the ruler
//    painted.
//
// With MORVEK_BENCH_PNG=prefix set, the window after each case is saved as
// prefix-filled.png, prefix-outline.png and prefix-scroll.png, for checking
// that a change leaves the pixels as they were.
//
// The objects are vector objects with their outlines in memory, drawn by
// their own painter.
#include "app/app.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/tempfile.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docevent.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/viewfill.h"
#include "ui/viewlayout.h"

#include "headless_setup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int OBJECTS = 10000;
constexpr double PAGE_W = 1000, PAGE_H = 600;

long task_handler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_COMMAND) menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
    return 0;
}

struct Pt {
    int32_t code;
    double x, y;
};

// A letter-like outline: a ring of 24 corners around a counter of 16.
void letter(std::vector<std::vector<Pt>>& paths, double x, double y, double size)
{
    for (auto [r, n] : {std::pair{size / 2, 24}, std::pair{size / 4, 16}}) {
        std::vector<Pt> p;
        for (int i = 0; i <= n; ++i) {
            const double a = 2 * M_PI * (i % n) / n;
            p.push_back({i == 0 ? PT_MOVE : PT_LINE, x + r * std::cos(a), y + 1.4 * r * std::sin(a)});
        }
        paths.push_back(p);
    }
}

OutlineContainer* container(const std::vector<std::vector<Pt>>& paths, uint32_t rgb)
{
    PathLayer* layer = layr_new(int(paths.size()));
    for (const auto& p : paths) {
        PointPool* pool = pool_new(int(p.size()));
        for (const Pt& q : p) {
            const PathPoint pp{q.code, q.x, q.y};
            pool_append_point(pool, &pp);
        }
        layr_append_pool(layer, &pool);
    }
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    layr_set_colour(layer, &c);
    OutlineContainer* out = cnta_new(1);
    cnta_append_layer(out, &layer);
    return out;
}

// The mix of objects: a third lines, a third curves, a third words of
// three to six letters.
std::vector<std::vector<Pt>> object_paths(std::mt19937& rng, int kind)
{
    std::uniform_real_distribution<double> px(20, PAGE_W - 60), py(20, PAGE_H - 40), d(-15, 15);
    std::vector<std::vector<Pt>> paths;
    const double x = px(rng), y = py(rng);
    if (kind == 0) {
        paths.push_back({{PT_MOVE, x, y}, {PT_LINE, x + d(rng), y + d(rng)}});
    } else if (kind == 1) {
        paths.push_back({{PT_MOVE, x, y},
                         {PT_BEZIER_CTRL, x + d(rng), y + 12},
                         {PT_BEZIER_CTRL, x + 20 + d(rng), y - 12},
                         {PT_BEZIER_END, x + 25, y + d(rng)}});
    } else {
        const int letters = 3 + int(rng() % 4);
        for (int i = 0; i < letters; ++i) letter(paths, x + i * 6.0, y, 5.0);
    }
    return paths;
}

class Session {
  public:
    Session()
    {
        char tmpl[] = "/tmp/morvek-bench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root_ = tmpl;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        init_app_record();
        bench_support::start_headless(1920, 1200);
        docwin_list_init(1280);
        XVT_CONFIG config{};
        config.menu_bar_id = 9001;
        config.taskwin_title = "Morvek7";
        xvt_app_create(0, nullptr, 0, task_handler, &config);
        menu_init();
        menu_init_task_menu();
        app_init_done = 1;
        out_screen_init();
        vcache_init();
        view_fill_init();

        doc = docwin_create(nullptr, DOC_NO_LAYOUT);
        if (!doc) std::abort();
        doc->page_width = PAGE_W;
        doc->page_height = PAGE_H;
        RCT outer{20, 20, 20 + 1017, 20 + 1660};  // rulers and tools take 17 and 60
        xvt_vobj_move(doc->window, &outer);
        xvt_app_process_pending_events();
        std::mt19937 rng(7);
        const uint32_t colours[] = {0x000000, 0xC02020, 0x2040C0, 0x208040};
        for (int i = 0; i < OBJECTS; ++i) {
            DocObject* o = obj_create(doc, OBJ_VECTOR);
            o->flags |= OBJF_OUTLINE;
            o->color = colours[i % 4];
            col_rgb_to_spec(int32_t(o->color), &o->color_spec);
            o->outline = container(object_paths(rng, i % 3), o->color);
            o->width_factor = 1.0;
            DRect b{};
            cnta_query(o->outline, CNTAQ_BBOX, &b);
            obj_calc_frame(o);
            o->width = o->frame.right - o->frame.left;
            o->height = o->frame.top - o->frame.bottom;
            o->tail.sym.orig_width = o->width;  // the outline at its own size
            o->tail.sym.orig_height = o->height;
            o->tail.sym.src_box[0] = b.left;
            o->tail.sym.src_box[1] = b.bottom;
            o->tail.sym.src_box[2] = b.right;
            o->tail.sym.src_box[3] = b.top;
            obj_calc_handles(doc, o, o->frame, o->handles);
            obj_calc_bbox(doc, o);
        }
        view_zoom_rect(doc, nullptr);
        repaint();
    }
    ~Session()
    {
        xvt_vobj_destroy(doc->window);
        xvt_app_process_pending_events();
        app_init_done = 0;
        menu_exit();
        docwin_list_exit();
        view_fill_exit();
        vcache_exit();
        out_screen_exit();
        xvt_headless_close();
        message_cleanupModule();
        layr_exit();
        sys_exit_temp_dir();
        app_free_record();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }
    void repaint()
    {
        xvt_dwin_invalidate_rect(doc->window, nullptr);
        xvt_dwin_update(doc->window);
    }
    void scroll(SCROLL_CONTROL what)
    {
        EVENT ev{};
        ev.type = E_VSCROLL;
        ev.v.scroll.what = what;
        xvt_win_dispatch_event(doc->window, &ev);
    }

    // The window as painted, when a snapshot is asked for.
    void snapshot(const char* name) const
    {
        if (const char* prefix = std::getenv("MORVEK_BENCH_PNG"))
            xvt_headless_save_png(doc->window, (std::string(prefix) + "-" + name + ".png").c_str());
    }

    DocContext* doc = nullptr;

  private:
    std::string root_;
};

Session& session()
{
    static Session s;
    return s;
}

void BM_FullRepaint(benchmark::State& state)
{
    Session& s = session();
    const bool filled = state.range(0) != 0;
    s.doc->draw_mode = filled ? DRAW_FILLED : DRAW_OUTLINE;
    for (auto _ : state) s.repaint();
    s.snapshot(filled ? "filled" : "outline");
    state.SetLabel(filled ? "filled view" : "outline view");
    state.counters["objects"] = OBJECTS;
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state)
{
    Session& s = session();
    s.doc->draw_mode = DRAW_FILLED;
    s.doc->view.zoom *= 2;
    view_layout(s.doc, 0);
    s.repaint();
    int moves = 0;
    double moved = 0;
    for (auto _ : state) {
        const double before = s.doc->view.origin_y;
        s.scroll((moves++ % 2) ? SC_PAGE_DOWN : SC_PAGE_UP);
        moved += std::fabs(s.doc->view.origin_y - before) * s.doc->view.scale_y;
    }
    s.snapshot("scroll");
    state.counters["pixels_moved"] = moves ? moved / moves : 0;
    state.counters["client_height"] = s.doc->view.client_rect.bottom - s.doc->view.client_rect.top;
    s.doc->view.zoom /= 2;
    view_layout(s.doc, 0);
    state.SetLabel("one page, pixels moved, strip and ruler painted");
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace
