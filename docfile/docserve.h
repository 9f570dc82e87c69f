// The document file floor's services to the document (document/docservice.h):
// the open and save dialogs (by resource texts or by a filter text), saving
// a document or its job file, the point data of undo records and of the
// clipboard, the temporary point files of the outline conversion, the page
// size of a placed document.
#pragma once

// Fills the docfile slots; docfile_serve_end empties them.
void docfile_serve_document();
void docfile_serve_end();
