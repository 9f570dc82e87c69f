// Interactive and numeric transforms of the selection in a document
// window: rotation, slant, scaling and distortion.
#pragma once

struct DocContext;

// Rotates the selection by an angle the user enters ("&Drehen...").
void rotate_by_value_cmd(DocContext* doc);
// Slants the selection by an angle the user enters ("&Kursiv...").
void slant_by_value_cmd(DocContext* doc);
