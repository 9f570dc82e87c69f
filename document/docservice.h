// What document/ asks of the floors above it beside an object type's row
// (document/objtype.h): one record of slots, each filled by the floor that
// owns the work at its start and emptied at its exit. Code in document/
// calls those floors only through these slots; an empty slot is "no such
// service", answered as each slot says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "geometry/geom.h"

struct ContourSettings;
struct DocContext;
struct DocObject;
struct DrawDC;
struct FILE_SPEC;
struct OutlineContainer;
struct PathLayer;
struct RCT;
typedef struct XvtWin* WINDOW;

struct DocServices {
    // ---- render/
    // Draws a cell of the program's icon strip into the rectangle (the
    // frame's mirror marks). Empty: nothing drawn.
    void (*draw_icon)(WINDOW win, const RCT* rect, int cell);
    // The path collectors of the output: the printer's and the plot's.
    // Empty: none.
    OutlineContainer* (*print_paths)();
    OutlineContainer* (*plot_paths)();
    // The print job: 1 while the plot window prints instead of plotting.
    // Empty: 0.
    int (*printing)();
    // The print record's device and brush; 1 on PostScript, 0 on the
    // system's printer, -1 outside print mode (no record; both null).
    // Empty: -1.
    int (*print_target)(void** device, void** brush);
    // Sets (1) or clears (0) the print record's mark that the object being
    // drawn clips itself. Empty: nothing.
    void (*print_no_clip)(int on);

    // ---- plot/
    // The next object in plot order after `obj` (plot_next_object's flags).
    // Empty: none.
    DocObject* (*plot_next)(DocContext* doc, DocObject* obj, int flags);
    // 1 while the plot job sends by tool (a group's members are plotted one
    // by one through plot_object). Empty: 0.
    int (*plot_by_tool)();
    void (*plot_object)(DocContext* doc, DocObject* obj, int test);
    // The plot job's output mapping of a world point, and whether it turns
    // the output by 90 degrees. Empty: the point itself, 0.
    DPoint (*plot_output_point)(double x, double y);
    int (*plot_turned)();

    // ---- exchange/
    // An object's outline reference (the point data it draws, outline
    // objects of any type): 0, or nonzero without memory. Empty: 0.
    int (*alloc_outline_ref)(DocContext* doc, DocObject* obj);
    // Takes the container as the object's outline (the object owns it
    // afterwards): 0, or nonzero when it could not. Empty: the container
    // is freed, nonzero.
    int (*set_outline)(DocContext* doc, DocObject* obj, OutlineContainer* container);

    // ---- colour/
    // The colour mixer for one object without an undo step (the shape
    // fit dialog's "Farbe"): 0 when coloured. Empty: nothing, 1.
    int (*choose_colour)(DocContext* doc, DocObject* obj);

    // ---- tools/
    // The contour dialog for the document's current object on the record
    // (document/outlinecmd.h): 1 after OK with the record holding the
    // dialog's values, 2 after cancel. Empty: 2.
    int (*contour_dialog)(DocContext* doc, ContourSettings* settings);

    // ---- docfile/
    // The open dialog on the file record with the title's and the filter's
    // resource texts: 2 when a file was chosen, 1 on cancel, 0 after an
    // error. Empty: 1.
    int (*open_dialog)(FILE_SPEC* spec, int title, int filter);

