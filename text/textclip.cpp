// The text floor's side of the clipboard (see textclip.h).
#include "text/textclip.h"

#include "core/dlg.h"
#include "document/clip.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "platform/os/bytes.h"
#include "text/tedit.h"
#include "text/teditinput.h"
#include "text/text.h"
#include "text/textdlg.h"
#include "text/textstore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes run_count run records, then exactly line_count line records, so the number of records
// matches the counts even where the line array is shorter.
void put_records(ByteWriter& b, const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    for (int32_t i = 0; i < t.run_count; ++i) text_attr_write(b, t.runs[i]);
    for (int32_t i = 0; i < t.line_count; ++i) {
        if (t.lines && i < t.line_capacity)
            text_line_write(b, t.lines[i]);
        else
            b.zeros(TEXT_LINE_STORED_SIZE);
    }
}

// Reads into fresh arrays and hands them to the object only once every record has been read; on
// failure both are freed and the object is unchanged.
bool take_records(ByteSource& r, DocObject* o, int32_t runs, int32_t lines)
{
    ObjTextTail& t = o->tail.text;
    auto* rs = static_cast<TextAttr*>(std::calloc(size_t(runs), sizeof(TextAttr)));
    auto* ls = lines > 0 ? static_cast<TextLine*>(std::calloc(size_t(lines), sizeof(TextLine))) : nullptr;
    bool ok = rs && (lines == 0 || ls);
    for (int32_t i = 0; ok && i < runs; ++i) ok = text_attr_read(r, rs[i]);
    for (int32_t i = 0; ok && i < lines; ++i) ok = text_line_read(r, ls[i]);
    if (!ok) {
        std::free(rs);
        std::free(ls);
        return false;
    }
    t.runs = rs;
    t.run_count = t.run_capacity = runs;
    t.lines = ls;
    // Only the capacity is set here; line_count keeps its value.
    t.line_capacity = lines;
    return true;
}

// The dialog edits doc->current_object, so o must be that object for the copied text to show up in
// it.
int16_t open_new(DocContext* doc, DocObject* o, const char* own)
{
    ObjTextTail& t = o->tail.text;
    const size_t len = std::strlen(own);
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (!copy) {
        dlg_message("%s", "CLIPBRD:paste_object:no memory for textline");
        return 0;  // the new object goes again
    }
    std::memcpy(copy, own, len + 1);
    std::free(t.text);
    t.text = copy;
    text_count_lines(o);
    // While creating is set, the dialog disables its X and Y fields; it is cleared whatever the
    // answer.
    doc->creating = 1;
    const int16_t answer = text_dlg_open(doc);
    doc->creating = 0;
    return answer;
}

const ClipTextHooks hooks = {
    TEXT_ATTR_STORED_SIZE,  // run_size
    TEXT_LINE_STORED_SIZE,  // line_size
    put_records,            // put_records
    take_records,           // take_records
    text_count_lines,       // count_lines
    open_new,               // open_new
};

}  // namespace

const ClipTextHooks* text_clip_hooks()
{
    return &hooks;
}

void clip_copy_text(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !st->text || !(st->flags & TEDIT_SELECTION)) return;
    // The caret may stand on either side of the anchor: caret 7 and anchor 3 give 3 to 7, four
    // characters.
    const int from = std::clamp(std::min(st->caret, st->anchor), 0, st->count);
    const int to = std::clamp(std::max(st->caret, st->anchor), 0, st->count);
    if (to <= from) return;
    clip_put_text(std::string(st->text + from, size_t(to - from)));
}

void clip_paste_text(DocContext* doc)
{
    if (!tedit_state(doc)) return;
    const std::string s = clip_take_text();
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Dropping the CR of a CR LF pair leaves its LF to become the single CR: "a\r\nb\n" turns
        // into "a\rb\r", then "a\rb" once trailing CRs are cut.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i] == '\n' ? '\r' : s[i];
    }
    while (!out.empty() && out.back() == '\r') out.pop_back();
    // Text of nothing but line ends is empty by now and inserts nothing.
    if (out.empty()) return;
    tedit_insert_text(doc, 0, out.c_str());
    tedit_place_caret(doc);
}
