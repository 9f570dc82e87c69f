// The undo stack and its records: change, creation and deletion of objects
// of every type undone and redone field for field, the 250-entry limit,
// redo truncation, compaction of the file, nested stacks, the hook order,
// failing restores, the byte layout of an object record and damaged
// records that lose one step and keep the rest.
#include "docedit_fixture.h"

#include <fcntl.h>
#include <cmath>
#include <sys/stat.h>

#include "document/plugin.h"
#include "document/plugin_api.h"
#include "platform/os/bytes.h"
#include "ui/docwin.h"

using namespace docedit_test;

namespace {

const int32_t kTypes[] = {OBJ_FRAME, OBJ_TEXT, OBJ_LOGO, OBJ_VECTOR, OBJ_BITMAP, OBJ_DOCREF, OBJ_GROUP, OBJ_PLUGIN};

class UndoTest : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
        ASSERT_GE(doc.undo->fd, 0);
    }

    UndoStack* st() { return doc.undo; }

    std::string temp_path() const { return std::string(app_dir_table[DIR_TEMP]) + doc.undo->file_name; }

    // A change of every recorded field of obj as an object record.
    void change(DocObject* o, int k, intptr_t action = 50)
    {
        undo_begin_objects(&doc, o, undo_type_groups(o->type) | URF_ALL_OBJECTS, action);
        const int32_t id = o->id;
        const uint32_t keep = o->flags & (OBJF_MEMBER);
        fill(o, k);
        o->id = id;
        o->flags |= keep;
        recompute(&doc, o);
        undo_end_objects(&doc, nullptr);
    }

    DocObject* find(int32_t id) { return obj_find(&doc, id); }
};

TEST_F(UndoTest, ChangeOfEveryTypeIsUndoneAndRedoneFieldForField)
{
    for (int32_t type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        DocObject* o = make(type, 3);
        const int32_t id = o->id;
        const std::string before = dump(o);
        change(o, 8);
        const std::string after = dump(o);
        ASSERT_NE(before, after);

        ASSERT_EQ(undo_undo(&doc), 0);
        ASSERT_NE(find(id), nullptr);
        EXPECT_EQ(dump(find(id)), before);
        EXPECT_EQ(find(id)->contour_dirty, 1);
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(dump(find(id)), after);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(dump(find(id)), before);
        EXPECT_TRUE(shown().empty());
    }
}

TEST_F(UndoTest, CreationOfEveryTypeIsUndoneAndRedoneWithTheOldId)
{
    for (int32_t type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        make(OBJ_FRAME, 1);  // an object before it, so the list place matters
        DocObject* o = make(type, 5);
        const int32_t id = o->id;
        const int32_t index = obj_index(&doc, o);
        const std::string state = dump(o);
        const int32_t n = doc.object_count;
        undo_record_created(&doc, o, 41);

        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(find(id), nullptr);
        EXPECT_EQ(doc.object_count, n - 1);
        ASSERT_EQ(undo_redo(&doc), 0);
        ASSERT_NE(find(id), nullptr);
        EXPECT_EQ(doc.object_count, n);
        EXPECT_EQ(obj_index(&doc, find(id)), index);
        EXPECT_EQ(dump(find(id)), state);
    }
}

TEST_F(UndoTest, DeletionOfEveryTypeIsUndoneAndRedone)
{
    for (int32_t type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        DocObject* first = make(OBJ_FRAME, 1);
        DocObject* o = make(type, 6);
        make(OBJ_FRAME, 2);  // behind it
        const int32_t id = o->id, first_id = first->id;
        const int32_t index = obj_index(&doc, o);
        const std::string state = dump(o);
        sel_clear(&doc, 0);
        sel_add(&doc, o, 1, 0);
        undo_begin_list(&doc, sel_count(&doc, 1), 2);
        undo_record_selection(&doc, nullptr, URF_POSITION);
        undo_end_list(&doc);
        obj_unlink_free(&doc, nullptr, 0, 1);
        ASSERT_EQ(find(id), nullptr);

        ASSERT_EQ(undo_undo(&doc), 0);
        ASSERT_NE(find(id), nullptr);
        EXPECT_EQ(obj_index(&doc, find(id)), index);
        EXPECT_EQ(dump(find(id)), state);
        EXPECT_TRUE(sel_is_selected(&doc, find(id)));
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(find(id), nullptr);
        EXPECT_NE(find(first_id), nullptr);
        ASSERT_EQ(undo_undo(&doc), 0);
        ASSERT_NE(find(id), nullptr);
        EXPECT_EQ(dump(find(id)), state);
        sel_clear(&doc, 0);
    }
}

