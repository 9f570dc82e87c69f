// Small Type 1 fonts made in the test, in the raw form (binary or
// hexadecimal eexec part) and in the PFB segment form, so that FreeType and
// the converter read the same charstrings: flex, accented characters,
// subroutines and the limits can be built to order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace t1_test {

// A charstring program in the format's own encoding.
class Charstring {
  public:
    // Takes the shortest form that holds v, in the ranges a charstring reader expects: one byte up
    // to 107 either way, two bytes up to 1131, five bytes beyond. Operands go in before their
    // operator, which is why the named methods below chain n() calls and end with op() or esc().
    Charstring& n(int v)
    {
        if (v >= -107 && v <= 107) {
            b_.push_back(uint8_t(v + 139));
        } else if (v >= 108 && v <= 1131) {
            // 700 leaves 592 after the 108, which gives the bytes 249 and 80; a reader gets back 2
            // * 256 + 80 + 108.
            b_.push_back(uint8_t(247 + (v - 108) / 256));
            b_.push_back(uint8_t((v - 108) % 256));
        } else if (v >= -1131 && v <= -108) {
            // The negative range mirrors the positive one on its magnitude: -200 becomes 251 and
            // 92.
            b_.push_back(uint8_t(251 + (-v - 108) / 256));
            b_.push_back(uint8_t((-v - 108) % 256));
        } else {
            b_.push_back(255);
            // The shifts work on the unsigned value, so negative numbers go out as two's
            // complement, high byte first.
            uint32_t u = uint32_t(v);
            for (int s = 24; s >= 0; s -= 8) b_.push_back(uint8_t(u >> s));
        }
        return *this;
    }
    Charstring& op(int code)
    {
        b_.push_back(uint8_t(code));
        return *this;
    }
    // Byte 12 announces a two-byte operator; the code after it counts in a table of its own, so
    // esc(6) is not hlineto.
    Charstring& esc(int code)
    {
        b_.push_back(12);
        b_.push_back(uint8_t(code));
        return *this;
    }
    // Has to be the first command of a glyph: it sets the width and puts the current point at
    // (sbx, 0), from which the relative moves start.
    Charstring& hsbw(int sbx, int wx) { return n(sbx).n(wx).op(13); }
    Charstring& rmoveto(int dx, int dy) { return n(dx).n(dy).op(21); }
    Charstring& hmoveto(int dx) { return n(dx).op(22); }
    Charstring& vmoveto(int dy) { return n(dy).op(4); }
    Charstring& rlineto(int dx, int dy) { return n(dx).n(dy).op(5); }
    Charstring& hlineto(int dx) { return n(dx).op(6); }
    Charstring& vlineto(int dy) { return n(dy).op(7); }
    Charstring& rrcurveto(int a, int b, int c, int d, int e, int f) { return n(a).n(b).n(c).n(d).n(e).n(f).op(8); }
    Charstring& closepath() { return op(9); }
    Charstring& callsubr(int i) { return n(i).op(10); }
    Charstring& ret() { return op(11); }
    Charstring& endchar() { return op(14); }
    // base and accent are character codes of the StandardEncoding, so the font needs glyphs under
    // the names those codes have there.
    Charstring& seac(int asb, int adx, int ady, int base, int accent)
    {
        return n(asb).n(adx).n(ady).n(base).n(accent).esc(6);
    }
    Charstring& hstem(int y, int dy) { return n(y).n(dy).op(1); }
    const std::vector<uint8_t>& bytes() const { return b_; }

  private:
    std::vector<uint8_t> b_;
};

// The published Type 1 encryption with four leading zero bytes.
inline std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain, uint16_t key)
{
    // A reader drops the first four decrypted bytes. With key 55665 the first cipher byte is 55665
    // >> 8 = 217, which is no hexadecimal digit, so the binary eexec part can be told from the
    // hexadecimal one.
    std::vector<uint8_t> in(4, 0);
    in.insert(in.end(), plain.begin(), plain.end());
    std::vector<uint8_t> out;
    uint16_t r = key;
    for (uint8_t p : in) {
        uint8_t c = uint8_t(p ^ (r >> 8));
        // The key moves on with the cipher byte, not the plain one, so that a reader can follow
        // it. The product stays below 2^32 (65790 * 52845 at most) but would overflow a signed
        // int.
        r = uint16_t((uint32_t(c) + r) * 52845u + 22719u);
        out.push_back(c);
    }
    return out;
}

// The standard subroutines 0 to 3 (flex and hint replacement).
inline std::vector<Charstring> standard_subrs()
{
    std::vector<Charstring> s(4);
    // Ends a flex: three arguments for other-subroutine 0, then two pops fetch the end point for
    // setcurrentpoint. Entries 1 and 2 start a flex and mark its points, without arguments.
    s[0].n(3).n(0).esc(16).esc(17).esc(17).esc(33).ret();
    s[1].n(0).n(1).esc(16).ret();
    s[2].n(0).n(2).esc(16).ret();
    s[3].ret();
    return s;
}

