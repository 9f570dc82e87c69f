/* Reads a screenshot with libpng and tells whether a document page with
 * objects on it is drawn: the page is the bounding box of the white
 * pixels, and inside it some pixels must be clearly dark (the objects).
 * Prints the page box and the counts; exit 0 when both are there. */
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
    /* White runs of at least 20 pixels: the page, not a stray pixel of text. */
    for (int y = 0; y < h; ++y) {
        int run = 0;
        for (int x = 0; x < w; ++x) {
            const png_bytep p = px + 3 * ((size_t)y * w + x);
            run = (p[0] == 255 && p[1] == 255 && p[2] == 255) ? run + 1 : 0;
            if (run >= 20) {
                ++white;
                if (x - 19 < left) left = x - 19;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    }
    long dark = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const png_bytep p = px + 3 * ((size_t)y * w + x);
            if (p[0] + p[1] + p[2] < 3 * 128) ++dark;
        }
    printf("page %d,%d-%d,%d white %ld dark %ld\n", left, top, right, bottom, white, dark);
    free(px);
    return (white > 10000 && dark > 50) ? 0 : 1;
}
