// A PNG file read back with libpng, as 0xRRGGBB pixels: an independent
// reader of the snapshots the headless toolkit saves.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // row by row
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        return rgb[(size_t)y * width + x];
    }
};

// False (with the reader's message in error) when the file is no PNG.
inline bool png_read_pixels(const std::string& path, PngPixels& out, std::string* error = nullptr)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return false;
    }
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgb.resize((size_t)out.width * out.height);
    for (size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = ((uint32_t)buf[3 * i] << 16) | ((uint32_t)buf[3 * i + 1] << 8) | buf[3 * i + 2];
    return true;
}
