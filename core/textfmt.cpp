#include "core/textfmt.h"

#include "core/log.h"
#include "platform/toolkit/res.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAX_DIGITS = 2;  // of a width or a precision

// Skips up to MAX_DIGITS digits; false when there are more.
bool skip_digits(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (++n > MAX_DIGITS) return false;
        ++p;
    }
    return true;
}

// The length modifier at p ("" for none), p moved behind it.
std::string length_of(const char*& p)
{
    for (const char* m : {"hh", "ll", "h", "l", "L", "j", "z", "t"}) {
        const size_t n = std::strlen(m);
        if (std::strncmp(p, m, n) == 0) {
            p += n;
            return m;
        }
    }
    return std::string();
}

// The kind of a conversion letter with its length modifier: what argument
// it reads. Empty for a conversion a checked text may not hold.
std::string kind_of(char c, const std::string& length)
{
    const bool integer = length != "L";
    switch (c) {
    case 'd':
    case 'i':
        return integer ? length + "d" : std::string();
    case 'u':
    case 'o':
        return integer ? length + c : std::string();
    case 'x':
    case 'X':
        return integer ? length + "x" : std::string();
    case 'c':
    case 's':
    case 'p':
        return length.empty() ? std::string(1, c) : std::string();
    default:
        break;
    }
    if (c && std::strchr("eEfFgGaA", c)) return length.empty() || length == "L" ? length + "f" : std::string();
    return std::string();
}

// The kinds of the conversions of a text in order; false when the text
// holds anything else a format could do.
bool conversions(const char* text, std::vector<std::string>* out)
{
    out->clear();
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        if (!skip_digits(p)) return false;
        if (*p == '.') {
            ++p;
            if (!skip_digits(p)) return false;
        }
        const std::string length = length_of(p);
        const std::string kind = *p ? kind_of(*p, length) : std::string();
        if (kind.empty()) return false;
        out->push_back(kind);
    }
    return true;
}

// The first of the candidates that matches original, else original.
const char* choose(const char* const* candidates, int count, const char* original)
{
    for (int i = 0; i < count; ++i)
        if (candidates[i] && *candidates[i] && textfmt_matches(candidates[i], original)) return candidates[i];
    return original;
}

int vformat(char* out, size_t size, const char* format, va_list ap)
{
    if (!out || size == 0) return 0;
    // The one place where a text that is not the program's own serves as
    // a format: choose() let it through only with the original's
    // conversions, and the compiler checked the arguments against those.
    const int n = std::vsnprintf(out, size, format, ap);
    if (n < 0) out[0] = '\0';
    return n;
}

}  // namespace

bool textfmt_matches(const char* text, const char* original)
{
    if (!text || !original) return false;
    std::vector<std::string> got, wanted;
    return conversions(text, &got) && conversions(original, &wanted) && got == wanted;
}

int textfmt_format(char* out, size_t size, const char* text, const char* original, ...)
{
    va_list ap;
    va_start(ap, original);
    const int n = vformat(out, size, choose(&text, 1, original), ap);
    va_end(ap);
    return n;
}

int textfmt_res(char* out, size_t size, int id, const char* original, ...)
{
    const std::string* current = res_find_string(id);
    const std::string* own = res_find_base_string(id);
    const char* candidates[] = {current ? current->c_str() : nullptr, own ? own->c_str() : nullptr};
    if (current && current != own && !textfmt_matches(candidates[0], original))
        log_printf("string %d of the language pack is not used: its conversions differ from the program's", id);
    va_list ap;
    va_start(ap, original);
    const int n = vformat(out, size, choose(candidates, 2, original), ap);
    va_end(ap);
    return n;
}
