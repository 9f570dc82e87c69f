// Letters of fonts in the point editor.
#include "pointedit/digiletter.h"

#include <cstdio>

#include "core/dlg.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "fonts/fontinfo.h"
#include "fonts/glyph.h"
#include "fonts/letterdlg.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "pointedit/digisym.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"

namespace {

// Shared by storing and reading, so the dialog starts with the values last used by either.
LetterParams g_letter;

// The editor frame: origin (x1, y1) and size; false when it holds no
// letter (a side of exactly 0 counts as a tiny one).
bool frame_of(double* x1, double* y1, double* w, double* h)
{
    constexpr double TINY = 0.0001;
    const DRect& f = digi_state()->frame;
    *x1 = f.left;
    *y1 = f.bottom;
    *w = f.right - f.left;
    *h = f.top - f.bottom;
    // Only an exact zero is replaced; a negative side, where the frame's edges are swapped, makes
    // the result false. The outputs are filled in either case.
    if (*w == 0) *w = TINY;
    if (*h == 0) *h = TINY;
    return *w > 0 && *h > 0;
}

}  // namespace

LetterParams* digi_letter_params()
{
    return &g_letter;
}

void digi_letter_draft(DocContext* doc, const LetterParams* p, LetterDraft* out)
{
    double w = 0, h = 0;
    // Only the origin is wanted here: width and height come from the parameters, which the dialog
    // may have changed.
    frame_of(&out->x1, &out->y1, &w, &h);
    out->character = p->character;
    out->width = p->width;
    out->height = p->height;
    out->left_space = p->left_space;
    out->right_space = p->right_space;
    // The draft may be used again, so loops from an earlier letter are removed before the early
    // return.
    out->loops.clear();
    DigiState* st = digi_state();
    if (!st || !st->object) return;
    digi_get_extent(doc, &out->xmin, &out->xmax, &out->ymin, &out->ymax);
    for (uint32_t i = 0; i < st->table.count; ++i) {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(st->object, int(i), &buf);
        std::vector<LetterPoint> loop;
        // Only the low four bits of the code go into the letter; the editor's flags above them
        // stay behind.
        if (idx >= 0 && buf)
            for (uint32_t k = 0; k < st->table.loops[i].count; ++k) loop.push_back({buf[k].code & 0xF, buf[k].x, buf[k].y});
        digi_release_loop(st->object, idx, 0);
        if (!loop.empty()) out->loops.push_back(std::move(loop));
    }
}

// Needs p->doc set beforehand, as fnt_store_letter does, because the draft is read from that
// document's editor.
int fnt_write_glyph(const LetterParams* p)
{
    LetterDraft draft;
    digi_letter_draft(p->doc, p, &draft);
    return fnt_store_glyph(p->font_name, p->directory, draft);
}

int fnt_store_letter(DocContext* doc)
{
    if (!doc || !digi_state() || !digi_state()->object) return -1;
    doc_read_modifiers(doc);
    // Holding Ctrl keeps the present frame. Otherwise digi_fit_size runs first, as frame_of below
    // reads the frame for the letter's size.
    if (!doc->control_down) digi_fit_size(doc);
    double x1, y1, w, h;
    if (!frame_of(&x1, &y1, &w, &h)) {
        dlg_message_res(DIGI_STR_BAD_FRAME);
        return -1;
    }
    LetterParams* p = &g_letter;
    p->doc = doc;
    p->read_mode = 0;
    p->width = w;
    p->height = h;
    if (!fnt_letter_dlg(p)) return 0;
    // The order matters: the font must exist before the glyph is written, and the spacing is
    // worked out once the glyph is in it. A cancelled dialog or a failed step ends with 0; -1
    // means no object or an unusable frame.
    if (p->create_font && fnt_create(p->font_name, p->directory) != 0) return 0;
    if (fnt_write_glyph(p) != 0) return 0;
    if (p->spacing_mode != FNT_SPACING_NONE) fnt_spacing_calc(p->font_name, p->directory, p->spacing_mode, p->character);
    return 0;
}

int fnt_read_letter(DocContext* doc)
{
    if (!doc || !digi_state() || !digi_state()->object) return 0;
    LetterParams* p = &g_letter;
    p->doc = doc;
    p->read_mode = 1;
    if (!fnt_letter_dlg(p)) return 0;
    GlyphLoadRequest req{};
    req.window = doc;
    // The precisions cap the copied text at 63 and 31 characters.
    std::snprintf(req.file_name, sizeof req.file_name, "%.63s", p->font_name);
    std::snprintf(req.directory, sizeof req.directory, "%.31s", p->directory);
    // One character is the whole name; the zeroed request supplies its end.
    req.glyph_name[0] = char(p->character);
    req.list = FONT_LIST_FONTS;
    p->list = FONT_LIST_FONTS;
    req.width = p->width;
    req.height = p->height;
    req.x = p->x;
    req.y = p->y;
    digi_undo_table_begin(doc, LETTER_UNDO_ACTION);
    // Inside the undo step and before loading, so that only the new letter ends up selected and
    // undo brings back the old selection too.
    digi_select_all(doc, 0);
    digi_load_glyph(doc, &req, DIGI_GLYPH_SELECT | (p->use_metrics ? DIGI_GLYPH_FRAME : 0u));
    digi_undo_table_end(doc);
    if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
    return 0;
}
