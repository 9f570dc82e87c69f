// The text row of the object type table (see textserve.h).
#include "text/textserve.h"

#include <cstdlib>
#include <cstring>

#include "document/clip.h"
#include "document/object.h"
#include "document/objtype.h"
#include "geometry/pool.h"
#include "text/tedit.h"
#include "text/text.h"
#include "text/textclip.h"
#include "text/textdlg.h"
#include "text/textpath.h"
#include "text/textscale.h"

namespace {

// The baselines of the lines, top line first: from the laid-out runs, or
// at the line spacing for a text without runs.
void text_baselines(DocObject* text, PointPool* pool)
{
    const ObjTextTail& t = text->tail.text;
    const int n = t.line_count;
    if (t.run_count > 0 && t.runs) {
        text_refresh_layout(text, -1, -1);
        if (n <= 0) return;
        const double last = text_line_baseline(text, n - 1) * 0.001;
        for (int i = 0; i < n; ++i) {
            PathPoint p{PT_LINE, text->x, text->y - last + text_line_baseline(text, i) * 0.001};
            pool_append_point(pool, &p);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        PathPoint p{PT_LINE, text->x, text->y + (n - i - 1) * t.line_spacing};
        pool_append_point(pool, &p);
    }
}

void copy_arrays(DocObject* copy, const DocObject* src)
{
    ObjTextTail& t = copy->tail.text;
    const ObjTextTail& s = src->tail.text;
    t.lines = nullptr;
    t.runs = nullptr;
    if (s.line_capacity > 0 && s.lines) {
        const size_t bytes = sizeof(TextLine) * static_cast<size_t>(s.line_capacity);
        if ((t.lines = static_cast<TextLine*>(std::malloc(bytes)))) std::memcpy(t.lines, s.lines, bytes);
    }
    if (s.run_capacity > 0 && s.runs) {
        const size_t bytes = sizeof(TextAttr) * static_cast<size_t>(s.run_capacity);
        if ((t.runs = static_cast<TextAttr*>(std::malloc(bytes)))) std::memcpy(t.runs, s.runs, bytes);
    }
}

void edit_box(DRect* box, DocContext* doc, DocObject* text)
{
    tedit_bbox(box, doc, text);
}

// The settings of a text on a path, opened from its path: 1 when they
// were taken.
int16_t edit_on_path(DocContext* doc)
{
    return text_path_cmd(doc) == 0 ? 1 : 0;
}

const ObjTypeClass text_class = {
    text_measure,         // frame
    text_outline,         // paint
    copy_arrays,          // copy_arrays
    text_baselines,       // baselines
    edit_box,             // edit_bbox
    text_bind_path,       // bind_path
    text_unbind_cmd,      // unbind_path
    text_edit_dlg,        // edit
    edit_on_path,         // edit_path
    text_scale_to_frame,  // scale_to_frame
};

}  // namespace

void text_serve_document()
{
    obj_type_register(OBJ_TEXT, &text_class);
    clip_set_text_hooks(text_clip_hooks());
}

void text_serve_end()
{
    obj_type_register(OBJ_TEXT, nullptr);
    clip_set_text_hooks(nullptr);
}
