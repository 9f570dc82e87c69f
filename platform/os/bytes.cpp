/*
 * Reads and writes stored values with length checks, over a memory buffer or an open file. The
 * typed reads go through ByteSource::bytes, which compares the length with remaining() and then
 * calls the read_raw of the buffer or file reader. A failure clears ok_, and later reads, skips
 * and seeks fail as well. On the writing side, ByteWriter keeps used_ apart from the vector's
 * size, and grow enlarges the vector when an append lacks room.
 */
#include "platform/os/bytes.h"

#include <algorithm>
#include <cstring>

// ---- ByteSource ----------------------------------------------------------

bool ByteSource::bytes(void* out, size_t n)
{
    if (!ok_) return false;
    if (n == 0) return true;
    if (remaining() < n) return fail();
    if (!read_raw(out, n)) return fail();
    return true;
}

// The length is compared before the addition, so position() + n cannot wrap.
bool ByteSource::skip(uint64_t n)
{
    if (!ok_) return false;
    if (remaining() < n) return fail();
    return seek(position() + n) || fail();
}

// v is assigned after the whole value has arrived, so a failed read leaves it unchanged. The
// signed readers reuse the unsigned loads and convert: byte 0xFF read by i8 gives -1.
#define MV_READ(name, type, size, conv)                                                                                \
    bool ByteSource::name(type& v)                                                                                     \
    {                                                                                                                  \
        uint8_t b[size];                                                                                               \
        if (!bytes(b, size)) return false;                                                                             \
        v = type(conv(b));                                                                                             \
        return true;                                                                                                   \
    }

static uint8_t get_u8(const uint8_t* p)
{
    return p[0];
}
MV_READ(u8, uint8_t, 1, get_u8)
MV_READ(le16, uint16_t, 2, get_le16)
MV_READ(le32, uint32_t, 4, get_le32)
MV_READ(le64, uint64_t, 8, get_le64)
MV_READ(be16, uint16_t, 2, get_be16)
MV_READ(be32, uint32_t, 4, get_be32)
MV_READ(be64, uint64_t, 8, get_be64)
MV_READ(i8, int8_t, 1, get_u8)
MV_READ(le_i16, int16_t, 2, get_le16)
MV_READ(le_i32, int32_t, 4, get_le32)
MV_READ(le_i64, int64_t, 8, get_le64)
MV_READ(be_i16, int16_t, 2, get_be16)
MV_READ(be_i32, int32_t, 4, get_be32)
MV_READ(le_f32, float, 4, get_le_f32)
MV_READ(le_f64, double, 8, get_le_f64)
MV_READ(be_f32, float, 4, get_be_f32)
MV_READ(be_f64, double, 8, get_be_f64)
#undef MV_READ

bool ByteSource::text(std::string& v, size_t n)
{
    std::string raw(n, '\0');
    if (!bytes(raw.data(), n)) return false;
    // All n bytes are consumed even when the text is shorter: a field of 8 holding "ab" and zeros
    // yields "ab" and advances by 8.
    size_t end = raw.find('\0');
    v = raw.substr(0, end == std::string::npos ? n : end);
    return true;
}

bool ByteSource::fits(uint64_t count, uint64_t elem_size) const
{
    if (!ok_) return false;
    if (elem_size == 0) return true;
    // Guards the product: 2^62 elements of 8 bytes would wrap to 0 and seem to fit.
    if (count > UINT64_MAX / elem_size) return false;
    return count * elem_size <= remaining();
}

// ---- BufferReader --------------------------------------------------------

BufferReader::BufferReader(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0)
{
}

uint64_t BufferReader::remaining() const
{
    // Cannot wrap, since seek and bytes keep pos_ at or below size_; null data counts as size 0.
    return size_ - pos_;
}

bool BufferReader::seek(uint64_t pos)
{
    if (!ok_ || pos > size_) return fail();
    pos_ = size_t(pos);
    return true;
}

bool BufferReader::read_raw(void* out, size_t n)
{
    // No check here: bytes() has already compared n with remaining().
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

// ---- FileReader ----------------------------------------------------------

FileReader::FileReader(FILE* f) : f_(f)
{
    if (!f_) {
        ok_ = false;
        return;
    }
    // Reading starts where the file stands, not at 0; the size is found by seeking to the end and
    // back.
    long here = std::ftell(f_);
    if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) {
        ok_ = false;
        return;
    }
    long end = std::ftell(f_);
    if (end < 0 || std::fseek(f_, here, SEEK_SET) != 0) {
        ok_ = false;
        return;
    }
    size_ = uint64_t(end);
    pos_ = uint64_t(here);
}

uint64_t FileReader::remaining() const
{
    // The file may already stand past its end when handed over; that counts as nothing left.
    return pos_ <= size_ ? size_ - pos_ : 0;
}

bool FileReader::seek(uint64_t pos)
{
    if (!ok_ || pos > size_) return fail();
    if (std::fseek(f_, long(pos), SEEK_SET) != 0) return fail();
    pos_ = pos;
    return true;
}

bool FileReader::read_raw(void* out, size_t n)
{
    if (std::fread(out, 1, n, f_) != n) return false;
    pos_ += n;
    return true;
}

// ---- ByteWriter ----------------------------------------------------------

void ByteWriter::grow(size_t n)
{
    // At least double the room, as a vector grows; the room's bytes are
    // made once here, not per append.
    const size_t room = std::max({buf_.capacity(), 2 * used_, used_ + n, size_t(256)});
    // Resized, not reserved, because append measures room by the vector's size. With 300 bytes
    // used and a capacity of 300, one more byte makes 600.
    buf_.resize(room);
}

void ByteWriter::text(const std::string& s, size_t n)
{
    // Also keeps n - 1 from wrapping. One zero is guaranteed: "abcdef" in 4 bytes is stored as
    // "abc" and a zero.
    if (n == 0) return;
    size_t len = s.size() < n - 1 ? s.size() : n - 1;
    size_t z = s.find('\0');
    if (z != std::string::npos && z < len) len = z;
    bytes(s.data(), len);
    zeros(n - len);
}

void ByteWriter::patch_le32(size_t offset, uint32_t v)
{
    // An offset outside the written bytes is ignored, and the size does not change.
    if (offset + 4 <= used_) put_le32(buf_.data() + offset, v);
}

bool ByteWriter::write_to(FILE* f) const
{
    if (!f) return false;
    if (used_ == 0) return true;
    // Writes used_ bytes, not the vector's size, which includes unwritten room.
    return std::fwrite(buf_.data(), 1, used_, f) == used_;
}
