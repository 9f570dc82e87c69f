// The exchange floor's rows in the document's object type table
// (document/objtype.h): drawing of symbols and point data, and the
// outline references of objects (document/docservice.h); and the output's
// slots (render/outservice.h): temporary point files, and the EPS colour,
// page template and export scale that PostScript printing shares.
#pragma once

// Fills the symbol and point-data rows, the outline and the output slots;
// exchange_serve_end empties them.
void exchange_serve_document();
void exchange_serve_end();
