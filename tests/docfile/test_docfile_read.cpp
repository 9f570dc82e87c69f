// The reader: block counts that lie, truncated files, records it does not
// know, older versions, the reading rules of single records, pairs, groups
// and orphans after reading, the notice to the modules, and peeking.
#include "docfile_fixture.h"

#include "docfile/filepreview.h"
#include "document/group.h"
#include "platform/os/osfile.h"

#include <cmath>

using namespace docfile_test;

namespace {

class DocRead : public DocFileTest {
  protected:
    // A file of the bytes in the test's directory; a document whose file
    // it is read from it. *rc gets doc_read's answer.
    DocContext* read_file(const Bytes& b, int flags, int* rc, const char* name = "schild.mor")
    {
        const std::string path = temp + "/" + name;
        test_files::spit(path, std::string(b.begin(), b.end()));
        DocContext* d = new_doc();
        EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &d->file));
        FILE* f = os_fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        *rc = f ? doc_read(f, d, flags) : 0;
        if (f) std::fclose(f);
        return d;
    }
};

std::vector<std::string> first_two(const std::vector<std::string>& buttons)
{
    return std::vector<std::string>(buttons.begin(), buttons.begin() + long(std::min<size_t>(2, buttons.size())));
}

const char* const UNREADABLE = "Die angewählte Datei konnte nicht gelesen werden !";

// The document block of a hand-made file: page 300 x 200, no sheet.
void doc_block(RecWriter& w, std::initializer_list<std::function<void(RecWriter&)>> extra = {})
{
    w.mark(TAG_BLOCK_BEGIN);
    w.dbl(TAG_PAGE_WIDTH, 300);
    w.dbl(TAG_PAGE_HEIGHT, 200);
    for (const auto& f : extra) f(w);
    w.mark(TAG_BLOCK_END);
}

void frame_block(RecWriter& w, int32_t id, std::initializer_list<std::function<void(RecWriter&)>> extra = {})
{
    w.mark(TAG_BLOCK_BEGIN);
    w.ints(TAG_OBJECT_TYPE, {OBJ_FRAME});
    w.ints(TAG_OBJ_ID, {id});
    w.dbl(TAG_OBJ_WIDTH, 50);
    w.dbl(TAG_OBJ_HEIGHT, 20);
    for (const auto& f : extra) f(w);
    w.mark(TAG_BLOCK_END);
}