// Objects that can be set on an arc (all but bitmaps, placed documents and
// groups, which refuse it): the arc drag's record (common and arc groups)
// undoes and redoes the arc, and a deleted or created object comes back
// with its arc, which its type's groups carry.
TEST_F(UndoTest, TheArcOfEveryObjectThatTakesOneIsUndoneAndKeptThroughDeletion)
{
    constexpr intptr_t kArcAction = 32;
    for (int32_t type : {OBJ_FRAME, OBJ_TEXT, OBJ_LOGO, OBJ_VECTOR, OBJ_PLUGIN}) {
        SCOPED_TRACE("type " + std::to_string(type));
        DocObject* o = make(type, 3);
        const int32_t id = o->id;
        ASSERT_EQ(o->arc_angle, 0.0);
        EXPECT_NE(undo_type_groups(type) & URF_ARC, 0u);
        undo_begin_objects(&doc, o, URF_COMMON | URF_ARC, kArcAction);
        o->arc_angle = 0.6;
        o->arc_radius = 55.0;
        recompute(&doc, o);
        undo_end_objects(&doc, nullptr);
        const std::string bent = dump(o);

        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(find(id)->arc_angle, 0.0);
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(find(id)->arc_angle, 0.6);
        EXPECT_EQ(dump(find(id)), bent);

        // Deleted on its arc: undo brings it back on the arc.
        o = find(id);
        sel_clear(&doc, 0);
        sel_add(&doc, o, 1, 0);
        undo_begin_list(&doc, sel_count(&doc, 1), 2);
        undo_record_selection(&doc, nullptr, URF_POSITION);
        undo_end_list(&doc);
        obj_unlink_free(&doc, nullptr, 0, 1);
        ASSERT_EQ(undo_undo(&doc), 0);
        ASSERT_NE(find(id), nullptr);
        EXPECT_EQ(find(id)->arc_angle, 0.6);
        EXPECT_EQ(dump(find(id)), bent);
        sel_clear(&doc, 0);
    }
}

// The created-object block word of each type: the type's field groups with
// 0x3000004. Bitmaps, placed documents and groups never take an arc and
// carry the groups of their data only.
TEST_F(UndoTest, CreatedBlocksCarryTheGroupsOfTheirType)
{
    const uint32_t want[] = {0x218, 0xF8, 0x138, 0x918, 0x428, 0x2028, 0x1008, 0x4038};
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE("type " + std::to_string(kTypes[i]));
        DocObject* o = make(kTypes[i], 2);
        undo_record_created(&doc, o, 2);
        const UndoEntry& e = st()->entries[st()->count - 1];
        FILE* f = std::fopen(temp_path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        FileReader r(f);
        uint32_t count = 0, word = 0;
        ASSERT_TRUE(r.seek(static_cast<uint64_t>(e.offsets[0])) && r.le32(count));
        ASSERT_TRUE(r.seek(static_cast<uint64_t>(e.offsets[1])) && r.le32(word));
        std::fclose(f);
        EXPECT_EQ(count, 1u);
        // A group comes back with its member chain relinked.
        EXPECT_EQ(word, 0x3000004u | want[i] | (kTypes[i] == OBJ_GROUP ? 0x800000u : 0u));
    }
}

