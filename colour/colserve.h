// The colour floor's service to the document (document/docservice.h): the
// colour mixer for one object; and the module host's colour requests
// (HOST_COLOUR, the colour tables) and colour dialog (0x101 of HOST_DIALOG).
#pragma once

// Fills the colour slot and sets the host groups; colour_serve_end empties
// and unsets them.
void colour_serve_document();
void colour_serve_end();
