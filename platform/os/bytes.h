// Byte-order helpers for the stored forms: every file, clipboard and stream
// format is written and read field by field through these, never by
// copying a struct. Readers check every length against what is there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Plain load and store of little- and big-endian values at a byte address
// (inline: readers and writers call them once a value).
inline uint16_t get_le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t get_le64(const uint8_t* p)
{
    return uint64_t(get_le32(p)) | (uint64_t(get_le32(p + 4)) << 32);
}
inline uint16_t get_be16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t get_be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t get_be64(const uint8_t* p)
{
    return (uint64_t(get_be32(p)) << 32) | uint64_t(get_be32(p + 4));
}

inline float get_le_f32(const uint8_t* p)
{
    return std::bit_cast<float>(get_le32(p));
}
inline double get_le_f64(const uint8_t* p)
{
    return std::bit_cast<double>(get_le64(p));
}
inline float get_be_f32(const uint8_t* p)
{
    return std::bit_cast<float>(get_be32(p));
}
inline double get_be_f64(const uint8_t* p)
{
    return std::bit_cast<double>(get_be64(p));
}

// A value stored in the given byte order: one store, its bytes swapped
// where the machine's order differs.
template <std::endian order, typename T>
inline void put_ordered(uint8_t* p, T v)
{
    if constexpr (order != std::endian::native) {
        if constexpr (sizeof v == 2) v = T(__builtin_bswap16(v));
        if constexpr (sizeof v == 4) v = T(__builtin_bswap32(v));
        if constexpr (sizeof v == 8) v = T(__builtin_bswap64(v));
    }
    std::memcpy(p, &v, sizeof v);
}
inline void put_le16(uint8_t* p, uint16_t v)
{
    put_ordered<std::endian::little>(p, v);
}
inline void put_le32(uint8_t* p, uint32_t v)
{
    put_ordered<std::endian::little>(p, v);
}
inline void put_le64(uint8_t* p, uint64_t v)
{
    put_ordered<std::endian::little>(p, v);
}
inline void put_be16(uint8_t* p, uint16_t v)
{
    put_ordered<std::endian::big>(p, v);
}
inline void put_be32(uint8_t* p, uint32_t v)
{
    put_ordered<std::endian::big>(p, v);
}
inline void put_be64(uint8_t* p, uint64_t v)
{
    put_ordered<std::endian::big>(p, v);
}
inline void put_le_f32(uint8_t* p, float v)
{
    put_le32(p, std::bit_cast<uint32_t>(v));
}
inline void put_le_f64(uint8_t* p, double v)
{
    put_le64(p, std::bit_cast<uint64_t>(v));
}
inline void put_be_f32(uint8_t* p, float v)
{
    put_be32(p, std::bit_cast<uint32_t>(v));
}
inline void put_be_f64(uint8_t* p, double v)
{
    put_be64(p, std::bit_cast<uint64_t>(v));
}

// The common reading interface of a buffer and a file. Every read either
// delivers the whole value or fails; after the first failure the reader
// stays failed (ok() is false) and every further read fails too, so a
// caller may read a whole record and check once.
class ByteSource {
  public:
    virtual ~ByteSource() = default;

    bool ok() const { return ok_; }
    // Bytes left between the position and the end.
    virtual uint64_t remaining() const = 0;
    virtual uint64_t position() const = 0;
    virtual bool seek(uint64_t pos) = 0;

    bool bytes(void* out, size_t n);
    bool skip(uint64_t n);
    bool u8(uint8_t& v);
    bool le16(uint16_t& v);
    bool le32(uint32_t& v);
    bool le64(uint64_t& v);
    bool be16(uint16_t& v);
    bool be32(uint32_t& v);
    bool be64(uint64_t& v);
    bool i8(int8_t& v);
    bool le_i16(int16_t& v);
    bool le_i32(int32_t& v);
    bool le_i64(int64_t& v);
    bool be_i16(int16_t& v);
    bool be_i32(int32_t& v);
    bool le_f32(float& v);
    bool le_f64(double& v);
    bool be_f32(float& v);
    bool be_f64(double& v);
    // A fixed-size text field: n bytes, the value ends at the first zero
    // byte or at n.
    bool text(std::string& v, size_t n);
    // True when n elements of the given size still fit in what is left;
    // a reader checks this before it allocates room for a stored count.
    bool fits(uint64_t count, uint64_t elem_size) const;

