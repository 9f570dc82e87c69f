// The converter's application: start and end, settings, languages, string
// and dialog resources of the language, target directories, the menu
// commands and the progress bar.
#include "fontconv/fconv.h"

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "fontconv/fconvtype.h"
#include "fontconv/t1.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/res.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The converter's resources (fontconv/*.res), compiled in by its build.
extern const XvtResFile fconv_res_files[];
extern const size_t fconv_res_files_count;

namespace {

constexpr const char* SECTION = "Morvek-FontConverter";
constexpr const char* SETTINGS_FILE = "MORVEK5.INI";
constexpr const char* KEY_LANGUAGE = "Language";
constexpr const char* KEY_SOURCE = "SourceDir";
constexpr int BASE_STEP = 1000;
constexpr int ITEM_ARRAY_TYPE = 1;
constexpr long FIXED_FONT_SIZE = 8;
constexpr COLOR BAR_COLOR = XVT_MAKE_COLOR(128, 128, 128);
// Where the task window stands and how much room it gives the main dialog.
constexpr short TASK_LEFT = 40, TASK_TOP = 40, TASK_MARGIN = 16, TASK_MENU = 30;

// The one state of the program. It is assigned afresh in place at the start and at the end, so the
// pointer fconv_state hands out stays valid while the contents behind it are reset.
FconvState g{};

// Keeps the rule that directories in the state end in '/', so a file name can be appended
// directly. An empty path becomes "/", the root, so callers that mean "not set" must test for that
// first.
std::string with_slash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The directory part without its final slash: "/a/b.ini" gives "/a", "/b.ini" gives "/", and a
// bare "b.ini" gives ".", the current directory.
std::string dir_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Reads a key of the main program's settings file and main section.
std::string main_program_setting(const char* key)
{
    // The settings module works on one current file, which is borrowed here and put back below.
    // The name is copied before the switch because the module's own pointer need not outlast it.
    const std::string own = ini_get_file() ? ini_get_file() : "";
    char value[XVT_PATH_MAX] = "";
    if (ini_set_file(app_get_ini_path()) == 0) ini_read_string(app_get_ini_section(), key, value, sizeof value, "NONE");
    if (!own.empty())
        ini_set_file(own.c_str());
    else
        ini_free_file();
    // Two values mean that nothing was found: "" when the main program's file could not be set,
    // "NONE" when it has no such key. Callers must allow for both.
    return value;
}

// The task window around the main dialog, so that both read as one
// window on the desktop.
void place_windows()
{
    // A dialog of 400 x 300 gets a task window of 432 x 362: a margin of 16 on each side, and 30
    // more in height for the menu.
    RCT d;
    if (!g.main_dlg || !xvt_vobj_get_outer_rect(g.main_dlg, &d)) return;
    const short w = short(d.right - d.left + 2 * TASK_MARGIN);
    const short h = short(d.bottom - d.top + 2 * TASK_MARGIN + TASK_MENU);
    RCT task{TASK_TOP, TASK_LEFT, short(TASK_TOP + h), short(TASK_LEFT + w)};
    xvt_vobj_move(g.task, &task);
    // The dialog's place is worked out in the task window's coordinates and then translated, so
    // the task window has to be moved first. Points and rectangles name the vertical value before
    // the horizontal one.
    PNT origin{short(TASK_MARGIN + TASK_MENU), TASK_MARGIN};
    xvt_vobj_translate_points(g.task, NULL_WIN, &origin, 1);
    RCT moved{origin.v, origin.h, short(origin.v + d.bottom - d.top), short(origin.h + d.right - d.left)};
    xvt_vobj_move(g.main_dlg, &moved);
}

void open_main_dialog()
{
    g.main_dlg = fconv_dialog(WD_MODELESS, FCONV_DLG_MAIN, fconv_main_dlg_cb, 0);
    if (g.main_dlg) place_windows();
}

// The converter's language of the main program's "LANGUAGESET": its
// built-in German (1) unless it names English (2, 10), French (4) or
// Dutch (5), the languages the converter speaks besides.
int program_language()
{
    const std::string set = main_program_setting("LANGUAGESET");
    // Both "" and "NONE" read as 0 and so end in the default, German.
    const int id = std::atoi(set.c_str());
    switch (id) {
    case 2:
    case 10:
        return FCONV_LANG_ENGLISH;
    case 4:
        return FCONV_LANG_FRENCH;
    case 5:
        return FCONV_LANG_DUTCH;
    default:
        return FCONV_LANG_GERMAN;
    }
}

// Rebuilds the main dialog, since its texts come from the language's resources. The items to
// convert do not survive the change.
void switch_language(int language)
{
    // Must be set before fconv_set_language, which stores the language only when it counts as
    // chosen.
    g.language_chosen = true;
    // The mark stands in the exchange word while the old dialog is destroyed, so that its handler
    // can tell a language change from the end of the program.
    g.exchange = FCONV_SWITCH_MARK;
    WINDOW old = g.main_dlg;
    // Cleared before the destruction, so that fconv_send and show_bar find no dialog while the old
    // one goes away.
    g.main_dlg = NULL_WIN;
    if (old) xvt_vobj_destroy(old);
    g.main_exists = false;
    g.exchange = 0;
    fconv_set_language(g.task, language);
    arry_clear(g.items);
    g.item_count = 0;
    open_main_dialog();
}

}  // namespace