TEST_F(UndoTest, DeletedGroupComesBackWithItsMemberChain)
{
    DocObject* a = make(OBJ_FRAME, 2);
    DocObject* b = make(OBJ_TEXT, 3);
    DocObject* g = obj_create(&doc, OBJ_GROUP);
    for (DocObject* m : {a, b}) {
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    grp_link_members(&doc, g);
    const int32_t ids[3] = {a->id, b->id, g->id};
    const std::string states[3] = {dump(a), dump(b), dump(g)};
    sel_clear(&doc, 0);
    sel_add(&doc, g, 1, 0);
    EXPECT_EQ(sel_count(&doc, 1), 3);
    undo_begin_list(&doc, sel_count(&doc, 1), 2);
    undo_record_selection(&doc, nullptr, 0);
    undo_end_list(&doc);
    obj_unlink_free(&doc, nullptr, 0, 1);
    EXPECT_EQ(doc.object_count, 0);

    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(doc.object_count, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(find(ids[i]), nullptr);
        EXPECT_EQ(dump(find(ids[i])), states[i]);
    }
    DocObject* grp = find(ids[2]);
    EXPECT_EQ(grp->tail.group.first_member, find(ids[0]));
    EXPECT_EQ(grp->tail.group.last_member, find(ids[1]));
    EXPECT_EQ(find(ids[0])->chain_next, find(ids[1]));
    EXPECT_TRUE(sel_is_selected(&doc, grp));

    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(doc.object_count, 0);
}

TEST_F(UndoTest, CommandThatCreatesObjectsRemovesThemOnUndoAndBringsThemBack)
{
    DocObject* o = make(OBJ_VECTOR, 2);
    sel_add(&doc, o, 1, 0);
    const std::string before = dump(o);
    undo_begin_objects(&doc, o, undo_type_groups(OBJ_VECTOR), 54);
    DocObject* c1 = make(OBJ_TEXT, 4);
    DocObject* c2 = make(OBJ_BITMAP, 5);
    const int32_t id1 = c1->id, id2 = c2->id;
    const std::string s1 = dump(c1), s2 = dump(c2);
    undo_end_objects(&doc, c1);

    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(find(id1), nullptr);
    EXPECT_EQ(find(id2), nullptr);
    EXPECT_EQ(dump(o), before);
    EXPECT_EQ(doc.current_object, o);
    ASSERT_EQ(undo_redo(&doc), 0);
    ASSERT_NE(find(id1), nullptr);
    ASSERT_NE(find(id2), nullptr);
    EXPECT_EQ(dump(find(id1)), s1);
    EXPECT_EQ(dump(find(id2)), s2);
}

TEST_F(UndoTest, MovedSelectionRecordsGroupsOfTheFirstObjectOnly)
{
    DocObject* objs[3];
    std::string before[3];
    for (int i = 0; i < 3; ++i) {
        objs[i] = make(OBJ_FRAME, i + 1);
        sel_add(&doc, objs[i], 0, 0);
    }
    for (int i = 0; i < 3; ++i) before[i] = dump(objs[i]);
    undo_begin_objects(&doc, nullptr, URF_COMMON, 1);
    for (DocObject* o : objs) o->x += 50;
    undo_end_objects(&doc, nullptr);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(dump(objs[0]), before[0]);       // the head of the selection
    EXPECT_EQ(objs[1]->x, 50 + 20 + 2 * 2.0);  // header words only
    EXPECT_EQ(objs[2]->x, 50 + 20 + 2 * 3.0);
    EXPECT_EQ(doc.selected_count, 3);
}

TEST_F(UndoTest, LimitOf250DropsTheOldestAndEndsRedo)
{
    DocObject* o = make(OBJ_FRAME, 1);
    for (int i = 0; i < 250; ++i) change(o, i % 7 + 2, 1 + i % 70);
    EXPECT_EQ(st()->count, 250);
    const int32_t second_start = st()->entries[1].offsets[0];
    undo_undo(&doc);
    EXPECT_EQ(st()->redo_limit, 250);
    change(o, 3, 9);  // 250th again: the undone one is cut off
    EXPECT_EQ(st()->count, 250);
    EXPECT_EQ(st()->redo_limit, 250);
    change(o, 4, 10);  // the 251st push drops the oldest
    EXPECT_EQ(st()->count, 250);
    EXPECT_EQ(st()->redo_limit, st()->count);
    EXPECT_EQ(st()->entries[0].offsets[0], second_start);
    EXPECT_EQ(st()->entries[249].action, 10);
    EXPECT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(st()->count, 250);
}

TEST_F(UndoTest, NewEntryAfterUndoCutsOffRedoAndOverwritesTheUndoneRecords)
{
    DocObject* o = make(OBJ_TEXT, 1);
    std::vector<std::string> states{dump(o)};
    for (int k = 2; k <= 5; ++k) {
        change(o, k);
        states.push_back(dump(o));
    }
    const int32_t third_start = st()->entries[2].offsets[0];
    undo_undo(&doc);
    undo_undo(&doc);
    EXPECT_EQ(st()->count, 2);
    EXPECT_EQ(st()->redo_limit, 4);
    EXPECT_EQ(dump(o), states[2]);
    change(o, 9);
    EXPECT_EQ(st()->count, 3);
    EXPECT_EQ(st()->redo_limit, 3);
    EXPECT_EQ(st()->entries[2].offsets[0], third_start);
    EXPECT_EQ(undo_redo(&doc), 0);
    EXPECT_EQ(st()->count, 3);
    for (int i = 2; i >= 0; --i) {
        undo_undo(&doc);
        EXPECT_EQ(dump(o), states[i]);
    }
    EXPECT_EQ(undo_undo(&doc), -1);
}

int g_module_undos = 0;
int count_module_undo(uint32_t code, void*, intptr_t)
{
    if (code == MENU_MSG_MODULE_UNDO) ++g_module_undos;
    return 0;
}

TEST_F(UndoTest, CompactionMovesTheLiveRecordsAndEveryStepStillRestores)
{
    // Large module records fill the file, so that the oldest live record
    // soon lies beyond 5,000,000 bytes.
    std::vector<uint8_t> blob(60000, 0xA5);
    auto module_step = [&]() {
        undo_begin_module(&doc, 0x10000001, 0x10);
        undo_write_raw(&doc, blob.data(), static_cast<int32_t>(blob.size()));
        undo_mark(&doc, 2);
    };
    for (int i = 0; i < 200; ++i) module_step();
    DocObject* objs[8];
    std::vector<std::vector<std::string>> states(8);
    for (int t = 0; t < 8; ++t) {
        objs[t] = make(kTypes[t], 1);
        states[t].push_back(dump(objs[t]));
    }
    for (int round = 0; round < 6; ++round)
        for (int t = 0; t < 8; ++t) {
            change(objs[t], 10 + round);
            states[t].push_back(dump(objs[t]));
        }
    // Until the next push finds the oldest live record at 5,000,000 bytes
    // or more.
    int final_steps = 0;
    while (st()->count < 250 || st()->entries[1].offsets[0] < 5000000) {
        module_step();
        ASSERT_LT(++final_steps, 200);
    }
    EXPECT_EQ(st()->count, 250);
    // Before the next push: where the oldest live record begins.
    const int32_t P = st()->entries[1].offsets[0];
    std::vector<int32_t> before;
    for (int i = 1; i < 250; ++i)
        for (int32_t off : st()->entries[i].offsets) before.push_back(off);
    ASSERT_GE(P, 5000000);
    module_step();
    // Compacted: every mark moved down by exactly P.
    size_t k = 0;
    for (int i = 0; i < 249; ++i)
        for (int32_t off : st()->entries[i].offsets) {
            const int32_t old = before[k++];
            EXPECT_EQ(off, old == -1 ? -1 : old - P) << "entry " << i;
        }
    EXPECT_EQ(st()->entries[0].offsets[0], 0);

    // Undo everything: the module records reach their module, the object
    // records restore every state back to the first.
    BusSubscriber* sub = bus_subscribe(count_module_undo, MSG_CLASS_MENU, 10, 0);
    g_module_undos = 0;
    for (int i = 0; i < final_steps + 1; ++i) ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(g_module_undos, final_steps + 1);
    for (int round = 5; round >= 0; --round)
        for (int t = 7; t >= 0; --t) {
            ASSERT_EQ(undo_undo(&doc), 0);
            EXPECT_EQ(dump(objs[t]), states[t][round]) << "type " << kTypes[t] << " round " << round;
        }
    EXPECT_TRUE(shown().empty());
    bus_unsubscribe(sub);
}

TEST_F(UndoTest, ObjectRecordHasTheStoredLayout)
{
    DocObject* o = make(OBJ_FRAME, 4);
    module_data_free_all(&o->module_data);
    o->flags &= ~static_cast<uint32_t>(OBJF_OUTLINE);
    const int32_t start = static_cast<int32_t>(lseek(st()->fd, 0, SEEK_CUR));
    undo_begin_objects(&doc, o, 0x208, 42);
    undo_end_objects(&doc, nullptr);
    const UndoEntry& e = st()->entries[0];
    EXPECT_EQ(e.offsets[0], start);
    EXPECT_EQ(e.offsets[1], start + 8);

    // Read the file back independently.
    FILE* f = std::fopen(temp_path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    FileReader r(f);
    ASSERT_TRUE(r.seek(static_cast<uint64_t>(start)));
    uint32_t flags = 0, n = 0;
    ASSERT_TRUE(r.le32(flags) && r.le32(n));
    EXPECT_EQ(flags, 0x208u);
    EXPECT_EQ(n, 1u);
    int32_t h[9];
    for (int32_t& v : h) ASSERT_TRUE(r.le_i32(v));
    EXPECT_EQ(h[0], o->id);
    EXPECT_EQ(h[3], static_cast<int32_t>(o->flags));
    EXPECT_EQ(h[4], OBJ_FRAME);
    EXPECT_EQ(h[7], 0);
    OutlineContainer* empty = cnta_new(0);
    const int64_t empty_size = cnta_write(empty, -1);
    cnta_free(empty);
    // Common group: 369 bytes of fields, 16 bytes of module-data end mark,
    // the empty container; then the sign-frame group of 48 bytes.
    EXPECT_EQ(h[8], 4 + 369 + 16 + empty_size + 48);
    EXPECT_EQ(e.offsets[2], e.offsets[1] + 32 + h[8]);
    double y = 0, x = 0;
    ASSERT_TRUE(r.le_f64(y) && r.le_f64(x));
    EXPECT_EQ(y, o->y);
    EXPECT_EQ(x, o->x);
    // The sign-frame group closes the block.
    ASSERT_TRUE(r.seek(static_cast<uint64_t>(e.offsets[1] + 32 + h[8] - 48)));
    int32_t style = 0, param = 0;
    double v0 = 0;
    ASSERT_TRUE(r.le_i32(style) && r.le_i32(param) && r.le_f64(v0));
    EXPECT_EQ(style, 4);
    EXPECT_EQ(param, 8);
    EXPECT_EQ(v0, 4.0);
    std::fclose(f);
}

TEST_F(UndoTest, DamagedRecordLosesOneStepAndKeepsTheRest)
{
    DocObject* o = make(OBJ_TEXT, 1);
    std::vector<std::string> states{dump(o)};
    for (int k = 2; k <= 4; ++k) {
        change(o, k);
        states.push_back(dump(o));
    }
    // The length of the before-block of the last step claims far too much.
    const int32_t len_at = st()->entries[2].offsets[1] + 32;
    uint8_t lie[4];
    put_le32(lie, 0x7FFFFFF0u);
    ASSERT_EQ(pwrite(st()->fd, lie, 4, len_at), 4);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(dump(o), states[3]);  // nothing applied
    EXPECT_EQ(st()->count, 2);
    EXPECT_EQ(st()->redo_limit, 2);
    const auto texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("undo read failure"), std::string::npos);
    // The older steps still restore.
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(dump(o), states[1]);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(dump(o), states[0]);
    EXPECT_TRUE(shown().empty());
}

TEST_F(UndoTest, TruncatedFileAndUnsetMarkLoseOnlyTheirStep)
{
    DocObject* o = make(OBJ_VECTOR, 1);
    std::vector<std::string> states{dump(o)};
    change(o, 2);
    states.push_back(dump(o));
    // A module's raw object record whose after-state was never marked.
    undo_begin_objects_raw(&doc, 1, undo_type_groups(OBJ_VECTOR), 0x20);
    undo_write_objects(&doc, o, undo_type_groups(OBJ_VECTOR));
    undo_undo(&doc);  // reads the before-state
    EXPECT_EQ(st()->count, 1);
    ASSERT_EQ(undo_redo(&doc), 0);  // the after-state mark is -1
    EXPECT_EQ(st()->count, 1);
    EXPECT_EQ(st()->redo_limit, 1);
    auto texts = shown();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "undo seek failure");

    // A file cut short inside the last record.
    change(o, 3);
    states.push_back(dump(o));
    ASSERT_EQ(ftruncate(st()->fd, st()->entries[1].offsets[1] + 20), 0);
    undo_undo(&doc);
    EXPECT_EQ(dump(o), states[2]);
    EXPECT_EQ(st()->count, 1);
    EXPECT_FALSE(shown().empty());
    undo_undo(&doc);
    EXPECT_EQ(dump(o), states[0]);
}

