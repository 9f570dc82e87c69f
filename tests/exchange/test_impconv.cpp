// The import conversion: layers per colour, the clean-up of the geometry,
// progress and cancel, and the files it leaves (none).
#include "dxf_text.h"
#include "import_env.h"

#include "core/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dxf_text::line;
using import_test::all_paths;
using import_test::ImportEnv;
using import_test::Path;
using import_test::paths_of;
using import_test::text_of;
// Runs small DXF and HPGL texts through the import conversion and looks at the container it
// returns: layers, colour names, path counts and the box. A job is first built from a written
// input file, then given its type by imp_detect_type, then converted by imp_convert or convert_it;
// options and deliberate damage are set between detection and conversion. The container belongs to
// the test after imp_convert and is freed there, while convert_it passes it on. Several tests end
// by checking that the temporary folder is empty.
const auto dxf = dxf_text::file;

// A closed square of four chained lines of the colour.
std::string square(double x, double y, double size, int colour)
{
    return line(x, y, x + size, y, colour) + line(x + size, y, x + size, y + size, colour) +
           line(x + size, y + size, x, y + size, colour) + line(x, y + size, x, y, colour);
}

class ImpConv : public ImportEnv {};

// The two lines of colour 1 have another colour between them. Without combining, each line keeps a
// layer of its own in file order; with it, the third line joins the first layer although they are
// not neighbours.
TEST_F(ImpConv, ColoursGiveLayersAndEqualOnesMerge)
{
    set_key("DXF_CHECK_COLOR", "1");
    const std::string file = dxf({line(0, 0, 10, 0, 1), line(0, 5, 10, 5, 5), line(0, 10, 10, 10, 1)});
    struct Case {
        const char* combine;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"0", {"(0/0/0/100)", "(100/100/0/0)", "(0/0/0/100)"}},
        {"1", {"(0/0/0/100)", "(100/100/0/0)"}},
    };
    for (const Case& c : cases) {
        set_key("DXF_COMBINE_COLORS", c.combine);
        OutlineContainer* out = nullptr;
        ASSERT_EQ(convert("colours.dxf", file, &out, IMP_TYPE_DXF), 0);
        std::vector<std::string> names;
        for (int i = 0; i < cnta_layer_count(out); ++i) names.push_back(cnta_layer(out, i)->colour.name);
        EXPECT_EQ(names, c.names) << "combine " << c.combine;
        // Only the combined case has two layers; the first then holds both lines of colour 1.
        if (names.size() == 2) {
            EXPECT_EQ(layr_pool_count(cnta_layer(out, 0)), 2);
        }
        cnta_free(out);
    }
}

// The smallest x is 100 and the smallest y is 50, from the same point. Taking them off leaves a
// box of 300 - 100 = 200 by 80 - 50 = 30.
TEST_F(ImpConv, DrawingMovesToTheOrigin)
{
    OutlineContainer* out = nullptr;
    ASSERT_EQ(convert("shift.dxf", dxf({line(100, 50, 300, 80), line(300, 80, 150, 60)}), &out), 0);
    DRect box{};
    ASSERT_EQ(cnta_query(out, CNTAQ_BBOX, &box), 0);
    EXPECT_DOUBLE_EQ(box.left, 0);
    EXPECT_DOUBLE_EQ(box.bottom, 0);
    EXPECT_DOUBLE_EQ(box.right, 200);
    EXPECT_DOUBLE_EQ(box.top, 30);
    cnta_free(out);
}

