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
#include "pointedit/digiwin.h"
#include "render/rendserve.h"
#include "text/textserve.h"
#include "tools/toolserve.h"
#include "text/teditinput.h"
#include "ui/digipalette.h"
#include "ui/digipanel.h"
#include "ui/docwin.h"
#include "ui/plotwin/plotwin.h"
#include "ui/teditpalette.h"
#include "ui/teditpanel.h"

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
    // The window parts of the point editor and of the text editor.
    digi_window() = DigiWindowSlots{digi_panel_create, digi_panel_free, digi_panel_show_colour, digi_open_tool_palette};
    tedit_window() = TeditWindowSlots{tedit_panel_create, tedit_panel_free, tedit_context_palette, tedit_align_palette,
                                      tedit_take_tool};
    // The plot window, as the plot job reaches it.
    plotwin_serve();
}

void floors_serve_end()
{
    doc_render_page = nullptr;
    plotwin_serve_end();
    digi_window() = DigiWindowSlots{};
    tedit_window() = TeditWindowSlots{};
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
