// The document file floor's service to the document (document/docservice.h):
// the open and the save dialog.
#pragma once

// Fills the docfile slots; docfile_serve_end empties them.
void docfile_serve_document();
void docfile_serve_end();