// The two open lines lie on one axis with the gap between them. At 0.005 they become one path,
// which with the square makes 2; at 0.02 they stay apart and make 3.
TEST_F(ImpConv, OpenPathsJoinWithinTheConnectDistance)
{
    struct Case {
        double gap;
        bool second_layer;  // a closed square of another colour beside
        int layers;
        std::vector<int> paths;  // per layer
    };
    const Case cases[] = {
        {0.005, false, 1, {2}},
        {0.02, false, 1, {3}},
        // With several layers the open paths go into a layer of their own
        // of the same colour, behind the others.
        {0.02, true, 3, {1, 1, 2}},
    };
    set_key("DXF_CHECK_COLOR", "1");
    for (const Case& c : cases) {
        std::vector<std::string> ents = {square(50, 50, 10, 1), line(0, 0, 10, 0, 1), line(10 + c.gap, 0, 20, 0, 1)};
        if (c.second_layer) ents.push_back(square(80, 80, 5, 5));
        OutlineContainer* out = nullptr;
        ASSERT_EQ(convert("join.dxf", dxf(ents), &out), 0);
        ASSERT_EQ(cnta_layer_count(out), c.layers) << c.gap;
        for (int i = 0; i < c.layers; ++i) {
            EXPECT_EQ(layr_pool_count(cnta_layer(out, i)), c.paths[size_t(i)]) << c.gap << " layer " << i << "\n"
                                                                               << text_of(paths_of(cnta_layer(out, i)));
        }
        if (c.second_layer) {
            EXPECT_STREQ(cnta_layer(out, 2)->colour.name, cnta_layer(out, 0)->colour.name);
        }
        cnta_free(out);
    }
}

TEST_F(ImpConv, OneLayerMergesEveryColour)
{
    set_key("DXF_CHECK_COLOR", "1");
    ImportJob job = job_for(write_input("one.dxf", dxf({square(0, 0, 10, 1), square(20, 0, 10, 5)})));
    ASSERT_EQ(imp_detect_type(&job), 0);
    // Set after the detection and before the conversion. The squares have different colours and
    // the colour check is on, so only this flag brings them into one layer.
    job.one_layer = 1;
    OutlineContainer* out = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &out), 0);
    ASSERT_EQ(cnta_layer_count(out), 1);
    EXPECT_EQ(layr_pool_count(cnta_layer(out, 0)), 2);
    cnta_free(out);
}

TEST_F(ImpConv, NoLonePointAtTheEnd)
{
    // The last pen-up move to 800,800 draws nothing, so it must not leave a path of a single
    // point. What remains is the stroke from 0,0 to 400,0 with its two points.
    const auto p = paths("end.plt", "IN;PU0,0;PD400,0;PU800,800;", IMP_TYPE_HPGL);
    ASSERT_EQ(p.size(), 1u) << text_of(p);
    EXPECT_EQ(p[0].size(), 2u);
    // A file without an ENTITIES section gives no layer.
    OutlineContainer* out = nullptr;
    // A drawing without entities is still a success: the result is 0 and there is a container to
    // free, only with no layers in it.
    ASSERT_EQ(convert("empty.dxf", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n", &out, IMP_TYPE_DXF), 0);
    EXPECT_EQ(cnta_layer_count(out), 0);
    cnta_free(out);
    expect_temp_empty();
}

// Counts the calls and answers cancel at the n-th.
struct Progress {
    static int calls;
    static int cancel_at;
    static std::vector<int> seen;
    static int update(ProgressWindow* p)
    {
        seen.push_back(p->percent);
        return ++calls == cancel_at ? 0 : 1;
    }
};
int Progress::calls = 0;
int Progress::cancel_at = 0;
std::vector<int> Progress::seen;

std::string long_hpgl()
{
    std::string s = "IN;SP1;";
    // Each round lifts the pen and draws one upright stroke, which gives 4000 separate paths.
    // Neighbouring strokes are one plotter unit apart and must not be joined, or the count in the
    // progress test fails.
    for (int i = 0; i < 4000; ++i) s += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i) + ",100;\n";
    return s;
}

TEST_F(ImpConv, ProgressRisesToEightyFive)
{
    ImportJob job = job_for(write_input("long.plt", long_hpgl()));
    ASSERT_EQ(imp_detect_type(&job), 0);
    Progress::calls = 0;
    // The call count starts at 0 and only grows, so -1 is never reached and nothing is cancelled.
    Progress::cancel_at = -1;
    Progress::seen.clear();
    job.progress = Progress::update;
    ProgressWindow window{};
    OutlineContainer* out = nullptr;
    ASSERT_EQ(imp_convert(&job, &window, &out), 0);
    ASSERT_FALSE(Progress::seen.empty());
    // Strictly greater: a second call with the same percent would fail too.
    for (size_t i = 1; i < Progress::seen.size(); ++i) EXPECT_GT(Progress::seen[i], Progress::seen[i - 1]);
    EXPECT_EQ(Progress::seen.back(), IMP_PROGRESS_MAX);
    EXPECT_EQ(layr_pool_count(cnta_layer(out, 0)), 4000);
    cnta_free(out);
    expect_temp_empty();
}

TEST_F(ImpConv, CancelReturnsMinusOneAndLeavesNothing)
{
    ImportJob job = job_for(write_input("long.plt", long_hpgl()));
    ASSERT_EQ(imp_detect_type(&job), 0);
    Progress::calls = 0;
    Progress::cancel_at = 10;
    Progress::seen.clear();
    job.progress = Progress::update;
    ProgressWindow window{};
    const int32_t temp_files = sys_temp_count;
    EXPECT_EQ(convert_it(&job, &window), IMP_CONV_CANCELLED);
    // Exactly ten calls show that the conversion stops asking once it has been told to cancel. The
    // input must be long enough to reach the tenth.
    EXPECT_EQ(Progress::calls, 10);
    expect_temp_empty();
    EXPECT_EQ(sys_temp_count, temp_files);
}

TEST_F(ImpConv, FilesAreRemovedAndTheOutputFolderIsCurrent)
{
    ImportJob job = job_for(write_input("a.plt", "IN;PU0,0;PD400,0;"));
    ASSERT_EQ(imp_detect_type(&job), 0);
    OutlineContainer* out = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &out), 0);
    cnta_free(out);
    expect_temp_empty();
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // getcwd gives no slash at the end, while temp has one.
    EXPECT_EQ(std::string(cwd) + "/", temp);
    // The insertion takes the container (without a document it frees it).
    EXPECT_EQ(convert_it(&job, nullptr), 0);
    expect_temp_empty();
}

