// The undo stack of a document: its entries, the temporary file that holds
// their records, the limit of 250 entries with the compaction of the file,
// nested stacks, the undo and redo walk with its hook and the texts of the
// Undo and Redo menu items. What the records hold and how they are
// restored is document/undorec.cpp.
//
// The data of the entries is never kept in memory: each command appends its
// record to the stack's temporary file, and an entry only remembers where
// its record and its sections begin. A step whose record cannot be read
// back is lost and reported; the rest of the history stays.
#include "document/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/dlg.h"
#include "core/log.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/group.h"
#include "document/object.h"
#include "core/tempfile.h"
#include "core/workfile.h"
#include "document/undofile.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

UndoIo undo_io;

// Menu item formats (Undo plain, Undo with name, Redo plain, Redo with name)
// and the cached names of the last actions shown.
static std::string g_menu_formats[4];
static intptr_t g_cached_action[2] = {-1, -1};
static std::string g_cached_name[2];
// The point editor's slot (undo_set_point_history).
static UndoPointHistoryFn g_point_history = nullptr;

static constexpr int32_t kCompactFirstOffset = 5000000;
static constexpr int32_t kCompactMinBytes = 1000000;
static constexpr size_t kCompactBuffer = 65000;

// Texts of the string table.
static constexpr int kStrUndoFailed = 2042;   // "Kann UNDO nicht beenden !"
static constexpr int kStrRedoFailed = 2043;   // "Kann REDO nicht beenden !"
static constexpr int kStrMenuFormats = 5000;  // four: Undo, Undo with a name, Redo, Redo with a name
// The longest action name shown.
static constexpr size_t kMaxActionName = 50;
// The document's interaction state while the point editor takes points
// one by one: the menu items then walk its own point history.
static constexpr int32_t kInteractionPointInput = 14;

// ---------------------------------------------------------------------------
// The stack's file.

UndoStack* undo_stack_of(DocContext* doc)
{
    return doc ? doc->undo : nullptr;
}

int64_t undo_file_pos(UndoStack* st)
{
    if (!st || st->fd < 0) return -1;
    return static_cast<int64_t>(lseek(st->fd, 0, SEEK_CUR));
}

