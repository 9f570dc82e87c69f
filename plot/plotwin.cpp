#include "plot/plotwin.h"

PlotWindow plot_window{};
