// Document objects and the object list.
//
// Every visible thing in a document is a DocObject. The objects of one
// document form one doubly linked list in drawing order (first drawn first,
// at the back). A second chain threads through them: for top-level objects
// it is the selection, for group members the group's member chain. The
// document (DocContext) owns the list heads and counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"
#include "document/xform.h"
#include "geometry/geom.h"

struct DocContext;
struct DocObject;
struct ModuleDataList;
struct OutlineContainer;
struct ArryHeader;
struct ScreenCacheRecord;
struct TextEditState;
struct TextAttr;  // document/textrec.h
struct TextLine;
struct LogoRef;

// Object type codes (stored in documents, undo records and clipboard blocks).
enum : int32_t {
    OBJ_FRAME = 0,  // sign frame; also the page object
    OBJ_TEXT = 1,
    OBJ_LOGO = 2,    // one symbol of a symbol library
    OBJ_VECTOR = 3,  // point data
    OBJ_BITMAP = 4,
    OBJ_DOCREF = 5,  // placed document
    OBJ_GROUP = 6,
    OBJ_PLUGIN = 7,
    OBJ_TYPE_COUNT = 8,
};

// Object flags (`flags`).
enum : uint32_t {
    OBJF_MEMBER = 0x1,
    OBJF_HIDDEN = 0x2,
    OBJF_NOFILL = 0x4,
    OBJF_PLOT_MARK = 0x8,
    OBJF_HAS_BITMAP = 0x10,
    OBJF_HAS_DOCREF = 0x20,
    OBJF_HAS_GROUP = 0x40,
    OBJF_POINTFILE_NEW = 0x80,
    OBJF_FLOATPOINTS = 0x80,  // the point file holds 10-byte float points (layout 0x400)
    OBJF_FITTED = 0x100,
    OBJF_FITSHAPE = 0x200,
    OBJF_ONPATH = 0x800,
    OBJF_PATH = 0x1000,
    OBJF_DISTORTED = 0x2000,
    OBJF_TEXT_OPTION = 0x4000,
    OBJF_FRAMEONLY = 0x8000,
    OBJF_OUTLINE = 0x10000,
    OBJF_NO_UNDO = 0x20000,
    OBJF_RUN_SUBST = 0x40000,
    OBJF_LOCKED = 0x80000,
    OBJF_PAIR_MASTER = OBJF_FITTED | OBJF_ONPATH,   // 0x900
    OBJF_PAIR_PARTNER = OBJF_FITSHAPE | OBJF_PATH,  // 0x1200
};

// Second flag word (`flags2`).
enum : uint32_t {
    OBJF2_BMP_FRAMEONLY = 0x1,
    OBJF2_BMP_PREVIEW = 0x2,
    OBJF2_CACHE_EXACT = 0x8,
    OBJF2_LOOP_CHECK = 0x10,
    OBJF2_CONTOUR_MERGE = 0x20,
    OBJF2_BMP_NEW = 0x40,
    OBJF2_PLOT_GROUP = 0x80,
};

// Refused operations (`opmask`).
enum : uint32_t {
    OPM_SPHERE = 0x1,
    OPM_COLOR = 0x2,
    OPM_OUTLINE = 0x4,
    OPM_FIT = 0x8,
    OPM_CONTOUR = 0x10,
    OPM_ROTATE = 0x20,
    OPM_SLANT = 0x40,
    OPM_PERSPECTIVE = 0x80,
    OPM_DISTORT = 0x100,
    OPM_MIRROR = 0x200,
    OPM_SHADOW = 0x400,
    OPM_OVERLAP = 0x800,
    OPM_SLICE = 0x1000,
    OPM_PREVIEW_FRAME = 0x2000,
    OPM_NOFLIP = 0x4000,
    OPM_NOPLOT = 0x8000,
    OPM_PLOTPASS = 0x30000,
    OPM_NOARC = 0x80000,
    OPM_NOVIEWCACHE = 0x80000000u,
    // Bits a group or placed document takes over from what it contains.
    OPM_INHERITED = 0x1 | 0x4 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200,
};

