#include "platform/print/printers.h"

#include "platform/os/charset.h"

#include <cups/cups.h>

std::vector<SysPrinter> os_printer_list()
{
    std::vector<SysPrinter> out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // A default set on an instance makes its queue the default.
    std::string default_queue;
    for (int i = 0; i < n; ++i)
        if (dests[i].is_default && dests[i].name) default_queue = dests[i].name;
    for (int i = 0; i < n; ++i) {
        // Instances are the user's saved option sets of a queue; the queue
        // itself is what the program chooses.
        if (dests[i].instance) continue;
        SysPrinter p;
        p.name = utf8_to_cp1252(dests[i].name ? dests[i].name : "");
        p.is_default = dests[i].name && default_queue == dests[i].name;
        for (int k = 0; k < dests[i].num_options; ++k)
            p.options.emplace_back(utf8_to_cp1252(dests[i].options[k].name), utf8_to_cp1252(dests[i].options[k].value));
        if (!p.name.empty()) out.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    return out;
}

static PrinterDialogFn printer_dialog = nullptr;

void os_printer_set_dialog(PrinterDialogFn fn)
{
    printer_dialog = fn;
}

PrinterDialogFn os_printer_dialog()
{
    return printer_dialog;
}
