// The job label: the legend document loaded hidden, its placeholders
// filled in, and cut (or printed) once as a segment of its own at the
// media origin; the job's settings are put back afterwards.
#include "plot/legend.h"

#include "core/sysutil.h"
#include "core/systime.h"
#include "document/windowface.h"
#include "document/objframe.h"
#include "document/object.h"
#include "plot/plot.h"
#include "plot/plotseg.h"
#include "plot/plotwin.h"
#include "text/text.h"
#include "document/doccontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr uint32_t LEGEND_WINDOW_KIND = 0x420;  // 0x20: a plot-window rendering

std::string today_short()
{
    char buf[64] = "";
    sys_date_text(buf, sizeof buf);  // the regional settings' short form
    return buf;
}

const char* or_empty(const char* s)
{
    return s ? s : "";
}

// The text of the placeholder letter (upper case), in the OEM code page.
std::string replacement(char letter, const DocContext* doc)
{
    std::string v;
    char buf[64];
    switch (letter) {
    case 'B':
        v = doc ? doc->creator : "";
        break;
    case 'D':
        v = doc ? doc->created : "";
        break;
    case 'I':
        v = doc ? or_empty(doc->info_note) : "";
        break;
    case 'M':
        std::snprintf(buf, sizeof buf, "%.2f", plot_job().params.scale);
        v = buf;
        break;
    case 'N':
        v = doc ? doc->title : "";
        break;
    case 'S':
        v = today_short();
        break;
    default:
        if (letter >= '1' && letter <= '8' && doc) v = or_empty(doc->info_texts[letter - '1']);
        break;
    }
    std::string oem = v;
    sys_ansi_to_oem(oem.data());
    return oem;
}

// A change of length at pos: the line that holds it and every run that
// starts behind it follow.
void shift_layout(ObjTextTail& t, const std::string& text, size_t pos, int delta)
{
    if (!t.runs || t.run_count <= 0) return;
    int line = 0;
    for (size_t i = 0; i < pos; ++i) line += text[i] == '\r';
    if (t.lines && line < std::min(t.line_count, t.line_capacity)) t.lines[line].chars += delta;
    for (int r = 0; r < t.run_count && r < t.run_capacity; ++r)
        if (t.runs[r].start > int32_t(pos)) t.runs[r].start += delta;
}

// The placeholders of one text replaced; whether anything changed.
bool fill_text(DocObject* obj, const DocContext* source)
{
    ObjTextTail& t = obj->tail.text;
    if (!t.text || !std::strchr(t.text, '@')) return false;
    std::string s = t.text;
    for (size_t pos = s.find('@'); pos != std::string::npos; pos = s.find('@', pos)) {
        if (pos + 1 >= s.size()) {  // a trailing "@"
            shift_layout(t, s, pos, -1);
            s.erase(pos, 1);
            break;
        }
        char letter = s[pos + 1];
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        // "@@" is one "@"; every other pair is replaced, and the search goes
        // on behind the inserted text, which is never read as a placeholder.
        const std::string r = letter == '@' ? std::string("@") : replacement(letter, source);
        shift_layout(t, s, pos, int(r.size()) - 2);
        s.replace(pos, 2, r);
        pos += r.size();
    }
    auto* buf = static_cast<char*>(std::calloc(s.size() + 2, 1));
    if (!buf) return false;
    std::memcpy(buf, s.data(), s.size());
    std::free(t.text);
    t.text = buf;
    return true;
}

}  // namespace

int plot_legend_fill(DocContext* label, const DocContext* source)
{
    if (!label) return 0;
    for (DocObject* obj = label->first_object; obj; obj = obj->next) {
        if (obj->type != OBJ_TEXT || !fill_text(obj, source)) continue;
        text_count_lines(obj);
        text_measure(obj);
        obj_calc_bbox(label, obj);
    }
    return 0;
}

