// The job file for plug-in modules: the record layout, the order of the
// records of a document (compared with the sequence the format's tables
// give), group members in their group's place, nested documents and their
// numbering, text values with line breaks, long values, a failed write.
#include "docfile_fixture.h"

#include "docfile/jobfile.h"
#include "document/group.h"
#include "document/plugin.h"

#include <sys/resource.h>

using namespace docfile_test;

namespace {

// One record as read back: the number decoded, the value kept as the raw text so that tests
// compare the digits exactly as written, such as "297.000".
struct Record {
    int field;
    std::string value;
};

// The records of a job file; a malformed one ends the list with field -1.
std::vector<Record> parse(const std::string& bytes)
{
    // A record is five digits of field number, five digits of value length, the value itself and a
    // CR LF. "0001300007297.000\r\n" gives field 13 and a value of seven characters, and the next
    // record starts 5 + 5 + 7 + 2 = 19 bytes further on.
    std::vector<Record> out;
    size_t at = 0;
    while (at < bytes.size()) {
        // Twelve bytes are the shortest record possible, one with an empty value, so a shorter
        // rest cannot be one. Past this check both numbers can be cut out without running over the
        // end.
        if (at + 12 > bytes.size()) return out.push_back({-1, ""}), out;
        const int field = std::stoi(bytes.substr(at, 5));
        const size_t len = std::stoul(bytes.substr(at + 5, 5));
        // The size test has to come first: compare throws when its start lies behind the end of
        // the string, which a wrong length could cause.
        if (at + 10 + len + 2 > bytes.size() || bytes.compare(at + 10 + len, 2, "\r\n") != 0)
            return out.push_back({-1, ""}), out;
        out.push_back({field, bytes.substr(at + 10, len)});
        at += 10 + len + 2;
    }
    return out;
}

// Keeps the numbers only, so that a test can compare the order of a whole file with one list; a
// trailing -1 shows a malformed file.
std::vector<int> fields(const std::vector<Record>& r)
{
    std::vector<int> f;
    for (const Record& x : r) f.push_back(x.field);
    return f;
}

// Brackets each test with job_init and job_exit, because job_write_file answers JOB_NO_STATE once
// job_exit has run. The tests build a document, write it to `path` and look at the parsed records.
class JobFile : public DocFileTest {
  protected:
    std::string path;

    void SetUp() override
    {
        DocFileTest::SetUp();
        // A failed assertion here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_EQ(job_init(), 0);
        path = temp + "/auftrag.job";
    }
    void TearDown() override
    {
        job_exit();
        DocFileTest::TearDown();
    }

    // The values the tests look for in the document's own block: the height becomes record 13, the
    // width 14, the creator 21 and the date 19. The file name comes out in record 2 as "SCHILD",
    // in capitals and without its extension.
    DocContext* plain_doc()
    {
        DocContext* d = new_doc();
        d->page_height = 297;
        d->page_width = 210;
        std::snprintf(d->file.name, sizeof d->file.name, "schild.mor");
        std::snprintf(d->creator, sizeof d->creator, "Meier");
        std::snprintf(d->created, sizeof d->created, "13.12.2026");
        return d;
    }

    // Expects rather than asserts, since the ASSERT macros need a function returning void. The
    // path is the same for each call, so a second call in a test reads the newer file.
    std::string job_of(DocContext* d)
    {
        EXPECT_EQ(job_write_file(d, path.c_str()), 0);
        return test_files::slurp(path);
    }
};

TEST_F(JobFile, AnEmptyDocumentGivesTheDocumentRecordsInTheirOrder)
{
    const std::string bytes = job_of(plain_doc());
    ASSERT_EQ(bytes.compare(0, 12, "0025100000\r\n"), 0);
    const std::vector<Record> r = parse(bytes);
    // The document has a block of its own, opened by 252 and closed by 253. Its number (record 3)
    // is 0 and its type (record 4) is -1, which sets it apart from the objects.
    EXPECT_EQ(fields(r), (std::vector<int>{251, 252, 3, 4, 2, 20, 13, 14, 21, 19, 253, 254, 255}));
    EXPECT_EQ(r[2].value, "0");
    EXPECT_EQ(r[3].value, "-1");
    EXPECT_EQ(r[4].value, "SCHILD");
    EXPECT_NE(bytes.find("0001300007297.000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("0001400007210.000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("0002100005Meier\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("0001900010"
                         "13.12.2026\r\n"),
              std::string::npos);
    // A record with an empty value is twelve bytes.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "0025500000\r\n");
}

TEST_F(JobFile, AGroupOfTwoTextsWritesTwoTextBlocksAndNoneForTheGroup)
{
    DocContext* d = plain_doc();
    DocObject* g = add_object(d, OBJ_GROUP, 20);
    for (int k : {21, 22}) {
        DocObject* m = add_object(d, OBJ_TEXT, k);
        // The texts are to have no runs. Pointer and count are cleared along with the memory, so
        // nothing can reach the freed block.
        std::free(m->tail.text.runs);
        m->tail.text.runs = nullptr;
        m->tail.text.run_count = 0;
        m->flags |= OBJF_MEMBER;
        m->group_id = g->id;
    }
    // Comes after the loop, when both members carry the flag and the group's id.
    grp_link_members(d, g);
    const std::vector<Record> r = parse(job_of(d));
    std::vector<std::string> numbers, types;
    // The record after 252 is the block's number and the one after that its type, as in the empty
    // document.
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].field == 252) numbers.push_back(r[i + 1].value), types.push_back(r[i + 2].value);
    // The group uses up no number either: the document is 0 and its two members are 1 and 2.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(types, (std::vector<std::string>{"-1", std::to_string(OBJ_TEXT), std::to_string(OBJ_TEXT)}));
}

