#include "plot/plotoutside.h"

#include "core/dlg.h"
#include "document/doccontext.h"
#include "document/docservice.h"
#include "document/object.h"
#include "platform/os/charset.h"
#include "plot/plot.h"
#include "plot/cutbox.h"
#include "plot/plotwin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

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

// A top-level object of the job with the box of what the job cuts of it.
struct BoxedObject {
    DocObject* obj;
    DRect box;
};

// The top-level objects of the job that cut something, in plot order.
std::vector<BoxedObject> boxed_objects(DocContext* doc)
{
    std::vector<BoxedObject> out;
    for (DocObject* o = doc_plot_next(doc, nullptr, 0); o; o = doc_plot_next(doc, o, 0)) {
        if (o->flags & OBJF_MEMBER) continue;
        const DRect b = plot_object_box(doc, o);
        if (!(b.right >= b.left) || !(b.top >= b.bottom)) continue;  // an empty box: nothing is cut
        out.push_back(BoxedObject{o, b});
    }
    return out;
}

// The plot area in the document's millimetres, and its size as the user is
// told it.
struct JudgedArea {
    double left, bottom, right, top;
    double width, height;  // named
};

// A QuickPlot job's page is its object's own box: its object is judged
// against the plotter's area, laid from the job's lower left corner at the
// job's scale and turn; an endless axis has no end.
JudgedArea plotter_area(const std::vector<BoxedObject>& objects)
{
    const DRect& a = plot_job().output.plot_area;
    JudgedArea j{};
    j.width = a.right - a.left - plot_job().settings.x_offset;
    j.height = a.top - a.bottom - plot_job().settings.y_offset;
    double length = plot_job().media_x >= PLOT_MEDIA_ENDLESS ? HUGE_VAL : plot_job().media_x;
    double across = plot_job().media_y >= PLOT_MEDIA_ENDLESS ? HUGE_VAL : plot_job().media_y;
    if (plot_job().output.axis_swap) std::swap(length, across);
    const double scale = plot_job().params.scale > 0 ? plot_job().params.scale : 1.0;
    j.left = j.bottom = HUGE_VAL;
    for (const BoxedObject& o : objects) {
        j.left = std::min(j.left, o.box.left);
        j.bottom = std::min(j.bottom, o.box.bottom);
    }
    j.right = j.left + length * scale;
    j.top = j.bottom + across * scale;
    return j;
}

JudgedArea judged_area(DocContext* doc, const std::vector<BoxedObject>& objects)
{
    if (plot_job().output.quickplot_job) return plotter_area(objects);
    return JudgedArea{0, 0, doc->page_width, doc->page_height, doc->page_width, doc->page_height};
}

// The objects beyond the area.
std::vector<PlotOutsideObject> outside_of(const std::vector<BoxedObject>& objects, const JudgedArea& a)
{
    std::vector<PlotOutsideObject> out;
    const double tol = plot_job().output.clip_tolerance > 0 ? plot_job().output.clip_tolerance : DEFAULT_TOLERANCE;
    for (const BoxedObject& o : objects) {
        const DRect& b = o.box;
        const bool inside =
            b.left >= a.left - tol && b.bottom >= a.bottom - tol && b.right <= a.right + tol && b.top <= a.top + tol;
        if (inside) continue;
        const bool apart = b.right <= a.left || b.left >= a.right || b.top <= a.bottom || b.bottom >= a.top;
        out.push_back(PlotOutsideObject{o.obj, apart});
    }
    return out;
}

bool has_page(const DocContext* doc)
{
    return doc && doc->page_width > 0 && doc->page_height > 0;
}

}  // namespace

std::vector<PlotOutsideObject> plot_outside_objects(DocContext* doc)
{
    if (!has_page(doc)) return {};
    const std::vector<BoxedObject> objects = boxed_objects(doc);
    return outside_of(objects, judged_area(doc, objects));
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
    if (!has_page(doc)) return true;
    const std::vector<BoxedObject> objects = boxed_objects(doc);
    const JudgedArea area = judged_area(doc, objects);
    const std::vector<PlotOutsideObject> outside = outside_of(objects, area);
    if (outside.empty()) return true;
    char width[32], height[32];
    std::snprintf(width, sizeof width, "%.0f", area.width);
    std::snprintf(height, sizeof height, "%.0f", area.height);
    const std::string head = fill(STR_OUTSIDE_HEAD, width, height) + "\n";
    const std::string ask = "\n\n" + sys_load_text(STR_OUTSIDE_ASK);
    // The question holds the head, the lines that fit and the question.
    const size_t used = head.size() + ask.size();
    const size_t room = used < DLG_ASK_TEXT_MAX ? DLG_ASK_TEXT_MAX - used : 0;
    const std::string text = head + named_lines(outside, room) + ask;
    const std::string plot = sys_load_text(STR_PLOT), cancel = sys_load_text(STR_CANCEL);
    return dlg_ask(plot.c_str(), cancel.c_str(), nullptr, "%s", text.c_str()) == 0;
}
