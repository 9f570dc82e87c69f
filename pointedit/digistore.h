// The point editor's loop store: the editor's one global record, the loop
// table of the edited object, and the lock cache through which every
// point-editor operation reaches the points of a loop.
//
// While the editor runs, the points of each loop live in the buffer of its
// lock-cache entry (world millimetres, y up, PathPoint records with filler
// points of code 15 between curve points); the working container (one pool
// per loop, loops of one colour sharing one layer) is brought up to date
// from those buffers by digi_flush_loops whenever code needs the container
// itself. On entry the edited object's geometry is loaded into loops, on
// leaving the loops are written back into the object.
//
// The loop table is kept in the editor's record rather than in the edited
// object: there is only ever one edited object, and the object record is
// copied bytewise by the output paths.
//
// Invariants: exactly one valid cache entry per loop (created when a loop
// is loaded or inserted, removed only when it is deleted or the editor is
// left); loop indices are positions in the loop array, so inserting or
// deleting a loop renumbers the cache entries, and a cache index obtained
// before such a change must not be used after it.
//
// User-interface thread only; the locked flag is bookkeeping, not mutual
// exclusion.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct BusSubscriber;
struct DocContext;
struct DocObject;
struct OutlineContainer;
struct PathLayer;
struct PointPool;
struct ArryHeader;

// Flags of DigiState.
enum : uint32_t {
    DIGI_LOADED = 0x1,          // an object is loaded
    DIGI_CONTOUR_WAS_ON = 0x4,  // the object's contour flag was set on entry
    DIGI_SAVED = 0x8,           // the loops went into the object by a save since entry
    DIGI_WAS_MODIFIED = 0x10,   // the document carried its modified mark on entry
    DIGI_LOADING = 0x20,        // loading: the bus listener ignores messages
    DIGI_WAS_OUTLINE = 0x40,    // the object held its outline in memory on entry
    DIGI_UNCHANGED = 0x80,      // unloaded with its loops as loaded: the object stayed as it was
};

// Flags of a loop (DigiLoop::flags).
enum : uint32_t {
    DLF_SELECTED = 0x1,
    DLF_VISIBLE = 0x2,
    DLF_HAS_SELECTED = 0x4,
    DLF_CLOSED = 0x8,
    DLF_LEADIN = 0x10,
};

// Flags of a lock-cache entry.
enum : uint32_t {
    DCE_VALID = 0x1,
    DCE_LOCKED = 0x2,
    DCE_CHANGED = 0x4,  // written back by digi_flush_loops
    DCE_RENUMBER = 0x1000,
};

// Point flags of the editor (above the kind nibble).
constexpr int32_t PTF_SELECTED = 0x8000;
constexpr int32_t PTF_KERF_COLLISION = 0x4000;
// The flags a point keeps when its kind is forced to PT_MOVE or PT_LINE.
constexpr int32_t PTF_KEPT = PTF_SELECTED | PTF_KERF_COLLISION;

// Spare room of a loop's buffer at load time and at growth, and of the
// loop array.
constexpr int DIGI_LOAD_SPARE = 50;
constexpr int DIGI_GROW_SPARE = 1000;
constexpr int DIGI_LOOP_STEP = 50;
// Points of the screen buffer allocated on entry.
constexpr int DIGI_SCREEN_POINTS = 250000;
// The bounds of a loop without points.
constexpr double DIGI_EMPTY_MIN = 2147483647.0;
constexpr double DIGI_EMPTY_MAX = -2147483647.0;

// Failure codes of the store (the editor's conventions).
enum : int {
    DIGI_ERR_ARG1 = -10,
    DIGI_ERR_ARG2 = -20,
    DIGI_ERR_ARG3 = -30,
    DIGI_ERR_ARG4 = -40,
};

