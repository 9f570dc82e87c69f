// The older, big-endian and text forms of the document. The tests carry
// their own writers of those forms: a document written by the program in
// the current form is re-coded record by record (extended reals made by
// the compiler's x87 long double, byte-reversed; lines scrambled with the
// format's constant), read back and compared field by field with the same
// document read from the current form. Hand-edited lines check the line
// grammar.
#include "docfile_fixture.h"

#include "docfile/docforms.h"
#include "docfile/doctable.h"

#include <cfloat>
#include <cstdio>
#include <string>

using namespace docfile_test;

namespace {

static_assert(LDBL_MANT_DIG == 64, "the test vectors need the x87 extended format");

enum class Form { Older, Big, Text };

void put16(Bytes& b, uint16_t v, bool big)
{
    if (big) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    } else {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
}

void put32(Bytes& b, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

// A 12-byte big-endian extended real from the compiler's long double:
// sign and exponent, two unused bytes, the 64-bit mantissa.
void put_extended(Bytes& b, double d)
{
    long double x = d;
    uint8_t le[16] = {};
    std::memcpy(le, &x, 10);
    b.push_back(le[9]);
    b.push_back(le[8]);
    b.push_back(0);
    b.push_back(0);
    for (int i = 7; i >= 0; --i) b.push_back(le[i]);
}

// One payload element of the current form at p into a 16-bit form.
void put_element16(Bytes& out, int type, const uint8_t* p, bool big)
{
    switch (type) {
    case ELEM_INT:
        put16(out, uint16_t(get_le32(p)), big);
        break;
    case ELEM_DOUBLE:
        if (big)
            put_extended(out, get_le_f64(p));
        else
            out.insert(out.end(), p, p + 8);
        break;
    case ELEM_SHORT:
        put16(out, get_le16(p), big);
        break;
    case ELEM_POINT:
        for (int i = 0; i < 2; ++i) {
            if (big)
                put_extended(out, get_le_f64(p + 8 * i));
            else
                out.insert(out.end(), p + 8 * i, p + 8 * i + 8);
        }
        break;
    case ELEM_LONG:
    case ELEM_FLOAT:
        put32(out, get_le32(p), big);
        break;
    case ELEM_SHORT3:
        for (int i = 0; i < 3; ++i) put16(out, get_le16(p + 2 * i), big);
        break;
    default:
        out.push_back(*p);
        break;
    }
}

std::string quote(const uint8_t* p, size_t n)
{
    std::string s = "\"";
    for (size_t i = 0; i < n && p[i]; ++i) {
        const char c = char(p[i]);
        if (c == '"' || c == '\\') s += '\\';
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        if (c == '\r') {
            s += "\\r";
            continue;
        }
        s += c;
    }
    return s + "\"";
}

// One record line of the exchange text.
std::string text_line(const Rec& r, const Bytes& b)
{
    const int type = doc_tag_type(r.tag);
    char head[32];
    std::snprintf(head, sizeof head, "%04x %u", unsigned(r.tag), unsigned(r.count));
    std::string line = head;
    const uint8_t* p = b.data() + r.payload;
    char v[80];
    if (type == ELEM_STRING) return line + " " + quote(p, r.size);
    if (type == ELEM_BYTES) return line;
    for (uint32_t i = 0; i < r.count; ++i) {
        switch (type) {
        case ELEM_INT:
        case ELEM_LONG:
            std::snprintf(v, sizeof v, " %d", int32_t(get_le32(p + 4 * i)));
            break;
        case ELEM_DOUBLE:
            std::snprintf(v, sizeof v, " %.17g", get_le_f64(p + 8 * i));
            break;
        case ELEM_SHORT:
            std::snprintf(v, sizeof v, " %x", unsigned(get_le16(p + 2 * i)));
            break;
        case ELEM_POINT:  // x first
            std::snprintf(v, sizeof v, " %.17g %.17g", get_le_f64(p + 16 * i + 8), get_le_f64(p + 16 * i));
            break;
        case ELEM_SHORT3:
            std::snprintf(v, sizeof v, " %d %d %d", int16_t(get_le16(p + 6 * i)), int16_t(get_le16(p + 6 * i + 2)),
                          int16_t(get_le16(p + 6 * i + 4)));
            break;
        case ELEM_FLOAT:
            std::snprintf(v, sizeof v, " %.9g", double(get_le_f32(p + 4 * i)));
            break;
        default:
            v[0] = 0;
        }
        line += v;
    }
    return line;
}

// The lines of the exchange text of a document written in the current form.
std::vector<std::string> text_lines(const Bytes& current)
{
    const Parsed p = parse(current);
    EXPECT_TRUE(p.ok);
    std::vector<std::string> lines = {"; Morvek-Exchange-File", "; Version-1.0", "; ein Kommentar"};
    for (const Rec& r : p.recs) lines.push_back(text_line(r, current));
    return lines;
}

Bytes join(const std::vector<std::string>& lines, const char* end = "\r\n")
{
    Bytes b;
    for (const std::string& l : lines) {
        b.insert(b.end(), l.begin(), l.end());
        b.insert(b.end(), end, end + std::strlen(end));
    }
    return b;
}

// The scrambled form of the same lines: the header, then per line its
// length and its bytes under the format's mask.
Bytes scrambled(const std::vector<std::string>& lines, int k1 = 37, int k2 = 58, const char* version = "031500")
{
    char header[17];
    std::snprintf(header, sizeof header, "MOXB%s%02d%02d\r\n", version, k1, k2);
    Bytes b(header, header + 16);
    const uint8_t key = uint8_t(k1 ^ k2);
    for (size_t n = 2; n < lines.size(); ++n) {  // the two header lines are the header
        const std::string& l = lines[n];
        if (!l.empty() && l[0] == ';') continue;  // comments are not skipped in this form
        const uint32_t len = uint32_t(l.size());
        put32(b, len, false);
        for (uint32_t i = 0; i < len; ++i)
            b.push_back(uint8_t(l[i]) ^ key ^ uint8_t(len) ^ DOC_SCRAMBLE_CONSTANT ^ uint8_t(i));
    }
    return b;
}

// A 16-bit form of a document written in the current form.
Bytes sixteen(const Bytes& current, bool big)
{
    const Parsed p = parse(current);
    EXPECT_TRUE(p.ok);
    Bytes b;
    const char* magic = big ? "QQMM" : "WWQQ";
    b.insert(b.end(), magic, magic + 4);
    put16(b, uint16_t(DOC_FORMAT_VERSION), big);
    put16(b, uint16_t(p.blocks), big);
    for (int32_t i = 0; i < p.blocks; ++i) put32(b, 0, big);
    for (const Rec& r : p.recs) {
        const int type = doc_tag_type(r.tag);
        put16(b, uint16_t(r.tag), big);
        if (type == ELEM_NONE) continue;
        const uint32_t count = (type == ELEM_INT || type == ELEM_SHORT) ? std::min<uint32_t>(r.count, 1) : r.count;
        EXPECT_LT(count, 65536u);
        put16(b, uint16_t(count), big);
        // The big-endian form keeps the draw mode in its high byte.
        if (big && r.tag == TAG_DRAW_MODE) {
            put16(b, uint16_t(get_le32(current.data() + r.payload) << 8), big);
            continue;
        }
        const int size = doc_elem_size(DOC_ELEM_NATIVE, type);
        for (uint32_t i = 0; i < count; ++i) put_element16(b, type, current.data() + r.payload + size_t(size) * i, big);
    }
    return b;
}

class DocForms : public DocFileTest {
  protected:
    // A document of what every form can carry: the sheet and objects of
    // the kinds that keep no point file, no module data, no tab stops.
    Bytes source()
    {
        DocContext* d = new_doc();
        fill_document(d);
        module_data_free_all(&d->module_data);
        // Values the 16-bit forms cannot hold: a view flag above 16 bits
        // and the limit angle, which goes as the bits of a float.
        d->view_flags &= ~uint32_t(VIEW_DIMENSIONS);
        for (int32_t type : {OBJ_FRAME, OBJ_TEXT, OBJ_LOGO}) {
            DocObject* o = add_object(d, type, type + 3);
            module_data_free_all(&o->module_data);
            o->contour_corner_angle = 0;
            if (type == OBJ_TEXT) {
                o->text_align = 0;
                if (o->tail.text.tabs) {
                    arry_destroy(o->tail.text.tabs);
                    o->tail.text.tabs = nullptr;
                }
            }
        }
        settle(d);
        return write(d);
    }

    std::string dump_read(const Bytes& b, int* rc = nullptr)
    {
        DocContext* d = read(b, 0, rc);
        return d ? dump_doc(d) : std::string("(none)");
    }
};

TEST_F(DocForms, EveryFormReadsToTheSameDocumentAsTheCurrentOne)
{
    const Bytes current = source();
    const std::string expected = dump_read(current);
    ASSERT_NE(expected.find("type=1"), std::string::npos) << expected;
    const std::vector<std::string> lines = text_lines(current);
    const struct {
        const char* name;
        Bytes bytes;
    } forms[] = {
        {"WWQQ", sixteen(current, false)},
        {"QQMM", sixteen(current, true)},
        {".MOX with CR LF", join(lines)},
        {".MOX with CR only", join(lines, "\r")},
        {".MOX with LF, no end of the last line", [&] {
             Bytes b = join(lines, "\n");
             b.pop_back();
             return b;
         }()},
        {"MOXB", scrambled(lines)},
    };
    for (const auto& f : forms) {
        int rc = -1;
        EXPECT_EQ(dump_read(f.bytes, &rc), expected) << f.name;
        EXPECT_EQ(rc, 1) << f.name;
    }
    EXPECT_TRUE(shown().empty());
}

// The lines of a small document with one object, for hand edits.
std::vector<std::string> edit(std::vector<std::string> lines, uint32_t tag, const std::string& line)
{
    char head[8];
    std::snprintf(head, sizeof head, "%04x ", unsigned(tag));
    for (std::string& l : lines)
        if (l.compare(0, 5, head) == 0) {
            l = line;
            return lines;
        }
    ADD_FAILURE() << "no record " << head;
    return lines;
}

TEST_F(DocForms, TheExchangeTextLineGrammar)
{
    const std::vector<std::string> base = text_lines(source());
    struct Case {
        const char* what;
        uint32_t tag;
        std::vector<std::string> replacement;  // the record line, and continuation lines
        std::function<void(DocContext*)> check;
    };
    const Case cases[] = {
        {"page width", TAG_PAGE_WIDTH, {"e201 1 210.000"},
         [](DocContext* d) { EXPECT_DOUBLE_EQ(d->page_width, 210.0); }},
        {"position x then y", TAG_OBJ_POSITION, {"d503 1 12.5 30"},
         [](DocContext* d) {
             EXPECT_DOUBLE_EQ(d->first_object->x, 12.5);
             EXPECT_DOUBLE_EQ(d->first_object->y, 30);
         }},
        // The first name record is the text's (its font).
        {"escaped quote", TAG_OBJ_NAME, {"d402 1 \"A\\\"B\""},
         [](DocContext* d) { EXPECT_STREQ(d->first_object->next->name, "A\"B"); }},
        {"continued string", TAG_OBJ_NAME, {"d402 9 \"Schild\"\\", "\"text\""},
         [](DocContext* d) { EXPECT_STREQ(d->first_object->next->name, "Schildtext"); }},
        {"line feed and carriage return", TAG_OBJ_NAME, {"d402 3 \"a\\nb\\rc\""},
         [](DocContext* d) { EXPECT_STREQ(d->first_object->next->name, "a\nb\rc"); }},
        {"no opening quote", TAG_OBJ_NAME, {"d402 3 abc"},
         [](DocContext* d) { EXPECT_STREQ(d->first_object->next->name, ""); }},
        {"no closing quote", TAG_OBJ_NAME, {"d402 3 \"abc"},
         [](DocContext* d) { EXPECT_STREQ(d->first_object->next->name, "abc"); }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = edit(base, c.tag, c.replacement[0]);
        // Continuation lines go right behind the edited record.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == c.replacement[0]) {
                lines.insert(lines.begin() + ptrdiff_t(i) + 1, c.replacement.begin() + 1, c.replacement.end());
                break;
            }
        int rc = 0;
        DocContext* d = read(join(lines), 0, &rc);
        ASSERT_EQ(rc, 1) << c.what;
        ASSERT_NE(d->first_object, nullptr) << c.what;
        c.check(d);
    }
}

TEST_F(DocForms, DamagedTextFormsAreRefusedWithAMessage)
{
    const std::vector<std::string> base = text_lines(source());
    std::vector<std::string> short_line = base;
    short_line.insert(short_line.begin() + 5, "e201");
    Bytes negative = scrambled(base);
    const Bytes bad_length = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    negative.insert(negative.begin() + 16, bad_length.begin(), bad_length.end());
    Bytes oversized = scrambled(base);
    const Bytes huge = {0x01, 0x10, 0x00, 0x00};  // 4097 bytes
    oversized.insert(oversized.begin() + 16, huge.begin(), huge.end());
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a record line of four characters", join(short_line)},
        {"a scrambled line of negative length", negative},
        {"a scrambled line longer than its buffer", oversized},
        {"no exchange header", join({"; Irgendwas", "; Version-1.0", "e201 1 210"})},
    };
    for (const auto& c : cases) {
        int rc = -1;
        read(c.bytes, 0, &rc);
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_FALSE(shown().empty()) << c.what;
    }
}

TEST_F(DocForms, ValuesOnlyTheSixteenBitFormsGive)
{
    const Bytes current = source();
    // WWQQ: an INT of 0xFFFF fills the low half of a cleared field.
    Bytes older = sixteen(current, false);
    const Parsed p = parse(current);
    const Rec* unit = find_tag(p, TAG_UNIT);
    ASSERT_NE(unit, nullptr);
    // Find the record in the 16-bit file by its tag and count.
    const uint8_t pattern[] = {uint8_t(TAG_UNIT), uint8_t(TAG_UNIT >> 8), 1, 0};
    auto at = std::search(older.begin(), older.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(at, older.end());
    at[4] = 0xFF;
    at[5] = 0xFF;
    DocContext* d = read(older);
    EXPECT_EQ(d->unit, 65535);

    // QQMM: strings in the other platform's character set.
    DocContext* src = new_doc();
    DocObject* o = add_object(src, OBJ_LOGO, 2);
    std::snprintf(o->name, sizeof o->name, "x\x8A\xE0y");
    settle(src);
    DocContext* big = read(sixteen(write(src), true));
    ASSERT_NE(big->first_object, nullptr);
    EXPECT_STREQ(big->first_object->name, "x\x84\x3Fy");
}

TEST_F(DocForms, OlderScrambledVersionsAskFirst)
{
    const std::vector<std::string> lines = text_lines(source());
    int rc = -1;
    xvt_headless_push_answer(2);  // "Abbrechen"
    read(scrambled(lines, 11, 22, "031400"), 0, &rc);
    EXPECT_EQ(rc, 0);
    xvt_headless_push_answer(1);
    read(scrambled(lines, 11, 22, "031400"), 0, &rc);
    EXPECT_EQ(rc, 1);
}

// Documents written here record by record from the forms' byte layouts:
// the current form, the two 16-bit forms and the exchange text.
class HandDoc {
  public:
    HandDoc(Form form, bool current = false, const char* line_end = "\r\n")
        : form_(form), current_(current), end_(line_end)
    {
    }
    void mark(uint32_t tag)
    {
        if (text()) return line(tag, 0, "");
        tag_count(tag, 0);
    }
    void int1(uint32_t tag, int32_t v)
    {
        if (text()) return line(tag, 1, " " + std::to_string(v));
        tag_count(tag, 1);
        if (current_)
            put32(body_, uint32_t(v), false);
        else
            put16(body_, uint16_t(v), big());
    }
    void dbl(uint32_t tag, double v)
    {
        char n[40];
        std::snprintf(n, sizeof n, " %.17g", v);
        if (text()) return line(tag, 1, n);
        tag_count(tag, 1);
        if (big()) {
            put_extended(body_, v);
            return;
        }
        uint8_t x[8];
        put_le_f64(x, v);
        body_.insert(body_.end(), x, x + 8);
    }
    // The file with a header counting `blocks` (the text has none).
    Bytes bytes(int blocks) const
    {
        Bytes b;
        if (text()) {
            for (const char* l : {"; Morvek-Exchange-File", "; Version-1.0"}) {
                b.insert(b.end(), l, l + std::strlen(l));
                b.insert(b.end(), end_, end_ + std::strlen(end_));
            }
        } else if (current_) {
            b.insert(b.end(), DOC_MAGIC_CURRENT, DOC_MAGIC_CURRENT + 4);
            put32(b, uint32_t(DOC_FORMAT_VERSION), false);
            put32(b, uint32_t(blocks), false);
        } else {
            const char* magic = big() ? "QQMM" : "WWQQ";
            b.insert(b.end(), magic, magic + 4);
            put16(b, uint16_t(DOC_FORMAT_VERSION), big());
            put16(b, uint16_t(blocks), big());
        }
        if (!text())
            for (int i = 0; i < blocks; ++i) put32(b, 0, big());
        b.insert(b.end(), body_.begin(), body_.end());
        return b;
    }
    // The body's length so far: where the next record begins.
    size_t here() const { return body_.size(); }

  private:
    bool text() const { return form_ == Form::Text; }
    bool big() const { return form_ == Form::Big; }
    void tag_count(uint32_t tag, uint32_t count)
    {
        if (current_) {
            put32(body_, tag, false);
            if (doc_tag_type(tag) != ELEM_NONE) put32(body_, count, false);
            return;
        }
        put16(body_, uint16_t(tag), big());
        if (doc_tag_type(tag) != ELEM_NONE) put16(body_, uint16_t(count), big());
    }
    void line(uint32_t tag, uint32_t count, const std::string& values)
    {
        char head[24];
        std::snprintf(head, sizeof head, "%04x %u", unsigned(tag), unsigned(count));
        const std::string l = head + values;
        body_.insert(body_.end(), l.begin(), l.end());
        body_.insert(body_.end(), end_, end_ + std::strlen(end_));
    }
    Form form_;
    bool current_;
    const char* end_;
    Bytes body_;
};

struct HandForm {
    const char* name;
    Form form;
    bool current;
};
const HandForm hand_forms[] = {
    {"XWQQ", Form::Older, true},
    {"WWQQ", Form::Older, false},
    {"QQMM", Form::Big, false},
    {".MOX", Form::Text, false},
};

void hand_frame(HandDoc& d, int32_t id)
{
    d.mark(TAG_BLOCK_BEGIN);
    d.int1(TAG_OBJECT_TYPE, OBJ_FRAME);
    d.int1(TAG_OBJ_ID, id);
    d.dbl(TAG_OBJ_WIDTH, 50);
    d.mark(TAG_BLOCK_END);
}

void hand_doc_block(HandDoc& d)
{
    d.mark(TAG_BLOCK_BEGIN);
    d.dbl(TAG_PAGE_WIDTH, 300);
    d.dbl(TAG_PAGE_HEIGHT, 200);
    d.mark(TAG_BLOCK_END);
}

const char* const UNREADABLE = "Die angewählte Datei konnte nicht gelesen werden !";

class HandForms : public DocForms {
  protected:
    // The bytes read as the file `name` of the test's directory.
    DocContext* read_named(const Bytes& b, int* rc, const char* name = "schild.mor")
    {
        const std::string path = temp + "/" + name;
        test_files::spit(path, std::string(b.begin(), b.end()));
        DocContext* d = new_doc();
        EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &d->file));
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        *rc = f ? doc_read(f, d, 0) : -1;
        if (f) std::fclose(f);
        return d;
    }
    // Exactly one message, the read error naming the file.
    void expect_read_error(const char* what)
    {
        const std::vector<std::string> msgs = shown();
        ASSERT_EQ(msgs.size(), 1u) << what;
        EXPECT_NE(msgs[0].find(UNREADABLE), std::string::npos) << what << ": " << msgs[0];
        EXPECT_NE(msgs[0].find("schild.mor"), std::string::npos) << what << ": " << msgs[0];
    }
};

