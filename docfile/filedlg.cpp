#include "docfile/filedlg.h"

#include "core/dlg.h"
#include "core/pending.h"
#include "platform/os/ostrash.h"
#include "plot/sendfile.h"

#include <string>
#include <vector>

namespace {

// A filter text "name|pattern|name|pattern|" as the toolkit's filters.
std::vector<std::string> filter_parts(int filter)
{
    std::vector<std::string> parts;
    if (filter < 0) return parts;
    char text[256] = "";
    sys_load_string_n(filter, text, sizeof text);
    std::string cur;
    for (const char* c = text; *c; ++c) {
        if (*c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *c;
        }
    }
    return parts;
}

int answer_of(FL_STATUS st)
{
    return st == FL_OK ? 2 : st == FL_CANCEL ? 1 : 0;
}

}  // namespace

int filedlg_init()
{
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(app_native_hook));
    return 0;
}

void app_native_hook(WINDOW, const EVENT*)
{
    sendfile_check_finished();
}

// Not built yet: the program's own file dialogs (templates, preview, the
// extra list). Until they are, the toolkit's choosers stand in.
int filedlg_open(FILE_SPEC* spec, int title, int filter)
{
    PENDING_COMPONENT("filedlg");
    if (!spec) return 0;
    char text[256] = "";
    sys_load_string_n(title, text, sizeof text);
    const std::vector<std::string> parts = filter_parts(filter);
    std::vector<XVT_FILE_FILTER> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    if (filters.empty()) return answer_of(xvt_dm_post_file_open(spec, text));
    int index = 0;
    return answer_of(xvt_dm_post_file_open_filtered(spec, text, filters.data(), int(filters.size()), &index));
}

int filedlg_save(FILE_SPEC* spec, int title, int)
{
    PENDING_COMPONENT("filedlg");
    if (!spec) return 0;
    char text[256] = "";
    sys_load_string_n(title, text, sizeof text);
    return answer_of(xvt_dm_post_file_save(spec, text));
}

int filedlg_recycle_files(const char* path)
{
    if (!path || !*path) return -10;
    return os_trash_file(path) == 0 ? 0 : -20;
}

int filedlg_delfiles_setup(int, int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_run(int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_free(int, int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}
