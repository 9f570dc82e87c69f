#include "plot/plotoutside.h"

#include "core/dlg.h"
#include "document/doccontext.h"
#include "document/docservice.h"
#include "document/object.h"
#include "platform/os/charset.h"
#include "plot/plot.h"

#include <algorithm>
#include <cstdio>

namespace {

// "These objects lie partly or wholly outside the plot area (%s x %s mm)
// ...", the two kinds of line, the rest counted, and the question.
constexpr int STR_OUTSIDE_HEAD = 2982, STR_OUTSIDE_PART = 2983, STR_OUTSIDE_WHOLE = 2984, STR_OUTSIDE_MORE = 2985,
              STR_OUTSIDE_ASK = 2986;
// Names of the object kinds by type code.
constexpr int STR_KIND[] = {2113, 2114, 2115, 2987, 2162, 2163, 2988, 2989};
constexpr int STR_PLOT = 5506, STR_CANCEL = 2106;
// Objects named one by one; the others are counted.
constexpr size_t NAMED_MAX = 8;
// The text of a text object named in a message, at most.
constexpr size_t TEXT_NAME_MAX = 30;
// The clip tolerance of a job that set none (mm).
constexpr double DEFAULT_TOLERANCE = 0.05;

std::string fill(int id, const char* a, const char* b = nullptr)
{
    const char* values[] = {a, b};
    char buf[512];
    dlg_res_fill_values(id, values, b ? 2 : 1, buf, sizeof buf);
    return buf;
}

// The first line of a stored text (OEM code page) in program characters.
std::string first_line(const char* oem)
{
    std::string out;
    for (const char* p = oem ? oem : ""; *p && *p != '\r' && *p != '\n' && out.size() < TEXT_NAME_MAX; ++p) {
        const uint8_t b = uint8_t(*p);
        out += b == 0xFE ? char(0x80) : char(cp850_to_cp1252(b));
    }
    return out;
}

// The lines that name the objects (each after a line break) that fit into
// room characters with the count of the others ("... und N weitere").
std::string named_lines(const std::vector<PlotOutsideObject>& outside, size_t room)
{
    auto others = [&outside](size_t named) {
        if (named >= outside.size()) return std::string();
        return "\n" + fill(STR_OUTSIDE_MORE, std::to_string(outside.size() - named).c_str());
    };
    std::string lines;
    size_t named = 0;
    for (; named < std::min(outside.size(), NAMED_MAX); ++named) {
        const PlotOutsideObject& o = outside[named];
        const std::string line =
            "\n" + fill(o.wholly ? STR_OUTSIDE_WHOLE : STR_OUTSIDE_PART, plot_object_name(o.obj).c_str());
        if (lines.size() + line.size() + others(named + 1).size() > room) break;
        lines += line;
    }
    return lines + others(named);
}

}  // namespace

std::vector<PlotOutsideObject> plot_outside_objects(DocContext* doc)
{
    std::vector<PlotOutsideObject> out;
    if (!doc || !(doc->page_width > 0) || !(doc->page_height > 0)) return out;
    const double tol = plot_job().output.clip_tolerance > 0 ? plot_job().output.clip_tolerance : DEFAULT_TOLERANCE;
    for (DocObject* o = doc_plot_next(doc, nullptr, 0); o; o = doc_plot_next(doc, o, 0)) {
        if (o->flags & OBJF_MEMBER) continue;
        const DRect& b = o->bbox;
        if (!(b.right >= b.left) || !(b.top >= b.bottom)) continue;  // an empty box: nothing is cut
        const bool inside = b.left >= -tol && b.bottom >= -tol && b.right <= doc->page_width + tol &&
                            b.top <= doc->page_height + tol;
        if (inside) continue;
        const bool apart = b.right <= 0 || b.left >= doc->page_width || b.top <= 0 || b.bottom >= doc->page_height;
        out.push_back(PlotOutsideObject{o, apart});
    }
    return out;
}

std::string plot_object_name(const DocObject* obj)
{
    if (!obj) return "";
    const int type = std::clamp(int(obj->type), 0, int(std::size(STR_KIND)) - 1);
    std::string name = sys_load_text(STR_KIND[type]);
    if (obj->type == OBJ_TEXT) name += " \"" + first_line(obj->tail.text.text) + "\"";
    return name;
}

bool plot_outside_confirm(DocContext* doc)
{
    const std::vector<PlotOutsideObject> outside = plot_outside_objects(doc);
    if (outside.empty()) return true;
    char width[32], height[32];
    std::snprintf(width, sizeof width, "%.0f", doc->page_width);
    std::snprintf(height, sizeof height, "%.0f", doc->page_height);
    const std::string head = fill(STR_OUTSIDE_HEAD, width, height) + "\n";
    const std::string ask = "\n\n" + sys_load_text(STR_OUTSIDE_ASK);
    // The question holds the head, the lines that fit and the question.
    const size_t used = head.size() + ask.size();
    const size_t room = used < DLG_ASK_TEXT_MAX ? DLG_ASK_TEXT_MAX - used : 0;
    const std::string text = head + named_lines(outside, room) + ask;
    const std::string plot = sys_load_text(STR_PLOT), cancel = sys_load_text(STR_CANCEL);
    return dlg_ask(plot.c_str(), cancel.c_str(), nullptr, "%s", text.c_str()) == 0;
}
