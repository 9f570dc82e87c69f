// Signs of the 2.x program: files of 128-byte records built here with a
// writer of their own (floats in the Microsoft Binary Format), converted
// into documents and checked field by field; the point data of a point
// object read back through the program's point-file reader.
#include "docfile_fixture.h"

#include "document/clip.h"
#include "exchange/logo.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace docfile_test;

namespace {

// A double as an MBF single: three mantissa bytes (low first, the sign in
// bit 7 of the third), then the exponent with bias 128.
void put_mbf(uint8_t* p, double v)
{
    // Zero is four zero bytes, so clearing the field first is all that a value of 0 needs.
    std::memset(p, 0, 4);
    if (v == 0) return;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // 0.5 <= m < 1
    // The leading mantissa bit is always 1 and is not stored, hence the 0.5 taken off before
    // scaling to 23 bits. For 300, frexp gives 0.5859375 and exponent 9; 0.0859375 * 2^24 is
    // 0x160000, so the bytes are 00 00 16 89.
    const uint32_t bits = uint32_t(std::llround((m - 0.5) * 16777216.0)) & 0x7FFFFF;
    p[0] = uint8_t(bits);
    p[1] = uint8_t(bits >> 8);
    p[2] = uint8_t((bits >> 16) | (v < 0 ? 0x80 : 0));
    p[3] = uint8_t(e + 128);
}

// A record starts as zeros, and both setters return it so that calls can be chained. They check no
// bounds: offset plus length has to stay within 128.
struct Rec {
    uint8_t b[128] = {};
    Rec& f(int offset, double v)
    {
        put_mbf(b + offset, v);
        return *this;
    }
    Rec& text(int offset, const std::string& s)
    {
        // Copies no terminator. The zeros already in the record end a short text, while a text
        // that fills its field runs up to the next one.
        std::memcpy(b + offset, s.data(), s.size());
        return *this;
    }
};

// Builds a file in fixed order: header, sheet, two info records, the object records, then the
// point data. Tests change the parts freely, and the header's count is worked out only in bytes().
struct SignFile {
    Rec head, sheet, info1, info2;
    std::vector<Rec> objects;  // object records and their continuation records
    int continuations = 0;     // of them, records that belong to the object before
    int announced = -1;        // objects the header counts; -1: those there are
    Bytes points;              // appended behind the records

