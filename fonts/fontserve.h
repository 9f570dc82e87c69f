// The font floor's services to the document (document/docservice.h): the
// font lists' answers on where an object's font or logo library lives and
// what replaces a missing font; and the module host's font list requests
// (fonts/fonthost.h).
#pragma once

// Fills the font slots and sets the host's font requests; fonts_serve_end
// empties and unsets them.
void fonts_serve_document();
void fonts_serve_end();
