/*
 * Converts single characters and whole texts between Windows-1252 and the stored form, one byte to
 * at most one byte. On the way in, each character without an exact counterpart is recorded by note
 * in the caller's TextcodeChanges. One such record can collect several texts before textcode_tell
 * reports it.
 */
#include "core/textcode.h"

#include "core/dlg.h"
#include "platform/os/charset.h"

namespace {

// The euro sign in Windows-1252 and in the stored texts.
constexpr uint8_t EURO = 0x80;
constexpr uint8_t STORED_EURO = 0xFE;

// The messages: one character stored as another, one left out, several.
constexpr int STR_STORED_AS = 3070;
constexpr int STR_LEFT_OUT = 3071;
constexpr int STR_SEVERAL = 3072;

void note(TextcodeChanges* changes, uint8_t c, int as)
{
    if (!changes) return;
    // Must be tested before the counters below go up, otherwise the first character would never be
    // kept.
    if (changes->replaced + changes->left_out == 0) {
        changes->first = c;
        changes->first_as = as < 0 ? 0 : textcode_from_stored(uint8_t(as));
    }
    if (as < 0)
        ++changes->left_out;
    else
        ++changes->replaced;
}

}  // namespace

int textcode_to_stored(uint8_t c, TextcodeChanges* changes)
{
    if (c == EURO) return STORED_EURO;
    if (c < 0x80) return c;
    // The 0 is the answer asked for when the page has no exact counterpart.
    const uint8_t o = cp1252_to_cp850(c, 0);
    if (o) return o;
    const int near = cp1252_nearest_cp850(c);
    note(changes, c, near);
    return near;
}

std::string textcode_text_to_stored(std::string_view text, TextcodeChanges* changes)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const int o = textcode_to_stored(uint8_t(c), changes);
        // The result stays an int until here so that -1 differs from every stored byte.
        if (o >= 0) out += char(o);
    }
    return out;
}

uint8_t textcode_from_stored(uint8_t c)
{
    // Comes before the table, where 0xFE is another character.
    if (c == STORED_EURO) return EURO;
    return c < 0x80 ? c : cp850_to_cp1252(c, '?');
}

std::string textcode_text_from_stored(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += char(textcode_from_stored(uint8_t(c)));
    return out;
}

void textcode_tell(const TextcodeChanges& changes)
{
    const int n = changes.replaced + changes.left_out;
    if (n <= 0) return;
    const std::string count = std::to_string(n);
    const std::string from(1, char(changes.first)), as(1, char(changes.first_as));
    const char* values[2] = {from.c_str(), as.c_str()};
    char text[256] = "";
    if (n > 1) {
        // With several changes only their number is shown.
        values[0] = count.c_str();
        dlg_res_fill_values(STR_SEVERAL, values, 1, text, sizeof text);
    } else {
        dlg_res_fill_values(changes.first_as ? STR_STORED_AS : STR_LEFT_OUT, values, 2, text, sizeof text);
    }
    // Passed as an argument, so a '%' in the text is not read as a conversion.
    dlg_message("%s", text);
}