namespace {

// What the label changes of the job, kept to be put back.
struct KeptJob {
    PlotParams params;
    int16_t axis_swap, mirror, tool_mode, weed_frame_on, at_origin;
    int16_t segcut_x, segcut_y, segmark_onzero;
    double job_pos_x, job_pos_y, x_offset, y_offset;
    int32_t copies_x, copies_y;
    double copy_offset_x, copy_offset_y, output_offset_x, output_offset_y;
    DRect segment_rect, clip_rect;
};

KeptJob keep_job()
{
    const PlotOutputState& o = plot_job().output;
    return KeptJob{plot_job().params,      o.axis_swap,       o.mirror,          o.tool_mode,       o.weed_frame_on,
                   o.at_origin,      plot_job().segcut_x,     plot_job().segcut_y,     plot_job().segmark_onzero, o.job_pos_x,
                   o.job_pos_y,      plot_job().settings.x_offset, plot_job().settings.y_offset, o.copies_x, o.copies_y,
                   o.copy_offset_x,  o.copy_offset_y,   o.output_offset_x, o.output_offset_y, o.segment_rect,
                   o.clip_rect};
}

void put_back(const KeptJob& k)
{
    plot_seg_free();
    plot_job().params = k.params;
    PlotOutputState& o = plot_job().output;
    o.axis_swap = k.axis_swap;
    o.mirror = k.mirror;
    o.tool_mode = k.tool_mode;
    o.weed_frame_on = k.weed_frame_on;
    o.at_origin = k.at_origin;
    plot_job().segcut_x = k.segcut_x;
    plot_job().segcut_y = k.segcut_y;
    plot_job().segmark_onzero = k.segmark_onzero;
    o.job_pos_x = k.job_pos_x;
    o.job_pos_y = k.job_pos_y;
    plot_job().settings.x_offset = k.x_offset;
    plot_job().settings.y_offset = k.y_offset;
    o.copies_x = k.copies_x;
    o.copies_y = k.copies_y;
    o.copy_offset_x = k.copy_offset_x;
    o.copy_offset_y = k.copy_offset_y;
    o.output_offset_x = k.output_offset_x;
    o.output_offset_y = k.output_offset_y;
    o.segment_rect = k.segment_rect;
    o.clip_rect = k.clip_rect;
}

// The job's settings neutral, and one segment over the whole media area
// (the job's own table stays with the kept parameters).
bool neutral_job(const DocContext* label)
{
    PlotOutputState& o = plot_job().output;
    o.axis_swap = o.mirror = o.tool_mode = o.weed_frame_on = 0;
    plot_job().segcut_x = plot_job().segcut_y = 0;
    plot_job().segmark_onzero = 0;
    o.job_pos_x = o.job_pos_y = 0;
    plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
    o.copies_x = o.copies_y = 1;
    PlotParams& p = plot_job().params;
    p.scale = 1;
    p.measure = 0;
    p.job_origin_x = p.job_origin_y = 0;
    p.margin_box = DRect{0, 0, 0, 0};
    p.mirror_width = p.job_width = p.copy_width = label->page_width;
    p.mirror_height = p.job_height = p.copy_height = label->page_height;
    p.seg_columns = p.seg_rows = 1;
    p.seg_table = p.saved_seg_table = nullptr;
    p.seg_count = p.saved_seg_count = 0;
    if (plot_seg_alloc(1) != 1) return false;
    const DRect& area = o.plot_area;
    p.seg_table[0] = DRect{area.top - area.bottom, 0, 0, area.right - area.left};
    return true;
}

}  // namespace

void plot_legend()
{
    PlotParams& p = plot_job().params;
    DocContext* job = p.job_ctx;
    if (!p.legend_file.name[0] || !job) return;
    DocContext* label = doc_create_hidden(&p.legend_file, DOC_LOAD | DOC_HIDDEN);
    if (!label) return;
    label->window = job->window != NULL_WIN ? job->window : plot_window_handle();
    label->kind |= LEGEND_WINDOW_KIND;
    plot_legend_fill(label, p.plot_doc);
    const KeptJob kept = keep_job();
    if (neutral_job(label)) {
        label->view_flags |= VIEW_SMOOTH;
        label->draw = job->draw;
        label->view = job->view;
        label->output_kind = plot_job().print_mode ? OUT_DEVICE : OUT_PLOTTER;
        plot_segment(label, 0, 0);
    }
    put_back(kept);
    label->window = NULL_WIN;
    doc_destroy_hidden(label);
}
