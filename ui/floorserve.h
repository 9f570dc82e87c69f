// The floors' services to the document: the object type rows
// (document/objtype.h) and the service slots (document/docservice.h) that
// text/, tools/, exchange/, render/, fonts/, plot/, colour/ and docfile/
// fill, the module host's request groups those floors and pointedit/ serve
// (plugin_host_set_group), the window floor's page picture of the
// previews (doc_render_page) and the plot window's slots of the plot job
// (plot_window()). Every
// program that holds documents fills them once at its start (the program,
// the test executables, the fuzz and bench harnesses) and empties them at
// its exit.
#pragma once

void floors_serve_document();
void floors_serve_end();
