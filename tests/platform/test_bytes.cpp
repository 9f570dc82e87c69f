/*
 * Checks the byte writer against fixed bytes, then against the buffer and file readers, which must
 * return the same values and refuse to read past their end.
 */
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

TEST(Bytes, WriterLaysOutFieldsByteForByte)
{
    ByteWriter w;
    w.le16(0x1234);
    w.le32(0x41525259);
    w.be16(0x1234);
    w.be32(0xA1B2C3D4);
    w.le_f64(1.0);
    w.be_f32(-2.0f);
    w.text("AB", 4);
    // The fields take 2+4+2+4+8+4+4 = 28 bytes. The double 1.0 ends in F0 3F because its high
    // bytes come last, and the text is filled up with zeros to its 4 bytes.
    const uint8_t want[] = {0x34, 0x12, 0x59, 0x52, 0x52, 0x41, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0, 0,
                            0,    0,    0,    0,    0xF0, 0x3F, 0xC0, 0x00, 0x00, 0x00, 'A',  'B',  0, 0};
    ASSERT_EQ(w.size(), sizeof want);
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(w.data()[i], want[i]) << "byte " << i;
}

TEST(Bytes, RoundTripOfEveryKind)
{
    ByteWriter w;
    w.le64(0x0102030405060708ull);
    w.be64(0x0102030405060708ull);
    w.le_f32(3.5f);
    w.le_f64(-std::numeric_limits<double>::max());
    w.be_f64(std::nan(""));
    // A field of 8 keeps 7 characters, which is why "a longe" comes back below.
    w.text("a longer text than fits", 8);
    BufferReader r(w.data().data(), w.size());
    uint64_t a, b;
    float f;
    double d, n;
    std::string s;
    // The reads must follow the order and widths of the writes, since the buffer carries no tags.
    ASSERT_TRUE(r.le64(a) && r.be64(b) && r.le_f32(f) && r.le_f64(d) && r.be_f64(n) && r.text(s, 8));
    EXPECT_EQ(a, 0x0102030405060708ull);
    EXPECT_EQ(b, 0x0102030405060708ull);
    EXPECT_EQ(f, 3.5f);
    EXPECT_EQ(d, -std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isnan(n));
    EXPECT_EQ(s, "a longe");
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Bytes, ShortBufferFailsAndStaysFailed)
{
    const uint8_t data[] = {1, 2, 3};
    BufferReader r(data, sizeof data);
    uint16_t v16;
    uint32_t v32;
    EXPECT_TRUE(r.le16(v16));
    EXPECT_FALSE(r.le32(v32));  // one byte left
    EXPECT_FALSE(r.ok());
    uint8_t v8;
    EXPECT_FALSE(r.u8(v8));  // failed readers stay failed
}

TEST(Bytes, FitsRejectsLyingCounts)
{
    std::vector<uint8_t> data(100);
    BufferReader r(data.data(), data.size());
    // 10 x 10 just fills the 100 bytes, 11 x 10 does not, and elements of size 0 fit in whatever
    // number.
    EXPECT_TRUE(r.fits(10, 10));
    EXPECT_FALSE(r.fits(11, 10));
    EXPECT_FALSE(r.fits(UINT64_MAX / 2, 4));  // would overflow
    EXPECT_TRUE(r.fits(1u << 30, 0));
}

TEST(Bytes, FileReaderChecksAgainstFileSize)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ByteWriter w;
    w.le32(7);
    w.le32(8);
    ASSERT_TRUE(w.write_to(f));
    // The reader shares the stream with the writer, so the position must return to the start
    // before 8 bytes can remain.
    std::rewind(f);
    FileReader r(f);
    EXPECT_EQ(r.remaining(), 8u);
    EXPECT_FALSE(r.fits(3, 4));
    uint32_t a, b, c;
    EXPECT_TRUE(r.le32(a) && r.le32(b));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 8u);
    EXPECT_FALSE(r.le32(c));
    std::fclose(f);
}