// Page code of the page object.
constexpr int32_t OBJ_PAGE_CODE = 6;

// Bit of `sphere` marking a sphere that the ungroup command removes first.
constexpr int32_t OBJ_SPHERE_UNGROUP = 0x10000;

// Point-file reference of a point-data object.
struct LogoRef {
    char file[256];  // temporary point file, empty for none
    int32_t offset_a;
    int32_t offset_b;
    int32_t index;  // -1 for a fresh reference
};

// Type tails. Each begins right after `arc_centre`; bytes after a tail stay
// zero.
struct ObjFrameTail {
    int32_t frame_style;
    int32_t frame_param;
    double frame_values[3];
    double frame_extra_a;
    double frame_extra_b;
    int32_t frame_elements;  // elements of the last generated outline (not stored)
};

struct ObjTextTail {
    int32_t spacing_mode;  // 0 absolute, 1 relative
    double letter_spacing;
    double italic_angle;
    double line_spacing;
    double top_factor;
    double bottom_factor;
    double left_factor;
    TextEditState* editor;  // in-place editor while edited, else null
    double* line_widths;    // line_count values
    TextLine* lines;        // line_capacity records
    int32_t line_count;
    int32_t line_capacity;
    TextAttr* runs;  // run_capacity records
    int32_t run_count;
    int32_t run_capacity;
    char* text;        // NUL-terminated, allocated
    ArryHeader* tabs;  // tab stops, null for none
};

struct ObjSymbolTail {  // OBJ_LOGO and OBJ_VECTOR
    char symbol_name[64];
    double orig_width;  // 0 means scale 1
    double orig_height;
    int32_t src_flags;
    double src_value;
    double src_box[4];  // min x, min y, max x, max y
};

struct ObjBitmapTail {
    char dir[261];
    int32_t image_a;  // -1 for none
    int32_t image_b;
    int32_t image_c;
    int32_t cache_a;  // 0 for none; never shared by a copy
    int32_t cache_b;
};

struct ObjDocrefTail {
    DocContext* placed;  // the loaded placed document, null until resolved
    char dir[261];
    double ref_width;
    double ref_height;
};

struct ObjGroupTail {
    DocObject* first_member;
    DocObject* last_member;
    int32_t member_count;
    double ref_width;
    double ref_height;
    Xform xform;  // rebuilt for every walk
};

struct ObjPluginTail {
    int32_t module_id;
    void* subscription;  // the owner module's bus subscription
    double plugin_value_a;
    double plugin_value_b;
};

union ObjTail {
    ObjFrameTail frame;
    ObjTextTail text;
    ObjSymbolTail sym;
    ObjBitmapTail bmp;
    ObjDocrefTail docref;
    ObjGroupTail group;
    ObjPluginTail plug;
};

struct DocObject {
    DocObject* prev;  // object list
    DocObject* next;
    DocObject* chain_prev;  // selection or member chain
    DocObject* chain_next;
    DocContext* doc;
    int32_t type;
    uint32_t flags;
    uint32_t flags2;
    uint32_t opmask;
    int32_t id;
    int32_t group_id;
    int32_t partner_id;
    DocObject* partner;
    char name[256];
    char style_name[32];
    uint32_t color;
    ColorSpec color_spec;
    double y;
    double x;
    int32_t href;
    int32_t vref;
    double height;
    double width;
    double width_factor;
    double rotation;  // degrees, counter-clockwise
    int32_t page_code;
    double slant;  // degrees
    int16_t mirror_x;
    int16_t mirror_y;
    int32_t text_align;
    double contour_dist[5];
    int16_t contour_on;
    int16_t contour_mode;
    int16_t contour_dirty;
    int16_t contour_corner_limit;
    int32_t contour_corner_angle;
    int16_t freeform;
    DPoint corners[4];  // TL, TR, BR, BL as offsets from (x, y)
    int32_t fit_options;
    int16_t perspective;
    double persp_angle_a;  // radians
    double persp_angle_b;
    int32_t sphere;
    double sphere_width;
    double sphere_height;
    char point_file[256];
    int16_t screen_rect[4];  // top, left, bottom, right in window pixels
    DRect bbox;
    DRect frame;
    DPoint handles[8];
    int32_t stat_points;
    int32_t stat_segments;
    double stat_length;
    ScreenCacheRecord* screen_cache;
    ModuleDataList* module_data;
    int32_t logo_index;
    int32_t logo_ref_count;
    LogoRef* logo_refs;
    OutlineContainer* outline;
    double arc_radius;
    double arc_angle;  // radians; below 0.001 in magnitude: no arc
    DPoint arc_centre;
    ObjTail tail;
};