bool undo_file_seek(UndoStack* st, int64_t pos)
{
    if (!st || st->fd < 0 || pos < 0) return false;
    return lseek(st->fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(pos);
}

int64_t undo_file_size(UndoStack* st)
{
    struct stat sb;
    if (!st || st->fd < 0 || fstat(st->fd, &sb) != 0) return -1;
    return static_cast<int64_t>(sb.st_size);
}

bool undo_file_write(UndoStack* st, const void* data, size_t n)
{
    if (!st || st->fd < 0) {
        undo_io.write_failed = true;
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::write(st->fd, p, n);
        if (w <= 0) {
            undo_io.write_failed = true;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool undo_file_read(UndoStack* st, void* data, size_t n)
{
    if (!st || st->fd < 0) return false;
    uint8_t* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::read(st->fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Messages.

static void show_message_res(int id)
{
    dlg_message_res(id);
}

void undo_report_lost_step(const char* what)
{
    dlg_message("%s", what);
}

// ---------------------------------------------------------------------------
// Stack.

// Turns a menu format text into its title pattern: "%c" becomes the tab,
// "%%" one percent sign; other characters stay. No format string from a
// resource ever reaches a printf.
static std::string expand_format(const std::string& f)
{
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size()) {
            if (f[i + 1] == 'c') {
                out += '\t';
                ++i;
                continue;
            }
            if (f[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += f[i];
    }
    return out;
}

// The title with "%s" replaced by the name.
static std::string with_name(const std::string& pattern, const std::string& name)
{
    const size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

void undo_create(DocContext* doc)
{
    if (!doc) return;
    UndoStack* st = static_cast<UndoStack*>(std::calloc(1, sizeof(UndoStack)));
    if (!st) {
        dlg_no_memory();
        return;
    }
    st->entries = static_cast<UndoEntry*>(std::calloc(UNDO_MAX_ENTRIES + 1, sizeof(UndoEntry)));
    if (!st->entries) {
        std::free(st);
        dlg_no_memory();
        return;
    }
    st->fd = sys_create_temp_file(st->file_name);
    if (st->fd < 0) {
        st->fd = -1;
        st->file_name[0] = 0;
    }
    doc->undo = st;
    g_cached_action[0] = g_cached_action[1] = -1;
    for (int i = 0; i < 4; ++i) g_menu_formats[i] = expand_format(sys_load_text(kStrMenuFormats + i));
}

namespace {

// Whether the stack's file holds the name as a stored text: its bytes in
// any case with a NUL after them (stored texts are fields of a fixed
// length, filled with NULs; what stands before a field is another field's,
// so a longer name that ends so counts too). Read a block at a time, each
// beginning with the last bytes of the one before.
bool file_holds_name(int fd, const std::string& lower)
{
    const size_t n = lower.size();
    std::vector<char> buf(std::max<size_t>(size_t(1) << 16, 2 * (n + 1)));
    size_t keep = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, buf.data() + keep, buf.size() - keep, at);
        if (r <= 0) return false;
        const size_t len = keep + size_t(r);
        for (size_t i = 0; i + n < len; ++i) {
            if (buf[i + n] != 0) continue;
            bool same = true;
            for (size_t k = 0; k < n && same; ++k)
                same = char(std::tolower(static_cast<unsigned char>(buf[i + k]))) == lower[k];
            if (same) return true;
        }
        at += r;
        // A name whose NUL was not read yet starts in the last n bytes.
        keep = std::min(len, n);
        std::memmove(buf.data(), buf.data() + len - keep, keep);
    }
}

}  // namespace

bool undo_keeps_name(const DocContext* doc, const char* name)
{
    if (!doc || !name || !*name) return false;
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const UndoStack* st = doc->undo; st; st = st->outer)
        if (st->fd >= 0 && file_holds_name(st->fd, lower)) return true;
    return false;
}

void undo_destroy(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return;
    if (st->fd != -1) ::close(st->fd);
    doc_remove_tempfile(st->file_name);
    std::free(st->entries);
    std::free(st);
    doc->undo = nullptr;
}

void undo_push_stack(DocContext* doc)
{
    if (!doc) return;
    UndoStack* outer = doc->undo;
    undo_create(doc);
    if (doc->undo && doc->undo != outer)
        doc->undo->outer = outer;
    else
        doc->undo = outer;
}

void undo_pop_stack(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return;
    UndoStack* outer = st->outer;
    undo_destroy(doc);
    doc->undo = outer;
}

int undo_refresh_ui(DocContext* doc)
{
    doc_status_changed(doc);
    doc_menu_state(doc);
    return 0;
}

void undo_cleanTempfile(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || st->fd < 0) return;
    const int64_t P = st->entries[0].offsets[0];
    if (P < kCompactFirstOffset) return;
    const int64_t end = undo_file_pos(st);
    const int64_t B = end - P;
    if (B < kCompactMinBytes) return;
    size_t size = kCompactBuffer;
    uint8_t* buf = nullptr;
    while (!(buf = static_cast<uint8_t*>(std::malloc(size))) && size > 1) size /= 2;
    if (!buf) return;
    log_trace("***  undo_cleanTempfile");
    log_trace("     stack[0].fPtr: %ld", static_cast<long>(P));
    log_trace("     bytes2copy: %ld", static_cast<long>(B));
    log_trace("     bufferSize: %ld", static_cast<long>(size));
    int64_t src = P, dst = 0, left = B;
    bool ok = true;
    while (left > 0 && ok) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(size)));
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(st->fd, buf + got, n - got, static_cast<off_t>(src + got));
            if (r <= 0) {
                ok = false;
                break;
            }
            got += static_cast<size_t>(r);
        }
        size_t put = 0;
        while (ok && put < n) {
            const ssize_t w = ::pwrite(st->fd, buf + put, n - put, static_cast<off_t>(dst + put));
            if (w <= 0) {
                ok = false;
                break;
            }
            put += static_cast<size_t>(w);
        }
        src += static_cast<int64_t>(n);
        dst += static_cast<int64_t>(n);
        left -= static_cast<int64_t>(n);
    }
    std::free(buf);
    if (!ok) {
        // The copy broke off: the offsets still point where the data are,
        // so leave them and the position as they were.
        undo_file_seek(st, end);
        return;
    }
    undo_file_seek(st, B);
    for (int i = 0; i < st->count; ++i)
        for (int32_t& off : st->entries[i].offsets)
            if (off != -1) off = static_cast<int32_t>(off - P);
}

