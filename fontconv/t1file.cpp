// The first two stages of the Type 1 converter: the font's encrypted part
// decrypted into the first temporary file, and every charstring of that
// file decrypted and written as readable tokens into the second.
#include "fontconv/t1int.h"

#include "fontconv/fconv.h"

#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t EEXEC_KEY = 55665;
constexpr uint16_t CHARSTRING_KEY = 4330;
constexpr uint16_t CRYPT_C1 = 52845;
constexpr uint16_t CRYPT_C2 = 22719;
constexpr int CRYPT_SKIP = 4;  // random plain bytes in front of encrypted data
constexpr long long MAX_FONT_BYTES = 64ll << 20;
constexpr int MIN_TRAILER_ZEROS = 64;  // zeros that mark the end of the encrypted part
constexpr int MAX_LENGTH_DIGITS = 10;

// The published Type 1 decryption, one byte at a time.
struct Decrypter {
    uint16_t r;
    int skip = CRYPT_SKIP;
    explicit Decrypter(uint16_t key) : r(key) {}
    // The plain byte, -1 while the first bytes are dropped.
    int next(uint8_t c)
    {
        uint8_t plain = uint8_t(c ^ (r >> 8));
        // The key schedule is arithmetic modulo 2^16, done in unsigned
        // 32 bits so that no intermediate can overflow.
        r = uint16_t((uint32_t(c) + r) * uint32_t(CRYPT_C1) + uint32_t(CRYPT_C2));
        if (skip > 0) {
            --skip;
            return -1;
        }
        return plain;
    }
};

bool read_all(const char* path, std::vector<uint8_t>* out)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out->size() + n > size_t(MAX_FONT_BYTES)) {
            ok = false;
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

bool put(FILE* out, const uint8_t* p, size_t n)
{
    return n == 0 || std::fwrite(p, 1, n, out) == n;
}

bool put_decrypted(FILE* out, Decrypter& d, const uint8_t* p, size_t n)
{
    std::vector<uint8_t> plain;
    plain.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        int c = d.next(p[i]);
        if (c >= 0) plain.push_back(uint8_t(c));
    }
    return put(out, plain.data(), plain.size());
}

// The binary segment form: text segments copied, binary segments
// decrypted as one continuous stream. A marker other than 0x80 0x01 or
// 0x80 0x02 ends the font.
int decrypt_pfb(const std::vector<uint8_t>& data, FILE* out, std::string* why)
{
    Decrypter d(EEXEC_KEY);
    size_t pos = 0;
    while (pos + 2 <= data.size() && data[pos] == 0x80 && (data[pos + 1] == 1 || data[pos + 1] == 2)) {
        if (pos + 6 > data.size()) {
            *why = fconv_string(FCONV_WHY_SEGMENT_HEADER);
            return T1_ERR_SOURCE;
        }
        uint32_t len = get_le32(&data[pos + 2]);
        const bool binary = data[pos + 1] == 2;
        pos += 6;
        if (len > data.size() - pos) {
            *why = fconv_string(FCONV_WHY_SEGMENT_BEYOND);
            return T1_ERR_SOURCE;
        }
        bool ok = binary ? put_decrypted(out, d, &data[pos], len) : put(out, &data[pos], len);
        if (!ok) {
            *why = fconv_string(FCONV_WHY_TEMP_WRITE);
            return T1_ERR_TEMP;
        }
        pos += len;
    }
    return T1_OK;
}