TEST_F(DocRead, BlockCountsTheFileCannotHoldAreReadErrorsNamingTheFile)
{
    struct Case {
        const char* name;
        int32_t blocks;
        int objects;
        int rc;
    };
    const Case cases[] = {
        {"as written", 2, 1, 1},
        {"three announced, two there", 3, 1, 0},
        {"negative", -1, 0, 0},
        {"more than the file holds", 0x7FFFFFFF, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecWriter w;
        w.header(c.blocks > 0 && c.blocks < 100 ? c.blocks : 0);
        if (c.blocks <= 0 || c.blocks >= 100) put_le32(&w.b[8], uint32_t(c.blocks));
        doc_block(w);
        for (int i = 0; i < c.objects; ++i) frame_block(w, 5 + i);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        EXPECT_EQ(rc, c.rc);
        const std::vector<std::string> msgs = shown();
        if (c.rc == 1) {
            EXPECT_TRUE(msgs.empty());
            EXPECT_EQ(d->object_count, 1);
        } else {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_NE(msgs[0].find(UNREADABLE), std::string::npos) << msgs[0];
            EXPECT_NE(msgs[0].find("schild.mor"), std::string::npos) << msgs[0];
        }
        forget(d);
    }
}

// A header that counts no block announces no record: whatever follows it
// is not read, the document stays empty and the read succeeds, for the
// window as for peeking.
TEST_F(DocRead, AHeaderOfNoBlocksReadsAnEmptyDocument)
{
    RecWriter bare;
    bare.header(0);
    RecWriter followed;
    followed.header(0);
    doc_block(followed);
    frame_block(followed, 5);
    for (const Bytes* b : {&bare.b, &followed.b}) {
        SCOPED_TRACE(b->size());
        for (int flags : {0, int(DOC_READ_PEEK)}) {
            int rc = -1;
            DocContext* d = read_file(*b, flags, &rc);
            EXPECT_EQ(rc, 1);
            EXPECT_TRUE(shown().empty());
            EXPECT_EQ(d->object_count, 0);
            EXPECT_EQ(d->first_object, nullptr);
            EXPECT_EQ(d->page_width, -1) << "the document block behind the header is not read";
            EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
            forget(d);
        }
    }
}

TEST_F(DocRead, ATruncatedFileIsAReadErrorWhereverItEnds)
{
    DocContext* src = new_doc();
    fill_document(src);
    add_object(src, OBJ_TEXT, 1);
    add_outline_object(src, 2, {0x102030});
    add_pointfile_object(src, 3);
    add_object(src, OBJ_PLUGIN, 4);
    settle(src);
    const Bytes whole = write(src, DOC_MODE_CURRENT);
    const Bytes v4 = write(src, DOC_MODE_POINTFILE);
    for (const Bytes* full : {&whole, &v4}) {
        for (size_t cut = 0; cut < full->size(); cut += 1 + cut / 7) {
            SCOPED_TRACE(cut);
            int rc = -1;
            DocContext* d = read_file(Bytes(full->begin(), full->begin() + long(cut)), 0, &rc);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(shown().size(), 1u);
            forget(d);
        }
    }
}

TEST_F(DocRead, RecordsOfKnownSizeThatNoOneReadsAreSteppedOverWithoutAQuestion)
{
    RecWriter w;
    w.header(2);
    doc_block(w, {[](RecWriter& r) {
                      r.ints(0xE1F0, {1, 2, 3});
                  },
                  [](RecWriter& r) {
                      r.raw(0xE9F1, 5, {1, 2, 3, 4, 5});
                  },
                  [](RecWriter& r) { r.str(0xE4F2, "unbekannt"); }, [](RecWriter& r) { r.dbl(TAG_PAGE_MARGINS, 4); }});
    frame_block(w, 7,
                {[](RecWriter& r) { r.raw(0xD7F3, 2, Bytes(12, 0xAA)); },
                 [](RecWriter& r) {
                     r.raw(0x58F4, 1, {0, 0, 0x80, 0x3F});
                 },
                 [](RecWriter& r) { r.dbl(TAG_OBJ_ROTATION, 33); }});
    int rc = -1;
    DocContext* d = read_file(w.b, 0, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(d->margin_top, 4);
    ASSERT_EQ(d->object_count, 1);
    EXPECT_EQ(d->first_object->id, 7);
    EXPECT_EQ(d->first_object->rotation, 33);
}

TEST_F(DocRead, ARecordThatCannotBeSteppedOverAsksWhetherToGoOn)
{
    // Element type 10 has no size; its count is 0 here, so going on works.
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        RecWriter w;
        w.header(1);
        doc_block(w, {[](RecWriter& r) { r.raw(0xEA05, 0, {}); }, [](RecWriter& r) { r.ints(TAG_UNIT, {3}); }});
        xvt_headless_push_answer(answer);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        const std::vector<XvtShown> msgs = xvt_headless_shown();
        ASSERT_GE(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].text, "tag not read ea05 4");
        EXPECT_EQ(first_two(msgs[0].buttons), (std::vector<std::string>{"Weiter", "Abbrechen"}));
        if (answer == 1) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(d->unit, 3);
            EXPECT_EQ(msgs.size(), 1u);
        } else {
            EXPECT_EQ(rc, 0);
            ASSERT_EQ(msgs.size(), 2u);
            EXPECT_NE(msgs[1].text.find(UNREADABLE), std::string::npos);
        }
        xvt_headless_clear_shown();
        forget(d);
    }
    // Silent reading asks nothing and fails.
    RecWriter w;
    w.header(1);
    doc_block(w, {[](RecWriter& r) { r.raw(0xEA05, 0, {}); }});
    int rc = -1;
    forget(read_file(w.b, DOC_READ_SILENT, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(DocRead, AnOlderDocumentOpensOnlyWhenTheUserSaysSo)
{
    RecWriter w;
    w.header(1, 256);
    doc_block(w);
    for (int answer : {2, 1}) {
        xvt_headless_push_answer(answer);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        const std::vector<XvtShown> msgs = xvt_headless_shown();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_NE(msgs[0].text.find("älteren Programm-version"), std::string::npos);
        EXPECT_EQ(first_two(msgs[0].buttons), (std::vector<std::string>{"Öffnen", "Abbrechen"}));
        EXPECT_EQ(rc, answer == 1 ? 1 : 0);
        EXPECT_EQ(d->page_width, answer == 1 ? 300 : -1);
        xvt_headless_clear_shown();
        forget(d);
    }
}

TEST_F(DocRead, AFileOfNoFormIsNotOursUnlessSilent)
{
    const std::string text = "Kein Dokument\r\n";
    int rc = -1;
    forget(read_file(Bytes(text.begin(), text.end()), 0, &rc));
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> msgs = shown();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("nicht mit diesem Programm erstellt"), std::string::npos);
    EXPECT_NE(msgs[0].find("schild.mor"), std::string::npos);
    forget(read_file(Bytes(text.begin(), text.end()), DOC_READ_SILENT, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(shown().empty());
    forget(read_file(Bytes(), 0, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(shown().size(), 1u);
}

// Single records and the rules by which they are read.
TEST_F(DocRead, ReadingRulesOfSingleRecords)
{
    const std::string long_name(60, 'x');
    RecWriter w;
    w.header(4);
    doc_block(w, {[&](RecWriter& r) { r.str(TAG_EDITOR, long_name); },
                  [](RecWriter& r) { r.str(TAG_VERSION_PREVIOUS, "3.0"); }});
    // 0x0300 names a point-data object by its bits 8-11.
    w.mark(TAG_BLOCK_BEGIN);
    w.ints(TAG_OBJECT_TYPE, {0x0300});
    w.dbl(TAG_OBJ_WIDTH_FACTOR, 0);
    w.ints(TAG_OBJ_ALIGN, {0x200});
    w.mark(TAG_BLOCK_END);
    // A text whose run and line records go beyond their counts.
    w.mark(TAG_BLOCK_BEGIN);
    w.ints(TAG_OBJECT_TYPE, {OBJ_TEXT});
    w.str(TEXT_TAG_TEXT, "A\tB");
    w.ints(TEXT_TAG_RUN_COUNT, {1});
    for (const char* font : {"Erste", "Zweite", "Dritte"}) {
        w.str(TEXT_TAG_RUN_FONT, font);
        w.dbl(TEXT_TAG_RUN_SIZE, 2);
    }
    w.ints(TEXT_TAG_LINE_COUNT, {1});
    for (int i = 0; i < 3; ++i) w.dbl(TEXT_TAG_LINE_WIDTH, 10 + i);
    w.dbl(TAG_OBJ_ROTATION, 12);
    w.mark(TAG_BLOCK_END);
    // Records of an object outside any object block are dropped.
    w.mark(TAG_BLOCK_BEGIN);
    w.mark(TAG_BLOCK_END);
    int rc = -1;
    DocContext* d = read_file(w.b, 0, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(std::string(d->creator), long_name.substr(0, DOC_CREATOR_LEN - 1));
    EXPECT_STREQ(d->previous_version, "");
    ASSERT_EQ(d->object_count, 2);
    const DocObject* v = d->first_object;
    EXPECT_EQ(v->type, OBJ_VECTOR);
    EXPECT_EQ(v->width_factor, 1.0);
    EXPECT_EQ(v->text_align, 2);
    const DocObject* t = v->next;
    EXPECT_EQ(t->type, OBJ_TEXT);
    EXPECT_STREQ(t->tail.text.text, "AB");  // no version text: TABs removed
    EXPECT_EQ(t->tail.text.run_count, 1);
    EXPECT_STREQ(t->tail.text.runs[0].font_name, "Erste");
    EXPECT_EQ(t->tail.text.line_count, 1);
    EXPECT_EQ(t->tail.text.lines[0].width, 10);
    EXPECT_EQ(t->rotation, 12);
}

// A record of a plain field stores what its field holds and no more; the
// record behind it is read as written (the rotation).
TEST_F(DocRead, PlainFieldsTakeWhatTheirFieldHolds)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    const auto f64 = [](std::initializer_list<double> v) {
        Bytes b;
        for (double x : v) {
            uint8_t e[8];
            put_le_f64(e, x);
            b.insert(b.end(), e, e + 8);
        }
        return b;
    };
    struct Case {
        const char* name;
        std::function<void(RecWriter&)> write;
        std::function<void(const DocObject*)> check;
    };
    const std::string long_name(300, 'n');
    const Case cases[] = {
        {"more values than the field", [](RecWriter& w) { w.ints(TAG_OBJ_FLAGS2, {5, 99, 98}); },
         [](const DocObject* o) { EXPECT_EQ(o->flags2, 5u); }},
        {"a value that is no number leaves the field",
         [&](RecWriter& w) {
             w.dbl(TAG_OBJ_SLANT, 3);
             w.raw(TAG_OBJ_SLANT, 1, f64({nan}));
         },
         [](const DocObject* o) { EXPECT_EQ(o->slant, 3); }},
        {"a point with an endless coordinate leaves the field",
         [&](RecWriter& w) {
             w.raw(TAG_OBJ_POSITION, 1, f64({7, 8}));
             w.raw(TAG_OBJ_POSITION, 1, f64({1, inf}));
         },
         [](const DocObject* o) {
             EXPECT_EQ(o->y, 7);
             EXPECT_EQ(o->x, 8);
         }},
        {"one of five distances is no number",
         [&](RecWriter& w) {
             w.raw(TAG_OBJ_CONTOUR_DISTS, 5, f64({1, 2, 3, 4, 5}));
             w.raw(TAG_OBJ_CONTOUR_DISTS, 5, f64({6, nan, 8, 9, 10}));
         },
         [](const DocObject* o) {
             EXPECT_EQ(o->contour_dist[0], 6);
             EXPECT_EQ(o->contour_dist[1], 2);
             EXPECT_EQ(o->contour_dist[4], 10);
         }},
        {"a text longer than its field is cut", [&](RecWriter& w) { w.str(TAG_OBJ_NAME, long_name); },
         [&](const DocObject* o) {
             EXPECT_EQ(std::string(o->name), long_name.substr(0, sizeof o->name - 1));
         }},
        {"a shorter text clears the rest of the field",
         [](RecWriter& w) {
             w.str(TAG_OBJ_NAME, "Langer Name");
             w.str(TAG_OBJ_NAME, "Kurz");
         },
         [](const DocObject* o) {
             EXPECT_STREQ(o->name, "Kurz");
             EXPECT_EQ(o->name[6], 0);
         }},
        {"a cleared field without a value",
         [](RecWriter& w) {
             w.ints(TAG_OBJ_PARTNER_ID, {7});
             w.ints(TAG_OBJ_PARTNER_ID, {});
         },
         [](const DocObject* o) { EXPECT_EQ(o->partner_id, 0); }},
        {"a shifted value", [](RecWriter& w) { w.ints(TAG_OBJ_ALIGN, {0x300}); },
         [](const DocObject* o) { EXPECT_EQ(o->text_align, 3); }},
        {"a short value", [](RecWriter& w) { w.raw(TAG_OBJ_MIRROR_X, 2, {1, 0, 9, 9}); },
         [](const DocObject* o) { EXPECT_EQ(o->mirror_x, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecWriter w;
        w.header(2);
        doc_block(w);
        frame_block(w, 5, {c.write, [](RecWriter& r) { r.dbl(TAG_OBJ_ROTATION, 12); }});
        int rc = -1;
        DocContext* d = read_file(w.b, DOC_READ_SILENT, &rc);
        ASSERT_EQ(rc, 1);
        ASSERT_EQ(d->object_count, 1);
        c.check(d->first_object);
        EXPECT_EQ(d->first_object->rotation, 12);
    }
}

TEST_F(DocRead, TheVersionTextDecidesOnFlagBitsAndTabs)
{
    struct Case {
        const char* version;
        uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {"4.2", 0x0080, "AB"},           {"", 0x00010080, "AB"},       {"5.0", 0x00010080, "A\tB"},
        {"7.1 Pro", 0x00010080, "A\tB"}, {"10.0", 0x00010080, "A\tB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RecWriter w;
        w.header(3);
        doc_block(w, {[&](RecWriter& r) { r.str(TAG_VERSION, c.version); }});
        frame_block(w, 3, {[](RecWriter& r) { r.ints(TAG_OBJ_FLAGS, {0x00010080}); }});
        w.mark(TAG_BLOCK_BEGIN);
        w.ints(TAG_OBJECT_TYPE, {OBJ_TEXT});
        w.str(TEXT_TAG_TEXT, "A\tB");
        w.mark(TAG_BLOCK_END);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        ASSERT_EQ(rc, 1);
        ASSERT_EQ(d->object_count, 2);
        EXPECT_EQ(d->first_object->flags, c.flags);
        EXPECT_STREQ(d->first_object->next->tail.text.text, c.text);
        forget(d);
    }
}

TEST_F(DocRead, TheSheetTakesThePageSizeReadBeforeIt)
{
    for (bool page_first : {true, false}) {
        RecWriter w;
        w.header(1);
        w.mark(TAG_BLOCK_BEGIN);
        if (page_first) w.dbl(TAG_PAGE_WIDTH, 300);
        w.raw(TAG_SHEET, 1, {1, 0});
        w.ints(TAG_SHEET_FRAME_LINES, {3});
        if (!page_first) w.dbl(TAG_PAGE_WIDTH, 300);
        w.mark(TAG_BLOCK_END);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        ASSERT_EQ(rc, 1);
        ASSERT_NE(d->sheet_object, nullptr);
        EXPECT_EQ(d->sheet_object->width, page_first ? 300 : -1);
        EXPECT_EQ(d->sheet_object->tail.frame.frame_param, 3);
        forget(d);
    }
}

int loaded_count = 0;
int count_loaded(uint32_t code, void* data, intptr_t)
{
    if (code == OBJ_MSG_LOADED && data) ++loaded_count;
    return 0;
}

TEST_F(DocRead, PairsGroupsAndOrphansAreSettledAfterReading)
{
    DocContext* src = new_doc();
    fill_document(src);
    // A text fitted into a shape that is not in the file.
    DocObject* fitted = add_object(src, OBJ_TEXT, 1);
    fitted->flags |= OBJF_FITTED;
    fitted->partner_id = 4242;
    // A text on a path that is there.
    DocObject* on_path = add_object(src, OBJ_TEXT, 2);
    DocObject* path = add_object(src, OBJ_VECTOR, 3);
    on_path->flags |= OBJF_ONPATH;
    on_path->partner_id = path->id;
    path->flags |= OBJF_PATH;
    path->partner_id = on_path->id;
    // A group with two members, a member without its group, an empty group.
    DocObject* g = add_object(src, OBJ_GROUP, 5);
    for (int k : {6, 7}) {
        DocObject* m = add_object(src, OBJ_FRAME, k);
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    DocObject* orphan = add_object(src, OBJ_FRAME, 8);
    orphan->flags |= OBJF_MEMBER;
    orphan->group_id = 9999;
    add_object(src, OBJ_GROUP, 9);
    add_object(src, OBJ_PLUGIN, 10);
    settle(src);
    const Bytes b = write(src);

    loaded_count = 0;
    BusSubscriber* sub = bus_subscribe(count_loaded, OBJ_MSG_LOADED & 0xFF000000u, 100, 0);
    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    bus_unsubscribe(sub);
    EXPECT_EQ(rc, 1);
    const std::vector<std::string> msgs = shown();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find(UNREADABLE), std::string::npos);

    std::vector<int32_t> ids;
    for (const DocObject* o = d->first_object; o; o = o->next) ids.push_back(o->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1001, 1002, 1003, 1005, 1006, 1007, 1010}));
    const DocObject* f = obj_find(d, 1001);
    EXPECT_EQ(f->flags & OBJF_PAIR_MASTER, 0u);
    const DocObject* p = obj_find(d, 1002);
    ASSERT_NE(p->partner, nullptr);
    EXPECT_EQ(p->partner->id, 1003);
    EXPECT_EQ(p->partner->partner, p);
    const DocObject* group = obj_find(d, 1005);
    EXPECT_EQ(group->tail.group.member_count, 2);
    // Every object but the plug-in object is announced.
    EXPECT_EQ(loaded_count, 6);
}

// A damaged file whose two masters name one partner, or whose partner is
// a master itself, links one pair only; freeing the document frees each
// object once.
TEST_F(DocRead, APartnerNamedTwiceIsLinkedToOneMasterOnly)
{
    DocContext* src = new_doc();
    fill_document(src);
    DocObject* first = add_object(src, OBJ_TEXT, 1);
    DocObject* second = add_object(src, OBJ_TEXT, 2);
    DocObject* path = add_object(src, OBJ_VECTOR, 3);
    DocObject* third = add_object(src, OBJ_TEXT, 4);
    for (DocObject* m : {first, second}) {
        m->flags |= OBJF_ONPATH;
        m->partner_id = path->id;
    }
    path->flags |= OBJF_PATH;
    path->partner_id = first->id;
    third->flags |= OBJF_ONPATH;
    third->partner_id = first->id;  // a master as partner
    settle(src);
    const Bytes b = write(src);

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_NE(d, nullptr);
    shown();
    int linked = 0;
    for (const DocObject* o = d->first_object; o; o = o->next) {
        if (!(o->flags & OBJF_PAIR_MASTER)) continue;
        ASSERT_NE(o->partner, nullptr) << o->id;
        EXPECT_EQ(o->partner->partner, o) << o->id;
        ++linked;
    }
    EXPECT_EQ(linked, 1);
    EXPECT_EQ(obj_find(d, path->id)->partner, obj_find(d, first->id));
    // The fixture frees the document: under the sanitizer a master left
    // pointing at a freed partner shows there.
}

// An object that is no member but carries a group's id (a damaged file)
// stays out of the group; freeing the document frees each object once.
TEST_F(DocRead, AGroupIdOnAnObjectThatIsNoMemberIsDropped)
{
    DocContext* src = new_doc();
    fill_document(src);
    DocObject* g = add_object(src, OBJ_GROUP, 1);
    DocObject* m = add_object(src, OBJ_FRAME, 2);
    m->flags |= OBJF_MEMBER;
    m->group_id = g->id;
    DocObject* stray = add_object(src, OBJ_FRAME, 3);
    stray->group_id = g->id;
    settle(src);
    const Bytes b = write(src);

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_NE(d, nullptr);
    shown();
    const DocObject* group = obj_find(d, g->id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tail.group.member_count, 1);
    EXPECT_EQ(group->tail.group.first_member, obj_find(d, m->id));
    EXPECT_EQ(obj_find(d, stray->id)->group_id, 0);
    // The fixture frees the document: under the sanitizer a group holding
    // a freed object shows there.
}

// Two groups sharing an id (a damaged file): the first keeps the members,
// the second holds none, and freeing the document frees each member once.
TEST_F(DocRead, GroupsSharingAnIdDoNotShareTheirMembers)
{
    DocContext* src = new_doc();
    fill_document(src);
    DocObject* g = add_object(src, OBJ_GROUP, 1);
    DocObject* twin = add_object(src, OBJ_GROUP, 2);
    for (int k : {3, 4}) {
        DocObject* m = add_object(src, OBJ_FRAME, k);
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    settle(src);
    twin->id = g->id;
    const Bytes b = write(src);

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_NE(d, nullptr);
    shown();
    std::vector<const DocObject*> groups;
    for (const DocObject* o = d->first_object; o; o = o->next)
        if (o->type == OBJ_GROUP) groups.push_back(o);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0]->tail.group.member_count, 2);
    for (size_t i = 1; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i]->tail.group.member_count, 0);
        EXPECT_EQ(groups[i]->tail.group.first_member, nullptr);
    }
    // The fixture frees the document: under the sanitizer a member freed
    // with both groups shows there.
}

// A group whose id is 0 (a damaged file) takes in none of the objects
// that are in no group; freeing the document frees each object once.
TEST_F(DocRead, AGroupWithIdZeroTakesNoObjects)
{
    DocContext* src = new_doc();
    fill_document(src);
    DocObject* g = add_object(src, OBJ_GROUP, 1);
    add_object(src, OBJ_FRAME, 2);
    add_object(src, OBJ_TEXT, 3);
    settle(src);
    g->id = 0;
    const Bytes b = write(src);

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_NE(d, nullptr);
    shown();
    for (const DocObject* o = d->first_object; o; o = o->next)
        if (o->type == OBJ_GROUP && o->id == 0) {
            EXPECT_EQ(o->tail.group.member_count, 0);
            EXPECT_EQ(o->tail.group.first_member, nullptr);
        }
    // The fixture frees the document: under the sanitizer an object freed
    // both alone and as a member shows there.
}

// Inner records that cannot be read are stepped over, and what went with
// them is reported once, naming the file: the rest of the document is
// read.
TEST_F(DocRead, InnerRecordsThatCannotBeReadAreReportedOnce)
{
    const Bytes garbage(24, 0xEE);
    struct Case {
        const char* what;
        std::function<void(RecWriter&)> doc_records;
        std::function<void(RecWriter&)> object;  // type record first
        const char* lost;
    };
    const Case cases[] = {
        {"a point stream", nullptr,
         [&](RecWriter& w) {
             w.ints(TAG_OBJECT_TYPE, {OBJ_VECTOR});
             w.raw(TAG_POINT_STREAM, uint32_t(garbage.size()), garbage);
         },
         "die Punkte von 1 Objekten"},
        {"a sound embedded point file", nullptr,
         [&](RecWriter& w) {
             w.ints(TAG_OBJECT_TYPE, {OBJ_VECTOR});
             w.ints(TAG_OBJ_FLAGS, {int32_t(OBJF_FLOATPOINTS)});
             w.ints(TAG_POINTS_PATHS, {1});
             w.raw(TAG_EMBEDDED_POINTS, 2, Bytes(20 + 40, 0));
         },
         nullptr},
        {"the guide list", [&](RecWriter& w) { w.raw(TAG_GUIDES, uint32_t(garbage.size()), garbage); },
         [](RecWriter& w) { w.ints(TAG_OBJECT_TYPE, {OBJ_FRAME}); }, "die Hilfslinien"},
        {"the tab stops of a text", nullptr,
         [&](RecWriter& w) {
             w.ints(TAG_OBJECT_TYPE, {OBJ_TEXT});
             w.raw(TEXT_TAG_TABS, uint32_t(garbage.size()), garbage);
         },
         "1 Angaben von Texten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecWriter w;
        w.header(3);
        doc_block(w, {[&](RecWriter& x) {
                          if (c.doc_records) c.doc_records(x);
                      }});
        w.mark(TAG_BLOCK_BEGIN);
        c.object(w);
        w.ints(TAG_OBJ_ID, {5});
        w.mark(TAG_BLOCK_END);
        frame_block(w, 6);
        int rc = -1;
        DocContext* d = read_file(w.b, 0, &rc);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(d->object_count, 2) << "the objects behind the record are read";
        EXPECT_DOUBLE_EQ(d->page_width, 300);
        const std::vector<std::string> msgs = shown();
        if (!c.lost) {
            EXPECT_TRUE(msgs.empty());
            forget(d);
            continue;
        }
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_NE(msgs[0].find("schild.mor"), std::string::npos) << msgs[0];
        EXPECT_NE(msgs[0].find("beschädigt"), std::string::npos) << msgs[0];
        EXPECT_NE(msgs[0].find(std::string("Es fehlen: ") + c.lost), std::string::npos) << msgs[0];
        forget(d);
    }
}

// Orphans go as if the list were searched anew after each one: members
// of a dropped group become orphans even before it in the list, an orphan
// sharing its id with a kept object leaves that id in place, and a group
// emptied by dropping its last member group goes too, even before it.
TEST_F(DocRead, OrphansAndEmptyGroupsGoInCascades)
{
    DocContext* src = new_doc();
    fill_document(src);
    const auto member = [&](int32_t type, int k, int32_t group) {
        DocObject* o = add_object(src, type, k);
        o->flags |= OBJF_MEMBER;
        o->group_id = group;
        return o;
    };
    member(OBJ_FRAME, 11, 1020);     // of the orphan group 20, before it
    member(OBJ_FRAME, 12, 9998);     // orphans in a row
    member(OBJ_FRAME, 13, 9997);     //
    member(OBJ_GROUP, 20, 9999);     // an orphan group
    member(OBJ_FRAME, 14, 1020);     // of group 20, behind it
    member(OBJ_FRAME, 15, 9996);     // an orphan whose id ...
    add_object(src, OBJ_FRAME, 15);  // ... a kept object carries too
    member(OBJ_FRAME, 16, 1015);     // of that id: kept
    add_object(src, OBJ_GROUP, 30);  // emptied when 31 goes
    member(OBJ_GROUP, 31, 1030);     // an empty member group
    add_object(src, OBJ_GROUP, 40);  // a kept group ...
    member(OBJ_FRAME, 41, 1040);     // ... with its member
    add_object(src, OBJ_FRAME, 50);
    settle(src);
    const Bytes b = write(src);
    ASSERT_FALSE(b.empty());

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_EQ(rc, 1);
    std::vector<int32_t> ids;
    for (const DocObject* o = d->first_object; o; o = o->next) ids.push_back(o->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1015, 1016, 1040, 1041, 1050}));
    EXPECT_EQ(d->object_count, 5);
    const DocObject* kept = obj_find(d, 1040);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->tail.group.member_count, 1);
    EXPECT_EQ(kept->tail.group.first_member, obj_find(d, 1041));
}

// Every object read has the frame, handles and box the document it was
// written from had: members of a group (whose frames the group computes
// after linking), a member whose group id names an object that is no
// group, and objects of no group.
TEST_F(DocRead, FramesOfMembersAndOfOtherObjectsAreAsWritten)
{
    DocContext* src = new_doc();
    fill_document(src);
    DocObject* g = add_object(src, OBJ_GROUP, 1);
    for (int k : {2, 3}) {
        DocObject* m = add_object(src, k == 2 ? OBJ_FRAME : OBJ_TEXT, k);
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    DocObject* plate = add_object(src, OBJ_FRAME, 4);
    for (int k : {5, 6}) {  // their group id names a frame
        DocObject* m = add_object(src, k == 5 ? OBJ_TEXT : OBJ_LOGO, k);
        m->flags |= OBJF_MEMBER;
        m->group_id = plate->id;
    }
    add_object(src, OBJ_TEXT, 7);
    settle(src);
    const Bytes b = write(src);
    ASSERT_FALSE(b.empty());

    int rc = -1;
    DocContext* d = read_file(b, 0, &rc);
    ASSERT_EQ(rc, 1);
    ASSERT_EQ(d->object_count, src->object_count);
    for (const DocObject *o = src->first_object, *r = d->first_object; o && r; o = o->next, r = r->next) {
        SCOPED_TRACE(o->id);
        EXPECT_EQ(r->id, o->id);
        if (o->type == OBJ_GROUP) continue;  // its frame follows its members
        EXPECT_EQ(std::memcmp(&r->frame, &o->frame, sizeof o->frame), 0);
        EXPECT_EQ(std::memcmp(r->handles, o->handles, sizeof o->handles), 0);
        EXPECT_EQ(std::memcmp(&r->bbox, &o->bbox, sizeof o->bbox), 0);
    }
    EXPECT_EQ(obj_find(d, 1001)->tail.group.member_count, 2);
}

// A document with module data, a preview and objects, peeked.
TEST_F(DocRead, PeekingGivesPageSizeAndPreviewWithoutObjects)
{
    DocContext* src = new_doc();
    fill_document(src);
    src->doc_flags |= DOC_PREVIEW;
    doc_render_page = [](DocContext*, int64_t* size, int, int, int) {
        const ImageHandle image = bmp_create_blank(40, 20, 8);
        *size = bmp_dib_size(image);
        return image;
    };
    add_object(src, OBJ_TEXT, 1);
    add_object(src, OBJ_FRAME, 2);
    settle(src);
    const std::string path = temp + "/blick.mor";
    const Bytes b = write(src);
    test_files::spit(path, std::string(b.begin(), b.end()));
    FILE_SPEC spec{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &spec));

    for (int32_t flags : {0, int32_t(DOC_PEEK_PREVIEW)}) {
        DocPeekResult res{};
        res.flags = flags;
        EXPECT_TRUE(doc_peek_file(&spec, &res));
        EXPECT_EQ(res.page_width, 600);
        EXPECT_EQ(res.page_height, 300);
        if (flags) {
            ASSERT_GE(res.preview, 0);
            BmpInfoHeader info{};
            ASSERT_EQ(bmp_get_info(res.preview, &info), 0);
            EXPECT_EQ(info.biWidth, 40);
            EXPECT_EQ(std::abs(info.biHeight), 20);
            bmp_free(res.preview);
        } else {
            EXPECT_EQ(res.preview, -1);
        }
    }
    // Peeking reads the document block only: no objects, no sheet, none
    // of the texts and module data marked for full reading.
    int rc = -1;
    DocContext* peeked = read_file(b, DOC_READ_PEEK, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(peeked->object_count, 0);
    EXPECT_EQ(peeked->first_object, nullptr);
    EXPECT_EQ(peeked->sheet_object, nullptr);
    EXPECT_EQ(peeked->info_note, nullptr);
    EXPECT_EQ(peeked->module_data == nullptr || peeked->module_data->count == 0, true);
    EXPECT_EQ(peeked->page_width, 600);
    EXPECT_EQ(peeked->stored_preview, -1);
    forget(peeked);
    // Reading with the preview flag keeps the picture in the context.
    DocContext* d = read_file(b, DOC_READ_PREVIEW, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_GE(d->stored_preview, 0);
    EXPECT_NE(d->doc_flags & DOC_PREVIEW, 0u);

    // A file of no form: no page size, no message.
    test_files::spit(temp + "/leer.mor", "nichts");
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((temp + "/leer.mor").c_str(), &spec));
    DocPeekResult none{};
    none.flags = DOC_PEEK_PREVIEW;
    EXPECT_FALSE(doc_peek_file(&spec, &none));
    EXPECT_EQ(none.preview, -1);
    EXPECT_TRUE(shown().empty());
}

// The painter of the program's files shows the picture stored in the
// document, fitted, and frees it on a new selection and on OK.
TEST_F(DocRead, TheDocumentPainterShowsTheStoredPreview)
{
    DocContext* src = new_doc();
    fill_document(src);
    src->doc_flags |= DOC_PREVIEW;
    doc_render_page = [](DocContext*, int64_t* size, int, int, int) {
        const ImageHandle image = bmp_create_blank(40, 20, 24);
        *size = bmp_dib_size(image);
        return image;
    };
    settle(src);
    const std::string path = temp + "/bild.mor";
    const Bytes b = write(src);
    test_files::spit(path, std::string(b.begin(), b.end()));
    test_files::spit(temp + "/leer.mor", "nichts");
    const int images = IMG_count();

    CMorFilesPreview painter;
    EXPECT_EQ(painter.Mode(), 2);
    painter.Init(nullptr, nullptr);
    painter.SetFile(path);
    ASSERT_GE(painter.Image(), 0);
    EXPECT_EQ(IMG_count(), images + 1);
    cairo_surface_t* area = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
    cairo_t* cr = cairo_create(area);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    painter.Draw(cr, 0, 0, 100, 80);
    cairo_destroy(cr);
    cairo_surface_flush(area);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, cairo_image_surface_get_data(area) + y * cairo_image_surface_get_stride(area) + 4 * x, 4);
        return v & 0xFFFFFF;
    };
    // 40 x 20 is not enlarged: at (30, 30), blue around it.
    EXPECT_NE(at(50, 40), 0x0000FFu);
    EXPECT_EQ(at(10, 10), 0x0000FFu);
    EXPECT_EQ(at(75, 40), 0x0000FFu);
    EXPECT_EQ(at(28, 40), 0x0000FFu);
    EXPECT_NE(at(32, 40), 0x0000FFu);
    EXPECT_EQ(at(50, 28), 0x0000FFu);
    EXPECT_NE(at(50, 32), 0x0000FFu);
    cairo_surface_destroy(area);
    // A file of no form: no picture; the last one is freed.
    painter.SetFile(temp + "/leer.mor");
    EXPECT_EQ(painter.Image(), -1);
    EXPECT_EQ(IMG_count(), images);
    painter.SetFile(path);
    painter.OnOK();
    EXPECT_EQ(painter.Image(), -1);
    EXPECT_EQ(IMG_count(), images);
    EXPECT_TRUE(shown().empty());
}

}  // namespace