    // ---- docfile/: the save dialog beside the open dialog
    // The save dialog on the file record with the title's and the filter's
    // resource texts (filter -1: from the record's type); it asks before it
    // replaces a file. 2 when a name was chosen, 1 on cancel, 0 after an
    // error. Empty: 1.
    int (*save_dialog)(FILE_SPEC* spec, int title, int filter);
    // ---- render/, docfile/: the view cache around the screen drawing,
    // the point data of undo records, the page size of a placed document,
    // bitmap files and pictures (filled by render/rendserve and
    // docfile/docserve)
    // Removes the view cache store's image of the object. Empty: nothing.
    void (*drop_screen_image)(DocContext* doc, DocObject* obj);
    // Brackets the screen drawing of a view (render/vcache.h): 0, -1 when
    // a view is already (begin) or not (end) being drawn. Empty: -1.
    int (*begin_screen_view)(DocContext* doc);
    int (*end_screen_view)(DocContext* doc);
    // Brackets the screen drawing of one object, the end copying what a
    // raster painter drew offscreen with the raster operation `rop` (0:
    // the object's own). 0, -10 without context. Empty: nothing, -10.
    int (*begin_screen_object)(DocContext* doc, DocObject* obj);
    int (*end_screen_object)(DocContext* doc, DocObject* obj, int rop);
    // The point data of one reference of an object into or out of an undo
    // stream at the descriptor's position (docfile/pointfile.h): 0, or a
    // negative code. Empty: -10, nothing written or read.
    int (*save_object_points)(DocObject* obj, int fd, int ref);
    int (*load_object_points)(DocObject* obj, int fd, int ref);
    // The page size of a document file, read-only and without a message:
    // 1 when it could be taken, else 0. Empty: 0.
    int (*peek_page_size)(const FILE_SPEC* spec, double* width, double* height);
    // 1 when the bitmap file can be read as an image. Empty: 0.
    int (*bitmap_file_ok)(const FILE_SPEC* spec);
    // Draws the bitmap resource at (x, y) of the drawing context, as it is
    // (no colour transparent). Empty: nothing drawn.
    void (*draw_resource_bitmap)(DrawDC* dc, int resource_id, int x, int y);
    // The print record's pixels per millimetre in x and y: 1, or 0 without
    // a record (nothing written). Empty: 0.
    int (*print_resolution)(double* x, double* y);
    // The program's file dialogs on the file record (save 1: the save
    // dialog), the title a resource text, the filter "description|pattern|
    // ...|" or null for none: 2 when a file was chosen, 1 on cancel. Empty:
    // 1.
    int (*file_dialog)(FILE_SPEC* spec, int title, const char* filter, int save);
    // Saves the document under the path (1 saved, else not), or writes its
    // job file there (0, or negative). Empty: -1.
    int (*save_document)(DocContext* doc, const char* path);
    int (*write_job_file)(DocContext* doc, const char* path);
    // ---- docfile/: temporary point files of the outline conversion
    // Writes the paths (consumed) into a new temporary point file: layout
    // 0x400 with its path index when `indexed`, else layout 0x200 with each
    // loop's start marked with its direction. The file's name goes to
    // `name` (sizeof LogoRef::file bytes). 0; nonzero when the file could
    // not be written (none is then left). Empty: the paths are freed,
    // nonzero.
    int (*write_temp_points)(PathLayer* paths, int indexed, char* name);
    // ---- fonts/
    // A font (logos false) or logo library (logos true) by its name, first
    // in the directory named dir (dir_size bytes), else in any directory of
    // its list, whose name then goes into dir. Empty: not found.
    bool (*font_present)(bool logos, const char* name, char* dir, size_t dir_size);
    // The path on disk of the list's directory named dir (the list's first
    // directory when none has that name) into path (size bytes); false for
    // a directory a glyph driver provides. Empty: false.
    bool (*font_dir_path)(bool logos, const char* dir, char* path, size_t size);
    // The installed family fontconfig chooses for a missing font name, when
    // the font list knows it: its name and its directory's name. Empty:
    // false.
    bool (*font_replacement)(const char* family, char* name, size_t name_size, char* dir, size_t dir_size);
};

// The one record; each floor writes only its own slots.
DocServices& doc_services();

// One slot of a serve module: filled with fn while the floor serves (on),
// emptied at its exit, so that a floor names each of its slots once for
// both (docfile/docserve.cpp, render/rendserve.cpp).
template <typename F>
inline void serve_slot(F*& slot, std::type_identity_t<F>* fn, bool on)
{
    slot = on ? fn : nullptr;
}

// An object's outline reference through its slot (alloc_outline_ref).
int doc_alloc_outline_ref(DocContext* doc, DocObject* obj);
// The object's outline through its slot (set_outline).
int doc_set_outline(DocContext* doc, DocObject* obj, OutlineContainer* container);
// The open dialog through its slot (open_dialog): 1 without one.
int doc_open_dialog(FILE_SPEC* spec, int title, int filter);
// The save dialog through its slot (save_dialog): 1 without one.
int doc_save_dialog(FILE_SPEC* spec, int title, int filter);
// The colour mixer for one object through its slot (choose_colour).
int doc_choose_colour(DocContext* doc, DocObject* obj);
// The contour dialog through its slot (contour_dialog): 2 without one.
int doc_contour_dialog(DocContext* doc, ContourSettings* settings);
// The plot order through its slot: null without one.
DocObject* doc_plot_next(DocContext* doc, DocObject* obj, int flags);
// The font lists through their slots (font_present, font_dir_path,
// font_replacement): false without them.
bool doc_font_present(bool logos, const char* name, char* dir, size_t dir_size);
bool doc_font_dir_path(bool logos, const char* dir, char* path, size_t size);
bool doc_font_replacement(const char* family, char* name, size_t name_size, char* dir, size_t dir_size);
// The point data of an object's reference into and out of a stream, and a
// new temporary point file, through their slots (save_object_points,
// load_object_points, write_temp_points); without the slots -10 (points)
// and nonzero (the file).
int doc_put_object_points(DocObject* obj, int fd, int ref);
int doc_take_object_points(DocObject* obj, int fd, int ref);
int doc_write_temp_points(PathLayer* paths, int indexed, char* name);