int undo_push(DocContext* doc, intptr_t action, UndoRestoreFn restore)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return -1;
    if (st->count + 1 > UNDO_MAX_ENTRIES) {
        std::memmove(&st->entries[0], &st->entries[1], sizeof(UndoEntry) * (UNDO_MAX_ENTRIES - 1));
        std::memset(&st->entries[UNDO_MAX_ENTRIES - 1], 0, sizeof(UndoEntry) * 2);
        st->count = UNDO_MAX_ENTRIES - 1;
        undo_cleanTempfile(doc);
    }
    UndoEntry& e = st->entries[st->count];
    e.action = action;
    e.restore = restore;
    const int64_t pos = undo_file_pos(st);
    e.offsets[0] = pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
    for (int i = 1; i < 6; ++i) e.offsets[i] = -1;
    st->count++;
    st->redo_limit = st->count;
    undo_io.write_failed = false;
    return undo_refresh_ui(doc);
}

int32_t undo_mark(DocContext* doc, int n)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || st->count <= 0 || n < 0 || n > 5) return -1;
    const int64_t pos = undo_file_pos(st);
    const int32_t v = pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
    st->entries[st->count - 1].offsets[n] = v;
    return v;
}

// Positions the file at section n of the entry being restored. A mark that
// was never set, or a seek that fails, loses this step: the restore stops
// and the caller drops the entry and tells the user.
int undo_seek_section(DocContext* doc, int n)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || n < 0 || n > 5 || st->count < 0 || st->count > UNDO_MAX_ENTRIES) {
        undo_io.read_failed = true;
        return -1;
    }
    const int32_t off = st->entries[st->count].offsets[n];
    if (off == -1 || !undo_file_seek(st, off)) {
        if (!undo_io.read_failed) undo_report_lost_step("undo seek failure");
        undo_io.read_failed = true;
        return -1;
    }
    return 0;
}

void undo_seek(DocContext* doc, int n)
{
    undo_seek_section(doc, n);
}

void undo_reset(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return;
    st->count = 0;
    st->redo_limit = 0;
    undo_file_seek(st, 0);
    undo_refresh_ui(doc);
}

void undo_drop_top(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st || st->count == 0) return;
    st->count--;
    st->redo_limit = st->count;
    undo_file_seek(st, st->entries[st->count].offsets[0]);
    undo_refresh_ui(doc);
}

UndoHookFn undo_set_hook(DocContext* doc, UndoHookFn hook)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return nullptr;
    UndoHookFn old = st->hook;
    st->hook = hook;
    return old;
}

// The end of entry i's record: the next entry's start, or the file's end.
static int64_t record_end(UndoStack* st, int i)
{
    if (i + 1 < st->redo_limit && st->entries[i + 1].offsets[0] >= 0) return st->entries[i + 1].offsets[0];
    return undo_file_size(st);
}

// Removes entry i (a step whose record cannot be read) and closes the gap.
static void lose_entry(UndoStack* st, int i)
{
    if (i < 0 || i >= st->redo_limit) return;
    std::memmove(&st->entries[i], &st->entries[i + 1], sizeof(UndoEntry) * static_cast<size_t>(st->redo_limit - i - 1));
    std::memset(&st->entries[st->redo_limit - 1], 0, sizeof(UndoEntry));
    st->redo_limit--;
    if (st->count > st->redo_limit) st->count = st->redo_limit;
}

static int16_t run_restore(DocContext* doc, UndoStack* st, UndoEntry* e, int mode)
{
    undo_io.read_failed = false;
    undo_io.read_limit = record_end(st, st->count);
    int16_t ok = 0;
    if (e->restore) ok = e->restore(doc, e, mode);
    undo_io.read_limit = -1;
    return ok;
}

int undo_undo(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return -1;
    if (st->busy) return st->busy;
    st->busy = 1;
    if (st->hook) st->hook(doc, UNDO_HOOK_START, &st->entries[st->count]);
    if (st->count == 0) {
        st->busy = 0;
        return -1;
    }
    // The end of the valid records: where the next command writes while
    // this entry stays undoable.
    const int64_t behind = undo_file_pos(st);
    st->count--;
    UndoEntry* e = &st->entries[st->count];
    const int32_t start = e->offsets[0];
    undo_file_seek(st, start);
    if (st->hook) st->hook(doc, UNDO_HOOK_UNDO_BEFORE, e);
    const int16_t ok = run_restore(doc, st, e, UNDO_MODE_UNDO);
    bool kept = false;
    if (undo_io.read_failed) {
        // The step cannot be read back: it is lost, the rest stays.
        lose_entry(st, st->count);
        undo_report_lost_step("undo read failure: one step is lost");
    } else if (!ok) {
        st->count++;
        kept = true;
        show_message_res(kStrUndoFailed);
    }
    if (st->hook) st->hook(doc, UNDO_HOOK_UNDO_AFTER, undo_io.read_failed ? nullptr : e);
    // Only an entry really undone may be overwritten by the next command.
    undo_file_seek(st, kept ? behind : start);
    undo_io.read_failed = false;
    doc_set_modified(doc, 1);
    undo_refresh_ui(doc);
    st->busy = 0;
    return 0;
}