    SignFile()
    {
        // This 5 and the sheet's 3 are the marks at bytes 0 and 128 of the file; with another
        // sheet mark doc_is_legacy_sign answers 0.
        head.b[0] = 5;
        // The date fills bytes 12 to 19 and the name follows at once at 20. Its padding blanks
        // must be gone in the document.
        head.text(12, "01.02.99").text(20, "Schmidt            ");
        sheet.b[0] = 3;
        // 300 is the sheet's height, 500 its width, the 1 at 88 the scale and the code at 108 the
        // frame.
        sheet.f(12, 300).f(16, 500).f(88, 1).text(108, "R1");
        // Info texts lie 30 bytes apart. The second info record begins with text number 4.
        info1.text(0, "Kunde Weber").text(30, "Auftrag 12");
    }
    // Record number (1-based, in 5-byte units) where `points` begins.
    long first_point_unit() const { return long((4 + objects.size()) * 128) / 5 + 1; }
    Bytes bytes()
    {
        // The header holds the number of objects plus one. Five records with two continuations are
        // three objects, so the byte is 4; an announced 39 is written as 40 whatever the file
        // holds.
        head.b[1] = uint8_t((announced >= 0 ? announced : int(objects.size()) - continuations) + 1);
        Bytes b;
        for (const Rec* r : {&head, &sheet, &info1, &info2}) b.insert(b.end(), r->b, r->b + 128);
        for (const Rec& r : objects) b.insert(b.end(), r.b, r.b + 128);
        b.insert(b.end(), points.begin(), points.end());
        return b;
    }
};

// A record with the fields shared by the object types used here: type in byte 0, two sizes at 12
// and 16, the position at 20 and 24 and the width factor at 48.
Rec object(int type, double x, double y)
{
    Rec r;
    r.b[0] = uint8_t(type);
    r.f(12, 20).f(16, 40).f(20, x).f(24, y).f(48, 1);
    return r;
}

Rec text_object(const std::string& s)
{
    Rec r = object(1, 10, 20);
    // The whole length goes into one byte, so a text can have at most 255 characters here.
    r.b[6] = uint8_t(s.size());
    // Only the first ten characters fit, in the last ten bytes of the record. The caller adds
    // continuation records of 128 characters each for the rest and counts them in `continuations`.
    r.text(118, s.substr(0, 10)).text(108, "Helvetica");
    return r;
}

class LegacySign : public DocFileTest {
  protected:
    DocContext* convert(SignFile& sign, const std::string& name = "alt.sch")
    {
        const std::string path = temp + "/" + name;
        // bytes() is called twice, once for the data and once for the size. Both results live
        // until the end of the statement, so the pointer stays valid while the string is built.
        test_files::spit(path, std::string(reinterpret_cast<const char*>(sign.bytes().data()), sign.bytes().size()));
        EXPECT_EQ(doc_is_legacy_sign(path.c_str()), 1);
        DocContext* d = new_doc();
        // Set before reading, because the conversion takes the folder of placed documents and the
        // name in its messages from the sign's file.
        xvt_fsys_convert_str_to_fspec(path.c_str(), &d->file);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(doc_read_legacy(f, d), 1);
        std::fclose(f);
        return d;
    }
    // Counts the messages about objects that could not be converted, so that a test can tell one
    // report for the whole sign from one for each object.
    int lost_messages()
    {
        int n = 0;
        for (const std::string& s : shown())
            if (s.find("nicht konvertiert werden") != std::string::npos) ++n;
        return n;
    }
    // Reads the bytes as the sign file `name`: doc_read_legacy's answer.
    int convert_bytes(const Bytes& b, DocContext* d, const std::string& name = "kaputt.sch")
    {
        const std::string path = temp + "/" + name;
        test_files::spit(path, std::string(b.begin(), b.end()));
        xvt_fsys_convert_str_to_fspec(path.c_str(), &d->file);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        // EXPECT_NE does not stop the function, so a file that did not open has to be kept from
        // the reader. The -1 then fails the tests, which expect 1.
        const int rc = f ? doc_read_legacy(f, d) : -1;
        if (f) std::fclose(f);
        return rc;
    }
};

TEST_F(LegacySign, TheSignHeaderSheetAndInfoTexts)
{
    // The third byte of the frame code decides for "R0": a zero means no sheet, a blank means a
    // sheet. The scale multiplies the width, so 500 at scale 2 gives 1000, and there the unit
    // changes to 1.
    const struct {
        const char* frame_code;
        size_t code_len;
        double scale;
        bool sheet;
        double width;
        int32_t unit;
    } cases[] = {
        {"R0\0", 3, 1, false, 500, 0},
        {"R0 ", 3, 1, true, 500, 0},
        {"R2\0", 3, 0, true, 500, 0},  // scale 0 reads as 1
        {"R0\0", 3, 2, false, 1000, 1},
    };
    for (const auto& c : cases) {
        SignFile s;
        std::memset(s.sheet.b + 108, 0, 20);
        // Copied with its counted length, since a string made from the literal would end at the
        // zero that matters here.
        std::memcpy(s.sheet.b + 108, c.frame_code, c.code_len);
        s.sheet.f(88, c.scale);
        DocContext* d = convert(s);
        EXPECT_EQ(d->sheet_in_use != 0, c.sheet) << c.frame_code;
        EXPECT_DOUBLE_EQ(d->page_width, c.width);
        EXPECT_EQ(d->unit, c.unit);
        EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
        EXPECT_STREQ(d->created, "01.02.99");
        EXPECT_STREQ(d->creator, "Schmidt");
        ASSERT_NE(d->info_texts[0], nullptr);
        EXPECT_STREQ(d->info_texts[0], "Kunde Weber");
        EXPECT_STREQ(d->info_texts[1], "Auftrag 12");
        EXPECT_EQ(d->info_texts[4], nullptr);
    }
}

TEST_F(LegacySign, TextsFramesAndContours)
{
    SignFile s;
    // 150 characters: ten in the object's record, 128 filling the first continuation and twelve in
    // the second, whose other bytes are zero.
    const std::string long_text = std::string(10, 'A') + std::string(128, 'B') + std::string(12, 'C');
    Rec t = text_object(long_text);
    t.b[5] = 1;  // relative spacing
    // With relative spacing the 0.25 is read as 25, a percentage. Of the contour floats, the one
    // at 84 becomes the first distance and the one at 80 the second.
    t.f(72, 0.25).f(76, 0).f(80, 2).f(84, 3).f(52, 1.5);
    s.objects.push_back(t);
    Rec more1, more2;
    std::memset(more1.b, 'B', 128);
    std::memset(more2.b, 0, 128);
    std::memset(more2.b, 'C', 12);
    s.objects.push_back(more1);
    s.objects.push_back(more2);
    s.continuations = 2;
    Rec frame = object(3, 5, 5);
    // Offsets mean different things by type: 76 and 80 hold contour distances in a text, but in a
    // frame 76 is its first value, and the frame must come out with no contour.
    frame.text(108, "E2").f(76, 1.5).f(80, 2.5).f(48, 0);
    s.objects.push_back(frame);
    Rec plain = object(2, 1, 1);
    // The padded name loses its blanks before ".LGO" is added. The slant at 52 changes its sign,
    // so 10 becomes -10.
    plain.text(108, "Pfeil     ").f(52, 10);
    plain.b[2] = 1;
    s.objects.push_back(plain);
    DocContext* d = convert(s);
    DocObject* text = d->first_object;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->type, OBJ_TEXT);
    ASSERT_NE(text->tail.text.text, nullptr);
    EXPECT_EQ(std::string(text->tail.text.text), long_text);
    EXPECT_EQ(text->tail.text.spacing_mode, 1);
    EXPECT_DOUBLE_EQ(text->tail.text.letter_spacing, 25);
    EXPECT_EQ(text->href, 1);
    EXPECT_EQ(text->vref, 2);
    // Contour floats 0, 2, 3 at 76, 80, 84.
    EXPECT_DOUBLE_EQ(text->contour_dist[0], 3);
    EXPECT_DOUBLE_EQ(text->contour_dist[1], 2);
    EXPECT_EQ(text->contour_on, 1);
    EXPECT_EQ(text->contour_mode, 1);

