// The driver binding: the hooks, context callbacks, capability word and
// output values every command language gets, the rules that fall back to
// the defaults, a module's take-over of the port, and the engine's default
// end, abort and pen hooks.
#include "plotdef_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "plot/curverun.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/hpgl.h"
#include "plot/override.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/print/print.h"
#include "ui/doccontext.h"

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

using Fn = void (*)();
// Casts hooks of different signatures to one pointer type so that they can be compared and used as
// map keys. The result must not be called through Fn. A null hook stays null, but a bare nullptr
// cannot pass through this cast, which is why the table below writes nullptr directly.
template <class F>
Fn fn(F f)
{
    return reinterpret_cast<Fn>(f);
}

// The slots a language row may set: the hooks and the context callbacks.
struct Slot {
    const char* name;
    // Gets both records because some slots live in the hooks and others in the context's draw
    // callbacks; a getter reads one and ignores the other.
    Fn (*get)(const PlotDriverHooks& h, const DocContext& ctx);
    // Null means that the slot stays empty unless a language fills it.
    Fn def;   // what every binding installs first
    // Null where no HPGL hook is expected in this slot; a row must not ask for H there, since the
    // comparison would then be with null.
    Fn hpgl;  // the HPGL writer's hook for this slot
};
// The position in this array is the slot number that parse() uses as key and Bound::slot() takes.
// The names must match the words in the rows. No row names "circle", so the big table test expects
// it to stay null for every language; the settings test covers the case that fills it.
const Slot slots[] = {
    {"init", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_job_init); }, fn(drv_job_init_default),
     fn(hpgl_job_init)},
    {"end", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_job_end); }, fn(drv_job_end_default),
     nullptr},
    {"abort", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_job_abort); },
     fn(drv_job_abort_default), nullptr},
    {"move", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_move); }, nullptr, fn(hpgl_move)},
    {"draw", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_draw); }, nullptr, fn(hpgl_draw)},
    {"arc", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_arc); }, nullptr, fn(hpgl_arc)},
    {"circle", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_circle); }, nullptr, fn(hpgl_circle)},
    {"area", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_query_area); },
     fn(drv_query_area_default), fn(hpgl_query_area)},
    {"seg", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_segment_end); },
     fn(drv_segment_end_default), nullptr},
    {"pen", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_pen_state); }, fn(drv_pen_state_default),
     nullptr},
    {"phase", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_phase); }, nullptr, nullptr},
    {"spline", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_spline); }, nullptr, nullptr},
    {"send", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_send); }, fn(port_write), nullptr},
    {"speed", [](const PlotDriverHooks& h, const DocContext&) { return fn(h.drv_speed); }, nullptr, nullptr},
    {"path_out", [](const PlotDriverHooks&, const DocContext& c) { return fn(c.draw.path_out); }, fn(plot_select_tool),
     nullptr},
    {"spline_out", [](const PlotDriverHooks&, const DocContext& c) { return fn(c.draw.spline_out); },
     fn(curve_run_flattener), nullptr},
    {"object_begin", [](const PlotDriverHooks&, const DocContext& c) { return fn(c.draw.object_begin); }, nullptr,
     nullptr},
    {"after_path", [](const PlotDriverHooks&, const DocContext& c) { return fn(c.draw.after_path); }, nullptr, nullptr},
};
constexpr int SLOT_COUNT = int(std::size(slots));