// Needs the application record, which fconv_main sets up first, for the settings path.
void fconv_on_create(WINDOW task)
{
    g.task = task;
    g.fixed_font = xvt_font_create_family("fixed", FIXED_FONT_SIZE, XVT_FS_NONE);
    DIRECTORY start;
    xvt_fsys_get_dir(&start);
    g.start_dir = with_slash(start.path);
    // The fallback must be in place before fconv_set_language, which replaces it only by a stored
    // directory that still exists.
    g.source_dir = g.start_dir;
    list_init_module();
    arry_init_module();
    g.settings_path = dir_of(app_get_ini_path()) + "/" + SETTINGS_FILE;
    // From here on this is the current settings file. fconv_set_language reads and writes
    // whichever file is current, so this has to come before it.
    ini_set_file(g.settings_path.c_str());
    sys_init_temp_dir();
    g.item_count = 0;
    g.items = arry_create(1, sizeof(FconvItem), ITEM_ARRAY_TYPE);
    fconv_set_language(task, -1);
    g.fonts_dir = fconv_read_target_dirs(FCONV_TARGET_FONTS);
    g.logos_dir = fconv_read_target_dirs(FCONV_TARGET_LOGOS);
    open_main_dialog();
}

void fconv_shutdown()
{
    // The array goes before the array module is cleaned up below.
    arry_destroy(g.items);
    g.items = nullptr;
    g.item_count = 0;
    if (g.fixed_font) xvt_font_destroy(g.fixed_font);
    g.fixed_font = nullptr;
    ini_free_file();
    list_cleanup_module();
    arry_cleanup_module();
    t1_set_afm_dir("");
    g = FconvState{};  // as before the start, the English texts among it
}

FconvState* fconv_state()
{
    return &g;
}

void fconv_use_resources()
{
    res_use_files(fconv_res_files, fconv_res_files_count);
}

int fconv_main(int argc, char** argv)
{
    if (!xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)) return 1;  // no toolkit, or it ran an application
    fconv_use_resources();
    if (init_app_record() != 0) return 1;
    g = FconvState{};
    // No error handler: the toolkit reports its errors itself.
    XVT_CONFIG config{FCONV_MENU_BAR, 0, "MORFCONV", "MorFconv", "Morvek Converter"};
    // In the headless toolkit this returns with the application still running, so nothing is
    // released after it; the task window's E_DESTROY does that.
    xvt_app_create(argc, argv, 0, fconv_task_handler, &config);
    return 0;
}

long fconv_task_handler(WINDOW win, EVENT* ep)
{
    switch (ep->type) {
    case E_CREATE:
        fconv_on_create(win);
        break;
    case E_DESTROY:
        // The reverse of the start: the converter's state first, then the application record, then
        // the resources.
        fconv_shutdown();
        app_free_record();
        res_use_files(nullptr, 0);
        break;
    case E_CLOSE:
        xvt_app_destroy();
        break;
    case E_QUIT:
        if (ep->v.query) xvt_app_allow_quit();
        break;
    case E_COMMAND:
        fconv_command(win, ep->v.cmd.tag);
        break;
    default:
        break;
    }
    return 0;
}

