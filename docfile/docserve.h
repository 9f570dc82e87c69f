// The document file floor's service to the document (document/docservice.h):
// the open dialog.
#pragma once

// Fills the docfile slot; docfile_serve_end empties it.
void docfile_serve_document();
void docfile_serve_end();
