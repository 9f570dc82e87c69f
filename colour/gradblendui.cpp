// The gradient editor's blend-file buttons.
#include "colour/gradedit.h"

void grad_blend_open(GradEditorState*) {}
void grad_blend_save(GradEditorState*) {}
