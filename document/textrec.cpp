// The whole stored forms of a text's run and line records (see
// textrec.h).
#include "document/textrec.h"

#include "platform/os/bytes.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// One NaN or infinity among the values is enough to fail the whole record, since isfinite refuses
// both.
bool finite_all(std::initializer_list<double> v)
{
    for (double d : v)
        if (!std::isfinite(d)) return false;
    return true;
}

// A text field of n bytes that must hold its zero.
bool zero_ended(ByteSource& r, char* out, size_t n)
{
    // Takes all n bytes even when the zero comes early, so the next field starts at its fixed
    // offset.
    if (!r.bytes(out, n)) return false;
    return std::memchr(out, 0, n) != nullptr;
}

}  // namespace

void text_attr_write(ByteWriter& w, const TextAttr& a)
{
    // strnlen stops at the array's size, so a name that fills its array without a zero is not read
    // past its end.
    w.text(std::string(a.font_name, strnlen(a.font_name, sizeof a.font_name)), sizeof a.font_name);
    w.text(std::string(a.font_dir, strnlen(a.font_dir, sizeof a.font_dir)), sizeof a.font_dir);
    w.le_f64(a.size_factor);
    w.le_f64(a.width_factor);
    w.le_f64(a.spacing);
    w.le32(uint32_t(a.spacing_mode));
    w.le_f64(a.slant);
    w.le_f64(a.reserved);
    w.le_f64(a.x_offset);
    w.le_f64(a.y_offset);
    w.le32(a.colour_value);
    // Starts at offset 352 and takes 123 bytes, which puts the start index at 475 and the record's
    // end at 479.
    col_spec_write(w, a.colour);
    w.le32(uint32_t(a.start));
}

bool text_attr_read(ByteSource& r, TextAttr& a)
{
    // Filled in place of the caller's record, which is assigned only after every check has passed.
    TextAttr v{};
    if (!zero_ended(r, v.font_name, sizeof v.font_name) || !zero_ended(r, v.font_dir, sizeof v.font_dir)) return false;
    r.le_f64(v.size_factor);
    r.le_f64(v.width_factor);
    r.le_f64(v.spacing);
    r.le_i32(v.spacing_mode);
    r.le_f64(v.slant);
    r.le_f64(v.reserved);
    r.le_f64(v.x_offset);
    r.le_f64(v.y_offset);
    r.le32(v.colour_value);
    // The numbers above are read without looking at each result; ok() answers for them together
    // before the colour is read. The start index comes after that test, so its own result is
    // checked.
    if (!r.ok() || !col_spec_read(r, v.colour) || !r.le_i32(v.start)) return false;
    if (!finite_all({v.size_factor, v.width_factor, v.spacing, v.slant, v.reserved, v.x_offset, v.y_offset}))
        return false;
    a = v;
    return true;
}

void text_line_write(ByteWriter& w, const TextLine& l)
{
    w.le_f64(l.width);
    w.le_f64(l.spacing);
    // The order of this list is the stored order and must match the list in text_line_read: 2 x 8
    // + 7 x 4 = 44 bytes.
    for (int32_t v : {l.baseline, l.left, l.right, l.bottom, l.top, l.chars, l.spare}) w.le32(uint32_t(v));
}

bool text_line_read(ByteSource& r, TextLine& l)
{
    TextLine v{};
    r.le_f64(v.width);
    r.le_f64(v.spacing);
    for (int32_t* p : {&v.baseline, &v.left, &v.right, &v.bottom, &v.top, &v.chars, &v.spare}) r.le_i32(*p);
    if (!r.ok() || !finite_all({v.width, v.spacing})) return false;
    l = v;
    return true;
}