TEST_F(UndoTest, RecordThatCannotBeWrittenIsDroppedAndReported)
{
    DocObject* o = make(OBJ_TEXT, 1);
    change(o, 2);
    const std::string s2 = dump(o);
    // The file refuses writes for one command.
    const int saved = dup(st()->fd);
    const off_t pos = lseek(st()->fd, 0, SEEK_CUR);
    const int ro = open(temp_path().c_str(), O_RDONLY);
    ASSERT_GE(ro, 0);
    ASSERT_GE(dup2(ro, st()->fd), 0);
    close(ro);
    change(o, 3);
    EXPECT_EQ(st()->count, 1);
    const auto texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("undo write failure"), std::string::npos);
    ASSERT_GE(dup2(saved, st()->fd), 0);
    close(saved);
    lseek(st()->fd, pos, SEEK_SET);
    // The earlier step is intact.
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_NE(dump(o), s2);
    EXPECT_EQ(o->x, 20 + 2 * 1.0);
    EXPECT_TRUE(shown().empty());
}

int16_t failing_restore(DocContext*, UndoEntry*, int)
{
    return 0;
}

TEST_F(UndoTest, FailingRestoreKeepsUndoAndEndsRedo)
{
    undo_push(&doc, 7, failing_restore);
    undo_undo(&doc);
    EXPECT_EQ(st()->count, 1);
    auto texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Kann UNDO nicht beenden !");
    undo_undo(&doc);  // tries the same entry again
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(st()->count, 1);

    DocObject* o = make(OBJ_FRAME, 1);
    undo_reset(&doc);
    change(o, 2);
    undo_push(&doc, 7, failing_restore);
    st()->count = 0;                // both undone
    EXPECT_EQ(undo_redo(&doc), 0);  // the object record redoes
    EXPECT_EQ(st()->count, 1);
    undo_redo(&doc);
    EXPECT_EQ(st()->count, 1);
    EXPECT_EQ(st()->redo_limit, 1);
    texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Kann REDO nicht beenden !");
}

