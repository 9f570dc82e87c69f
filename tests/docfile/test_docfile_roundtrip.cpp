// Native documents written and read back: a table of documents covering
// every object type in both writing modes; each is written, read into a
// fresh context, compared field by field and written again, which must give
// the same bytes.
#include "docfile_fixture.h"

#include "document/group.h"

#include <functional>

using namespace docfile_test;

namespace {

struct RoundCase {
    const char* name;
    int mode;
    std::function<void(DocContext*)> build;
};

// A group of three members: a frame, a bitmap and a text.
void build_group(DocContext* d)
{
    DocObject* g = add_object(d, OBJ_GROUP, 20);
    for (int k : {21, 22, 23}) {
        DocObject* m = add_object(d, k == 22 ? OBJ_BITMAP : k == 23 ? OBJ_TEXT : OBJ_FRAME, k);
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    grp_link_members(d, g);
}

void build_all(DocContext* d)
{
    add_object(d, OBJ_FRAME, 1);
    add_object(d, OBJ_TEXT, 2);
    add_object(d, OBJ_LOGO, 3);
    add_outline_object(d, 4, {0x102030, 0xFF0000});
    add_pointfile_object(d, 5);
    add_object(d, OBJ_BITMAP, 6);
    add_object(d, OBJ_DOCREF, 7);
    add_object(d, OBJ_PLUGIN, 8);
    build_group(d);
}

const RoundCase round_cases[] = {
    {"empty document", DOC_MODE_CURRENT, [](DocContext*) {}},
    {"frame", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_FRAME, 1); }},
    {"text with runs, lines and tabs", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_TEXT, 2); }},
    {"symbol", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_LOGO, 3); }},
    {"point data inline", DOC_MODE_CURRENT,
     [](DocContext* d) {
         add_outline_object(d, 4, {0x102030, 0xFF0000});
     }},
    {"point data as embedded point file", DOC_MODE_POINTFILE,
     [](DocContext* d) {
         add_outline_object(d, 4, {0x102030, 0xFF0000});
     }},
    {"point-file object", DOC_MODE_CURRENT, [](DocContext* d) { add_pointfile_object(d, 5); }},
    {"bitmap", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_BITMAP, 6); }},
    {"placed document", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_DOCREF, 7); }},
    {"plug-in object", DOC_MODE_CURRENT, [](DocContext* d) { add_object(d, OBJ_PLUGIN, 8); }},
    {"group with members", DOC_MODE_CURRENT, build_group},
    {"every type", DOC_MODE_CURRENT, build_all},
    {"every type, version 4 form", DOC_MODE_POINTFILE, build_all},
};

// What a document read back is expected to hold: in mode 3 point data
// holds a point file instead of its outline container.
std::string expected_dump(const DocContext* d, int mode)
{
    std::string s = dump_doc(d);
    if (mode != DOC_MODE_POINTFILE) return s;
    for (const DocObject* o = d->first_object; o; o = o->next) {
        if (!(o->flags & OBJF_OUTLINE)) continue;
        DocObject copy = *o;
        copy.flags &= ~uint32_t(OBJF_OUTLINE);
        const std::string from = dump_object(o), to = dump_object(&copy);
        s.replace(s.find(from), from.size(), to);
    }
    return s;
}

class RoundTrip : public DocFileTest {};

TEST_F(RoundTrip, EveryObjectTypeReadsBackEqualAndWritesTheSameBytes)
{
    for (const RoundCase& c : round_cases) {
        SCOPED_TRACE(c.name);
        DocContext* d = new_doc();
        fill_document(d);
        c.build(d);
        settle(d);
        const Bytes first = write(d, c.mode);
        ASSERT_FALSE(first.empty());
        const Parsed p = parse(first);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.blocks, d->object_count + 1);

        int rc = 0;
        DocContext* back = read(first, 0, &rc);
        ASSERT_EQ(rc, 1);
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(dump_doc(back), expected_dump(d, c.mode));
        EXPECT_EQ(back->doc_flags & DOC_MODIFIED, 0u);

        const Bytes second = write(back, c.mode);
        EXPECT_TRUE(second == first) << "sizes " << first.size() << " and " << second.size();
        forget(back);
        forget(d);
    }
}

}  // namespace