// A file that ends before the blocks its header counts, or (a text, which
// counts none) within a block, is cut short: a read error naming the file,
// never a document read in full.
TEST_F(HandForms, AFileCutShortIsAReadErrorInEveryForm)
{
    for (const HandForm& f : hand_forms) {
        HandDoc d(f.form, f.current);
        hand_doc_block(d);
        std::vector<size_t> block_ends;
        for (int k = 0; k < 3; ++k) {
            hand_frame(d, 5 + k);
            block_ends.push_back(d.here());
        }
        const bool text = f.form == Form::Text;
        int rc = -1;
        // As written: four blocks.
        read_named(d.bytes(4), &rc);
        EXPECT_EQ(rc, 1) << f.name;
        EXPECT_TRUE(shown().empty()) << f.name;
        if (!text) {
            // Six blocks announced, four there: cut at a block boundary.
            DocContext* six = read_named(d.bytes(6), &rc);
            EXPECT_EQ(rc, 0) << f.name;
            expect_read_error(f.name);
            forget(six);
        }
        // Cut within the last block: behind its first record.
        Bytes cut = d.bytes(4);
        const size_t body_at = cut.size() - d.here();
        cut.resize(body_at + block_ends[1] + (text ? 18 : 4));
        read_named(cut, &rc);
        EXPECT_EQ(rc, 0) << f.name << " cut within a block";
        expect_read_error(f.name);
        if (!text) continue;
        // The scrambled text of the same lines: whole, and ending behind
        // the whole lines of the cut text.
        const auto lines_of = [](const Bytes& b) {
            std::vector<std::string> lines;
            std::string all(b.begin(), b.end()), l;
            for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
                lines.push_back(all.substr(at, end - at));
            return lines;
        };
        read_named(scrambled(lines_of(d.bytes(4))), &rc);
        EXPECT_EQ(rc, 1) << "MOXB";
        EXPECT_TRUE(shown().empty()) << "MOXB";
        read_named(scrambled(lines_of(cut)), &rc);
        EXPECT_EQ(rc, 0) << "MOXB cut within a block";
        expect_read_error("MOXB");
    }
}

