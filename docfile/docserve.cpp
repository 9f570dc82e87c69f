// The document file floor's slots (see docserve.h).
#include "docfile/docserve.h"

#include "core/tempfile.h"
#include "docfile/filedlg.h"
#include "docfile/pointfile.h"
#include "document/docservice.h"
#include "exchange/logo.h"
#include "geometry/layer.h"

#include <unistd.h>

namespace {

int open_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_open(spec, title, filter);
}

int write_temp_points(PathLayer* paths, int indexed, char* name)
{
    name[0] = 0;
    int rc;
    if (indexed) {
        LgoHeader header;
        logo_init_header(&header);
        rc = logo_write_points(paths, name, nullptr, LOGO_KIND_TEMP, &header, nullptr, 0);
    } else {
        const int fd = sys_create_temp_file(name);
        if (fd < 0) {
            layr_free(paths);
            return 1;
        }
        ::close(fd);
        // The writer marks each loop's start with its direction.
        rc = logo_write(name, nullptr, paths, 1 | 2);
    }
    if (rc != 0 && name[0]) {
        doc_remove_tempfile(name);
        name[0] = 0;
    }
    return rc != 0 ? 1 : 0;
}

}  // namespace

void docfile_serve_document()
{
    DocServices& s = doc_services();
    s.open_dialog = open_dialog;
    s.save_object_points = doc_save_object_points;
    s.load_object_points = doc_load_object_points;
    s.write_temp_points = write_temp_points;
}

void docfile_serve_end()
{
    DocServices& s = doc_services();
    s.open_dialog = nullptr;
    s.save_object_points = s.load_object_points = nullptr;
    s.write_temp_points = nullptr;
}