void fconv_command(WINDOW win, MENU_TAG id)
{
    if (id == FCONV_M_START) {
        fconv_convert_all(win);
    } else if (id == FCONV_M_QUIT) {
        if (g.main_exists) fconv_send(FCONV_EV_CLOSE, 0);
        // Closing the dialog may already have ended the application, hence the second look.
        if (xvt_app_running()) xvt_app_destroy();
    } else if (id >= FCONV_M_ENGLISH && id < MENU_TAG(FCONV_M_ENGLISH) + FCONV_LANGUAGES && g.main_exists) {
        // The menu tags run in the order of the language numbers: 769 is 0 (English), 770 is 1
        // (German).
        switch_language(int(id - FCONV_M_ENGLISH));
    }
}

void fconv_set_language(WINDOW task, int language)
{
    if (language == -1) {
        // A default no real setting would hold tells a missing key from a stored number. A stored
        // 7 still counts as chosen; it becomes English below and is written back as 0.
        constexpr int NONE_CHOSEN = INT_MIN;
        ini_read_int(SECTION, KEY_LANGUAGE, &language, NONE_CHOSEN);
        g.language_chosen = language != NONE_CHOSEN;
        if (!g.language_chosen) language = program_language();
        char dir[XVT_PATH_MAX] = "";
        ini_read_string(SECTION, KEY_SOURCE, dir, sizeof dir, "");
        // A source directory that is gone leaves the one of the start.
        if (dir[0] == '/' && os_dir_exists(dir)) g.source_dir = with_slash(dir);
    }
    if (language < 0 || language >= FCONV_LANGUAGES) language = FCONV_LANG_ENGLISH;
    g.language = language;
    // French (2) gives 3000, so its string 51 is resource 3051.
    g.base = BASE_STEP * (language + 1);
    // The desktop's own texts (the file choosers) in the same language.
    static const char* const locales[FCONV_LANGUAGES] = {"en_GB", "de_DE", "fr_FR", "nl_NL"};
    // The table is indexed by the language number and must keep the order of the FCONV_LANG
    // values.
    xvt_app_set_locale(locales[language]);
    if (task) {
        const struct {
            MENU_TAG tag;
            int offset;
        } titles[] = {{FCONV_M_START, FCONV_STR_MENU_START},
                      {FCONV_M_QUIT, FCONV_STR_MENU_QUIT},
                      {FCONV_M_FILE, FCONV_STR_MENU_FILE},
                      {FCONV_M_EDIT, FCONV_STR_MENU_EDIT},
                      {FCONV_M_LANGUAGE, FCONV_STR_MENU_LANGUAGE}};
        for (const auto& t : titles) xvt_menu_set_item_title(task, t.tag, fconv_string(t.offset).c_str());
        for (int l = 0; l < FCONV_LANGUAGES; ++l)
            xvt_menu_set_item_checked(task, MENU_TAG(FCONV_M_ENGLISH) + l, l == language);
        xvt_menu_update(task);
    }
    ini_batch_begin();
    // Without a choice made in the converter nothing is stored, so the next start follows the main
    // program's language again.
    if (g.language_chosen) ini_write_int(SECTION, KEY_LANGUAGE, language);
    ini_write_string(SECTION, KEY_SOURCE, g.source_dir.c_str());
    ini_batch_end();
}

WINDOW fconv_dialog(WIN_TYPE kind, int offset, EVENT_HANDLER handler, long data)
{
    return xvt_dlg_create_res(kind, fconv_dialog_id(offset), EM_ALL, handler, data);
}

int fconv_dialog_id(int offset)
{
    // The fallback is decided for each dialog, so a language may lack some dialogs and still show
    // its others.
    const int rid = g.base + offset;
    return res_find_dialog(rid) ? rid : BASE_STEP + offset;  // else the English one
}

std::string fconv_string(int offset)
{
    char buf[1024];
    if (xvt_res_get_str(g.base + offset, buf, sizeof buf)) return buf;
    if (xvt_res_get_str(BASE_STEP + offset, buf, sizeof buf)) return buf;
    return "";
}

// Values are copied in without being scanned again: "100%% of %s" with the value "a%s" gives "100%
// of a%s". A "%s" beyond the last value becomes nothing, surplus values are ignored, and any other
// '%' stays as it is.
std::string fconv_text(int offset, std::initializer_list<std::string> values)
{
    const std::string text = fconv_string(offset);
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next != values.end()) out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string fconv_read_target_dirs(int kind)
{
    const std::string value = main_program_setting(kind == FCONV_TARGET_LOGOS ? "SYMBOLDIR" : "FONTDIR");
    // Covers both answers for a missing setting; with_slash would turn the empty one into "/".
    if (!value.empty() && value != "NONE") return with_slash(value);
    // The main program's own directories when it has not said otherwise.
    return std::string(app_get_data_dir()) + (kind == FCONV_TARGET_LOGOS ? "/MorData/Logos/" : "/MorData/Fonts/");
}

