#include "core/printset.h"

#include "core/appinfo.h"
#include "core/ini.h"

#include <csignal>
#include <vector>

// The settings key of the chosen printer in the main section.
static const char PRINTER_KEY[] = "DRUCKER";

static void* mfc_resources = nullptr;
static PrinterSettings printer_stored;
static bool printer_ready = false;
// The stored printer is the user's choice (the set-up dialog, the settings
// file), not the default taken for want of one.
static bool printer_chosen = false;
// The chosen printer's queue is gone from a print system that lists others.
static bool printer_missing = false;
static PrinterSourceFn printer_source = os_printer_list;

int sys_mfc_init()
{
    // Ports and the network speak over sockets and pipes: a peer that goes
    // away must give an error code, never end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The printer the user chose in an earlier run.
    if (app_info && ini_get_file()) {
        char name[256] = {};
        if (ini_read_string(app_get_ini_section(), PRINTER_KEY, name, (int)sizeof name, "") == 0)
            sys_printer_restore(name);
    }
    return 0;
}

namespace {
// The font sys_scale_window gives the children, made by its first call.
XVT_FNTID g_scale_font = nullptr;
}  // namespace

int sys_mfc_exit()
{
    if (g_scale_font) xvt_font_destroy(g_scale_font);
    g_scale_font = nullptr;
    return 0;
}

int sys_scale_window(WINDOW win, double fx, double fy, bool resize, bool font)
{
    if (!win || xvt_vobj_get_type(win) == W_NONE) return 0;
    RCT outer{}, client{};
    if (resize && xvt_vobj_get_outer_rect(win, &outer) && xvt_vobj_get_client_rect(win, &client)) {
        const int w = client.right - client.left, h = client.bottom - client.top;
        const int frame_w = (outer.right - outer.left) - w, frame_h = (outer.bottom - outer.top) - h;
        outer.right = short(outer.left + frame_w + int(w * fx));
        outer.bottom = short(outer.top + frame_h + int(h * fy));
        xvt_vobj_move(win, &outer);
    }
    const int n = xvt_win_list(win, nullptr, 0);
    std::vector<WINDOW> kids(size_t(n > 0 ? n : 0));
    if (n > 0) xvt_win_list(win, kids.data(), n);
    for (WINDOW c : kids) {
        RCT r{};
        if (!xvt_vobj_get_outer_rect(c, &r)) continue;
        const RCT scaled{short(int(r.top * fy)), short(int(r.left * fx)), short(int(r.top * fy) + int((r.bottom - r.top) * fy)),
                         short(int(r.left * fx) + int((r.right - r.left) * fx))};
        xvt_vobj_move(c, &scaled);
        if (!font) continue;
        if (!g_scale_font) {
            g_scale_font = xvt_font_copy(xvt_dwin_get_font(c));
            if (g_scale_font) xvt_font_set_size(g_scale_font, long(xvt_font_get_size(g_scale_font) * fy));
        }
        if (g_scale_font) xvt_ctl_set_font(c, g_scale_font);
    }
    return int(kids.size());
}

int sys_mfc_set_resources(void* lang_module)
{
    if (lang_module) mfc_resources = lang_module;
    return 0;
}

void* sys_mfc_resources()
{
    return mfc_resources;
}

static const SysPrinter* find_queue(const std::vector<SysPrinter>& queues, const std::string& name)
{
    for (const SysPrinter& q : queues)
        if (q.name == name) return &q;
    return nullptr;
}

static const SysPrinter* default_queue(const std::vector<SysPrinter>& queues)
{
    for (const SysPrinter& q : queues)
        if (q.is_default) return &q;
    return queues.empty() ? nullptr : &queues.front();
}

int sys_printer_setup(int flag)
{
    std::vector<SysPrinter> queues = printer_source ? printer_source() : std::vector<SysPrinter>();
    if (flag == 0) {
        printer_missing = false;
        if (printer_chosen) {
            const SysPrinter* kept = find_queue(queues, printer_stored.printer);
            if (!kept) {
                // The chosen printer is not there (or no queue is, while
                // the print system cannot be reached): the choice stays,
                // and nothing prints elsewhere in its stead.
                printer_ready = false;
                printer_missing = !queues.empty();
                return 0;
            }
            if (printer_stored.options.empty()) printer_stored.options = kept->options;
            printer_ready = true;
            return 1;
        }
        const SysPrinter* q = default_queue(queues);
        if (!q) {
            printer_ready = false;
            return 0;
        }
        printer_stored.printer = q->name;
        printer_stored.options = q->options;
        printer_ready = true;
        return 1;
    }

    PrinterDialogFn printer_dialog = os_printer_dialog();
    if (!printer_dialog) return 0;
    PrinterSettings edit = printer_stored;
    if (edit.printer.empty() || !find_queue(queues, edit.printer)) {
        if (const SysPrinter* q = default_queue(queues)) {
            edit.printer = q->name;
            edit.options = q->options;
        }
    }
    if (printer_dialog(&edit, queues) != 1) return 0;
    printer_stored = edit;
    printer_ready = printer_chosen = !printer_stored.printer.empty();
    printer_missing = false;
    if (app_info && ini_get_file())
        ini_write_string(app_get_ini_section(), PRINTER_KEY, printer_stored.printer.c_str());
    return 1;
}

const std::vector<std::pair<std::string, std::string>>& sys_printer_devmode()
{
    return printer_stored.options;
}
const std::string& sys_printer_devnames()
{
    return printer_stored.printer;
}
const PrinterSettings* sys_printer_dc()
{
    return printer_ready ? &printer_stored : nullptr;
}

std::string sys_printer_choice()
{
    return printer_chosen ? printer_stored.printer : std::string();
}

std::string sys_printer_missing()
{
    return printer_missing ? printer_stored.printer : std::string();
}

void sys_printer_restore(const std::string& printer)
{
    printer_stored.printer = printer;
    printer_stored.options.clear();
    printer_ready = false;
    printer_chosen = !printer.empty();
    printer_missing = false;
}

void sys_printer_set_source(PrinterSourceFn fn)
{
    printer_source = fn;
}