// A module-like step that stores one number and, when restored, reads it
// back; it can be told to fail once without reading.
std::vector<int32_t> g_restored;
bool g_fail_next = false;
int16_t number_restore(DocContext* doc, UndoEntry*, int)
{
    if (g_fail_next) {
        g_fail_next = false;
        return 0;
    }
    int32_t v = 0;
    if (undo_read_raw(doc, &v, sizeof v) != sizeof v) return 0;
    g_restored.push_back(v);
    return 1;
}

void push_number(DocContext* doc, int32_t v)
{
    undo_push(doc, 7, number_restore);
    undo_write_raw(doc, &v, sizeof v);
}

TEST_F(UndoTest, FailedUndoKeepsItsRecordFromTheNextCommand)
{
    g_restored.clear();
    push_number(&doc, 1);
    push_number(&doc, 2);
    g_fail_next = true;
    undo_undo(&doc);
    EXPECT_EQ(st()->count, 2);
    EXPECT_EQ(shown().size(), 1u);
    push_number(&doc, 3);
    for (int i = 0; i < 3; ++i) undo_undo(&doc);
    EXPECT_EQ(g_restored, (std::vector<int32_t>{3, 2, 1}));

    // With steps that can be redone above the failing one, they stay too.
    undo_reset(&doc);
    g_restored.clear();
    for (int32_t v : {1, 2, 3}) push_number(&doc, v);
    undo_undo(&doc);  // 3 can be redone
    g_fail_next = true;
    undo_undo(&doc);  // 2 stays
    EXPECT_EQ(st()->count, 2);
    EXPECT_EQ(st()->redo_limit, 3);
    EXPECT_EQ(undo_redo(&doc), 0);
    undo_undo(&doc);
    undo_undo(&doc);
    undo_undo(&doc);
    EXPECT_EQ(g_restored, (std::vector<int32_t>{3, 3, 3, 2, 1}));
    shown();
}