// A hand-made document of two objects: A carries both pair flags and
// names id 0 as its partner; B, an empty group, has id 0 and no flags.
// No pair is linked: A is read unpaired and shown, B goes as an empty
// group, one message says the file is damaged, and freeing frees each
// object once.
TEST_F(HandForms, ABrokenPairIsReadUnpairedInEveryForm)
{
    for (const HandForm& f : hand_forms) {
        HandDoc d(f.form, f.current);
        d.mark(TAG_BLOCK_BEGIN);
        d.int1(TAG_OBJECT_TYPE, OBJ_VECTOR);
        d.int1(TAG_OBJ_ID, 7);
        d.int1(TAG_OBJ_FLAGS, 0xff7e);
        d.mark(TAG_BLOCK_END);
        d.mark(TAG_BLOCK_BEGIN);
        d.int1(TAG_OBJECT_TYPE, OBJ_GROUP);
        d.mark(TAG_BLOCK_END);
        const Bytes b = d.bytes(2);
        if (f.current) EXPECT_EQ(b.size(), 84u);
        int rc = -1;
        DocContext* doc = read_named(b, &rc);
        EXPECT_EQ(rc, 1) << f.name;
        expect_read_error(f.name);
        ASSERT_NE(doc->first_object, nullptr) << f.name;
        const DocObject* a = doc->first_object;
        EXPECT_EQ(a->id, 7) << f.name;
        EXPECT_EQ(a->next, nullptr) << f.name << ": the empty group goes";
        EXPECT_EQ(a->partner, nullptr) << f.name;
        EXPECT_EQ(a->flags & (OBJF_PAIR_MASTER | OBJF_PAIR_PARTNER | OBJF_HIDDEN), 0u) << f.name;
        forget(doc);
    }
}