struct Font {
    std::string name = "TestFont";
    int italic_angle = 0;
    // Glyphs call these by index, so a test's own subroutines are appended from index 4 on.
    std::vector<Charstring> subrs = standard_subrs();
    std::vector<std::pair<std::string, Charstring>> glyphs;  // .notdef is added
    std::string private_extra;                               // lines inside the Private dict

    Font& glyph(const std::string& glyph_name, const Charstring& cs)
    {
        glyphs.emplace_back(glyph_name, cs);
        return *this;
    }
};

// The text has to end right after eexec and one line break, because the encrypted bytes start
// there.
inline std::string clear_text(const Font& f)
{
    char angle[32];
    std::snprintf(angle, sizeof angle, "%d", f.italic_angle);
    return "%!PS-AdobeFont-1.0: " + f.name + " 001.000\n" + "11 dict begin\n/FontInfo 3 dict dup begin\n" +
           "/ItalicAngle " + angle + " def\n/isFixedPitch false def\nend readonly def\n" + "/FontName /" + f.name +
           " def\n/PaintType 0 def\n/FontType 1 def\n" + "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n" +
           "/Encoding StandardEncoding def\n/FontBBox {-300 -400 3000 1200} readonly def\n" +
           "currentdict end\ncurrentfile eexec\n";
}

// Returns the part still unencrypted; raw_font and pfb_font encrypt it as a whole with 55665. The
// charstrings inside are already encrypted with 4330, so they end up encrypted twice.
inline std::vector<uint8_t> private_part(const Font& f)
{
    std::string t = "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
                    "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
                    "/BlueValues [-15 0 700 715] def\n/MinFeature {16 16} def\n/password 5839 def\n" +
                    f.private_extra;
    std::vector<uint8_t> out(t.begin(), t.end());
    auto add = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    add("/Subrs " + std::to_string(f.subrs.size()) + " array\n");
    for (size_t i = 0; i < f.subrs.size(); ++i) {
        // The length written before RD is that of the encrypted string, its four leading bytes
        // included.
        std::vector<uint8_t> e = encrypt(f.subrs[i].bytes(), 4330);
        // Exactly one space may follow RD: the reader skips one character and then takes the
        // counted bytes as they are.
        add("dup " + std::to_string(i) + " " + std::to_string(e.size()) + " RD ");
        out.insert(out.end(), e.begin(), e.end());
        add(" NP\n");
    }
    // One more than the glyphs given, for the .notdef put in front below.
    add("ND\n2 index /CharStrings " + std::to_string(f.glyphs.size() + 1) + " dict dup begin\n");
    std::vector<std::pair<std::string, Charstring>> all = f.glyphs;
    Charstring notdef;
    notdef.hsbw(0, 500).endchar();
    all.insert(all.begin(), {".notdef", notdef});
    for (const auto& [name, cs] : all) {
        std::vector<uint8_t> e = encrypt(cs.bytes(), 4330);
        add("/" + name + " " + std::to_string(e.size()) + " RD ");
        out.insert(out.end(), e.begin(), e.end());
        add(" ND\n");
    }
    add("end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\nmark currentfile closefile\n");
    return out;
}

// The 512 zeros and cleartomark that close a Type 1 font, outside the encryption.
inline std::string trailer()
{
    std::string t;
    for (int i = 0; i < 8; ++i) t += std::string(64, '0') + "\n";
    return t + "cleartomark\n";
}

// The raw form, with the eexec part in binary or in hexadecimal.
inline std::string raw_font(const Font& f, bool hex = false)
{
    std::vector<uint8_t> e = encrypt(private_part(f), 55665);
    std::string out = clear_text(f);
    if (!hex) {
        out.append(e.begin(), e.end());
        out += "\n";
    } else {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < e.size(); ++i) {
            out += digits[e[i] >> 4];
            out += digits[e[i] & 15];
            // 32 bytes make lines of 64 digits.
            if (i % 32 == 31) out += "\n";
        }
        out += "\n";
    }
    return out + trailer();
}

// The PFB segment form of the same font.
inline std::string pfb_font(const Font& f)
{
    // A segment is the byte 0x80, its type, the data length in four bytes with the low one first,
    // and the data.
    auto segment = [](int type, const std::string& data) {
        std::string s = {char(0x80), char(type)};
        uint32_t n = uint32_t(data.size());
        for (int k = 0; k < 4; ++k) s += char((n >> (8 * k)) & 0xFF);
        return s + data;
    };
    std::vector<uint8_t> e = encrypt(private_part(f), 55665);
    // Type 1 segments hold text and type 2 the binary part; the end mark of type 3 has no length.
    return segment(1, clear_text(f)) + segment(2, std::string(e.begin(), e.end())) + segment(1, trailer()) +
           std::string{char(0x80), char(3)};
}

// An 'H' from y 0 to `height`: the letter that sets the scale to
// 9600 / height.
inline Charstring letter_h(int height)
{
    Charstring h;
    // The outline is a plain bar, which is enough for its height: for 700 the corners are (50, 0),
    // (150, 0), (150, 700) and (50, 700), and closepath draws the last side.
    h.hsbw(50, 700).rmoveto(0, 0).rlineto(100, 0).rlineto(0, height).rlineto(-100, 0).closepath().endchar();
    return h;
}

}  // namespace t1_test
