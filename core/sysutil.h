// System utilities of the program.
#pragma once

struct ColorSpec;

// A colour without a model whose name has the CMYK form becomes a CMYK
// colour. 0, -10 for a missing record, -20 for an empty name.
int sys_colorspec_fix_model(ColorSpec* spec);
