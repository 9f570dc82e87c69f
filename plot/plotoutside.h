// The objects a job cuts other than they are seen: those that lie partly
// or wholly outside the plot area (the page, which the job never leaves;
// a QuickPlot job's plotter area), named to the user before anything is
// sent.
#pragma once

#include <string>
#include <vector>

struct DocContext;
struct DocObject;

// One object of the job beyond the plot area.
struct PlotOutsideObject {
    DocObject* obj;
    bool wholly;  // nothing of it is cut; else a part is
};

// The top-level objects of the job (plot order, the job's filter) whose
// outline as the job cuts it (plot_object_box: round letters' overshoot,
// descenders and contour lines included) reaches beyond the plot area by
// more than the clip tolerance: the
// document's page, and for a QuickPlot job (whose page is its object's
// own box) the plotter's area from the job's lower left corner. Empty for
// a document without a page size.
std::vector<PlotOutsideObject> plot_outside_objects(DocContext* doc);
// A short name of the object for a message: its kind, and for a text its
// first line (program characters).
std::string plot_object_name(const DocObject* obj);
// Names the objects beyond the plot area and asks whether to plot all the
// same: true to go on (also when every object is inside), false when the
// user cancels.
bool plot_outside_confirm(DocContext* doc);
