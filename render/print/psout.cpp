// The PostScript writer (bodies arrive next).
#include "render/print/psout.h"

// Answers PostScript output calls with constants: 0 from the object and path calls, negative codes
// from ps_bitmap and the EPSF pair.
int ps_object_begin(int32_t, DocObject*)
{
    return 0;
}
int ps_object_end(int32_t, DocObject*)
{
    return 0;
}
void ps_clip_rect(const DRect*) {}
int ps_path_point(const PathPoint*)
{
    return 0;
}
void ps_path_flush(DocObject*, int) {}
void ps_path_reset() {}
int ps_bitmap(ImageHandle, const DRect*, int)
{
    return -10;
}
int ps_bitmap_rows(ImageHandle, int)
{
    return 0;
}
int ps_put_rgb(char*, int pos, const uint8_t*, int)
{
    // The position comes back unchanged, so a caller at 40 continues at 40.
    return pos;
}
int ps_put_cmyk(char*, int pos, const uint8_t*, int)
{
    return pos;
}
int ps_put_lab(char*, int pos, const uint8_t*, int)
{
    return pos;
}
int ps_begin_epsf(DocContext*)
{
    return -19;
}
int ps_end_epsf(DocContext*)
{
    return -19;
}
