// The gradient editor's blend-file buttons: "Öffnen" reads a blend file
// into the working copy (the open dialog previews the blend's picture),
// "Speichern" writes the working copy as one. Both dialogs start in the
// folder last used for blends ("BLENDDIR", by default the data
// directory's "Blends").
#include "colour/blend.h"
#include "colour/gradedit.h"
#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "docfile/filedlg.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* KEY_BLENDDIR = "BLENDDIR";

// "Farbverlauf (*.cbl)|*.cbl|Alle Dateien (*.*)|*.*|"
std::string filter()
{
    char blend[256] = "", all[256] = "";
    sys_load_string_n(GRAD_STR_BLEND_FILTER, blend, sizeof blend);
    sys_load_string_n(GRAD_STR_ALL_FILES, all, sizeof all);
    return std::string(blend) + all;
}

// A file specification in the blend folder.
FILE_SPEC in_blend_dir()
{
    FILE_SPEC fs{};
    DIRECTORY def{};
    const std::string blends = std::string(app_get_data_dir()) + "/Blends";
    xvt_fsys_convert_str_to_dir(blends.c_str(), &def);
    ini_read_dir(app_get_ini_section(), KEY_BLENDDIR, &fs.dir, &def);
    if (!fs.dir.path[0]) fs.dir = def;
    return fs;
}

std::string path_of(const FILE_SPEC& fs)
{
    char path[1300] = "";
    if (!xvt_fsys_convert_fspec_to_str(&fs, path, sizeof path)) return std::string();
    return path;
}

int32_t blend_preview(const char* path, WINDOW)
{
    return path ? grad_read_blend_preview(path) : -1;
}

void redraw_after_read(GradEditorState* st)
{
    grad_erase_strips(st);
    grad_draw_stops(st, false);
    grad_draw_bar(st);
    grad_show_position(st);
    grad_modes[st->work().head.mode].render(st->ctx->doc, nullptr, &st->work(), GRADF_DIALOG, st->dlg);
    st->restore_stops = st->work().head.stop_count;
    st->restore_markers = st->work().head.marker_count;
    st->restore = st->work().stops;
}

}  // namespace

void grad_blend_open(GradEditorState* st)
{
    FILE_SPEC fs = in_blend_dir();
    const std::string f = filter();
    FileDialogOptions options;
    options.flags = FDO_PREVIEW | FDO_PREVIEW_ON | FDO_OPEN_TEXTS;
    options.preview = blend_preview;
    if (filedlg_open(&fs, FdText(""), FdText(f.c_str()), nullptr, &options, nullptr) != 2) return;
    ini_write_dir(app_get_ini_section(), KEY_BLENDDIR, &fs.dir);
    int32_t selected = 0;
    const int rc = grad_open_blend(path_of(fs).c_str(), &st->work(), &selected);
    if (rc == 0) dlg_message_res(BLEND_STR_READ_FAILED);
    if (rc == 1) {
        st->kept_id = selected;
        grad_stop_layout(st);
        grad_stop_sort(st);
    }
    redraw_after_read(st);
}

void grad_blend_save(GradEditorState* st)
{
    FILE_SPEC fs = in_blend_dir();
    const std::string f = filter();
    FileDialogOptions options;
    options.flags = FDO_PREVIEW | FDO_SAVE_TEXTS;
    if (filedlg_save(&fs, FdText(""), FdText(f.c_str()), nullptr, &options) != 2) return;
    ini_write_dir(app_get_ini_section(), KEY_BLENDDIR, &fs.dir);
    if (grad_save_blend(path_of(fs).c_str(), st->ctx->doc, &st->work()) == 1) return;
    // the file's name without its folder and extension
    std::string name = fs.name;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    dlg_message_res_value(BLEND_STR_SAVE_FAILED, name.c_str());
}
