// Point-data objects: the painter of the logo component.
#pragma once

struct DocContext;
struct DocObject;

// Painter of point-data objects (with shape fit and text on a path).
void logo_draw_object(DocContext* doc, DocObject* obj);