// One loop of the edited object.
struct DigiLoop {
    uint32_t count;    // entries of the point array, fillers included
    int32_t points;    // real points
    int32_t selected;  // real points with PTF_SELECTED
    int32_t runs;      // runs of consecutive selected points
    uint32_t flags;    // DLF_...
    PathLayer* layer;  // shared by consecutive loops of one colour
    double xmin, ymin, xmax, ymax;
};

// One entry of the lock cache.
struct DigiLockEntry {
    int32_t capacity;   // points the buffer holds
    int32_t loop;       // -1: a scratch buffer
    uint32_t flags;     // DCE_...
    PathPoint* buffer;  // owned, zeroed at allocation
};

// The loop table of the edited object.
struct DigiLoopTable {
    std::vector<DigiLockEntry> cache;
    uint32_t count;
    uint32_t capacity;
    DigiLoop* loops;  // `capacity` records
};

// One run of selected points (built by the selection code).
struct DigiGroup {
    int32_t start;  // first point of the run (fillers counted)
    int32_t end;    // last selected non-filler point
    int32_t loop;
    uint32_t flags;
    int32_t screen_offset;  // where the run's points start in the screen buffer, -1 none
    int32_t screen_count;
    int32_t fillers;
};
// A guide line of the editor: the infinite line through two points.
struct DigiLine {
    DPoint p0, p1;
};

// The cursors of the editor's record (cur_loop ... anchor_point) back to
// none, and its last segment hit.
void digi_reset_cursors();

// The editor's global record.
struct DigiState {
    BusSubscriber* subscription;
    uint32_t flags;            // DIGI_...
    OutlineContainer* work;    // one pool per loop, owned
    OutlineContainer* loaded;  // the loops as loaded (world millimetres), owned
    DocContext* doc;           // the window in point-editor mode
    DocObject* object;         // the edited object, null when none is loaded
    PathPoint* input_points;   // the point input tool's buffer
    int32_t total_points;
    int32_t total_selected;
    PNT* screen;  // window points of every polyline drawn
    int32_t screen_capacity;
    int32_t current_loop;  // -1 none
    int16_t new_object;    // the object was made on entry
    int16_t frame_tool;
    int32_t input_loop;   // -1 none
    int32_t input_flags;  // 1 band not drawn, 2 input active, 4 input line hidden
    int32_t input_run_start;
    int16_t tool11_flags;
    int32_t cad_flags, cad_shape, cad_corners;
    int32_t thin_percent;
    char glyph_char;
    DocObject* last_object;    // the document's last object on entry
    ArryHeader* saved_guides;  // the document's own guide list
    int16_t saved_margins;
    int16_t drag_active;
    DRect frame;  // the editor frame: origin and size for writing back
    // The two further values of the editor frame's stored block, copied
    // with it.
    double frame_extra[2];
    // The scale frame of tool 7 (whether it is on the screen, its edges)
    // and the pointer where a handle drag started.
    int16_t scale_drawn;
    double scale_left, scale_right, scale_bottom, scale_top;
    DPoint scale_start;
    // The last segment hit (digi_hit_segment): loop (-1 none), point,
    // whether the pointer was on that point, the foot of the perpendicular.
    int32_t hit_loop;
    int32_t hit_point;
    int32_t hit_on_point;
    DPoint hit_foot;
    int32_t shown_colour;  // the panel's loop colour 0xRRGGBB, -1 hidden
    // The move of the filled view waiting for the repaint of the object.
    int16_t pending;
    int16_t pending_rotate;
    double pending_dx, pending_dy, pending_angle;
    DPoint pending_centre;
    // The point input tool: the floating point's index (-1 none), the type
    // of the next point, the end of the run around the floating point,
    // the history of fixed points (its count and redo limit), the last
    // fixed point, the pointer's distance from it and the point counters.
    int32_t input_index;
    int32_t input_type;
    int32_t input_run_end;
    std::vector<PathPoint> input_history;
    int32_t input_history_count;
    int32_t input_history_limit;
    int16_t input_busy;
    DPoint input_last;
    DPoint input_distance;
    int32_t input_total;
    int32_t input_loop_points;
    // A drag of points: the press position and the rotation angle.
    DPoint drag_press;
    double drag_angle;
    // The reference point: the centre of rotations by dragging.
    DPoint refpoint;
    // The guide lines (0 the mirror line of tool 9, 1 the projection line
    // of tool 10), the one the pointer works on, the part grabbed (1 the
    // second point, -1 the whole line), the pointer when it was grabbed,
    // and the alignment box of tool 46.
    DigiLine lines[2];
    int32_t line_current;
    int32_t line_grabbed;
    DPoint line_last;
    DRect align_box;
    DigiLoopTable table;
    // The runs of the selection (digisel.h), and the run that holds the
    // current point (-1 none).
    DigiGroup* groups = nullptr;
    int32_t group_count = 0;
    int32_t current_group = -1;
    // The loop picked by the last press and the point hit by the last click
    // on a point, and the anchor of the Control range selection (loop and
    // point of the last click); -1 none. Plain indices into the loop table:
    // inserting or deleting a loop resets all four.
    int32_t cur_loop = -1;
    int32_t cur_point = -1;
    int32_t anchor_loop = -1;
    int32_t anchor_point = -1;
    // Points the last copy wrote into the clipboard exchange file.
    int32_t clip_points = 0;
};

