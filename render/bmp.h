// Bitmaps: the bitmap cache, the bitmap preview cache and bitmap fills.
#pragma once

// Start and end of the bitmap cache; 0.
int bmp_cache_init();
int bmp_cache_exit();
// Start and end of the bitmap preview cache; 0.
int bmp_preview_init();
int bmp_preview_exit();
// Start and end of the bitmap-fill module; 0.
int bmp_fill_init();
int bmp_fill_exit();