// A list record of one created object, written byte for byte: the flag
// word, the nine header words and the given field groups.
void record_created_block(DocContext* doc, int32_t id, int32_t type, UndoRecFlags groups, const ByteWriter& fields)
{
    ByteWriter w;
    w.le32(URF_CREATED | groups);
    for (int32_t v : {id, 0, 0, 0, type, 0, 0, 0}) w.le32(static_cast<uint32_t>(v));
    w.le32(static_cast<uint32_t>(4 + fields.size()));
    w.bytes(fields.data().data(), fields.size());
    undo_begin_list(doc, 1, 41);
    undo_write_raw(doc, w.data().data(), static_cast<int32_t>(w.size()));
    undo_end_list(doc);
}

// Redoing such a record must lose the step cleanly: no object made, the
// step reported and gone, everything else as it was.
void expect_redo_loses_step(DocContext* doc, int32_t id)
{
    const int32_t n = doc->object_count;
    ASSERT_EQ(undo_undo(doc), 0);  // undoing a creation of an unknown id finds nothing
    ASSERT_EQ(doc->undo->count, 0);
    ASSERT_EQ(undo_redo(doc), 0);
    EXPECT_EQ(obj_find(doc, id), nullptr);
    EXPECT_EQ(doc->object_count, n);
    EXPECT_EQ(doc->undo->redo_limit, 0);
}

TEST_F(UndoTest, GroupOfAnotherTypeLosesTheStep)
{
    // A text object's block that carries the bitmap group: its bytes would
    // land where a text keeps its text, run and line pointers.
    ByteWriter bmp;
    std::vector<uint8_t> dir(261, 0xCE);
    bmp.bytes(dir.data(), dir.size());
    for (int i = 0; i < 3; ++i) bmp.le32(0xCECECECEu);
    record_created_block(&doc, 4711, OBJ_TEXT, URF_BITMAP, bmp);
    expect_redo_loses_step(&doc, 4711);
    auto texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("undo read failure"), std::string::npos);

    // The same group on its own type restores.
    record_created_block(&doc, 4712, OBJ_BITMAP, URF_BITMAP, bmp);
    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(undo_redo(&doc), 0);
    ASSERT_NE(find(4712), nullptr);
    EXPECT_EQ(find(4712)->tail.bmp.image_a, static_cast<int32_t>(0xCECECECEu));
    EXPECT_TRUE(shown().empty());
}

TEST_F(UndoTest, RecordedNumbersOutOfRangeLoseTheStep)
{
    struct Case {
        const char* what;
        double arc_angle;
        double radius;
        bool restores;
    } cases[] = {
        {"an arc of one radian", 1.0, 50, true},
        {"a huge arc angle", -4.25e71, 50, false},
        {"an arc angle beyond two turns", 4 * M_PI + 0.1, 50, false},
        {"an arc angle that is no number", std::nan(""), 50, false},
        {"an infinite arc angle", -INFINITY, 50, false},
        {"an infinite radius", 0.5, INFINITY, false},
        {"a radius past any sign", 0.5, 1e12, false},
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter arc;
        arc.le_f64(c.arc_angle);
        arc.le_f64(c.radius);
        arc.le_f64(0);
        arc.le_f64(0);
        undo_reset(&doc);
        record_created_block(&doc, ++id, OBJ_TEXT, URF_ARC, arc);
        if (c.restores) {
            ASSERT_EQ(undo_undo(&doc), 0);
            ASSERT_EQ(undo_redo(&doc), 0);
            ASSERT_NE(find(id), nullptr);
            EXPECT_EQ(find(id)->arc_angle, c.arc_angle);
            EXPECT_TRUE(shown().empty());
        } else {
            expect_redo_loses_step(&doc, id);
            EXPECT_EQ(shown().size(), 1u);
        }
    }
}