// The editor's record; null before digi_init and after digi_exit.
DigiState* digi_state();
// Makes the record (once): it, or null without memory. digi_state_close
// frees it with its runs.
DigiState* digi_state_open();
void digi_state_close();

// The table of the edited object: null unless `object` is the one loaded.
DigiLoopTable* digi_table(DocObject* object);
// Loop `loop` of the edited object; null outside the table.
DigiLoop* digi_loop(DocObject* object, int loop);

// ------------------------------------------------------------ lock cache
int digi_cache_create(DocObject* object);
// The loop's point buffer, its entry locked; the cache index, negative
// (buffer null) for a loop index outside the table.
int dc_lockLoop(DocObject* object, int loop, PathPoint** buffer);
int digi_release_loop(DocObject* object, int index, uint32_t flags);
int digi_reserve_points(DocObject* object, int index, int needed, PathPoint** buffer);
int digi_insert_loop(DocObject* object, int capacity, int at, PathPoint** buffer);
int digi_delete_loop(DocObject* object, int loop);
void digi_count_points(const PathPoint* points, DigiLoop* loop);
int digi_count_runs(const PathPoint* points, int count);
int digi_flush_loops();
int digi_cache_free(DocObject* object);
int digi_cache_rotate(DocObject* object, int loop);
int digi_cache_renumber(DocObject* object, int from, int to);
int digi_scratch_buffer(DocObject* object, int points, PathPoint** buffer);
int digi_scratch_free(DocObject* object);

// ------------------------------------------------------------ loops
int digi_build_loops(DocObject* object);
int digi_load_loop(DocContext* doc, int loop, PointPool* pool);
int digi_loop_to_pool(DocContext* doc, int loop, PointPool* pool);
int digi_copy_pool_points(int pool_index, PathPoint* buffer, int max);
void digi_run_limits(const PathPoint* points, int before, int after, int count, int* first, int* last);

// ------------------------------------------------------------ object
int digi_load_object(DocContext* doc);
int digi_unload(DocContext* doc);
int digi_store_object(DocContext* doc, uint32_t flags);
int digi_write_object(DocContext* doc, DocObject* object);
// Flag of digi_store_object: free the working container afterwards.
constexpr uint32_t DIGI_STORE_FREE = 0x80;

// Stores the box as the frame block of the current object: the point
// editor's frame {y1, x1, y2, x2}. 0, -10 no context, -20 no object.
int guide_set_object_frame(DocContext* doc, double a, double b, double c, double d);
