// The exchange floor's rows in the document's object type table
// (document/objtype.h): drawing of symbols and point data, and the
// outline references of objects (document/docservice.h).
#pragma once

// Fills the symbol and point-data rows and the outline slots;
// exchange_serve_end empties them.
void exchange_serve_document();
void exchange_serve_end();
