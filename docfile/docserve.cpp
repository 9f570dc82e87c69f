// The document file floor's slot (see docserve.h).
#include "docfile/docserve.h"

#include "docfile/filedlg.h"
#include "document/docservice.h"

namespace {

int open_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_open(spec, title, filter);
}

int save_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_save(spec, title, filter);
}

}  // namespace

void docfile_serve_document()
{
    doc_services().open_dialog = open_dialog;
    doc_services().save_dialog = save_dialog;
}

void docfile_serve_end()
{
    doc_services().open_dialog = nullptr;
    doc_services().save_dialog = nullptr;
}
