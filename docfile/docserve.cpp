// The document file floor's slots (see docserve.h).
#include "docfile/docserve.h"

#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/filedlg.h"
#include "docfile/jobfile.h"
#include "docfile/pointfile.h"
#include "document/docservice.h"
#include "exchange/logo.h"
#include "geometry/layer.h"

#include <unistd.h>

namespace {

// Connects the document to the file code through function slots: one routine fills the slots of
// doc_services() or empties them again. Small adapters fit the arguments of the dialogs, the page
// size, saving and temporary points, while the functions for object points and the job file go in
// as they are.
int open_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_open(spec, title, filter);
}

int save_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_save(spec, title, filter);
}

int peek_page_size(const FILE_SPEC* spec, double* width, double* height)
{
    DocPeekResult peek{};
    // When the peek fails, width and height keep the caller's values.
    if (!doc_peek_file(spec, &peek)) return 0;
    if (width) *width = peek.page_width;
    if (height) *height = peek.page_height;
    return 1;
}

int file_dialog(FILE_SPEC* spec, int title, const char* filter, int save)
{
    // A missing filter text is passed on as the number -1.
    const FdText shown = filter ? FdText(filter) : FdText(-1);
    return save ? filedlg_save(spec, FdText(title), shown, nullptr, nullptr)
                : filedlg_open(spec, FdText(title), shown, nullptr, nullptr, nullptr);
}

int save_document(DocContext* doc, const char* path)
{
    // doc_save shows its own message when writing fails, so the caller need not report that again.
    return doc_save(doc, path, 0);
}

int write_temp_points(PathLayer* paths, int indexed, char* name)
{
    // Emptied first, so that the cleanup below can tell whether a file was named.
    name[0] = 0;
    int rc;
    if (indexed) {
        LgoHeader header;
        logo_init_header(&header);
        rc = logo_write_points(paths, name, nullptr, LOGO_KIND_TEMP, &header, nullptr, 0);
    } else {
        const int fd = sys_create_temp_file(name);
        if (fd < 0) {
            // No writer receives the paths on this exit, so they are freed here.
            layr_free(paths);
            return 1;
        }
        ::close(fd);
        // The writer marks each loop's start with its direction.
        rc = logo_write(name, nullptr, paths, 1 | 2);
    }
    // A failed write leaves neither a file nor a name behind.
    if (rc != 0 && name[0]) {
        doc_remove_tempfile(name);
        name[0] = 0;
    }
    return rc != 0 ? 1 : 0;
}

// The floor's slots, filled (on) or emptied.
void serve(bool on)
{
    DocServices& s = doc_services();
    serve_slot(s.open_dialog, open_dialog, on);
    serve_slot(s.save_object_points, doc_save_object_points, on);
    serve_slot(s.load_object_points, doc_load_object_points, on);
    serve_slot(s.peek_page_size, peek_page_size, on);
    serve_slot(s.file_dialog, file_dialog, on);
    serve_slot(s.save_document, save_document, on);
    serve_slot(s.write_job_file, job_write_file, on);
    serve_slot(s.save_dialog, save_dialog, on);
    serve_slot(s.write_temp_points, write_temp_points, on);
}

}  // namespace

void docfile_serve_document()
{
    serve(true);
}

void docfile_serve_end()
{
    serve(false);
}