    DocObject* f = text->next;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->type, OBJ_FRAME);
    EXPECT_EQ(f->tail.frame.frame_style, 3);
    EXPECT_EQ(f->tail.frame.frame_param, 2);
    EXPECT_DOUBLE_EQ(f->tail.frame.frame_values[0], 1.5);
    EXPECT_DOUBLE_EQ(f->width_factor, 1.0) << "a frame's factor of 0 reads as 1";
    EXPECT_EQ(f->contour_on, 0);

    DocObject* sym = f->next;
    ASSERT_NE(sym, nullptr);
    EXPECT_STREQ(sym->name, "Pfeil.LGO");
    EXPECT_DOUBLE_EQ(sym->slant, -10);
    EXPECT_EQ(sym->mirror_x, 1);
    EXPECT_EQ(sym->contour_mode, 1) << "no contour: the own outline";
    EXPECT_TRUE(shown().empty()) << "a whole sign is read without a message";
}

TEST_F(LegacySign, PointDataPlacedDocumentsAndLostObjects)
{
    SignFile s;
    // A point object with a triangle, one announcing no points, one too
    // many, one of an unknown type and one not converted (byte 1 is 3),
    // and a placed document.
    Rec tri = object(5, 0, 0);
    tri.text(108, "Dreieck");
    s.objects.push_back(tri);
    Rec none = object(5, 0, 0);
    // The float at 68 is the unit where the points begin and the one at 72 their number plus four.
    // A 0 there means no points, and the object is still kept.
    none.f(68, 1).f(72, 0);
    s.objects.push_back(none);
    Rec huge = object(5, 0, 0);
    // 2505 less four is 2501 points, one above the limit of 2500; such an object is dropped as a
    // whole.
    huge.f(68, 1).f(72, 2504 + 1);
    s.objects.push_back(huge);
    s.objects.push_back(object(6, 0, 0));
    Rec refused = object(2, 0, 0);
    refused.b[1] = 3;
    s.objects.push_back(refused);
    Rec placed = object(4, 0, 0);
    placed.text(108, "Tafel");
    s.objects.push_back(placed);
    // Taken only after the last object is added, since each record moves the points. With 4 + 6
    // records they begin at byte 1280, which is unit 1280 / 5 + 1 = 257. The division is exact
    // only when the number of records is a multiple of five.
    const long first = s.first_point_unit();
    // Written to the copy in the list, as `tri` itself no longer reaches the file.
    s.objects[0].f(68, double(first)).f(72, 4 + 4);  // four points
    // Point header (15 bytes, width 400 and height 200 at 6 and 8), points.
    Bytes head(15, 0);
    // Numbers are stored low byte first: 400 is 0x190, so 0x90 and then 1. For 200 the high byte
    // stays zero.
    head[6] = 400 & 0xFF;
    head[7] = 400 >> 8;
    head[8] = 200;
    s.points = head;
    // Each point is five bytes, a kind and two 16-bit coordinates. The third one is written as 02
    // 90 01 C8 00.
    const int pts[4][3] = {{1, 0, 0}, {2, 400, 0}, {2, 400, 200}, {6, 0, 0}};
    for (const auto& p : pts) {
        s.points.push_back(uint8_t(p[0]));
        s.points.push_back(uint8_t(p[1]));
        s.points.push_back(uint8_t(p[1] >> 8));
        s.points.push_back(uint8_t(p[2]));
        s.points.push_back(uint8_t(p[2] >> 8));
    }
    DocContext* d = convert(s);
    // Three of the six objects are lost, the one with too many points, the unknown type and the
    // refused one, but the user sees a single message.
    EXPECT_EQ(lost_messages(), 1) << "reported once";
    std::vector<DocObject*> objs;
    for (DocObject* o = d->first_object; o; o = o->next) objs.push_back(o);
    ASSERT_EQ(objs.size(), 3u) << "the triangle, the one without points and the placed document";
    DocObject* t = objs[0];
    ASSERT_EQ(t->type, OBJ_VECTOR);
    ASSERT_TRUE(t->logo_refs && t->logo_refs[0].file[0]);
    EXPECT_TRUE(t->flags & OBJF_FLOATPOINTS);
    // The program's reader of point files takes the converted file.
    double ox = -1, oy = -1, w = 0, h = 0;
    int32_t count = 0;
    LgoHeader lh{};
    // The header is read through the same function as other point files, which shows that the
    // converted file is valid for the program and not only for this test.
    ASSERT_EQ(logo_read_header(t, nullptr, &ox, &oy, &w, &h, &count, nullptr, &lh), 1);
    EXPECT_EQ(lh.version, 0x400);
    EXPECT_EQ(count, 4);
    EXPECT_FLOAT_EQ(lh.width, 400) << "the 2.x numbers as they stand";
    EXPECT_FLOAT_EQ(lh.max_x, 10) << "400 units of 1/40 mm";
    EXPECT_FLOAT_EQ(lh.max_y, 5);
    EXPECT_DOUBLE_EQ(t->tail.sym.orig_width, 400);
    EXPECT_STREQ(t->name, "Dreieck.LGO");

    DocObject* empty = objs[1];
    EXPECT_EQ(empty->type, OBJ_VECTOR);
    EXPECT_FALSE(empty->logo_refs && empty->logo_refs[0].file[0]) << "no point file";

    DocObject* ref = objs[2];
    ASSERT_EQ(ref->type, OBJ_DOCREF);
    EXPECT_STREQ(ref->name, "Tafel.MOR");
    EXPECT_STREQ(ref->tail.docref.dir, temp.c_str()) << "looked for in the sign's own folder";
}

