// The plot subsystem's keys in the settings file: its rows of the main
// section (copy distances, segments, legend, weeding, quality, the current
// plotter) and the current plotter's own section, named after the plotter.
// load_settings and save_settings walk them (core/settings.cpp).
#pragma once

#include "core/ini.h"

// The main section's plot rows; they take their places among the core
// keys by `after`. Reading "AKT_PLOTTER_ID" makes that plotter current
// (the walk's argument, when not -1, is the id to take instead) and reads
// its section; writing "AKT_PLOTTER_NAME" writes the section.
extern const IniTable plot_main_table;
// The rows of the current plotter's section.
extern const IniTable plot_section_table;
