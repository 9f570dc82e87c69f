#include "core/printset.h"

#include "core/appinfo.h"
#include "core/ini.h"

#include <csignal>

// The settings key of the chosen printer in the main section.
static const char PRINTER_KEY[] = "DRUCKER";

static void* mfc_resources = nullptr;
static PrinterSettings printer_stored;
static bool printer_ready = false;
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

int sys_mfc_exit()
{
    return 0;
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
        if (const SysPrinter* kept =
                printer_stored.printer.empty() ? nullptr : find_queue(queues, printer_stored.printer)) {
            if (printer_stored.options.empty()) printer_stored.options = kept->options;
            printer_ready = true;
            return 1;
        }
        const SysPrinter* q = default_queue(queues);
        if (!q) {
            // No queue now: the stored choice is kept for when it returns.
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
    printer_ready = !printer_stored.printer.empty();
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
    return printer_stored.printer;
}

void sys_printer_restore(const std::string& printer)
{
    printer_stored.printer = printer;
    printer_stored.options.clear();
    printer_ready = false;
}

void sys_printer_set_source(PrinterSourceFn fn)
{
    printer_source = fn;
}
