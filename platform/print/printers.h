// The system's printer queues (CUPS destinations).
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