// Object events go over the message bus in the object class (codes in
// core/msgcodes.h); the record of most of them:
struct ObjMsgRecord {
    int32_t tag;   // 0x4701
    int32_t size;  // sizeof(ObjMsgRecord)
    DocContext* doc;
    DocObject* obj;
};
constexpr int32_t OBJ_MSG_RECORD_TAG = 0x4701;

// The record of OBJ_MSG_CLONED (the module record layout): the source
// document, the new object and the source object.
struct ObjCloneRecord {
    int32_t tag;      // 0x4715
    int32_t size;     // sizeof(ObjCloneRecord)
    DocContext* doc;  // source document
    DocObject* obj;   // the new object
    int32_t flag;     // 0
    uint8_t zeros[52];
    DocObject* source;  // the source object
    void* spare;
};
constexpr int32_t OBJ_CLONE_RECORD_TAG = 0x4715;

// Options of obj_iterate.
enum : int32_t {
    OIT_PLOT_ORDER = 0x1,
    OIT_GROUP_BEFORE = 0x2,
    OIT_GROUP_AFTER = 0x4,
    OIT_DOCREF_BEFORE = 0x8,
    OIT_DOCREF_AFTER = 0x10,
    OIT_INTO_DOCREF = 0x20,
    OIT_PAGE = 0x40,
    OIT_INNER_PAGES = 0x80,
    OIT_SELECTION = 0x100,
    OIT_RECT_UNION = 0x200,
    OIT_NO_RECT = 0x400,
};

// Modes of obj_clone.
enum : int32_t {
    OCL_MOVE = 0x1,
    OCL_PLACE = 0x2,
    OCL_NO_POINTFILE = 0x1000,
    OCL_NO_PARTNER = 0x2000,
};

using ObjIterateFn = int32_t (*)(DocContext* doc, DocObject* obj, int32_t options, void* user);

