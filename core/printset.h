// Start and end of the services that the class-library parts of the
// program need, and the one set of printer settings that printing and the
// print set-up command share.
#pragma once

#include "platform/print/printers.h"
#include "platform/toolkit/xvt.h"

#include <string>
#include <utility>
#include <vector>

// Starts the process-wide services and takes the printer chosen in an
// earlier run from the settings file; returns 0.
int sys_mfc_init();
// Ends them; returns 0.
int sys_mfc_exit();
// The language pack's module becomes the source of the class-library
// dialogs' texts; null leaves it as it is. Returns 0.
int sys_mfc_set_resources(void* lang_module);
void* sys_mfc_resources();

// Scales a window's children by the factors: each moves to its position x
// factors and takes its size x factors (truncated to whole pixels); with
// `resize` the window's client area is scaled too (its position stays);
// with `font` every child gets the shared font, made on first use from the
// first child's font with its size x y factor (later calls keep it, until
// sys_mfc_exit). Returns the number of children handled, 0 for a window
// that does not exist.
int sys_scale_window(WINDOW win, double fx, double fy, bool resize, bool font);

// With flag 1 the toolkit's print set-up dialog (os_printer_dialog) is
// shown, starting from the stored settings; OK makes its choice the stored
// one and writes it to the settings file ("DRUCKER" of the main section).
// With flag 0 no dialog is shown: a printer the user chose (in the dialog,
// or in an earlier run) stays the stored one, ready when its queue exists
// (else no printer is ready: nothing is printed elsewhere in its stead,
// see sys_printer_missing); without a choice, the system's default printer
// (or its first queue) becomes the stored one, each time anew.
// Returns 1 when a printer is chosen and ready (flag 0) or the dialog was
// confirmed (flag 1), else 0.
int sys_printer_setup(int flag);

// The stored job options, the stored printer's name, and the printer ready
// for output (null while none is).
const std::vector<std::pair<std::string, std::string>>& sys_printer_devmode();
const std::string& sys_printer_devnames();
const PrinterSettings* sys_printer_dc();

// The chosen printer's name for the settings file ("" while the default
// is taken for want of a choice), and its restoring at start (an empty
// name chooses nothing).
std::string sys_printer_choice();
void sys_printer_restore(const std::string& printer);
// The chosen printer's name when the last sys_printer_setup(0) found the
// print system's queues without it, "" otherwise.
std::string sys_printer_missing();

// Where the queues come from (the print system; tests give their own).
using PrinterSourceFn = std::vector<SysPrinter> (*)();
void sys_printer_set_source(PrinterSourceFn fn);
