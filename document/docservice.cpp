// The record of the floors' services to document/ (see docservice.h).
#include "document/docservice.h"

#include "geometry/container.h"
#include "geometry/layer.h"

// Forwards calls from document/ to whichever floor has filled the matching slot, and gives a fixed
// answer while that slot is null. The wrappers read the one shared record anew at each call, so
// filling or emptying a slot takes effect with the next call. Two of them also free an argument
// they were handed when no floor is there to take it.
DocServices& doc_services()
{
    // The empty braces null every slot, and the record is built on the first call, so a floor can
    // fill slots even during static initialisation.
    static DocServices services{};
    return services;
}

DocObject* doc_plot_next(DocContext* doc, DocObject* obj, int flags)
{
    const auto next = doc_services().plot_next;
    // Null also ends a walk: grp_draw on a plot device then draws no members.
    return next ? next(doc, obj, flags) : nullptr;
}

bool doc_font_present(bool logos, const char* name, char* dir, size_t dir_size)
{
    const auto present = doc_services().font_present;
    return present && present(logos, name, dir, dir_size);
}

bool doc_font_dir_path(bool logos, const char* dir, char* path, size_t size)
{
    const auto dir_path = doc_services().font_dir_path;
    return dir_path && dir_path(logos, dir, path, size);
}

bool doc_font_replacement(const char* family, char* name, size_t name_size, char* dir, size_t dir_size)
{
    const auto replacement = doc_services().font_replacement;
    return replacement && replacement(family, name, name_size, dir, dir_size);
}

int doc_alloc_outline_ref(DocContext* doc, DocObject* obj)
{
    const auto alloc = doc_services().alloc_outline_ref;
    // 0 is also the success code, so it does not prove that a reference was made.
    return alloc ? alloc(doc, obj) : 0;
}

int doc_set_outline(DocContext* doc, DocObject* obj, OutlineContainer* container)
{
    if (const auto set = doc_services().set_outline) return set(doc, obj, container);
    // With no floor to own the container it ends here; the caller must not touch it after the
    // nonzero answer.
    if (container) cnta_free(container);
    return 1;
}

int doc_open_dialog(FILE_SPEC* spec, int title, int filter)
{
    const auto open = doc_services().open_dialog;
    return open ? open(spec, title, filter) : 1;
}

int doc_save_dialog(FILE_SPEC* spec, int title, int filter)
{
    const auto save = doc_services().save_dialog;
    return save ? save(spec, title, filter) : 1;
}

int doc_choose_colour(DocContext* doc, DocObject* obj)
{
    const auto choose = doc_services().choose_colour;
    return choose ? choose(doc, obj) : 1;
}

int doc_contour_dialog(DocContext* doc, ContourSettings* settings)
{
    const auto dialog = doc_services().contour_dialog;
    // Cancel is 2 here, but 1 in the file dialogs, where 2 means a file was chosen.
    return dialog ? dialog(doc, settings) : 2;
}

int doc_put_object_points(DocObject* obj, int fd, int ref)
{
    const auto save = doc_services().save_object_points;
    // The descriptor is not touched on this path, so the stream position stays where it was.
    return save ? save(obj, fd, ref) : -10;
}

int doc_take_object_points(DocObject* obj, int fd, int ref)
{
    const auto load = doc_services().load_object_points;
    return load ? load(obj, fd, ref) : -10;
}

int doc_write_temp_points(PathLayer* paths, int indexed, char* name)
{
    if (const auto write = doc_services().write_temp_points) return write(paths, indexed, name);
    // The paths are consumed here too, but name stays unwritten: read it only after a 0.
    if (paths) layr_free(paths);
    return 1;
}
