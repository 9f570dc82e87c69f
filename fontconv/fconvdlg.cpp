// The converter's directory chooser and AFM open dialog.
#include "fontconv/fconvdlg.h"

#include "fontconv/fconv.h"

#include <cstdio>
#include <cstring>

namespace {

// The top-level window of whatever has the focus, to be brought back to
// the front when a chooser closes.
WINDOW focus_owner()
{
    WINDOW w = xvt_scr_get_focus_vobj();
    while (w && xvt_vobj_is_valid(w)) {
        WIN_TYPE t = xvt_vobj_get_type(w);
        // A type from WC_PUSHBUTTON to WC_PICTURE sends the walk on to the parent, so focus on a
        // push button yields the window that holds it. A null or no longer valid handle ends the
        // walk with NULL_WIN, which restore_focus ignores.
        if (t < WC_PUSHBUTTON || t > WC_PICTURE) return w;
        w = xvt_vobj_get_parent(w);
    }
    return NULL_WIN;
}

void restore_focus(WINDOW w)
{
    if (w && xvt_vobj_is_valid(w)) xvt_vobj_raise(w);
}

int result_of(FL_STATUS st)
{
    if (st == FL_OK) return FCONV_DLG_OK;
    if (st == FL_CANCEL) return FCONV_DLG_CANCEL;
    // The text goes in as an argument of "%s", so a percent sign in a translation is shown as it
    // stands.
    xvt_dm_post_error("%s", fconv_string(FCONV_STR_DIALOG_ERROR).c_str());
    return FCONV_DLG_ERROR;
}

}  // namespace

int fconv_dir_dialog(DIRECTORY* dir, const char* title, char* result, size_t size)
{
    if (!dir) return FCONV_DLG_ERROR;
    WINDOW owner = focus_owner();
    // The chooser works on a copy, so *dir keeps its value on cancel or error.
    DIRECTORY chosen = *dir;
    int r = result_of(xvt_dm_post_dir_sel(&chosen, title ? title : ""));
    restore_focus(owner);
    if (r != FCONV_DLG_OK) return r;
    *dir = chosen;
    if (result && size > 0) {
        std::string path = chosen.path;
        // The length test keeps the root "/" whole, while "/fonts/" becomes "/fonts".
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        std::snprintf(result, size, "%s", path.c_str());
    }
    return r;
}

int fconv_file_dialog(FILE_SPEC* fs, const char* title, const char* filter, int* index)
{
    if (!fs) return FCONV_DLG_ERROR;
    const auto pairs = fconv_build_filter(filter, fs);
    std::vector<XVT_FILE_FILTER> filters;
    // These c_str() pointers stay good only while pairs lives unchanged, so it must outlast the
    // chooser call below.
    for (const auto& [description, patterns] : pairs) filters.push_back({description.c_str(), patterns.c_str()});
    WINDOW owner = focus_owner();
    FILE_SPEC chosen = *fs;
    int r = result_of(
        xvt_dm_post_file_open_filtered(&chosen, title ? title : "", filters.data(), int(filters.size()), index));
    restore_focus(owner);
    if (r != FCONV_DLG_OK) return r;
    const char* dot = std::strrchr(chosen.name, '.');
    // "a.old.AFM" gives "AFM"; an extension longer than the field is cut to fit, with its
    // terminator.
    std::snprintf(chosen.type, sizeof chosen.type, "%s", dot ? dot + 1 : "");
    *fs = chosen;
    return r;
}

std::vector<std::pair<std::string, std::string>> fconv_build_filter(const char* filter, const FILE_SPEC* fs)
{
    std::string text;
    if (filter && *filter) {
        text = filter;
    } else if (fs && fs->type[0]) {
        // The length is bounded by the field, so a type that fills it without a terminating zero
        // is still read correctly.
        std::string ext(fs->type, strnlen(fs->type, sizeof fs->type));
        text = "(*." + ext + ")|*." + ext + "|";
    } else {
        text = "(*.*)|*.*|";
    }
    // The last character separates the parts.
    const char sep = text.back();
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != sep) continue;
        parts.push_back(text.substr(from, i - from));
        from = i + 1;
    }
    if (from < text.size()) parts.push_back(text.substr(from));
    std::vector<std::pair<std::string, std::string>> out;
    // A last part without a partner is dropped: "A|*.a|B|" yields only the pair "A", "*.a".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}
