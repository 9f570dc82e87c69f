// The band hatch fill: closed outlines filled with vertical zig-zag strokes
// at the plot fill distance, so that a pen plotter can fill areas. A scan
// line sweeps an edge table sorted by left ends; the crossings of each line
// are paired inside/outside, and neighbouring strokes are joined when the
// join stays inside the shape.
//
// The module record lives from hatch_init to hatch_exit around a plot job;
// the sweep's buffers live for one hatch_layer call. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

struct OutlineContainer;
struct PathLayer;
struct BusSubscriber;

// One edge of a flattened outline, its ends ordered by x (x1 <= x2).
struct HatchEdge {
    double x1, y1, x2, y2;
};

// The edges of one layer and the layer's right bound.
struct HatchEdgeTable {
    std::vector<HatchEdge> edges;
    int32_t count;
    double right;
    std::vector<const HatchEdge*> active;  // the sweep's active edges, by x2
};

// Starts the fill for a plot job with the job's fill distance (mm):
// subscribes the module to the bus. 0, -2 without memory.
int hatch_init(double fill_distance);
// Ends it: unsubscribes and frees the record. 0.
int hatch_exit();
// The module's bus handler; answers 0 to every message.
int hatch_on_message(uint32_t code, void* data, intptr_t user);
// The fill distance of the running job (a default of 1 mm outside a job).
double hatch_fill_distance();

// Replaces every layer of the container by its band hatch at the fill
// distance (insets 50 %), keeping the layer's colour and user value; the
// old layers are freed. 0, or -10 at the first missing layer. A layer whose
// hatch cannot be made (out of memory) stays as it is.
int hatch_fill_cnta(OutlineContainer* cnta);

// A new layer with one pool holding the strokes of the layer's closed
// outlines at spacing s: scan lines from the left bound + a% of s to the
// right bound - a% of s, strokes shortened by b% of s at both ends. Null
// without memory or for an empty layer.
PathLayer* hatch_layer(PathLayer* layer, double s, double a, double b);

// Fills `edges` with the edges of the layer's loops (splines and arcs
// flattened, each loop closed), vertices within 0.005 s of a scan line
// moved right by 0.02 s. The number of edges, -1 without memory.
int hatch_collect_edges(std::vector<HatchEdge>& edges, PathLayer* layer, double s, double x_start);
// The table of the edges (taken over); its right bound from the layer. 0,
// -2 without memory.
int hatch_edge_table(HatchEdgeTable* table, std::vector<HatchEdge>&& edges, double right);
// Sorts the edges by left end and makes room for the active edges. 0, -2.
int bandsort(HatchEdgeTable* table);
// The sweep from x_start while below x_end at spacing s with inset e: a
// new layer with one pool of strokes, or null without memory.
PathLayer* banddraw(HatchEdgeTable* table, double x_end, double s, double x_start, double e);

// Sort orders, each answering -1 or 1 only.
int hatch_edge_compare(const HatchEdge& a, const HatchEdge& b);    // by x1
int hatch_active_compare(const HatchEdge& a, const HatchEdge& b);  // by x2
int hatch_y_ascending(double a, double b);
int hatch_y_descending(double a, double b);
