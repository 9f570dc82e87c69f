// The conversion loop: name clashes with existing targets are settled
// first (an existing file is replaced only when the user says so), then
// the items are converted one by one with progress and a way to stop
// between items, and one note at the end says that it finished, how many
// files were written and what failed.
#include "fontconv/fconv.h"

#include "core/dlg.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvtype.h"

#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// How an item stands after the clash pass.
enum class Clash { NONE, UNREADABLE };

struct Loop {
    WINDOW task = NULL_WIN;
    FconvState* s = nullptr;
    int n = 0;
    std::vector<Clash> clash;           // per row
    std::vector<std::string> replaced;  // per row: the existing file (of a name in other case) it replaces
    std::vector<std::string> failures;  // "name: reason"
    std::vector<std::string> notes;     // "name: note" of items converted
    std::set<std::string> claimed;      // the target paths (in small letters) of the items kept so far
    int written = 0;                    // files the converters wrote
};

std::string with_slash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

const std::string& dir_of_type(const FconvState* s, int type)
{
    return fconv_types[type].target_dir == FCONV_TARGET_LOGOS ? s->logos_dir : s->fonts_dir;
}

std::string target_path(const FconvState* s, int type, const char* target)
{
    return dir_of_type(s, type) + target + fconv_types[type].extension;
}

// The existing file that the target would be: font and logo names are one
// whatever the case of their letters (the main program lists them in
// capitals). Empty when there is none.
std::string existing_target(const FconvState* s, int type, const char* target)
{
    const std::string found = os_path_any_case(target_path(s, type, target).c_str());
    return os_path_info(found.c_str()).exists ? found : std::string();
}

FconvExchange read_row(int row)
{
    fconv_send(FCONV_EV_READ, row);
    return fconv_state()->record;
}

// Whether an existing target is replaced: the converter's yes/no box,
// whose default "No" keeps the file (as Escape and its close box do).
bool replace_asked(const std::string& target)
{
    const std::string text = fconv_string(FCONV_STR_REPLACE) + "\n" + target;
    return dlg_yes_no_res(fconv_dialog_id(FCONV_DLG_YES_NO), 0, "%s", text.c_str()) == 1;
}

// One name for a target path whatever the case of its letters: two items
// of a run whose targets have it would write one file.
std::string claim_key(const FconvState* s, int type, const char* target)
{
    std::string key = target_path(s, type, target);
    for (char& c : key) c = char(std::tolower((unsigned char)c));
    return key;
}

// The rename dialog for a target that exists or that an earlier item of
// the run writes already, until the name given is neither another item's
// nor a file's, or names a file the user agrees to replace: 0 skip the
// item, 1 convert it under its name, 2 under the new name (in the
// exchange record). An OK on the name as it was overwrote the existing
// font (and the spacing table edited in it) without a word; an OK on the
// name of an earlier item wrote the second font over the first.
int settle_clash(Loop& L, int row, const FconvExchange& rec, bool claimed)
{
    FconvRename r{};
    std::snprintf(r.button1, sizeof r.button1, "%s", fconv_string(FCONV_STR_OK).c_str());
    std::snprintf(r.button2, sizeof r.button2, "%s", fconv_string(FCONV_STR_SKIP).c_str());
    std::snprintf(r.source, sizeof r.source, "%s", rec.source);
    std::snprintf(r.target, sizeof r.target, "%s", rec.target);
    r.type = int16_t(rec.type);
    for (;;) {
        std::snprintf(r.prompt, sizeof r.prompt, "%s",
                      fconv_string(claimed ? FCONV_STR_CLAIMED : FCONV_STR_EXISTS).c_str());
        if (fconv_rename_dialog(&r) != 1) return 0;
        claimed = L.claimed.count(claim_key(L.s, rec.type, r.target)) > 0;
        if (claimed) continue;
        const std::string existing = existing_target(L.s, rec.type, r.target);
        L.replaced[size_t(row)] = existing;
        if (existing.empty() || replace_asked(existing)) break;
    }
    if (std::strcmp(r.target, rec.target) == 0) return 1;
    std::snprintf(fconv_state()->record.target, sizeof r.target, "%s", r.target);
    return 2;
}

void clash_pass(Loop& L)
{
    for (int i = 0; i < L.n; ++i) {
        const FconvExchange rec = read_row(i);
        if (rec.type < 0 || rec.type >= FCONV_TYPES) continue;
        const bool claimed = L.claimed.count(claim_key(L.s, rec.type, rec.target)) > 0;
        const std::string target = existing_target(L.s, rec.type, rec.target);
        if (!claimed && target.empty()) {
            L.claimed.insert(claim_key(L.s, rec.type, rec.target));
            continue;
        }
        if (!claimed) {
            FILE* f = os_fopen(target.c_str(), "rb");
            if (!f) {
                // Never overwrite what cannot even be read: report it instead.
                L.clash[size_t(i)] = Clash::UNREADABLE;
                continue;
            }
            std::fclose(f);
        }
        const int answer = settle_clash(L, i, rec, claimed);
        if (answer == 0) {
            fconv_send(FCONV_EV_REMOVE, i);
            L.clash.erase(L.clash.begin() + i);
            L.replaced.erase(L.replaced.begin() + i);
            --i;
            --L.n;
            continue;
        }
        if (answer == 2) fconv_send(FCONV_EV_REPLACE, i);
        L.claimed.insert(claim_key(L.s, rec.type, fconv_state()->record.target));
    }
}

