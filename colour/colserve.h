// The colour floor's service to the document (document/docservice.h): the
// colour mixer for one object.
#pragma once

// Fills the colour slot; colour_serve_end empties it.
void colour_serve_document();
void colour_serve_end();