// The table of languages as the binding's description gives it. Slots not
// named keep the default. H: the HPGL writer's hook; A: the HPGL absolute
// draw; P: the curve-run passer; O: the writer's own hook; O* and H*: only
// without FLAGS 0x40000; =N: the same slot of language N; =slot: the same
// hook as this language's other slot. Languages 9 and 15 start and end
// their jobs with the defaults, as their writer says.
struct Row {
    int language;
    const char* slots;
    // Compared as decimal text with the capability word. Without a slash the same word is expected
    // with and without the no-arcs flag, as for language 53, whose arc hook carries no star
    // either.
    const char* caps;  // "12/68": 12 with arcs, 68 without
    // Compared for exact equality, so the literal must be the very double that the binding stores.
    double quantum;
    // Three other marks are compared after binding: port1 expects port.sub_kind 1, fig expects
    // OUT_OWN_FIGURES to survive, nosmooth expects VIEW_SMOOTH to be cleared. A row without the
    // mark expects the opposite. The rows marked ask, 6 and 17, are the ones the fallback test
    // lists for the case without the plotter window.
    const char* flags;  // ask: the device is asked for its area without the plotter window
};
// Language 5 has no row because printing is bound differently and has its own test. Rows may stand
// in any order, but a =N entry must name a language that has a row.
const Row rows[] = {
    {1, "init=H move=H draw=H area=H", "68", 1, ""},
    {2, "end=O move=O draw=O arc=O* seg=O", "12/68", 0.01, ""},
    {3, "init=O move=H draw=H area=O seg=O", "68", 1, ""},
    {4, "init=H move=H draw=H area=O seg=O", "68", 1, ""},
    {6, "move=H draw=H area=O seg=O", "68", 1, "ask"},
    {7, "init=O move=H draw=H seg=O", "68", 1, ""},
    {8, "move=H draw=H arc=H* area=O seg=O speed=O", "12/68", 0.01, ""},
    {9, "move=O draw=O area=O seg=O", "68", 1, ""},
    {10, "init=O end=O move=O draw=O seg=O send=O spline=O spline_out=P", "0", 1, ""},
    {11, "init=O move=H draw=H area=O seg=O phase=O path_out=O", "68", 1, ""},
    {12, "move=O draw=O seg=O", "68", 1, ""},
    {13, "move=O draw=O area=O seg=O", "68", 1, ""},
    {14, "init=O abort=O move=O draw=O arc=O* send=O object_begin=O after_path=O", "12/68", 1, "fig"},
    {15, "move=O draw=O area=O seg==9", "68", 1, ""},
    {16, "init=O move=O draw=O arc=O* seg=O phase=O", "12/68", 1, ""},
    {17, "init=H move=H draw=H area=O seg=O", "68", 1, "ask"},
    {18, "move==13 draw==13 seg=O", "68", 1, ""},
    {19, "init=O move=H draw=H area=H seg=O", "68", 1, ""},
    {20, "init==16 move==16 draw==move seg==16 phase==16 spline_out=O object_begin=O after_path=O", "0", 1, "nosmooth"},
    {21, "move=H draw=H arc=H* seg=O", "12/68", 1, ""},
    {22, "init=O move=O draw=O", "68", 0.001, ""},
    {23, "move=H draw=H area=H", "68", 1, ""},
    {24, "move=O draw=O seg=O", "68", 1, ""},
    {25, "init=O end=O abort==end move=O draw=O pen=O phase=O spline=O spline_out=O", "0", 1, ""},
    {26, "init=O end=O abort=O move=O draw=O spline=O spline_out=P object_begin=O after_path=O", "0", 1, ""},
    {27, "init=O end=O move=O draw=O arc=O* pen=O phase=O", "12/68", 1.0, ""},
    {28, "init=O end=O abort==end move=O draw=O seg=O pen=O", "68", 1, ""},
    {29, "init=O end=O move=O draw=O arc=O* pen=O phase=O send=O", "12/68", 1, ""},
    {30, "move=O draw=O", "68", 1, ""},
    {31, "init=O end=O move=O draw=O arc=O* pen=O phase=O after_path=O", "12/68", 1, ""},
    {32, "init=O end=O move=O draw=O arc=O* pen=O phase=O", "12/68", 1, ""},
    {33, "move=O draw=O arc=O*", "12/68", 1, ""},
    {34, "init=O move=O draw=O phase=O", "0", 1, ""},
    {35, "init=O move=O draw=O seg==18 phase=O object_begin=O after_path=O", "68", 1, ""},
    {36, "init=O end=O move=O draw=O arc=O* pen=O phase=O", "12/68", 1, ""},
    {37, "move=H draw=H area=H seg=O", "68", 1, ""},
    {38, "init=O end=O abort==end move=H draw=H area==3 phase=O", "68", 1, ""},
    {39, "move=O draw=O", "68", 1, ""},
    {40, "move=H draw=H arc=H* area==8 seg=O speed==8", "12/68", 0.01, ""},
    {41, "init=O end=O move=O draw=O arc=O* pen=O phase=O", "12/68", 1, ""},
    {42, "init=O move=H draw=H phase=O", "68", 1, ""},
    {43, "init=O move=O draw=O area==13 seg==13 phase=O", "68", 1, "port1"},
    {44, "init=O end=O move=O draw=O arc=O* pen=O phase=O", "12/68", 1, ""},
    {45, "init=O move=O draw=O area==4 seg==4 phase==43", "68", 1, ""},
    {46, "init=H move=H draw=A area=O seg=O", "68", 1, ""},
    {47, "move=H draw=H area=H seg=O", "68", 1, ""},
    {48, "init=O end=O abort==end move=O draw=O arc=O* pen=O phase=O", "12/68", 0.01, ""},
    {49, "init=H move=H draw=H area==4 seg=O", "68", 1, ""},
    {50, "init=H move=H draw=H area==4 seg=O", "68", 1, ""},
    {51, "move=O draw=O arc=O* phase=O", "12/68", 1, ""},
    {52, "init==44 end==44 move==44 draw==44 arc==44 pen==44 phase==44", "12/68", 1, ""},
    {53, "init=O end=O move=O draw=O arc=O phase=O send==29", "12", 1, ""},
};