namespace {

// Shows or hides the bar and its frame as the stored value says, and
// redraws them.
void show_bar()
{
    WINDOW dlg = g.main_dlg;
    WINDOW bar = dlg ? xvt_win_get_ctl(dlg, FCONV_CTL_BAR) : NULL_WIN;
    WINDOW frame = dlg ? xvt_win_get_ctl(dlg, FCONV_CTL_BAR_FRAME) : NULL_WIN;
    // Without the dialog only the stored value changes; fconv_draw_progress uses it at the next
    // drawing.
    if (!bar || !frame) return;
    const bool show = g.progress >= 0;
    xvt_vobj_set_visible(bar, show);
    xvt_vobj_set_visible(frame, show);
    RCT fr;
    xvt_vobj_get_outer_rect(frame, &fr);
    xvt_dwin_invalidate_rect(dlg, &fr);
    // Redraws at once instead of waiting for the event loop, which a running conversion holds up.
    xvt_dwin_update(dlg);
}

}  // namespace

void fconv_progress(int value)
{
    // Only -1 hides the bar; other values are clamped, so -5 shows 0 and 130 shows 100.
    g.progress = value == -1 ? -1 : value < 0 ? 0 : value > 100 ? 100 : value;
    show_bar();
    // Handlers run inside this call, so the state may have changed when it returns.
    xvt_app_process_pending_events();
}

void fconv_hide_progress()
{
    g.progress = -1;
    show_bar();
}

// Draws the progress bar into the main dialog (its E_UPDATE).
void fconv_draw_progress(WINDOW dlg)
{
    WINDOW bar = xvt_win_get_ctl(dlg, FCONV_CTL_BAR);
    WINDOW frame = xvt_win_get_ctl(dlg, FCONV_CTL_BAR_FRAME);
    if (!bar || !frame) return;
    RCT fr, br;
    xvt_vobj_get_outer_rect(frame, &fr);
    xvt_vobj_get_outer_rect(bar, &br);
    // The drawing tools belong to the window and are put back at the end.
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(dlg, &saved);
    CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BTNFACE};
    CBRUSH face{PAT_SOLID, COLOR_BTNFACE};
    xvt_dwin_set_cpen(dlg, &none);
    xvt_dwin_set_cbrush(dlg, &face);
    // Wipes the frame's area with the dialog's face colour, which is all that is drawn while the
    // bar is hidden.
    xvt_dwin_draw_rect(dlg, &fr);
    if (g.progress >= 0) {
        CPEN edge{1, PAT_SOLID, P_SOLID, COLOR_BTNSHADOW};
        CBRUSH white{PAT_SOLID, COLOR_WHITE};
        xvt_dwin_set_cpen(dlg, &edge);
        xvt_dwin_set_cbrush(dlg, &white);
        xvt_dwin_draw_rect(dlg, &fr);
        // The bar's area, one pixel in at the left, top and bottom.
        const int width = br.right - br.left - 2;
        // With the bar from 10 to 112 the width is 100, and 50 percent fills from 11 to 61.
        RCT fill{short(br.top + 1), short(br.left + 1), short(br.bottom - 1),
                 short(br.left + 1 + width * g.progress / 100)};
        CBRUSH grey{PAT_SOLID, BAR_COLOR};
        xvt_dwin_set_cpen(dlg, &none);
        xvt_dwin_set_cbrush(dlg, &grey);
        // At 0 percent the rectangle is empty and is left out.
        if (fill.right > fill.left) xvt_dwin_draw_rect(dlg, &fill);
    }
    xvt_dwin_set_draw_ctools(dlg, &saved);
}

// The exchange word carries the question in and the answer out. The dispatch runs the dialog's
// handler before it returns, so the word read afterwards is the reply; if the handler leaves it
// alone, the caller gets its own word back.
long fconv_send(long event, long word)
{
    if (!g.main_dlg || !xvt_vobj_is_valid(g.main_dlg)) return -1;
    g.exchange = word;
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = event;
    xvt_win_dispatch_event(g.main_dlg, &ev);
    return g.exchange;
}
