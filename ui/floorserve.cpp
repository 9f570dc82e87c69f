// Filling and emptying the floors' services to the document (see
// floorserve.h).
#include "ui/floorserve.h"

#include "colour/colserve.h"
#include "docfile/docfile.h"
#include "docfile/docserve.h"
#include "exchange/expserve.h"
#include "fonts/fontserve.h"
#include "plot/plotserve.h"
#include "pointedit/digihost.h"
#include "render/rendserve.h"
#include "text/textserve.h"
#include "tools/toolserve.h"
#include "ui/docwin.h"

void floors_serve_document()
{
    text_serve_document();
    render_serve_document();
    fonts_serve_document();
    plot_serve_document();
    exchange_serve_document();
    docfile_serve_document();
    colour_serve_document();
    tools_serve_document();
    digi_host_init();
    // The window floor's own: the page picture of the document files'
    // preview and of the bitmap export.
    doc_render_page = docwin_render_dib;
}

void floors_serve_end()
{
    doc_render_page = nullptr;
    digi_host_exit();
    tools_serve_end();
    colour_serve_end();
    docfile_serve_end();
    exchange_serve_end();
    plot_serve_end();
    fonts_serve_end();
    render_serve_end();
    text_serve_end();
}