int slot_index(const std::string& name)
{
    // The search is linear and exact. An unknown name marks the test as failed but does not stop
    // it, because a function that returns a value cannot use the ASSERT macros; slot 0 is then
    // merely a valid index to go on with.
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (name == slots[i].name) return i;
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

// What a row asks of each slot ("" = the default).
std::map<int, std::string> parse(const char* spec)
{
    std::map<int, std::string> out;
    std::istringstream in(spec);
    std::string tok;
    while (in >> tok) {
        // Splits at the first equals sign, so "draw==move" becomes the slot draw with the value
        // "=move", and the second sign survives as the mark of a reference. A token without any
        // sign would yield itself as value, which the table test rejects as neither O nor O*.
        const size_t eq = tok.find('=');
        out[slot_index(tok.substr(0, eq))] = tok.substr(eq + 1);
    }
    return out;
}

// The hooks and callbacks one binding installed.
struct Bound {
    // Copies, not references: the next bind() overwrites the global plot job, and the tests
    // compare several bindings side by side.
    PlotDriverHooks hooks;
    DocRecord ctx;
    uint32_t caps;
    double quantum;
    int32_t sub_kind;
    Fn slot(int i) const { return slots[i].get(hooks, ctx); }
};

class Binding : public PlotDefTest {
  protected:
    void SetUp() override
    {
        PlotDefTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        // Settings that a test writes go to an INI file in the fixture's own directory.
        ini_set_file((dir_ + "/MORVEK7.INI").c_str());
        everything_kept();
        plot_job().desc = PlotterDesc{};
    }
    // Everything a language may keep: the plotter window, a port that
    // answers, no spooling, the writer's own media feed.
    static void everything_kept()
    {
        // The most permissive state, in which a language's own hooks survive. A fallback case then
        // changes one setting, so a lost hook can be put down to that setting.
        plot_job().settings.use_plotter_window = 1;
        plot_job().settings.port.kind = PORT_KIND_SERIAL;
        plot_job().settings.port.sub_kind = 0;
        plot_job().settings.options = PLOPT_OWN_FEED;
        plot_job().output.spool_mode = 0;
    }
    void TearDown() override
    {
        // The printing test points this at a local record, which is gone by now, so the pointer
        // must be dropped before anything else uses it.
        prn_job().record = nullptr;
        prn_job().active = 0;
        plot_job_reset();
        message_cleanupModule();
        PlotDefTest::TearDown();
    }
    // Binds one language and returns a snapshot. The hooks, capability word, quantum and port come
    // from the global job, the callbacks and flags from the local context. It sets the language
    // and flags anew but leaves the settings alone, so whatever the caller changed there takes
    // part in the binding.
    static Bound bind(int language, int32_t flags = 0)
    {
        plot_job().desc.cmd_language = language;
        plot_job().desc.flags = flags;
        Bound b{};
        // Both flags start set so that a binding which clears them can be seen: OUT_OWN_FIGURES is
        // expected to survive for language 14 alone, VIEW_SMOOTH to vanish for language 20 alone.
        b.ctx.view_flags = VIEW_SMOOTH;
        b.ctx.output_kind = OUT_PLOTTER | OUT_OWN_FIGURES;
        drv_bind_plotter(&b.ctx);
        b.hooks = plot_job().hooks;
        b.caps = plot_job().params.caps;
        b.quantum = plot_job().output.rel_quantum;
        // Nothing here resets this between calls. When language 44 is bound after 43, which turns
        // it to 1, the expected 0 shows that the binding itself puts it back.
        b.sub_kind = plot_job().settings.port.sub_kind;
        return b;
    }
};

bool is_hpgl(Fn f)
{
    // Looks through all slots, not just the one in question, so an HPGL hook installed in the
    // wrong slot is recognised too. Null never matches.
    for (const Slot& s : slots)
        if (f && f == s.hpgl) return true;
    // The absolute draw is an alternative for the draw slot and stands in no table entry, so it
    // needs its own comparison.
    return f == fn(hpgl_draw_abs);
}

bool is_default(Fn f)
{
    // Null does not count as a default here, although it is the default of several slots; callers
    // must test for null separately.
    for (const Slot& s : slots)
        if (f && f == s.def) return true;
    return false;
}

TEST_F(Binding, EveryLanguageGetsItsHooksCallbacksAndCapabilityWord)
{
    for (int32_t flags : {0, int32_t(PDF_NO_ARCS)}) {
        SCOPED_TRACE(flags ? "FLAGS 0x40000: no native arcs" : "FLAGS 0");
        std::map<int, Bound> bound;
        // All languages are bound before the first comparison, so a =N reference finds its
        // language wherever its row stands. Looking up a language without a row would silently
        // create an empty record.
        for (const Row& r : rows) bound[r.language] = bind(r.language, flags);
        // Who owns each own hook: an own hook is no other language's.
        std::map<Fn, std::pair<int, int>> owners;
        // The owner map is new for each flag value; kept across both passes, it would report every
        // hook as already owned in the second.
        for (const Row& r : rows) {
            SCOPED_TRACE("language " + std::to_string(r.language));
            const Bound& b = bound[r.language];
            const std::map<int, std::string> want = parse(r.slots);
            for (int i = 0; i < SLOT_COUNT; ++i) {
                SCOPED_TRACE(slots[i].name);
                const Fn got = b.slot(i);
                const auto it = want.find(i);
                std::string w = it == want.end() ? "" : it->second;
                // With the no-arcs flag a starred entry turns into an unnamed one and must show
                // the slot's default. An unstarred arc=O stays, and arc==44 holds either way
                // because both sides become null.
                if (flags && (w == "O*" || w == "H*")) w = "";
                if (w.empty()) {
                    EXPECT_EQ(got, slots[i].def);
                } else if (w == "H" || w == "H*") {
                    EXPECT_EQ(got, slots[i].hpgl);
                } else if (w == "A") {
                    EXPECT_EQ(got, fn(hpgl_draw_abs));
                } else if (w == "P") {
                    EXPECT_EQ(got, fn(curve_run_passer));
                } else if (w[0] == '=') {
                    const std::string of = w.substr(1);
                    // A digit means another language, anything else a slot of the same language:
                    // "=16" compares with language 16, "=move" with this row's own move hook. The
                    // cast is needed because isdigit is undefined for negative char values.
                    if (std::isdigit(static_cast<unsigned char>(of[0])))
                        EXPECT_EQ(got, bound[std::stoi(of)].slot(i)) << "of " << of;
                    else
                        EXPECT_EQ(got, b.slot(slot_index(of))) << "as " << of;
                } else {
                    // Anything left must be an own hook; a mistyped value ends the test here
                    // instead of passing as one.
                    ASSERT_TRUE(w == "O" || w == "O*") << w;
                    EXPECT_NE(got, nullptr);
                    EXPECT_FALSE(is_default(got));
                    EXPECT_FALSE(is_hpgl(got));
                    // emplace keeps the first owner and reports a second one as not fresh. This
                    // also catches one hook in two slots of the same language, so such sharing has
                    // to be written out, as in abort==end.
                    const auto [at, fresh] = owners.emplace(got, std::make_pair(r.language, i));
                    EXPECT_TRUE(fresh) << "also the hook of language " << at->second.first << " slot "
                                       << slots[at->second.second].name;
                }
            }
            std::string caps = r.caps;
            // The lower word belongs to native arcs: "12/68" expects 12 with flags 0 and 68 with
            // the no-arcs flag.
            if (caps == "12/68") caps = flags ? "68" : "12";
            EXPECT_EQ(std::to_string(b.caps), caps);
            EXPECT_EQ(b.quantum, r.quantum);
            const std::string f = r.flags;
            EXPECT_EQ(b.sub_kind, f == "port1" ? 1 : 0);
            EXPECT_EQ((b.ctx.output_kind & OUT_OWN_FIGURES) != 0, f == "fig");
            EXPECT_EQ((b.ctx.view_flags & VIEW_SMOOTH) == 0, f == "nosmooth");
            // The three path callbacks are the same for every language; the differences lie in the
            // hooks behind them.
            EXPECT_EQ(b.ctx.draw.move_to, plot_move_to);
            EXPECT_EQ(b.ctx.draw.draw_to, plot_draw_to);
            EXPECT_EQ(b.ctx.draw.arc_out, plot_arc_to);
            EXPECT_EQ(prn_job().active, 0);
        }
    }
}

TEST_F(Binding, TheClassListServesEachLanguageOnce)
{
    std::map<int, std::string> served;
    for (int c = 0; c < drv_class_count; ++c) {
        const PlotDriverClass* cls = drv_classes[c];
        ASSERT_GT(cls->language_count, 0) << cls->name;
        for (int i = 0; i < cls->language_count; ++i) {
            const int lang = cls->languages[i].language;
            // A language served by two classes fails the insertion, and the message names the
            // second class.
            EXPECT_TRUE(served.emplace(lang, cls->name).second) << lang << " in " << cls->name;
            const PlotDriverClass* found = nullptr;
            // Compares addresses, so the lookup must return the very entry in the class's list,
            // not an equal one.
            EXPECT_EQ(drv_find_language(lang, &found), &cls->languages[i]);
            EXPECT_EQ(found, cls);
        }
    }
    // Together with the smallest key 1 and the largest 53, a count of 53 distinct numbers proves
    // that there is no gap, language 5 included.
    EXPECT_EQ(served.size(), 53u);
    EXPECT_EQ(served.begin()->first, 1);
    EXPECT_EQ(served.rbegin()->first, 53);
    // Starts as a valid class so that the lookup must be seen to clear it when it finds nothing.
    const PlotDriverClass* none = drv_classes[0];
    EXPECT_EQ(drv_find_language(54, &none), nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Binding, TheAreaQueryAndTheFeedFallBackToTheDefaults)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        // Languages whose own area query stays; none given: every own one.
        std::optional<std::set<int>> keep_area;
        // False requires the default feed for all languages. True is not compared, since languages
        // such as 1 have the default feed anyway.
        bool keep_feed;
    } cases[] = {
        {"plotter window not used", [] { plot_job().settings.use_plotter_window = 0; }, std::set<int>{6, 17}, true},
        {"spool mode", [] { plot_job().output.spool_mode = 1; }, std::set<int>{}, true},
        {"a port that cannot answer", [] { plot_job().settings.port.kind = PORT_KIND_PARALLEL; }, std::set<int>{},
         true},
        // Language 43 makes its USB port answer.
        {"USB", [] { plot_job().settings.port.kind = PORT_KIND_USB; }, std::set<int>{43}, true},
        {"the writer does not feed the media", [] { plot_job().settings.options = PLOPT_FEED_AFTER; }, std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before, so that the settings do not pile up.
        everything_kept();
        c.set();
        for (const Row& r : rows) {
            SCOPED_TRACE("language " + std::to_string(r.language));
            const Bound b = bind(r.language);
            const bool own_area = parse(r.slots).count(slot_index("area")) > 0;
            // An absent set and an empty one differ: absent keeps the query of each language that
            // names one, empty keeps none. With USB the set holds 43, so that language alone may
            // keep its query.
            const bool keep = c.keep_area ? c.keep_area->count(r.language) > 0 : own_area;
            if (keep)
                EXPECT_NE(b.hooks.drv_query_area, drv_query_area_default);
            else
                EXPECT_EQ(b.hooks.drv_query_area, drv_query_area_default);
            if (!c.keep_feed) {
                EXPECT_EQ(b.hooks.drv_segment_end, drv_segment_end_default);
            }
        }
    }
    // Language 1 with the centred area keeps its query without the window.
    everything_kept();
    plot_job().settings.use_plotter_window = 0;
    // The same language is bound twice under the same settings, so the centred-area flag alone
    // makes the difference.
    EXPECT_EQ(bind(1, PDF_CENTRED_AREA).hooks.drv_query_area, hpgl_query_area);
    EXPECT_EQ(bind(1).hooks.drv_query_area, drv_query_area_default);
}

TEST_F(Binding, SettingsReadAtBindingTime)
{
    // Taken before the INI entries are written, as the state to compare with: language 9 has its
    // own feed, and language 40 has arcs but no circles.
    const Bound feed9 = bind(9), circles40 = bind(40);
    EXPECT_NE(feed9.hooks.drv_segment_end, drv_segment_end_default);
    EXPECT_EQ(circles40.hooks.drv_circle, nullptr);
    EXPECT_EQ(circles40.caps, DRV_CAPS_ARCS);

    ini_write_int(g_ini_section, "PLOTFEED_MANUAL", 1);
    ini_write_bool(g_ini_section, "ARISTO_CALC_CIRC", 1);
    // Manual feed replaces the own feed of these two languages; language 3, checked at the end,
    // keeps its own under the same entry.
    for (int lang : {9, 15}) EXPECT_EQ(bind(lang).hooks.drv_segment_end, drv_segment_end_default) << lang;
    const Bound b = bind(40);
    // The circle hook comes in addition to the arc hook and raises the capability word from arcs
    // to circles.
    EXPECT_EQ(b.hooks.drv_circle, hpgl_circle);
    EXPECT_EQ(b.hooks.drv_arc, hpgl_arc);
    EXPECT_EQ(b.caps, DRV_CAPS_CIRCLES);
    // Without native arcs neither arcs nor circles.
    const Bound flat = bind(40, PDF_NO_ARCS);
    EXPECT_EQ(flat.hooks.drv_circle, nullptr);
    EXPECT_EQ(flat.hooks.drv_arc, nullptr);
    EXPECT_EQ(flat.caps, DRV_CAPS_LINES);
    // Other languages ignore both.
    EXPECT_EQ(bind(8).hooks.drv_circle, nullptr);
    EXPECT_NE(bind(3).hooks.drv_segment_end, drv_segment_end_default);
}

TEST_F(Binding, NothingOfThePreviousPlotterStays)
{
    // Between them these two fill end, abort, pen, phase, spline and send, none of which language
    // 1 names. A binding that only wrote the slots it needs would leave them behind.
    bind(14);
    bind(25);
    const Bound b = bind(1);
    EXPECT_EQ(b.hooks.drv_job_end, drv_job_end_default);
    EXPECT_EQ(b.hooks.drv_job_abort, drv_job_abort_default);
    EXPECT_EQ(b.hooks.drv_pen_state, drv_pen_state_default);
    EXPECT_EQ(b.hooks.drv_phase, nullptr);
    EXPECT_EQ(b.hooks.drv_spline, nullptr);
    EXPECT_EQ(b.hooks.drv_send, port_write);
    EXPECT_EQ(plot_job().port_io.open, port_open);
    EXPECT_EQ(plot_job().port_io.flush, nullptr);
    // A language no writer serves gets the defaults and plain lines.
    const Bound none = bind(0);
    // Covers the context callbacks as well as the hooks.
    for (int i = 0; i < SLOT_COUNT; ++i) EXPECT_EQ(none.slot(i), slots[i].def) << slots[i].name;
    EXPECT_EQ(none.caps, DRV_CAPS_LINES);
}

TEST_F(Binding, PrintingIsLanguageFive)
{
    Bound b = bind(5);
    EXPECT_EQ(prn_job().active, 1);
    EXPECT_EQ(b.caps, DRV_CAPS_PRINTER);
    PrintRecord ps{};
    ps.postscript = 1;
    prn_job().record = &ps;
    // The record is read while binding, so setting it changes nothing until the language is bound
    // again.
    b = bind(5);
    EXPECT_EQ(b.caps, DRV_CAPS_POSTSCRIPT);
    // Going back to a plotter language must also end the printing state.
    bind(1);
    EXPECT_EQ(prn_job().active, 0);
}

// A module that takes over the port: what reached it.
std::vector<std::string> g_module;
int module_cb(uint32_t code, void* data, intptr_t)
{
    // The code decides what data points to, so the cast comes after this test.
    if (code == PORT_MSG_WRITE) {
        const PortWriteMsg* m = static_cast<const PortWriteMsg*>(data);
        EXPECT_EQ(m->header.tag, MSGREC_PORT_WRITE);
        EXPECT_EQ(m->header.size, int32_t(sizeof *m));
        // Length 0 means zero-terminated text. Any other length is an exact byte count, which
        // keeps the zero inside "A\0B".
        g_module.push_back(m->length ? std::string(m->data, size_t(m->length)) : std::string(m->data));
        // An arbitrary number that the test expects back from drv_send, which shows that the
        // module's answer reaches the caller.
        return 42;
    }
    if (code == PORT_MSG_FLUSH) g_module.push_back("flush");
    return 0;
}

TEST_F(Binding, AModuleTakesOverThePortOperationsItNames)
{
    BusSubscriber* sub = bus_subscribe(module_cb, MSG_CLASS_PORT, 10, 0);
    ASSERT_NE(sub, nullptr);
    g_module.clear();
    PortOverride ovr{};
    ovr.module = sub;
    // Close and single-byte reads are left out on purpose; the test checks that they still go to
    // the port.
    ovr.operations = PORT_OVR_OPEN | PORT_OVR_READ_LINE | PORT_OVR_WRITE | PORT_OVR_FLUSH;
    plot_job().port_override = &ovr;
    const Bound b = bind(17);  // its own area query would ask the device
    EXPECT_EQ(b.hooks.drv_query_area, drv_query_area_default);
    PortChannel ch{};
    // Differs from the 0 that the replaced open is expected to store.
    ch.handle = -1;
    EXPECT_EQ(plot_job().port_io.open(&ch, 20, 450), 1);
    EXPECT_EQ(ch.handle, 0);
    char line[PORT_ANSWER_MAX] = "junk";
    EXPECT_EQ(plot_job().port_io.read_line(&ch, line), 1);
    EXPECT_EQ(plot_job().port_io.close, port_close);  // not taken over
    EXPECT_EQ(plot_job().port_io.read_byte, port_read_byte);
    EXPECT_EQ(plot_job().hooks.drv_send(&ch, "IN;", 0), 42);
    EXPECT_EQ(plot_job().hooks.drv_send(&ch, "A\0B", 3), 42);
    plot_job().port_io.flush(&ch);
    EXPECT_EQ(g_module, (std::vector<std::string>{"IN;", std::string("A\0B", 3), "flush"}));

    // Without a module nothing is taken over.
    ovr.module = nullptr;
    // The override is still attached with its operations set, so the missing module alone must
    // undo the take-over. It is settled at binding time, hence the new bind.
    bind(17);
    EXPECT_EQ(plot_job().port_io.open, port_open);
    EXPECT_EQ(plot_job().hooks.drv_send, port_write);
    EXPECT_NE(plot_job().hooks.drv_query_area, drv_query_area_default);
    bus_unsubscribe(sub);
}

// What the default hooks sent.
std::vector<std::string> g_sent;
// Stands in for the port and follows the same length rule: 0 takes the text up to its zero byte,
// otherwise exactly that many bytes are kept.
int capture(PortChannel*, const char* data, int32_t length)
{
    g_sent.push_back(length ? std::string(data, size_t(length)) : std::string(data));
    return length;
}
std::vector<std::pair<double, double>> g_moves;
void capture_move(DocContext*, DPoint* p)
{
    // The values are copied, because the point belongs to the caller.
    g_moves.emplace_back(p->x, p->y);
}

TEST_F(Binding, TheDefaultEndAbortAndPenHooksSendTheDescriptionsStrings)
{
    // The doubled backslash puts the escape itself into the description. Once read it is one zero
    // byte, so the end string has 3 + 1 + 4 = 8 bytes and must be sent with its length.
    load_one("STREND=\"PU;\\x00SP0;\"\nSTRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"\"");
    g_sent.clear();
    // The defaults are called directly, with just the two hooks they need here; any other hook
    // would be a null call.
    plot_job().hooks = PlotDriverHooks{};
    plot_job().hooks.drv_send = capture;
    plot_job().hooks.drv_move = capture_move;
    EXPECT_EQ(drv_job_end_default(nullptr), 1);
    EXPECT_EQ(g_sent, std::vector<std::string>{std::string("PU;\0SP0;", 8)}) << "the zero byte goes out";
    EXPECT_EQ(g_moves, (std::vector<std::pair<double, double>>{{0, 0}})) << "the end move to the plot area's corner";

    g_sent.clear();
    g_moves.clear();
    // Four different numbers show which members form the corner: the second gives x 5 and the
    // third y 7.
    plot_job().output.plot_area = DRect{300, 5, 7, 600};
    EXPECT_EQ(drv_job_abort_default(nullptr), 1);
    EXPECT_EQ(g_moves, (std::vector<std::pair<double, double>>{{5, 7}}));
    EXPECT_EQ(g_sent, std::vector<std::string>{"AB;"});

    // The pen: only changes send, and an empty string sends nothing.
    g_sent.clear();
    // The argument runs opposite to the stored state: 1 lifts the pen and 0 lowers it. Up, down,
    // down, up from a raised pen makes two changes. Lowering has no string but still sets
    // pen_down, without which the last call would not send "PU;".
    plot_job().output.pen_down = 0;
    EXPECT_EQ(drv_pen_state_default(1), 1);  // already up
    EXPECT_EQ(drv_pen_state_default(0), 1);  // down: STRPENDOWN is empty
    EXPECT_EQ(plot_job().output.pen_down, 1);
    EXPECT_EQ(drv_pen_state_default(0), 1);
    EXPECT_EQ(drv_pen_state_default(1), 1);
    EXPECT_EQ(plot_job().output.pen_down, 0);
    EXPECT_EQ(g_sent, std::vector<std::string>{"PU;"});
}

TEST_F(Binding, EveryShippedPlotterBindsWithItsLanguage)
{
    use_dir(shipped_dir());
    ASSERT_EQ(drv_def_index(), 0);
    std::map<int, const Row*> by_language;
    // Pointers into the constant table stay valid for the whole test.
    for (const Row& r : rows) by_language[r.language] = &r;
    for (int i = 0; i < drv_plotters().count; ++i) {
        SCOPED_TRACE(drv_plotters().entries[i].name);
        // Loading must return the plotter's own place in the index, which ties the id to the entry
        // being looped over.
        ASSERT_EQ(drv_def_load(drv_plotters().entries[i].id, 0), i);
        ASSERT_EQ(plot_select_plotter(drv_plotters().entries[i].id, 1, 1), 1);
        const int lang = plot_job().desc.cmd_language;
        // Stops at a shipped plotter whose language has no row, before the lookup below would hand
        // out a null pointer.
        ASSERT_TRUE(by_language.count(lang));
        DocRecord ctx{};
        drv_bind_plotter(&ctx);
        std::string caps = by_language[lang]->caps;
        // Here the plotter's own description decides about arcs, not a flag set by the test.
        if (caps == "12/68") caps = (plot_job().desc.flags & PDF_NO_ARCS) ? "68" : "12";
        EXPECT_EQ(std::to_string(plot_job().params.caps), caps);
        EXPECT_EQ(ctx.draw.move_to, plot_move_to);
        EXPECT_NE(plot_job().hooks.drv_send, nullptr);
    }
    // No message may have been raised while any of the shipped descriptions was loaded, selected
    // or bound.
    EXPECT_TRUE(messages().empty());
}

}  // namespace
