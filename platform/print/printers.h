// The system's printer queues (CUPS destinations), the printer settings
// that a print job is made for, and the slot of the print set-up dialog
// that the toolkit in use fills.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SysPrinter {
    std::string name;  // queue name (program text)
    bool is_default = false;
    // The queue's default job options (media, sides ...), name and value.
    std::vector<std::pair<std::string, std::string>> options;
};

// Every queue the print system offers; empty when there is none or the
// print system cannot be reached.
std::vector<SysPrinter> os_printer_list();

// The printer the program prints to: the queue's name and the job options
// chosen for it (paper, orientation, copies ...).
struct PrinterSettings {
    std::string printer;
    std::vector<std::pair<std::string, std::string>> options;
};

// The print set-up dialog of the toolkit in use: edits the settings from
// the list of queues and returns 1 on OK, 0 on cancel. The desktop backend
// sets it when it opens and clears it when it closes; null while no
// toolkit offers one.
using PrinterDialogFn = int (*)(PrinterSettings* settings, const std::vector<SysPrinter>& printers);
void os_printer_set_dialog(PrinterDialogFn fn);
PrinterDialogFn os_printer_dialog();
