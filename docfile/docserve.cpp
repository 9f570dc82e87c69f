// The document file floor's slot (see docserve.h).
#include "docfile/docserve.h"

#include "docfile/filedlg.h"
#include "document/docservice.h"

namespace {

int open_dialog(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_open(spec, title, filter);
}

}  // namespace

void docfile_serve_document()
{
    doc_services().open_dialog = open_dialog;
}

void docfile_serve_end()
{
    doc_services().open_dialog = nullptr;
}
