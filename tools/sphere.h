// The spherize effect ("Kugelsatz"): maps an object's points onto a sphere
// inside a placement transform.
#pragma once

struct DocContext;
struct DocObject;
struct Xform;

// Prepares the sphere mapping of an object in xf and sets its sphere flag.
void sphere_begin(const DocObject* obj, Xform* xf);
// Clears the sphere flag of xf.
void sphere_end(Xform* xf);
// Maps one point onto the sphere prepared in xf.
void sphere_map_point(double x, double y, double* out_x, double* out_y, const Xform* xf);
// Removes the sphere effect from an object with undo and renders it again.
int sphere_remove(DocContext* doc, DocObject* obj);

// The spherize command ("Kugelsa&tz...") on the selection; 0.
int sphere_command(DocContext* doc);
