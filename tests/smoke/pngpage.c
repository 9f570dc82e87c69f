/* Reads a screenshot with libpng and tells whether a document page with
 * objects on it is drawn. The page is the bounding box of the rows with a
 * long white run (no toolbar field or ruler is that wide) that start where
 * most of them start; the objects are the
 * pixels inside it that are not white and whose neighbours are not white
 * either (the grid's dots stand alone). Prints the page box and the
 * counts; exit 0 when both are there. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: pngpage FILE.png\n");
        return 2;
    }
    png_image img = {0};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, argv[1])) {
        fprintf(stderr, "%s: %s\n", argv[1], img.message);
        return 2;
    }
    img.format = PNG_FORMAT_RGB;
    png_bytep px = malloc(PNG_IMAGE_SIZE(img));
    if (!px || !png_image_finish_read(&img, NULL, px, 0, NULL)) {
        fprintf(stderr, "%s: %s\n", argv[1], img.message);
        return 2;
    }
    const int w = (int)img.width, h = (int)img.height;
    int left = w, top = h, right = -1, bottom = -1;
    long white = 0;
    /* Each row's longest white run of at least 300 pixels; the page's rows
     * share the start of theirs (the frames of the toolbars have single
     * white lines that start elsewhere). */
    int* start = calloc((size_t)h, sizeof(int));
    int* end = calloc((size_t)h, sizeof(int));
    long* votes = calloc((size_t)w + 1, sizeof(long));
    if (!start || !end || !votes) return 2;
    for (int y = 0; y < h; ++y) {
        int run = 0, best = 0;
        start[y] = -1;
        for (int x = 0; x < w; ++x) {
            const png_bytep p = px + 3 * ((size_t)y * w + x);
            run = (p[0] == 255 && p[1] == 255 && p[2] == 255) ? run + 1 : 0;
            if (run > best) {
                best = run;
                start[y] = x - run + 1;
                end[y] = x;
            }
        }
        if (best < 300) start[y] = -1;
        if (start[y] >= 0) ++votes[start[y]];
    }
    int page_start = 0;
    for (int x = 0; x < w; ++x)
        if (votes[x] > votes[page_start]) page_start = x;
    for (int y = 0; y < h; ++y) {
        if (start[y] != page_start) continue;
        ++white;
        if (start[y] < left) left = start[y];
        if (end[y] > right) right = end[y];
        if (y < top) top = y;
        if (y > bottom) bottom = y;
    }
    free(start);
    free(end);
    free(votes);
    long dark = 0;
#define WHITE(x, y)                                                                                                    \
    (px[3 * ((size_t)(y)*w + (x))] == 255 && px[3 * ((size_t)(y)*w + (x)) + 1] == 255 &&                               \
     px[3 * ((size_t)(y)*w + (x)) + 2] == 255)
    for (int y = top + 1; y < bottom; ++y)
        for (int x = left + 1; x < right; ++x) {
            int solid = 1;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx)
                    if (WHITE(x + dx, y + dy)) solid = 0;
            dark += solid;
        }
    printf("page %d,%d-%d,%d white %ld objects %ld\n", left, top, right, bottom, white, dark);
    free(px);
    return (right - left > 200 && bottom - top > 200 && dark > 50) ? 0 : 1;
}
