// The document file floor's service to the document (document/docservice.h):
// the open dialog and the point files of the clipboard and the outline
// conversion.
#pragma once

// Fills the docfile slots; docfile_serve_end empties it.
void docfile_serve_document();
void docfile_serve_end();