  protected:
    virtual bool read_raw(void* out, size_t n) = 0;
    bool fail()
    {
        ok_ = false;
        return false;
    }
    bool ok_ = true;
};

// Reads from a buffer that the caller keeps alive.
class BufferReader : public ByteSource {
  public:
    BufferReader(const void* data, size_t size);
    uint64_t remaining() const override;
    uint64_t position() const override { return pos_; }
    bool seek(uint64_t pos) override;
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  protected:
    bool read_raw(void* out, size_t n) override;

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reads from an open file; the file's size is taken when the reader is
// made, so a stored count can be checked against what the file holds.
class FileReader : public ByteSource {
  public:
    explicit FileReader(FILE* f);
    uint64_t remaining() const override;
    uint64_t position() const override { return pos_; }
    bool seek(uint64_t pos) override;

  protected:
    bool read_raw(void* out, size_t n) override;

  private:
    FILE* f_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
};

// Builds a stored form in memory. The appends are inline, as a writer of
// records calls them once a value: the vector is kept at its whole room
// while bytes come (used_ of them are written), so an append checks the
// room once and stores; data() cuts the vector to the bytes written.
class ByteWriter {
  public:
    void bytes(const void* p, size_t n)
    {
        if (n > 0) std::memcpy(append(n), p, n);
    }
    void zeros(size_t n)
    {
        if (n > 0) std::memset(append(n), 0, n);
    }
    void u8(uint8_t v) { *append(1) = v; }
    void le16(uint16_t v) { put_le16(append(2), v); }
    void le32(uint32_t v) { put_le32(append(4), v); }
    void le64(uint64_t v) { put_le64(append(8), v); }
    void be16(uint16_t v) { put_be16(append(2), v); }
    void be32(uint32_t v) { put_be32(append(4), v); }
    void be64(uint64_t v) { put_be64(append(8), v); }
    void le_f32(float v) { put_le_f32(append(4), v); }
    void le_f64(double v) { put_le_f64(append(8), v); }
    void be_f32(float v) { put_be_f32(append(4), v); }
    void be_f64(double v) { put_be_f64(append(8), v); }
    // A fixed-size text field of n bytes: the text, cut at n - 1 bytes,
    // then zeros.
    void text(const std::string& s, size_t n);
    // Overwrites a value written earlier (a count or size known only later).
    void patch_le32(size_t offset, uint32_t v);

    // The bytes written, as a vector of exactly their size (until the next
    // append, which may make room in it again).
    const std::vector<uint8_t>& data() const
    {
        buf_.resize(used_);
        return buf_;
    }
    size_t size() const { return used_; }
    // The bytes written, size() of them (valid until the next append), for
    // a writer that hands its bytes on in pieces without cutting the room.
    const uint8_t* written() const { return buf_.data(); }
    // Empties the buffer but keeps its room; cut drops the bytes from n
    // on; reserve makes room for n bytes in advance.
    void clear() { used_ = 0; }
    void cut(size_t n)
    {
        if (n < used_) used_ = n;
    }
    void reserve(size_t n)
    {
        if (buf_.size() < n) buf_.resize(n);
    }
    // Writes everything to a file; false when the write failed.
    bool write_to(FILE* f) const;
    // The next n bytes, appended, for a record of known size written with
    // one check of the room: the caller stores every one of them before
    // the next append.
    uint8_t* append(size_t n)
    {
        if (buf_.size() - used_ < n) grow(n);
        uint8_t* p = buf_.data() + used_;
        used_ += n;
        return p;
    }

  private:
    void grow(size_t n);

    mutable std::vector<uint8_t> buf_;  // used_ bytes written, the rest room
    size_t used_ = 0;
};