// A zeroed record appended at the end of the object list; null (after the
// out-of-memory message) when it cannot be had.
DocObject* obj_alloc(DocContext* doc);
// For tests: after n more objects the next allocation fails (and every
// later one succeeds again); -1 lets them all succeed.
void obj_alloc_fail_after(int n);
// obj_alloc, the type's defaults, then OBJ_MSG_CREATED. Callers fill the
// type's data afterwards.
DocObject* obj_create(DocContext* doc, int32_t type);
// obj_create with the given id instead of a new one, for readers that
// restore the ids they stored (a new id waits for the clock to move on).
DocObject* obj_create_as(DocContext* doc, int32_t type, int32_t id);
// The defaults common to all types, then the type's own.
void obj_set_defaults(DocContext* doc, DocObject* obj, int32_t type);
// A positive id: the running time in milliseconds, or, where that is not
// above the last id handed out or the highest id of the document (members
// included), the next id above them; so it differs from both without
// waiting for the clock. The document's highest id is kept between calls:
// a list that only grew at its end is read from its former last object
// on, so that creating n objects reads each about once; objects whose ids
// are set right after their creation (loading, undo) are seen, and any
// other change of the list is read whole.
int32_t obj_new_id(DocContext* doc);
// The first object in list order with the id, members included; null.
DocObject* obj_find(DocContext* doc, int32_t id);
// While one lives, obj_find on its document answers from a hash of the
// objects the list held when it was made or last extended, and reads only
// the objects appended since. For work that finds many objects by id and
// frees none and changes no id meanwhile (loading a document): otherwise a
// find per object makes it quadratic. One at a time.
class ObjFindIndex {
  public:
    explicit ObjFindIndex(DocContext* doc);
    ~ObjFindIndex();
    ObjFindIndex(const ObjFindIndex&) = delete;
    ObjFindIndex& operator=(const ObjFindIndex&) = delete;
    // Takes in the objects appended since, with the ids they have now.
    void extend();
};
// Objects before obj in the list; -1 when it is not in the list.
int32_t obj_index(DocContext* doc, const DocObject* obj);
// Top-level objects with OBJF_LOCKED, of all or (bit 0) of the selected.
int32_t obj_count_locked(DocContext* doc, int selected_only);
// Set or clear OBJF_LOCKED on all top-level objects or (bit 0) on the
// selected ones: 0; -10 null document; obj_unlock -20 without a window.
int32_t obj_lock(DocContext* doc, int selected_only);
int32_t obj_unlock(DocContext* doc, int selected_only);
// The walk over the objects (options OIT_...): visits obj alone, or every
// top-level object in list, plot or selection order, descending into
// groups (under their placement) and, with OIT_INTO_DOCREF, into placed
// documents. The first negative callback answer ends the walk and is
// returned; a positive answer only cuts one visit short. Unless
// OIT_NO_RECT, `user` points to a DRect that group visits may replace.
int32_t obj_iterate(DocContext* doc, DocObject* obj, int32_t options, ObjIterateFn callback, void* user);
// Creates the document's page object (not in the list, id 0, no event).
void obj_create_page(DocContext* doc, double width, double height);
// True when master and partner make one pair: the master carries one
// master flag (OBJF_FITTED or OBJF_ONPATH) and no partner flag, the partner
// the partner flag of that kind (OBJF_FITSHAPE or OBJF_PATH) and no master
// flag, and each names the other's id.
bool obj_pair_matches(const DocObject* master, const DocObject* partner);
// Unlinks and frees one object, or the whole selection when obj is null.
// A member starts a walk along its member chain: with_members decides
// whether the rest of the chain goes too (else the member leaves its
// group's chain). A pair master takes its partner with it; a group with
// with_members its members. OBJ_MSG_DELETING for every object freed. An
// object whose partner points back at the freed one loses that pointer,
// whatever the flags of either say; a master left so loses its pair.
void obj_unlink_free(DocContext* doc, DocObject* obj, int16_t invalidate, int16_t with_members);
// Frees what the object's type owns (a text's buffers, a group's members
// with with_members, a placed document's reference, a plug-in object's
// owner data); the object stays in the list, its common fields as they are.
void obj_release_type_data(DocContext* doc, DocObject* obj, int16_t with_members);
// Deep copy of src into dst_doc (null: the source document), appended to
// its list; a group's members are copied before it, a pair master's
// partner just before the master. Mode OCL_MOVE moves the copy by (a, b),
// OCL_PLACE puts it at (a, b) turned by angle. *out gets the copy; the
// result is the number of objects made.
int32_t obj_clone(DocContext* src_doc, DocObject* src, DocContext* dst_doc, DocObject** out, double a, double b,
                  double angle, int32_t mode);
// Fills `spec` with the file the object depends on. `spec` is the
// toolkit's file specification (FILE_SPEC). 0, -1 null object, -2 null
// file specification.
struct FILE_SPEC;
int32_t obj_file_spec(const DocObject* obj, FILE_SPEC* spec);

// Sends an object event with a MSGREC_OBJECT record {doc, obj} to every
// subscriber of the object class; returns the broadcast's answer.
int obj_broadcast(uint32_t code, DocContext* doc, DocObject* obj, int flags = 0);