// A sign that ends before what its records announce keeps what it holds
// and is reported once, by its name, with what it lost.
TEST_F(LegacySign, ADamagedSignKeepsWhatItHoldsAndSaysWhatItLost)
{
    const std::string text200 = std::string(10, 'A') + std::string(128, 'B') + std::string(62, 'C');
    Rec more1, more2;
    std::memset(more1.b, 'B', 128);
    std::memset(more2.b, 'C', 62);
    // A point object whose point data the file holds only in part.
    const auto points_cut = [] {
        // One object makes five records, so the points begin at byte 640, unit 129. Ten are
        // announced and three written, which leaves the "7 Punkte" of the message.
        SignFile s;
        Rec p = object(5, 0, 0);
        p.text(108, "Punkte");
        s.objects.push_back(p);
        s.objects[0].f(68, double(s.first_point_unit())).f(72, 4 + 10);  // ten points announced
        s.points = Bytes(15, 0);
        for (int i = 0; i < 3; ++i) s.points.insert(s.points.end(), {uint8_t(i ? 2 : 1), uint8_t(40 * i), 0, 40, 0});
        return s.bytes();
    };
    struct Case {
        const char* what;
        Bytes bytes;
        int objects;         // kept
        size_t text_length;  // of the first object, when a text
        const char* lost;    // in the message; null: no message
    };
    // Builds a sign with a chosen count in the header and, if asked, takes `cut` bytes off its
    // end. An announced -1 lets the file count its own objects.
    const auto sign = [](std::vector<Rec> objects, int announced, int continuations, size_t cut = 0) {
        SignFile s;
        s.objects = std::move(objects);
        s.announced = announced;
        s.continuations = continuations;
        Bytes b = s.bytes();
        if (cut) b.resize(b.size() - cut);
        return b;
    };
    // The numbers follow from the records: 39 announced less 4 there is 35 objects, and 200
    // characters less 10 + 128 is 62. Cutting 60 bytes leaves 68 of the last record, enough for
    // its 62 characters, yet a continuation that is not whole counts as lost. With no continuation
    // at all, 190 characters are missing.
    const Case cases[] = {
        {"whole", sign({object(3, 1, 1), object(2, 2, 2)}, -1, 0), 2, 0, nullptr},
        {"39 objects announced, 4 there",
         sign({object(3, 1, 1), object(2, 2, 2), object(3, 3, 3), object(2, 4, 4)}, 39, 0), 4, 0, "35 Objekte"},
        {"a text of 200 ending after its first continuation record", sign({text_object(text200), more1}, 1, 1), 1,
         138, "62 Zeichen von Texten"},
        {"a text cut inside its second continuation record", sign({text_object(text200), more1, more2}, 1, 2, 60), 1,
         138, "62 Zeichen von Texten"},
        {"a text whose first continuation record is missing, then nothing",
         sign({text_object(text200)}, 2, 0), 1, 10, "1 Objekte, 190 Zeichen von Texten"},
        {"an object without its extension record", [&] {
             Rec r = object(2, 1, 1);
             // Byte 7 announces an extension record that does not follow. The object is kept and
             // only its missing part is reported.
             r.b[7] = 2;
             return sign({r}, 1, 0);
         }(),
         1, 0, "Teile von 1 Objekten"},
        {"a point object whose points are cut short", points_cut(), 1, 0, "7 Punkte"},
        {"the info text records cut", [] {
             SignFile s;
             Bytes b = s.bytes();
             // Header and sheet are whole, but the first info record has only 100 of its 128 bytes
             // and the second is gone.
             b.resize(256 + 100);
             return b;
         }(),
         0, 0, "die Infotexte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh document, so the object count starts from nothing.
        DocContext* d = new_doc();
        // Damage is no failure of the read: the answer is 1 here too, and the loss shows only in
        // the message.
        EXPECT_EQ(convert_bytes(c.bytes, d), 1);
        EXPECT_EQ(d->object_count, c.objects);
        if (c.text_length) {
            ASSERT_NE(d->first_object, nullptr);
            ASSERT_EQ(d->first_object->type, OBJ_TEXT);
            EXPECT_EQ(std::strlen(d->first_object->tail.text.text), c.text_length);
        }
        const std::vector<std::string> msgs = shown();
        if (!c.lost) {
            EXPECT_TRUE(msgs.empty());
            continue;
        }
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_NE(msgs[0].find("kaputt.sch"), std::string::npos) << msgs[0];
        EXPECT_NE(msgs[0].find("beschädigt"), std::string::npos) << msgs[0];
        // The expected text must follow the label directly, so it is the first loss named.
        EXPECT_NE(msgs[0].find(std::string("Es fehlen: ") + c.lost), std::string::npos) << msgs[0];
    }
}

// An info text ends at its zero byte; the blanks before the zero go too.
TEST_F(LegacySign, InfoTextsLoseTheBlanksBeforeTheirZero)
{
    SignFile s;
    // Clears the texts set by the constructor, because text() overwrites only as many bytes as it
    // is given.
    std::memset(s.info1.b, 0, 128);
    s.info1.text(0, "Kunde Weber   ").text(30, "Auftrag 12 ").text(60, "   ");
    // Thirty characters leave no room for a zero, so the reader has to stop at the field's width.
    s.info2.text(0, std::string(30, 'x'));
    DocContext* d = new_doc();
    EXPECT_EQ(convert_bytes(s.bytes(), d), 1);
    ASSERT_NE(d->info_texts[0], nullptr);
    EXPECT_STREQ(d->info_texts[0], "Kunde Weber");
    EXPECT_STREQ(d->info_texts[1], "Auftrag 12");
    EXPECT_EQ(d->info_texts[2], nullptr) << "blanks only: no text";
    ASSERT_NE(d->info_texts[4], nullptr);
    EXPECT_EQ(std::string(d->info_texts[4]), std::string(30, 'x')) << "a text filling its field";
}

TEST_F(LegacySign, OnlyFilesOfTwoRecordsWithTheirMarksAreSigns)
{
    SignFile s;
    const Bytes whole = s.bytes();
    // The first two records are enough to recognise a sign, even though a whole one without
    // objects has four.
    const struct {
        const char* what;
        Bytes bytes;
        int expected;
    } cases[] = {
        {"one record", Bytes(whole.begin(), whole.begin() + 128), 0},
        {"two records", Bytes(whole.begin(), whole.begin() + 256), 1},
        {"a document", Bytes{'X', 'W', 'Q', 'Q', 1, 1, 0, 0}, 0},
        {"wrong sheet mark", [&] {
             Bytes b = whole;
             // Byte 128 is the first of the sheet record, which is 3 in a sign.
             b[128] = 4;
             return b;
         }(),
         0},
    };
    for (const auto& c : cases) {
        const std::string path = temp + "/probe.sch";
        test_files::spit(path, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(doc_is_legacy_sign(path.c_str()), c.expected) << c.what;
    }
    // A file that does not exist is answered with 0, like one that is no sign.
    EXPECT_EQ(doc_is_legacy_sign((temp + "/fehlt.sch").c_str()), 0);
}

TEST(LegacyText, TheOlderCharacterSetBecomesTheProgramsOwn)
{
    // Some codes move (26, 27, 166), others mean the same in both sets and stay, and 177 has no
    // counterpart here and becomes a question mark.
    const struct {
        uint8_t in, out;
    } cases[] = {{26, 175}, {27, 174}, {129, 129}, {248, 248}, {225, 225}, {166, 228}, {'a', 'a'}, {177, '?'}};
    for (const auto& c : cases) {
        char s[3] = {char(c.in), 'x', 0};
        // Converts in place, one byte for one byte, so the 'x' must still be at index 1.
        clip_convert_legacy_text(s);
        // Compared as uint8_t, because a plain char may be signed and 248 would then read as -8.
        EXPECT_EQ(uint8_t(s[0]), c.out) << int(c.in);
        EXPECT_EQ(s[1], 'x') << "the rest of the text stays";
    }
}

}  // namespace
