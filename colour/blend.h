// Blend files (".cbl"): the colour stops of a gradient kept in a file of
// their own, so the gradient editor can use them again on other objects,
// with a picture of the blend for the open dialog's preview.
//
// Stored form, little-endian, no padding:
//   0  int32  id 0x11000001 (GRAD_DATA_ID)
//   4  int32  version 1280
//   8  int32  offset of the header-size field: 16
//  12  int32  offset of the picture: 24 + hs + ss x n
//  16  int32  header size hs (163 when written)
//  20  int32  stop size ss (165 when written)
//  24         the GradientFill header (hs bytes), then n stops of ss bytes,
//             n = colour-stop count + marker count of the header
//  then       a BMP file image of 150 x 150 pixels (none when no picture
//             could be made)
// The two offsets are written first as 12345 and 67890 and then
// overwritten by their values. Readers take over the stops and their
// counts but keep the editor's mode and parameters; records shorter than
// 163 / 165 bytes are read with the rest zero, longer ones are cut. A file
// whose id is not GRAD_DATA_ID, whose sizes or counts are negative, or
// whose stops need more bytes than the file holds is refused before
// anything is sized from it, and the working copy stays as it was.
//
// User-interface thread (the picture is drawn by the gradient renderer).
#pragma once

#include "colour/grad.h"
#include "render/bitmaps/bmpimage.h"

#include <cstdint>
#include <cstdio>

struct DocContext;

constexpr int32_t BLEND_SIZES_OFFSET = 16;
constexpr int32_t BLEND_HEAD_OFFSET = 24;      // the header follows the two sizes
constexpr int32_t BLEND_OFFSET_MARK = 12345;   // place-holder at 8
constexpr int32_t BLEND_PICTURE_MARK = 67890;  // place-holder at 12
constexpr int32_t BLEND_PICTURE_AT = 12;       // where the picture offset is

// Strings of the editor's messages about blend files.
constexpr int BLEND_STR_FILTER = 2450;       // "Farbverlauf (*.cbl)|*.cbl|"
constexpr int BLEND_STR_READ_FAILED = 2019;  // "Die angewählte Datei konnte nicht gelesen werden !"
constexpr int BLEND_STR_SAVE_FAILED = 2004;  // "Die Datei '%s' kann nicht gesichert werden !"

// Writes the working copy (its header and stops 1..n, n from the header's
// counts) and its picture into a file open for binary writing at its
// start. 1 written; 0 when a write failed (or the stop array holds fewer
// stops than the header counts). A picture that cannot be made is not a
// failure: the file then ends after the stops. ctx is the editor's
// window context, handed to the renderer.
int grad_write_blend(FILE* f, DocContext* ctx, const GradWork* work);

// Reads a blend file open for binary reading at its start into the working
// copy: the header and stops from the file, the copy's mode and parameters
// kept; *selected_id (when given) becomes the id of the stop marked
// selected (0 when none is). 1 read; 0 refused or a read failed, the
// working copy then unchanged.
int grad_read_blend(FILE* f, GradWork* work, int32_t* selected_id);

// The picture stored in the blend file at path (an image the caller
// frees with bmp_free), or -1; the preview function of the open dialog.
ImageHandle grad_read_blend_preview(const char* path);

// Appends the picture of the working copy at the file's position: 0
// written, -1 no picture, -10 no memory, -20 the write failed.
int grad_write_blend_preview(FILE* f, DocContext* ctx, const GradWork* work);

// The picture of the working copy: its stops as an unrotated linear blend
// of 150 x 150 pixels (24 bits), whatever its mode; the caller frees it.
// -1 when it cannot be made.
ImageHandle grad_blend_picture(DocContext* ctx, const GradWork* work);

// Saves the working copy as the blend file at path safely: a new file
// beside it, renamed over the old one only when everything was written.
// 1 saved; 0 failed, the old file as it was (the editor then shows
// BLEND_STR_SAVE_FAILED with the file's name).
int grad_save_blend(const char* path, DocContext* ctx, const GradWork* work);

// Opens the blend file at path and reads it with grad_read_blend: 1 read,
// 0 refused or a read failed (the editor then shows BLEND_STR_READ_FAILED),
// -1 when the file did not open (skipped without a message).
int grad_open_blend(const char* path, GradWork* work, int32_t* selected_id);
