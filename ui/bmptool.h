// The bitmap tool of the tool box: a new bitmap object through the bitmap
// dialog (render/bmpdlg.cpp), placed at once or by the pointer.
#pragma once

struct DocContext;

// 1 when the dialog was accepted, else 0 (the new object is gone again).
int bmp_insert_object(DocContext* doc);
