/* Reads a screenshot with libpng and counts the inked pixels inside a
 * rectangle: pixels that are not near white and whose right and lower
 * neighbours are not near white either (the page's grid dots stand alone).
 * With a colour (RRGGBB, hexadecimal) it counts the pixels within 40 of
 * that colour in every channel instead.
 * usage: inkbox FILE.png LEFT TOP RIGHT BOTTOM [RRGGBB]; prints the count. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

static int inked(const png_byte* p)
{
    return p[0] < 200 || p[1] < 200 || p[2] < 200;
}

static int near(int a, int b)
{
    return abs(a - b) <= 40;
}

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: inkbox FILE.png LEFT TOP RIGHT BOTTOM [RRGGBB]\n");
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
    int l = atoi(argv[2]), t = atoi(argv[3]), r = atoi(argv[4]), b = atoi(argv[5]);
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > w - 2) r = w - 2;
    if (b > h - 2) b = h - 2;
    const long colour = argc == 7 ? strtol(argv[6], NULL, 16) : -1;
    long count = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            const png_byte* p = px + ((size_t)y * w + x) * 3;
            if (colour >= 0)
                count += near(p[0], (colour >> 16) & 0xFF) && near(p[1], (colour >> 8) & 0xFF) && near(p[2], colour & 0xFF);
            else if (inked(p) && inked(p + 3) && inked(p + (size_t)w * 3))
                ++count;
        }
    printf("%ld\n", count);
    free(px);
    return 0;
}