// A pair whose sides carry their flags and name each other is linked in
// every form; a partner whose master is not there shows itself.
TEST_F(HandForms, ASoundPairIsLinkedAndAnOrphanedPartnerShows)
{
    for (const HandForm& f : hand_forms) {
        HandDoc d(f.form, f.current);
        const auto object = [&](int32_t type, int32_t id, int32_t flags, int32_t partner) {
            d.mark(TAG_BLOCK_BEGIN);
            d.int1(TAG_OBJECT_TYPE, type);
            d.int1(TAG_OBJ_ID, id);
            d.int1(TAG_OBJ_PARTNER_ID, partner);
            d.int1(TAG_OBJ_FLAGS, flags);
            d.mark(TAG_BLOCK_END);
        };
        object(OBJ_TEXT, 11, OBJF_PATH | OBJF_HIDDEN, 12);
        object(OBJ_VECTOR, 12, OBJF_ONPATH, 11);
        object(OBJ_TEXT, 13, OBJF_FITSHAPE | OBJF_HIDDEN, 99);
        int rc = -1;
        DocContext* doc = read_named(d.bytes(3), &rc);
        EXPECT_EQ(rc, 1) << f.name;
        expect_read_error(f.name);
        DocObject* text = obj_find(doc, 11);
        DocObject* path = obj_find(doc, 12);
        DocObject* orphan = obj_find(doc, 13);
        ASSERT_TRUE(text && path && orphan) << f.name;
        EXPECT_EQ(path->partner, text) << f.name;
        EXPECT_EQ(text->partner, path) << f.name;
        EXPECT_EQ(orphan->partner, nullptr) << f.name;
        EXPECT_EQ(orphan->flags & (OBJF_PAIR_PARTNER | OBJF_HIDDEN), 0u) << f.name;
        forget(doc);
    }
}

// A file of the older form (found by fuzzing) with two groups of one id,
// the second empty and a member after others: linking lost its place in
// the chain, the reader dropped it, and freeing the document afterwards
// read it again.
TEST_F(DocForms, AGroupDroppedFromDamagedChainsIsFreedOnce)
{
    const std::string input = test_files::slurp(std::string(MORVEK_SOURCE_DIR) +
                                                "/fuzz/corpus/docforms_read/member-chain-through-a-dropped-group");
    ASSERT_FALSE(input.empty());
    // The fuzz target puts the form's magic before the bytes after the first.
    Bytes b = {'W', 'W', 'Q', 'Q'};
    b.insert(b.end(), input.begin() + 1, input.end());
    DocContext* d = read(b);
    ASSERT_NE(d, nullptr);
    forget(d);
}

}  // namespace