int undo_redo(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!st) return 0;
    if (st->busy) return st->busy;
    st->busy = 1;
    if (st->count == st->redo_limit) {
        st->busy = 0;
        return 0;
    }
    UndoEntry* e = &st->entries[st->count];
    const int64_t remembered = undo_file_pos(st);
    undo_file_seek(st, e->offsets[0]);
    if (st->hook) st->hook(doc, UNDO_HOOK_REDO_BEFORE, e);
    const int16_t ok = run_restore(doc, st, e, UNDO_MODE_REDO);
    if (undo_io.read_failed) {
        lose_entry(st, st->count);
        undo_file_seek(st, remembered);
        undo_report_lost_step("undo read failure: one step is lost");
    } else if (ok) {
        st->count++;
    } else {
        st->redo_limit = st->count;
        undo_file_seek(st, remembered);
        show_message_res(kStrRedoFailed);
    }
    if (st->hook) st->hook(doc, UNDO_HOOK_REDO_AFTER, undo_io.read_failed ? nullptr : e);
    undo_io.read_failed = false;
    doc_set_modified(doc, 1);
    undo_refresh_ui(doc);
    st->busy = 0;
    return 0;
}

static std::string action_name(intptr_t action)
{
    if (action >= UNDO_ACTION_NAMED) {
        const char* p = reinterpret_cast<const char*>(action);
        return std::string(p, strnlen(p, kMaxActionName));
    }
    std::string s = sys_load_text(static_cast<int>(UNDO_ACTION_NAMES + action));
    if (s.size() > kMaxActionName) s.resize(kMaxActionName);
    return s;
}

static const std::string& cached_name(int item, intptr_t action)
{
    if (g_cached_action[item] != action) {
        g_cached_action[item] = action;
        g_cached_name[item] = action_name(action);
    }
    return g_cached_name[item];
}

void undo_set_point_history(UndoPointHistoryFn fn)
{
    g_point_history = fn;
}

void undo_menu_texts(DocContext* doc)
{
    UndoStack* st = undo_stack_of(doc);
    if (!doc || !st || !doc->window) return;
    WINDOW win = static_cast<WINDOW>(doc->window);
    char probe[8];
    if (!xvt_menu_get_item_title(win, UNDO_MENU_UNDO, probe, sizeof(probe)) ||
        !xvt_menu_get_item_title(win, UNDO_MENU_REDO, probe, sizeof(probe)))
        return;
    bool can_undo, can_redo;
    intptr_t undo_action = 0, redo_action = 0;
    if (doc->interaction == kInteractionPointInput) {
        int32_t pos = 0, end = 0;
        if (g_point_history) g_point_history(doc, &pos, &end);
        can_undo = pos != 0;
        can_redo = end != pos;
        undo_action = redo_action = UNDO_ACTION_SET_POINT;
    } else {
        can_undo = st->count != 0;
        can_redo = st->count != st->redo_limit;
        if (can_undo) undo_action = st->entries[st->count - 1].action;
        if (can_redo) redo_action = st->entries[st->count].action;
    }
    if (can_undo) {
        xvt_menu_set_item_title(win, UNDO_MENU_UNDO, with_name(g_menu_formats[1], cached_name(0, undo_action)).c_str());
        doc->doc_flags |= DOC_CAN_UNDO;
    } else {
        xvt_menu_set_item_title(win, UNDO_MENU_UNDO, g_menu_formats[0].c_str());
        doc->doc_flags &= ~DOC_CAN_UNDO;
    }
    if (can_redo) {
        xvt_menu_set_item_title(win, UNDO_MENU_REDO, with_name(g_menu_formats[3], cached_name(1, redo_action)).c_str());
        doc->doc_flags |= DOC_CAN_REDO;
    } else {
        xvt_menu_set_item_title(win, UNDO_MENU_REDO, g_menu_formats[2].c_str());
        doc->doc_flags &= ~DOC_CAN_REDO;
    }
}

int32_t undo_blocks_of(DocContext* doc, DocObject* obj)
{
    int32_t n = 1;
    if (obj->type == OBJ_GROUP) n += grp_count_members(doc, obj);
    if ((obj->flags & OBJF_PAIR_MASTER) && obj->partner) ++n;
    return n;
}
