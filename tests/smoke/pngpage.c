/* Reads a screenshot with libpng and tells whether a document page with
 * objects on it is drawn. With more arguments it also checks the ink of
 * objects: "--frame RRGGBB l,b,r,t" names the colour and the box (mm) of
 * the largest object, whose pixels of that colour place the millimetres on
 * the screen; each following "l,b,r,t:RRGGBB" is an object's box that must
 * hold at least 30 pixels of its colour. The page is the bounding box of the rows with a
 * long white run (no toolbar field or ruler is that wide) that start where
 * most of them start; the objects are the
 * pixels inside it that are not white and whose neighbours are not white
 * either (the grid's dots stand alone). Prints the page box and the
 * counts; exit 0 when both are there. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int near_colour(png_bytep p, unsigned rgb)
{
    const int d[3] = {p[0] - (int)((rgb >> 16) & 255), p[1] - (int)((rgb >> 8) & 255), p[2] - (int)(rgb & 255)};
    return abs(d[0]) <= 48 && abs(d[1]) <= 48 && abs(d[2]) <= 48;
}

/* The object boxes: 0 when each holds ink of its colour. */
static int check_boxes(png_bytep px, int w, int h, const int* page, int argc, char** argv)
{
    unsigned ref = 0;
    double fl, fb, fr, ft;
    if (argc < 3 || sscanf(argv[0], "%x", &ref) != 1 || sscanf(argv[1], "%lf,%lf,%lf,%lf", &fl, &fb, &fr, &ft) != 4) {
        fprintf(stderr, "pngpage: --frame RRGGBB l,b,r,t BOX:RRGGBB...\n");
        return 2;
    }
    /* Only the page's area: the tool icons share colours with objects. */
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = page[1]; y <= page[3]; ++y)
        for (int x = page[0]; x <= page[2]; ++x)
            if (near_colour(px + 3 * ((size_t)y * w + x), ref)) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
    if (right - left < 100 || bottom - top < 50) {
        printf("the frame's colour %06x is not on the screen\n", ref);
        return 1;
    }
    const double sx = (right - left) / (fr - fl), sy = (bottom - top) / (ft - fb);
    printf("frame %d,%d-%d,%d (%.3f x %.3f px/mm)\n", left, top, right, bottom, sx, sy);
    int bad = 0;
    for (int i = 2; i < argc; ++i) {
        double l, b, r, t;
        unsigned rgb;
        if (sscanf(argv[i], "%lf,%lf,%lf,%lf:%x", &l, &b, &r, &t, &rgb) != 5) {
            fprintf(stderr, "pngpage: bad box %s\n", argv[i]);
            return 2;
        }
        const int x0 = left + (int)((l - fl) * sx), x1 = left + (int)((r - fl) * sx);
        const int y0 = top + (int)((ft - t) * sy), y1 = top + (int)((ft - b) * sy);
        long ink = 0;
        for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < h; ++y)
            for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < w; ++x) ink += near_colour(px + 3 * ((size_t)y * w + x), rgb);
        printf("box %s: %d,%d-%d,%d ink %ld\n", argv[i], x0, y0, x1, y1, ink);
        if (ink < 30) bad = 1;
    }
    return bad;
}

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc > 5 && !strcmp(argv[2], "--frame"))) {
        fprintf(stderr, "usage: pngpage FILE.png [--frame RRGGBB l,b,r,t BOX:RRGGBB...]\n");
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
    int ok = right - left > 200 && bottom - top > 200 && dark > 50;
    const int page[4] = {left, top, right, bottom};
    if (ok && argc > 2) ok = check_boxes(px, w, h, page, argc - 3, argv + 3) == 0;
    free(px);
    return ok ? 0 : 1;
}
