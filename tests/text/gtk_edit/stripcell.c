/* Finds the tool strip of a document window on its screenshot (read with
 * libpng) and prints the window position of the middle of one of its
 * cells: "X Y". The strip begins at the top-left corner of the window's
 * drawing area, right under the menu bar: the first row, from the top,
 * whose left pixel differs from the menu bar's, after the bar's border
 * line (a row of one colour all across). Cells are 36 pixels wide and
 * follow each other every 37 pixels (the window layout's pitch).
 * Usage: stripcell FILE.png CELL (CELL counts from 1). */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { CELL_WIDTH = 36, CELL_PITCH = 37 };

static const png_byte* pixel(const png_byte* px, int w, int x, int y)
{
    return px + ((size_t)y * (size_t)w + (size_t)x) * 3;
}

/* A row of one colour from x 0 to the strip's right edge and beyond. */
static int uniform_row(const png_byte* px, int w, int y)
{
    int span = CELL_WIDTH + 24 < w ? CELL_WIDTH + 24 : w;
    for (int x = 1; x < span; ++x)
        if (memcmp(pixel(px, w, x, y), pixel(px, w, 0, y), 3) != 0) return 0;
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3 || atoi(argv[2]) < 1) {
        fprintf(stderr, "usage: stripcell FILE.png CELL\n");
        return 2;
    }
    png_image img;
    memset(&img, 0, sizeof img);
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
    int y = 0;
    while (y < h && memcmp(pixel(px, w, 0, y), pixel(px, w, 0, 0), 3) == 0) ++y;
    if (y < h && uniform_row(px, w, y)) ++y;
    const int cell = atoi(argv[2]);
    const int cy = y + (cell - 1) * CELL_PITCH + CELL_WIDTH / 2;
    if (y >= h || cy >= h) {
        fprintf(stderr, "%s: no tool strip found\n", argv[1]);
        return 1;
    }
    printf("%d %d\n", CELL_WIDTH / 2, cy);
    free(px);
    return 0;
}