// A module names the field groups its object record keeps. The point data
// of an object whose points lie in its outline carry that outline: a record
// of the point data with or without the other groups gives the outline of
// its state back, and the frame follows the outline.
TEST_F(UndoTest, AModuleRecordOfThePointDataBringsTheOutlineBack)
{
    const struct Case {
        const char* what;
        UndoRecFlags groups;
    } cases[] = {
        {"the point data alone", URF_POINTDATA},
        {"the point data and the symbol", URF_POINTDATA | URF_SYMBOL},
        {"the point data and the common group", URF_POINTDATA | URF_COMMON},
        {"every group of the type", undo_type_groups(OBJ_VECTOR)},
    };
    auto frame_of = [](const DocObject* o) {
        return std::to_string(o->frame.left) + " " + std::to_string(o->frame.bottom) + " " +
               std::to_string(o->frame.right) + " " + std::to_string(o->frame.top);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo_reset(&doc);
        DocObject* o = make(OBJ_VECTOR, 1);
        ASSERT_TRUE(o->flags & OBJF_OUTLINE);
        DRect box{};
        ASSERT_EQ(cnta_query(o->outline, CNTAQ_BBOX, &box), 0);
        recompute(&doc, o);
        const std::string outline_before = container_bytes(o->outline), frame_before = frame_of(o);

        HostUndoRec rec{HOSTREC_UNDO, sizeof rec, &doc, o, nullptr, 50, static_cast<int32_t>(c.groups), 0};
        ASSERT_EQ(plugin_host(0xB01, &rec, nullptr), 1);
        cnta_free(o->outline);
        o->outline = make_outline(3);
        ASSERT_EQ(cnta_query(o->outline, CNTAQ_BBOX, &box), 0);
        recompute(&doc, o);
        rec.obj = nullptr;  // no object created
        ASSERT_EQ(plugin_host(0xB02, &rec, nullptr), 1);
        const std::string outline_after = container_bytes(o->outline), frame_after = frame_of(o);
        ASSERT_NE(frame_before, frame_after);
        ASSERT_EQ(st()->count, 1);

        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(container_bytes(o->outline), outline_before);
        EXPECT_EQ(frame_of(o), frame_before);
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(container_bytes(o->outline), outline_after);
        EXPECT_EQ(frame_of(o), frame_after);
        EXPECT_TRUE(shown().empty());
        obj_unlink_free(&doc, o, 0, 1);
    }
}

std::vector<int32_t> g_hooks;
void record_hook(DocContext*, int32_t code, UndoEntry*)
{
    g_hooks.push_back(code);
}

TEST_F(UndoTest, HookSeesUndoAndRedoInOrderAndBusyBlocksReentry)
{
    DocObject* o = make(OBJ_FRAME, 1);
    change(o, 2);
    g_hooks.clear();
    EXPECT_EQ(undo_set_hook(&doc, record_hook), nullptr);
    undo_undo(&doc);
    undo_redo(&doc);
    undo_undo(&doc);
    undo_undo(&doc);  // empty: only the start code
    EXPECT_EQ(g_hooks, (std::vector<int32_t>{0x4000, 0x1001, 0x1002, 0x2001, 0x2002, 0x4000, 0x1001, 0x1002, 0x4000}));
    st()->busy = 1;
    EXPECT_EQ(undo_undo(&doc), 1);
    EXPECT_EQ(undo_redo(&doc), 1);
    st()->busy = 0;
}

TEST_F(UndoTest, NestedStackReachesOnlyItsSessionAndLeavesTheOuterIntact)
{
    DocObject* o = make(OBJ_TEXT, 1);
    const std::string s0 = dump(o);
    change(o, 2);
    const std::string s1 = dump(o);
    UndoStack* outer = st();
    undo_push_stack(&doc);
    ASSERT_NE(st(), outer);
    EXPECT_EQ(st()->outer, outer);
    change(o, 3);
    undo_undo(&doc);
    EXPECT_EQ(dump(o), s1);
    EXPECT_EQ(undo_undo(&doc), -1);
    undo_pop_stack(&doc);
    EXPECT_EQ(st(), outer);
    EXPECT_EQ(st()->count, 1);
    undo_undo(&doc);
    EXPECT_EQ(dump(o), s0);
}

// The widths of the lines belong to the line count: a restored text with
// another number of lines must not keep a widths block of the old count,
// or the next deep copy reads past it.
TEST_F(UndoTest, RestoredLineCountDropsWidthsOfAnotherCount)
{
    DocObject* o = make(OBJ_TEXT, 3);  // two runs, two lines
    ObjTextTail& t = o->tail.text;
    ASSERT_GT(t.run_count, 0);
    ASSERT_EQ(t.line_count, 2);
    t.line_widths = static_cast<double*>(std::calloc(2, sizeof(double)));
    const int32_t id = o->id;

    undo_begin_objects(&doc, o, undo_type_groups(o->type) | URF_ALL_OBJECTS, 50);
    std::free(t.line_widths);
    t.line_widths = static_cast<double*>(std::calloc(1, sizeof(double)));
    t.line_count = 1;
    undo_end_objects(&doc, nullptr);

    ASSERT_EQ(undo_undo(&doc), 0);
    DocObject* back = find(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tail.text.line_count, 2);
    EXPECT_EQ(back->tail.text.line_widths, nullptr);
    DocObject* copy = nullptr;
    ASSERT_EQ(obj_clone(&doc, back, nullptr, &copy, 0, 0, 0, 0), 1);
    ASSERT_NE(copy, nullptr);
}