TEST_F(JobFile, ATwoLineTextCountsItsVisibleCharactersAndLines)
{
    DocContext* d = plain_doc();
    DocObject* t = add_object(d, OBJ_TEXT, 1);
    std::free(t->tail.text.runs);
    t->tail.text.runs = nullptr;
    t->tail.text.run_count = 0;
    std::free(t->tail.text.text);
    t->tail.text.text = strdup("ABCDE\rFGHIJ");
    const std::vector<Record> r = parse(job_of(d));
    // Keeps the last value of each field. The text's block follows the document's, so a field
    // found in both ends up with the text's value.
    std::map<int, std::string> last;
    for (const Record& x : r) last[x.field] = x.value;
    // The line break is written as a blank but not counted: eleven characters in record 6, ten in
    // record 8, two lines in record 7. The document's own text must keep its '\r'.
    EXPECT_EQ(last[6], "ABCDE FGHIJ");
    EXPECT_EQ(last[8], "10");
    EXPECT_EQ(last[7], "2");
    EXPECT_STREQ(t->tail.text.text, "ABCDE\rFGHIJ");
}

TEST_F(JobFile, AnEmbeddedDocumentNestsItsRecordsAndLeavesAGapInTheNumbering)
{
    DocContext* d = plain_doc();
    DocObject* ref = add_object(d, OBJ_DOCREF, 1);
    DocContext* inner = plain_doc();
    add_object(inner, OBJ_FRAME, 2);
    ref->tail.docref.placed = inner;
    add_object(d, OBJ_FRAME, 3);
    const std::vector<Record> r = parse(job_of(d));
    std::vector<int> f = fields(r);
    // 251 doc 252..253, object 1: 252 3 4 13 14 16 18, nested 251 ... 254, 253, object 4, 254, 255.
    std::vector<std::string> numbers;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].field == 252) numbers.push_back(r[i + 1].value);
    // The placed document starts again at 0, yet its frame is 3 and the next outer object 4. The
    // count runs on through the nesting, and 2 appears nowhere.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "0", "3", "4"}));
    EXPECT_EQ(std::count(f.begin(), f.end(), 251), 2);
    EXPECT_EQ(std::count(f.begin(), f.end(), 254), 2);
    // Starts behind the first record to pass over the outer 251, which also makes the step back to
    // `nested - 1` valid.
    const auto nested = std::find(f.begin() + 1, f.end(), 251);
    ASSERT_NE(nested, f.end());
    EXPECT_EQ(*(nested - 1), 18);
    // The reference is cleared first, so that the outer document no longer points to `inner` when
    // that is given up.
    ref->tail.docref.placed = nullptr;
    forget(inner);
}

