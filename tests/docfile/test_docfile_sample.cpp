// The bundled sample document: the generator's document written now is
// byte for byte the committed file, and the file reads back with every
// object, group member and colour, and carries its preview.
#include "docfile_fixture.h"

#include "colour/grad.h"
#include "document/moddata.h"
#include "fonts/fontmgr.h"
#include "render/draw.h"
#include "render/out.h"
#include "render/vcache.h"
#include "samplegen/docsample.h"

#include <cstring>

using namespace docfile_test;

namespace {

// The sample is saved with its preview, painted through the screen output
// as the generator paints it.
class DocSample : public DocFileTest {
  protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(vcache_init(), 0);
        // The generator measures the texts in the installed fonts.
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        font_exit();
        vcache_exit();
        out_screen_exit();
        DocFileTest::TearDown();
    }
};

TEST_F(DocSample, TheCommittedSampleIsWhatTheWriterWritesNow)
{
    DocContext* sample = docsample_new();
    ASSERT_NE(sample, nullptr);
    sample->doc_flags |= DOC_PREVIEW;  // as the generator saves it
    const std::string path = temp + "/" + DOC_SAMPLE_NAME;
    ASSERT_EQ(doc_save(sample, path.c_str(), DOC_MODE_CURRENT), 1);
    docsample_free(sample);
    const std::string committed =
        test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/samples/" + DOC_SAMPLE_NAME);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(test_files::slurp(path) == committed)
        << "run morvek7-samplegen data/samples/" << DOC_SAMPLE_NAME << " and commit the file";

    const Bytes b(committed.begin(), committed.end());
    int rc = 0;
    DocContext* d = read(b, 0, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(d->page_width, 600);
    EXPECT_NE(d->doc_flags & DOC_PREVIEW, 0u) << "the sample carries its preview";
    ASSERT_NE(d->sheet_object, nullptr);
    int types[OBJ_TYPE_COUNT] = {};
    int members = 0, runs = 0;
    for (const DocObject* o = d->first_object; o; o = o->next) {
        ++types[o->type];
        members += (o->flags & OBJF_MEMBER) ? 1 : 0;
        if (o->type == OBJ_TEXT) runs += o->tail.text.run_count;
        EXPECT_STREQ(o->color_spec.source, "RAL-Folien");
    }
    EXPECT_EQ(types[OBJ_FRAME], 2);
    EXPECT_EQ(types[OBJ_TEXT], 3);
    EXPECT_EQ(types[OBJ_VECTOR], 1);
    EXPECT_EQ(types[OBJ_GROUP], 1);
    EXPECT_EQ(members, 2);
    EXPECT_EQ(runs, 4);
    for (const DocObject* o = d->first_object; o; o = o->next) {
        if (o->type == OBJ_GROUP) {
            EXPECT_EQ(o->tail.group.member_count, 2);
        } else if (o->type == OBJ_VECTOR) {
            EXPECT_NE(o->outline, nullptr);
        }
    }
    // Written again from a context that paints as a document window does,
    // the preview included, and with the version texts as the save command
    // sets them (the one read becomes the previous one), it is the same file.
    std::memcpy(d->previous_version, d->saved_version, sizeof d->previous_version);
    d->output_kind = OUT_SCREEN;
    draw_default_callbacks(&d->draw);
    EXPECT_TRUE(write(d) == b);
}

}  // namespace

namespace {

// The gradient block of the sample's star (the only one of the document).
std::vector<uint8_t> gradient_block(const DocContext* d)
{
    for (const DocObject* o = d->first_object; o; o = o->next) {
        const int at = module_data_find(o->module_data, GRAD_DATA_ID);
        if (at >= 0) return std::vector<uint8_t>(o->module_data->items[at].data,
                                                 o->module_data->items[at].data + o->module_data->items[at].size);
    }
    return {};
}

TEST_F(DocSample, AGradientBlockIsSavedAndReadBackByteForByte)
{
    DocContext* sample = docsample_new();
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(docsample_add_gradient(sample), 0);
    const std::vector<uint8_t> block = gradient_block(sample);
    ASSERT_EQ(block.size(), size_t(GRAD_HEADER_SIZE + 3 * GRAD_STOP_SIZE));
    const std::string path = temp + "/verlauf.mor";
    ASSERT_EQ(doc_save(sample, path.c_str(), DOC_MODE_CURRENT), 1);
    docsample_free(sample);
    const std::string saved = test_files::slurp(path);
    int rc = 0;
    DocContext* d = read(Bytes(saved.begin(), saved.end()), 0, &rc);
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(gradient_block(d), block);
    GradWork w;
    ASSERT_EQ(grad_parse_block(block.data(), int32_t(block.size()), &w), 0);
    EXPECT_EQ(w.count(), 3);
}

}  // namespace