// A text without runs keeps no line records, so its line count is bounded
// by nothing but the text: a count no text of that length can have is
// damage, not a text of two thousand million lines.
TEST_F(UndoTest, LineCountBeyondTheTextLosesTheStep)
{
    DocObject* o = make(OBJ_TEXT, 2);  // no runs
    ASSERT_EQ(o->tail.text.run_count, 0);
    undo_begin_objects(&doc, o, URF_TEXT_CONTENT | URF_ALL_OBJECTS, 50);
    // a change, so that the record is a step (one without change is dropped)
    ASSERT_TRUE(o->tail.text.text && o->tail.text.text[0]);
    o->tail.text.text[0] ^= 0x20;
    const std::string now = dump(o);
    undo_end_objects(&doc, nullptr);
    ASSERT_EQ(st()->count, 1);
    // Block head of 36 bytes, then the two factors and the line count.
    const int32_t count_at = st()->entries[0].offsets[1] + 36 + 16;
    uint8_t lie[4];
    put_le32(lie, 0x7FFFFFFFu);
    ASSERT_EQ(pwrite(st()->fd, lie, 4, count_at), 4);
    undo_undo(&doc);
    EXPECT_EQ(o->tail.text.line_count, 2);
    EXPECT_EQ(dump(o), now) << "the lost step leaves the object as it is";
    EXPECT_EQ(st()->redo_limit, 0);
    EXPECT_FALSE(shown().empty());
}

TEST_F(UndoTest, ARecordHoldingNoChangeIsNoStep)
{
    DocObject* o = make(OBJ_FRAME, 1);
    change(o, 2);
    ASSERT_EQ(st()->count, 1);
    const int64_t end = lseek(st()->fd, 0, SEEK_CUR);
    // a dialog cancelled: begun and ended without a change
    undo_begin_objects(&doc, o, URF_SELECTED | URF_COMMON, 42);
    undo_end_objects(&doc, nullptr);
    EXPECT_EQ(st()->count, 1);
    EXPECT_EQ(lseek(st()->fd, 0, SEEK_CUR), end) << "the next record is written where this one began";
    // with a change it is one
    undo_begin_objects(&doc, o, URF_ALL_OBJECTS | URF_COMMON, 42);
    o->color ^= 0x10;
    undo_end_objects(&doc, nullptr);
    EXPECT_EQ(st()->count, 2);
    ASSERT_EQ(undo_undo(&doc), 0);
    ASSERT_EQ(undo_undo(&doc), 0) << "the earlier step is next";
}

TEST_F(UndoTest, DropTopForgetsAnAbandonedCommand)
{
    DocObject* o = make(OBJ_FRAME, 1);
    change(o, 2);
    const int32_t start = static_cast<int32_t>(lseek(st()->fd, 0, SEEK_CUR));
    undo_begin_objects(&doc, o, 0x208, 42);
    undo_drop_top(&doc);
    EXPECT_EQ(st()->count, 1);
    EXPECT_EQ(st()->redo_limit, 1);
    EXPECT_EQ(lseek(st()->fd, 0, SEEK_CUR), start);
    undo_drop_top(&doc);
    undo_drop_top(&doc);
    EXPECT_EQ(st()->count, 0);
}

TEST_F(UndoTest, MenuTitlesNameTheActions)
{
    // The document windows are up: the menu follows the undo stack.
    ASSERT_EQ(docwin_list_init(1280), 0);
    RCT rct{0, 0, 400, 600};
    WINDOW win = xvt_win_create(W_DOC, &rct, "Dokument", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    doc.window = win;
    MENU_ITEM items[4] = {};
    MENU_ITEM edit[3] = {};
    edit[0].tag = 513;
    edit[0].text = const_cast<char*>("x");
    edit[1].tag = 514;
    edit[1].text = const_cast<char*>("y");
    items[0].tag = 100;
    items[0].text = const_cast<char*>("Bearbeiten");
    items[0].child = edit;
    xvt_menu_set_tree(win, items);
    DocObject* o = make(OBJ_FRAME, 1);
    change(o, 2, 35);
    char buf[100];
    EXPECT_STREQ(xvt_menu_get_item_title(win, 513, buf, sizeof buf), "~Rückgängig: Farbe ändern\tStrg+Z");
    EXPECT_STREQ(xvt_menu_get_item_title(win, 514, buf, sizeof buf), "~Wiederherstellen\tStrg+Y");
    EXPECT_TRUE(doc.doc_flags & DOC_CAN_UNDO);
    EXPECT_FALSE(doc.doc_flags & DOC_CAN_REDO);
    undo_undo(&doc);
    EXPECT_STREQ(xvt_menu_get_item_title(win, 513, buf, sizeof buf), "~Rückgängig\tStrg+Z");
    EXPECT_STREQ(xvt_menu_get_item_title(win, 514, buf, sizeof buf), "~Wiederherstellen: Farbe ändern\tStrg+Y");
    EXPECT_FALSE(doc.doc_flags & DOC_CAN_UNDO);
    EXPECT_TRUE(doc.doc_flags & DOC_CAN_REDO);
    static const char plugin_name[] = "Modulschritt";
    undo_push(&doc, reinterpret_cast<intptr_t>(plugin_name), failing_restore);
    EXPECT_STREQ(xvt_menu_get_item_title(win, 513, buf, sizeof buf), "~Rückgängig: Modulschritt\tStrg+Z");
    doc.window = nullptr;
    xvt_vobj_destroy(win);
    docwin_list_exit();
}

}  // namespace
