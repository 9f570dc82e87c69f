// Feeds arbitrary bytes as a tool list file to the tool table of a plot
// of a document with two colours: the file is refused or taken, and the
// document's own entries are never lost.
#include "core/appinfo.h"
#include "core/colour.h"
#include "document/object.h"
#include "platform/toolkit/headless.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/tooltab.h"
#include "ui/doccontext.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DocRecord g_doc{};
DocObject g_objects[2]{};
std::string g_path;

void setup()
{
    if (!g_path.empty()) return;
    xvt_headless_open(800, 600);
    if (init_app_record() != 0) std::abort();
    std::string tmpl_path = fuzz_temp_dir() + "/fuzz_toollist_XXXXXX";
    char* tmpl = tmpl_path.data();
    if (!mkdtemp(tmpl)) std::abort();
    const std::string dir = tmpl;
    std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", dir.c_str());
    const std::string def = "NAME=\"P\"\nID=1\nCMDLANGUAGE=1\nPENCOUNT=3\nFLAGS=524288\n";
    FILE* f = std::fopen((dir + "/plotter.def").c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(def.data(), 1, def.size(), f);
    std::fclose(f);
    plot_init();
    if (drv_def_index() != 0 || drv_def_load(1, 0) != 0 || plot_select_plotter(1, 1, 1) != 1) std::abort();
    const uint32_t rgb[2] = {0xFF0000, 0x0000FF};
    const char* names[2] = {"Rot", "Blau"};
    for (int i = 0; i < 2; ++i) {
        DocObject& o = g_objects[i];
        o.type = OBJ_VECTOR;
        o.color = rgb[i];
        col_rgb_to_spec(int32_t(rgb[i]), &o.color_spec);
        std::memset(o.color_spec.name, 0, sizeof o.color_spec.name);
        std::snprintf(o.color_spec.name, sizeof o.color_spec.name, "%s", names[i]);
        o.next = i == 0 ? &g_objects[1] : nullptr;
        o.prev = i == 1 ? &g_objects[0] : nullptr;
    }
    g_doc.first_object = &g_objects[0];
    g_doc.last_object = &g_objects[1];
    plot_job().params.plot_doc = &g_doc;
    g_path = dir + "/list.qtl";
}

void check_entries()
{
    const PlotWindow& w = plot_job().window;
    // The document's entries: "Alle Objekte" and its two colours.
    if (w.first_colour != 1 || w.doc_entries != 3 || w.total_entries < w.doc_entries) __builtin_trap();
    if (std::strcmp(w.filter_entries[1].text, "Rot") != 0 || std::strcmp(w.filter_entries[2].text, "Blau") != 0)
        __builtin_trap();
    for (int i = 0; i < w.total_entries; ++i) {
        if (!std::memchr(w.filter_entries[i].text, 0, sizeof w.filter_entries[i].text)) __builtin_trap();
        if (i > 0 && (w.filter_entries[i].colour & ~0xFFFFFF)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (!fuzz_write_file(g_path.c_str(), data, size)) return 0;
    if (!xvt_fsys_convert_str_to_fspec(g_path.c_str(), &plot_job().window.tool_list)) return 0;
    // A list of another plotter is taken when the user agrees.
    ToolListFile file{};
    if (tool_list_parse(reinterpret_cast<const char*>(data), size, &file) == TOOLLIST_OK && file.plotter_id != 1)
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    tool_list_build(0);
    check_entries();
    // What was read goes out again and reads back the same.
    const std::string text = tool_list_text(1);
    ToolListFile again{};
    if (tool_list_parse(text.data(), text.size(), &again) != TOOLLIST_OK ||
        again.declared != plot_job().window.total_entries - 1)
        __builtin_trap();
    tool_list_free();
    xvt_headless_clear_shown();
    return 0;
}
