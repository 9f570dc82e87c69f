// Print mode as the plot job and its window reach it: entering and leaving
// print mode, and the print job of a plot job in print mode. The print
// output (plot/print/print.h) fills the slots at start (plot/plotserve.cpp)
// and empties them at exit; an empty slot does nothing (the print job then
// answers 0).
#pragma once

#include <cstdint>

struct DocContext;

struct PrintModeSlots {
    void (*start)();                   // prn_start
    void (*end)();                     // prn_end
    int16_t (*run)(DocContext* ctx);   // prn_print_job
};
PrintModeSlots& prn_mode();

void prn_mode_start();
void prn_mode_end();
int16_t prn_mode_run(DocContext* plot_doc);