// A placed document whose reference size is 0 cannot scale its frame: its
// height and width are those of its frame, never "nan".
TEST_F(JobFile, APlacedDocumentWithoutAReferenceSizeWritesItsFrameSize)
{
    DocContext* d = plain_doc();
    DocObject* ref = add_object(d, OBJ_DOCREF, 1);
    ref->width = 40, ref->height = 20, ref->width_factor = 1;
    ref->tail.docref.ref_width = ref->tail.docref.ref_height = 0;
    ref->frame = DRect{20, 0, 0, 40};
    const std::vector<Record> r = parse(job_of(d));
    std::vector<std::string> sizes;
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].field == 13 || r[i].field == 14) sizes.push_back(r[i].value);
    // The first two sizes are the document's 297.000 and 210.000, so the object's height and width
    // stand at 2 and 3.
    ASSERT_EQ(sizes.size(), 4u) << "the document's and the object's";
    EXPECT_EQ(sizes[2], "20.000");
    EXPECT_EQ(sizes[3], "40.000");
}

TEST_F(JobFile, ValuesLongerThanTheBufferAreWrittenWhole)
{
    DocContext* d = plain_doc();
    const std::string remarks(5000, 'x');
    // The extra zeroed byte ends the string, as memcpy brings no terminator.
    d->info_note = static_cast<char*>(std::calloc(remarks.size() + 1, 1));
    std::memcpy(d->info_note, remarks.data(), remarks.size());
    const std::vector<Record> r = parse(job_of(d));
    // A value cut short under a length of 05000 would break the parse and leave -1 at the end.
    ASSERT_NE(fields(r).back(), -1);
    bool found = false;
    for (const Record& x : r) found = found || (x.field == 22 && x.value == remarks);
    EXPECT_TRUE(found);
}

TEST_F(JobFile, AFailedWriteEndsTheJobWithAnError)
{
    DocContext* d = plain_doc();
    add_object(d, OBJ_FRAME, 1);
    // /dev/full takes the open and refuses every write.
    EXPECT_EQ(job_write_file(d, "/dev/full"), JOB_WRITE_FAILED);
    EXPECT_EQ(job_write_file(d, (temp + "/no/such/dir/a.job").c_str()), JOB_NO_FILE);
    // After this the path is good and only the state is gone. TearDown calls job_exit again, so a
    // second call must do no harm.
    job_exit();
    EXPECT_EQ(job_write_file(d, path.c_str()), JOB_NO_STATE);
}

TEST_F(JobFile, TheHostWritesTheJobFileForAModule)
{
    DocContext* d = plain_doc();
    // The record carries its own kind and size ahead of the document and the path. A final record
    // 255 then shows that the file was written to its end.
    HostDocumentRec rec{HOSTREC_DOCUMENT, sizeof rec, d, nullptr, 0, path.c_str()};
    EXPECT_EQ(plugin_host(0x706, &rec, nullptr), 0);
    EXPECT_EQ(fields(parse(test_files::slurp(path))).back(), 255);
}

}  // namespace
namespace {

// The job files of tests/data/jobfile, written by hand from the format's
// record tables, byte for byte.
class JobFileGolden : public JobFile {
  protected:
    static std::string golden(const char* name)
    {
        return test_files::slurp(std::string(MORVEK_TEST_DATA) + "/jobfile/" + name);
    }
    // Sets size, position, factor and colour itself instead of using add_object, as the written
    // bytes must match the stored files exactly. obj_recompute comes last because it has to see
    // these values.
    DocObject* plain(DocContext* d, int32_t type, double height, double width)
    {
        DocObject* o = obj_create(d, type);
        o->x = o->y = 0;
        o->height = height;
        o->width = width;
        o->width_factor = 1.0;
        if (type == OBJ_FRAME) o->tail.frame.frame_param = 1;
        std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "Schwarz");
        obj_recompute(d, o);
        return o;
    }
};

TEST_F(JobFileGolden, AnEmptyDocumentAndAPlacedDocumentWithItsNumberingGap)
{
    DocContext* d = plain_doc();
    // Checked first, so that an empty reference file is reported as such and not as a difference
    // in the output.
    ASSERT_FALSE(golden("empty.job").empty());
    EXPECT_EQ(job_of(d), golden("empty.job"));
    DocObject* ref = plain(d, OBJ_DOCREF, 100, 50);
    ref->tail.docref.ref_height = 100;  // placed at its own size
    ref->tail.docref.ref_width = 50;
    // plain() has already computed the object without the reference size, so it is computed again:
    // 100 of 100 and 50 of 50 place the document unscaled.
    obj_recompute(d, ref);
    DocContext* inner = plain_doc();
    plain(inner, OBJ_FRAME, 20, 30);
    ref->tail.docref.placed = inner;
    plain(d, OBJ_FRAME, 10, 40);
    EXPECT_EQ(job_of(d), golden("nested.job"));
    ref->tail.docref.placed = nullptr;
    forget(inner);
}

}  // namespace