// The damage is done after a successful detection, so the error comes from the conversion itself.
// The root folder is passed in because a lambda that captures cannot become a function pointer.
TEST_F(ImpConv, FailuresOfSourceAndTarget)
{
    const std::string path = write_input("b.plt", "IN;PU0,0;PD400,0;");
    struct Case {
        const char* what;
        int want;
        void (*spoil)(ImportJob*, const std::string& root);
    };
    const Case cases[] = {
        {"input folder", IMP_CONV_SOURCE,
         [](ImportJob* j, const std::string& root) {
             std::snprintf(j->input.dir.path, sizeof j->input.dir.path, "%s/none", root.c_str());
         }},
        {"input file", IMP_CONV_SOURCE,
         [](ImportJob* j, const std::string&) { std::snprintf(j->input.name, sizeof j->input.name, "none.plt"); }},
        {"data start", IMP_CONV_SOURCE, [](ImportJob* j, const std::string&) { j->detected.data_start = -5; }},
        {"output folder", IMP_CONV_TARGET,
         [](ImportJob* j, const std::string& root) {
             std::snprintf(j->output.dir.path, sizeof j->output.dir.path, "%s/none", root.c_str());
         }},
        {"output name", IMP_CONV_TARGET, [](ImportJob* j, const std::string&) { j->output.name[0] = '\0'; }},
        {"memory", IMP_CONV_TARGET, [](ImportJob*, const std::string&) { imp_test_refuse_memory(true); }},
    };
    for (const Case& c : cases) {
        ImportJob job = job_for(path);
        ASSERT_EQ(imp_detect_type(&job), 0);
        c.spoil(&job, root);
        // A non-null start value that is never dereferenced: it lets the check below prove that a
        // failed conversion sets the pointer to null.
        OutlineContainer* out = reinterpret_cast<OutlineContainer*>(&job);
        EXPECT_EQ(imp_convert(&job, nullptr, &out), c.want) << c.what;
        // Switched off after every case, before the checks, so the refusal cannot reach a later
        // conversion.
        imp_test_refuse_memory(false);
        EXPECT_EQ(out, nullptr) << c.what;
        expect_temp_empty();
    }
}

}  // namespace
