// What the converters of fonts and logos share: a source read whole and
// read through checked accessors, the temporary files of a conversion in
// the private temporary directory, the blank font of 145 characters with
// its kerning rows, and the logo of layout 0x400 built in memory with its
// path index and preview picture, written through a temporary file beside
// the target that replaces the target only when complete.
//
// A lying source (a count, offset, block number or point count beyond the
// file) fails its conversion with a reason that names the file; nothing is
// written then.
//
// User-interface thread only.
#pragma once

#include "fonts/fntfile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr long long FCONV_SOURCE_MAX = 64LL << 20;  // bytes of a source read whole
constexpr int FCONV_SLOTS = 145;                    // characters of a converted font
constexpr int FCONV_KERN_STEP = 40;                 // font units per kerning byte

// A source file read whole; every accessor checks the range and answers
// false (and stays failed) beyond the end.
class FconvSource {
  public:
    // Reads the file; false with the reason (naming the file) in *why.
    bool load(const std::string& path, std::string* why);
    void take(const uint8_t* data, size_t size);  // a buffer (fuzzing)
    size_t size() const { return data_.size(); }
    const uint8_t* data() const { return data_.data(); }
    bool has(uint64_t offset, uint64_t n) const { return offset <= data_.size() && n <= data_.size() - offset; }
    bool u8(uint64_t off, uint8_t* v);
    bool s16(uint64_t off, int16_t* v);
    bool u16(uint64_t off, uint16_t* v);
    bool s32(uint64_t off, int32_t* v);
    bool f32(uint64_t off, float* v);
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

  private:
    // The value of the n bytes at off as get decodes them.
    template <class T, class Get>
    bool read(uint64_t off, uint64_t n, T* v, Get get);

    std::vector<uint8_t> data_;
    std::string path_;
    bool ok_ = true;
};

// The reason for a source whose contents lie, naming the file and what
// is wrong (an FCONV_DAMAGE_* text of the converter's language).
std::string fconv_damaged(const std::string& path, int what);
// The same with what is wrong as a text of its own.
std::string fconv_damaged(const std::string& path, const std::string& what);

// A temporary file of one conversion ("<stem>-XXXXXX.$$$" in the private
// temporary directory), removed when the object goes.
class FconvTempFile {
  public:
    explicit FconvTempFile(const char* stem);
    ~FconvTempFile();
    FconvTempFile(const FconvTempFile&) = delete;
    FconvTempFile& operator=(const FconvTempFile&) = delete;
    FILE* fp() const { return fp_; }

  private:
    std::string path_;
    FILE* fp_ = nullptr;
};

// A font of 145 empty characters (scale 1.0): magic "FFQQ", version 256,
// the first name field 28 blanks, the second 11 blanks, a zeroed kerning
// table.
FntFile fconv_blank_font();
// Stores one kerning row (values already in kerning steps): when the row
// reaches above 127 it is shifted down (or up when it falls below -128
// then) and the character's advance changes by the shift, so that the
// pairs keep their distance; bytes are limited to -128..127.
void fconv_kern_row(FntFile* font, int row, const int* values);
// Writes the font through a temporary file; 0, or -1 with the reason.
int fconv_write_font(const std::string& target, const FntFile& font, std::string* why);

// A logo of layout 0x400 built in memory: the 128-byte header at 0, the
// point records from 128.
struct FconvLogo {
    std::vector<uint8_t> bytes;
};
constexpr int FCONV_LOGO_HEADER = 128;
constexpr int FCONV_LOGO_POINT = 10;
constexpr int FCONV_INDEX_ENTRY = 40;
constexpr int FCONV_INDEX_BLOCK = 1638;  // index entries written at once (65520 bytes)
constexpr int FCONV_PREVIEW_W = 150;
constexpr int FCONV_PREVIEW_H = 100;

// A header of zeros with the magic "ssQQ", version 0x400 and the points at
// 128, and nothing else.
void fconv_logo_begin(FconvLogo* logo);
void fconv_logo_add_point(FconvLogo* logo, int16_t kind, float x, float y);
// The header's point count at 8.
int32_t fconv_logo_count(const FconvLogo& logo);
void fconv_logo_set_count(FconvLogo* logo, int32_t count);
// Drops the last point record.
void fconv_logo_drop_last(FconvLogo* logo);

// Flag of fconv_logo_segments: width and height at 52 and 56 := the
// largest x and y.
constexpr int FCONV_SIZE_FROM_MAX = 1;
// The path index writer: the index behind the point records (a path starts
// at every point of kind 1, and at the first point), one 40-byte entry per
// path with its point count, the offset just behind its first point and
// its bounds, written in blocks of 1638 entries; the header gets the
// bounds, the path count and the index offset. *blocks (may be null): the
// blocks written. 0.
int fconv_logo_segments(FconvLogo* logo, int flags, int* blocks = nullptr);
// Draws the logo's paths into a black-and-white picture of width x height
// and appends it as a BMP file image (rows bottom first, padded to 32
// bits); the header's preview size and offset point at it. A logo without
// extent gets a white picture. 1.
int fconv_logo_preview(FconvLogo* logo, int width, int height);
// Writes the logo through a temporary file; 0, or -1 with the reason.
int fconv_write_logo(const std::string& target, const FconvLogo& logo, std::string* why);