bool is_space(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the zeros that close the encrypted part begin (line breaks between
// them allowed); the end of the data when there are none.
size_t trailer_start(const std::vector<uint8_t>& data, size_t from)
{
    int zeros = 0;
    size_t run = data.size();
    for (size_t i = from; i < data.size(); ++i) {
        if (data[i] == '0') {
            if (zeros++ == 0) run = i;
            if (zeros >= MIN_TRAILER_ZEROS) return run;
        } else if (!(zeros > 0 && (data[i] == '\r' || data[i] == '\n'))) {
            zeros = 0;
        }
    }
    return data.size();
}

// The encrypted bytes of the raw form: binary as they stand, or pairs of
// hexadecimal digits (white space between them skipped).
std::vector<uint8_t> encrypted_bytes(const std::vector<uint8_t>& data, size_t from, size_t to)
{
    bool hex = to - from >= 4;
    for (size_t i = from; hex && i < from + 4; ++i) hex = std::isxdigit(data[i]) != 0;
    if (!hex) return std::vector<uint8_t>(data.begin() + long(from), data.begin() + long(to));
    std::vector<uint8_t> out;
    int high = -1;
    for (size_t i = from; i < to; ++i) {
        uint8_t c = data[i];
        if (!std::isxdigit(c)) continue;
        int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// The raw form: text up to and including "eexec" and the white space
// after it, the encrypted part, the trailer as text.
int decrypt_raw(const std::vector<uint8_t>& data, FILE* out, std::string* why)
{
    static const char k_eexec[] = "eexec";
    auto at = std::search(data.begin(), data.end(), k_eexec, k_eexec + 5);
    size_t start = at == data.end() ? data.size() : size_t(at - data.begin()) + 5;
    while (start < data.size() && is_space(data[start])) ++start;
    size_t end = trailer_start(data, start);
    Decrypter d(EEXEC_KEY);
    std::vector<uint8_t> enc = encrypted_bytes(data, start, end);
    if (!put(out, data.data(), start) || !put_decrypted(out, d, enc.data(), enc.size()) ||
        !put(out, data.data() + end, data.size() - end)) {
        *why = fconv_string(FCONV_WHY_TEMP_WRITE);
        return T1_ERR_TEMP;
    }
    return T1_OK;
}

}  // namespace

int t1_decrypt_file(const char* source, FILE* temp1, std::string* why)
{
    std::vector<uint8_t> data;
    if (!read_all(source, &data)) {
        *why = fconv_string(FCONV_WHY_FONT_READ);
        return T1_ERR_SOURCE;
    }
    int r = !data.empty() && data[0] == 0x80 ? decrypt_pfb(data, temp1, why) : decrypt_raw(data, temp1, why);
    if (r == T1_OK && std::fflush(temp1) != 0) {
        *why = fconv_string(FCONV_WHY_TEMP_WRITE);
        r = T1_ERR_TEMP;
    }
    return r;
}

// ---------------------------------------------------------------- tokens

namespace {

const char* one_byte_command(int v)
{
    static const char* const names[32] = {nullptr, "A",     nullptr, "B",     "C",     "D",     "E", "F",
                                          "G",     "H",     "I",     "J",     "K",     "L",     "M", nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, "N",     "O", nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "P", "Q"};
    return names[v];
}

const char* escape_command(int v)
{
    switch (v) {
    case 0:
        return "R";
    case 1:
        return "S";
    case 2:
        return "T";
    case 6:
        return "U";
    case 7:
        return "V";
    case 12:
        return "W";
    case 16:
        return "X";
    case 17:
        return "Y";
    case 33:
        return "Z";
    }
    return nullptr;
}

// The plain bytes of a charstring as tokens, each followed by a blank.
std::string tokens_of(const std::vector<uint8_t>& p)
{
    std::string out;
    char buf[24];
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 12 && i + 1 < p.size()) {
            int w = p[++i];
            const char* c = escape_command(w);
            if (c)
                std::snprintf(buf, sizeof buf, "%s ", c);
            else
                std::snprintf(buf, sizeof buf, "<%d ", w);
        } else if (v < 32) {
            const char* c = one_byte_command(v);
            if (c)
                std::snprintf(buf, sizeof buf, "%s ", c);
            else
                std::snprintf(buf, sizeof buf, ">%d ", v);
        } else if (v <= 246) {
            std::snprintf(buf, sizeof buf, "%i ", v - 139);
        } else if (v <= 254) {
            if (i + 1 >= p.size()) break;
            int w = p[++i];
            int n = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
            std::snprintf(buf, sizeof buf, "%i ", n);
        } else {
            if (i + 4 >= p.size()) break;
            long n = long(int32_t(get_be32(&p[i + 1])));
            i += 4;
            std::snprintf(buf, sizeof buf, "%li ", n);
        }
        out += buf;
    }
    return out;
}

// The length of a charstring that "RD" or "-|" just ended in the line:
// the blank-separated number before it, and where that number starts.
bool charstring_length(const std::string& line, long* len, size_t* word_start)
{
    if (line.size() < 4) return false;
    const size_t mark = line.size() - 3;  // the blank before RD
    if (line[mark] != ' ') return false;
    if (line.compare(mark + 1, 2, "RD") != 0 && line.compare(mark + 1, 2, "-|") != 0) return false;
    size_t b = mark;
    while (b > 0 && line[b - 1] != ' ') --b;
    const size_t digits = mark - b;
    if (digits == 0 || digits > size_t(MAX_LENGTH_DIGITS)) return false;
    long n = 0;
    for (size_t i = b; i < mark; ++i) {
        if (!std::isdigit(uint8_t(line[i]))) return false;
        n = n * 10 + (line[i] - '0');
    }
    *len = n;
    *word_start = b;
    return true;
}

}  // namespace

int t1_decrypt_charstrings(FILE* temp1, FILE* temp2, std::string* why)
{
    std::rewind(temp1);
    std::string line;
    auto flush = [&]() { return put(temp2, reinterpret_cast<const uint8_t*>(line.data()), line.size()); };
    int c;
    while ((c = std::fgetc(temp1)) != EOF) {
        line += char(c);
        if (c == '\n' || c == '\r') {
            if (!flush()) break;
            line.clear();
            continue;
        }
        if (line.size() > size_t(T1_MAX_LINE)) {
            *why = fconv_string(FCONV_WHY_LONG_INPUT);
            return T1_ERR_FONT;
        }
        long len = 0;
        size_t word = 0;
        if (!charstring_length(line, &len, &word)) continue;
        line.resize(word);
        if (!flush()) break;
        line.clear();
        std::fgetc(temp1);  // the separator
        // Read as far as the file goes: a lying length costs no memory.
        Decrypter d(CHARSTRING_KEY);
        std::vector<uint8_t> plain;
        for (long k = 0; k < len; ++k) {
            int e = std::fgetc(temp1);
            if (e == EOF) {
                *why = fconv_string(FCONV_WHY_CHARSTRING_BEYOND);
                return T1_ERR_FONT;
            }
            int p = d.next(uint8_t(e));
            if (p >= 0) plain.push_back(uint8_t(p));
        }
        line = tokens_of(plain);
    }
    if (std::ferror(temp1) || !flush() || std::fflush(temp2) != 0) {
        *why = fconv_string(FCONV_WHY_TEMP_READ_WRITE);
        return T1_ERR_TEMP;
    }
    return T1_OK;
}