// Creates a missing target directory with its parents, as the main
// program's own directories are created on first use.
void make_dirs(const std::string& dir)
{
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (!os_path_info(part.c_str()).exists) os_mkdir(part.c_str(), 0755);
    }
}

void convert_item(Loop& L, int i)
{
    const FconvExchange rec = read_row(i);
    const std::string name = rec.source;
    if (L.clash[size_t(i)] == Clash::UNREADABLE) {
        const std::string target = existing_target(L.s, rec.type, rec.target);
        L.failures.push_back(name + ": " + fconv_string(FCONV_STR_UNREADABLE) + " " + target);
        return;
    }
    if (rec.type < 0 || rec.type >= FCONV_TYPES) return;
    std::string source = name;
    if (rec.type == FCONV_TYPE_OLD_FONT) source = source.substr(0, source.find('.'));  // its converter wants the base
    source = L.s->source_dir + source;
    const std::string target = target_path(L.s, rec.type, rec.target);
    FconvConverter convert = fconv_converter(rec.type);
    if (!convert) {
        L.failures.push_back(name + ": " + fconv_string(FCONV_STR_NOT_YET) + " (" + fconv_types[rec.type].long_name +
                             ")");
        return;
    }
    if (rec.type != FCONV_TYPE_OLD_FONT && !os_path_info(source.c_str()).exists) {
        L.failures.push_back(name + ": " + fconv_string(FCONV_STR_SOURCE_MISSING));
        return;
    }
    make_dirs(dir_of_type(L.s, rec.type));
    std::string why;
    const int r = convert(source.c_str(), target.c_str(), &why);
    if (r == FCONV_NOTED)
        L.notes.push_back(name + ": " + why);
    else if (r != 0)
        L.failures.push_back(name + ": " + why);
    if (r != 0 && r != FCONV_NOTED) return;
    ++L.written;
    // The new file takes the place of the one whose name differs only in
    // case: one name, one file.
    const std::string& replaced = L.replaced[size_t(i)];
    if (!replaced.empty() && replaced != target) os_remove(replaced.c_str());
}

// The end of a conversion, said once: that it finished (or stopped), the
// number of files written, then every item that failed and every item
// converted with a note.
void report(const Loop& L, bool stopped)
{
    std::string text = fconv_string(stopped ? FCONV_STR_STOPPED : FCONV_STR_FINISHED) + " " + std::to_string(L.written);
    if (!L.failures.empty()) {
        text += "\n\n" + fconv_string(FCONV_STR_NOT_CONVERTED);
        for (const std::string& f : L.failures) text += "\n" + f;
    }
    if (!L.notes.empty()) {
        text += "\n\n" + fconv_string(FCONV_STR_NOTED);
        for (const std::string& n : L.notes) text += "\n" + n;
    }
    if (L.failures.empty() && L.notes.empty())
        xvt_dm_post_note("%s", text.c_str());
    else
        xvt_dm_post_warning("%s", text.c_str());
}

}  // namespace

void fconv_convert_all(WINDOW task)
{
    FconvState* s = fconv_state();
    if (!s->main_dlg) return;
    Loop L;
    L.task = task;
    L.s = s;
    s->abort = false;
    fconv_send(FCONV_EV_RUNNING, 1);
    L.n = int(fconv_send(FCONV_EV_COUNT, 0));
    if (task) {
        xvt_menu_set_item_enabled(task, FCONV_M_START, false);
        xvt_menu_update(task);
    }
    s->source_dir = with_slash(s->source_dir);
    s->fonts_dir = with_slash(s->fonts_dir);
    s->logos_dir = with_slash(s->logos_dir);
    fconv_send(FCONV_EV_DESELECT, -1);
    L.clash.assign(size_t(L.n > 0 ? L.n : 0), Clash::NONE);
    L.replaced.assign(L.clash.size(), std::string());
    clash_pass(L);
    int i = 0;
    for (; i < L.n && !s->abort; ++i) {
        fconv_send(FCONV_EV_SELECT, i);
        xvt_app_process_pending_events();
        convert_item(L, i);
        fconv_send(FCONV_EV_DESELECT, i);
        fconv_progress(-1);
    }
    fconv_send(FCONV_EV_RUNNING, 0);
    if (task && xvt_vobj_is_valid(task)) {
        xvt_menu_set_item_enabled(task, FCONV_M_START, true);
        xvt_menu_update(task);
    }
    xvt_app_process_pending_events();
    report(L, i < L.n);
}
