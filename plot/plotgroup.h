// Path grouping: while a plot job runs, the points that the render stage
// produces for the job's context are caught into the plotter collector
// (render/out.h), so that every path reaches the driver through the
// collector and its plot events. For the modules that need all paths of an
// object together (loop direction, hatching), the plotter paths of each
// object are also kept in a container the first time it is plotted and
// sent again from there for its further copies and segments.
//
// Events: EV_PLOT_PATHS_READY at the job start (an OutputEventRecord whose
// `value` a module sets to 1 to ask for grouping); EV_PLOT_GROUP_BEGIN when
// a container was made for an object and EV_PLOT_GROUP_END when its paths
// were added (GroupEventRecord). User-interface thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

struct BusSubscriber;
struct DocContext;
struct DocObject;
struct OutlineContainer;
struct PathPoint;

typedef void (*GroupPointFn)(DocContext* ctx, const PathPoint* p);

// The record of EV_PLOT_GROUP_BEGIN and EV_PLOT_GROUP_END (tag
// MSGREC_OUTPUT): the job context, the object and its container; at the
// end also the container's layer count.
struct GroupEventRecord {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    DocObject* object;
    OutlineContainer* container;
    int32_t layer_count;
};

// Layers of a container that come from the hatch pass carry this user
// value: they were sent by the hatch pass itself.
constexpr int GROUP_HATCH_LAYER = 0x4854;

// The state of a job's grouping (plot_job().params.group_state).
struct PathGroupState {
    BusSubscriber* subscription;
    DocContext* ctx;            // the job context
    OutlineContainer* current;  // the container of the object being collected
    bool created;               // `current` was made at this object's begin
    DocObject* current_object;
    std::vector<OutlineContainer*> containers;  // one per object; user value the object's id
    // The containers by object: ids repeat between a document and the
    // documents placed in it, the object itself does not.
    std::unordered_map<const DocObject*, OutlineContainer*> by_object;
    GroupPointFn saved_move_to;  // the job context's sinks
    GroupPointFn saved_draw_to;
};

// Starts the job's point capture and switches grouping on when a module
// asks for it or hatching is on (PPF_GROUPING; never without
// segmentation). 0, -1 without a job context, -2 when its state cannot be
// had.
int plot_group_begin();
// Ends the capture and grouping and frees the containers. 0.
int plot_group_end();
// The bus subscriber (plot, outline and drawing events of the job
// context). Always 0.
int plot_group_listener(uint32_t code, void* record, intptr_t user);
// Sends the object's stored paths: 0, or -2 when the object has none (it
// is then rendered as usual).
int plot_group_send(DocContext* ctx, DocObject* obj);
