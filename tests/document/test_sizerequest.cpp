// The shared steps of the placement dialogs on the size request: the
// object's box into the request and back, and the callback's answers of a
// dialog whose "setzen" names a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "document/docdialog.h"
#include "document/object.h"
#include "platform/toolkit/headless.h"

namespace {

// "setzen" as a file dialog would answer it: a file and its size.
void choose_file(SizeRequest* rq)
{
    std::snprintf(rq->content, sizeof rq->content, "%s", "/signs/chosen.mor");
    rq->base_width = rq->natural_width = 120;
    rq->height = rq->natural_height = 80;
}

SizeRequest opened_request(const char* content)
{
    SizeRequest rq{};
    std::snprintf(rq.content, sizeof rq.content, "%s", content);
    rq.base_width = 10, rq.height = 20;
    rq.natural_width = 30, rq.natural_height = 40;
    return rq;
}

bool same_file_part(const SizeRequest& a, const SizeRequest& b)
{
    return std::strcmp(a.content, b.content) == 0 && a.base_width == b.base_width && a.height == b.height &&
           a.natural_width == b.natural_width && a.natural_height == b.natural_height;
}

class SizeRequestFile : public ::testing::Test {
  protected:
    void SetUp() override { xvt_headless_open(800, 600); }
    void TearDown() override { xvt_headless_close(); }
};

// OK is refused (the dialog stays open, the message shown) only while no
// file is named and the dialog asks for one; the other codes always let
// the dialog go on.
TEST_F(SizeRequestFile, OkIsRefusedOnlyWithoutAFileThatTheDialogAsksFor)
{
    struct Case {
        const char* content;
        int missing;
        int32_t code;
        int32_t answer;
        size_t messages;
    };
    const Case cases[] = {
        {"", 2048, SR_OK, 1, 1},          {"/signs/a.mor", 2048, SR_OK, 0, 0}, {"", 0, SR_OK, 0, 0},
        {"", 2048, SR_DESTROY, 0, 0},     {"", 2048, SR_CREATED, 0, 0},      {"", 2048, SR_CANCEL, 0, 0},
    };
    for (const Case& c : cases) {
        xvt_headless_clear_shown();
        SizeRequest rq = opened_request(c.content);
        SizeRequestStart start;
        EXPECT_EQ(size_request_file_answer(&rq, c.code, start, choose_file, c.missing), c.answer)
            << "content '" << c.content << "', code " << c.code << ", missing " << c.missing;
        EXPECT_EQ(xvt_headless_shown().size(), c.messages) << "code " << c.code;
    }
}

// A file chosen with "setzen" and then cancelled leaves the request as it
// opened; one confirmed with OK stays.
TEST_F(SizeRequestFile, CancelPutsBackWhatTheDialogOpenedWith)
{
    const SizeRequest opened = opened_request("/signs/old.mor");
    SizeRequest rq = opened;
    SizeRequestStart start;
    EXPECT_EQ(size_request_file_answer(&rq, SR_CREATED, start, choose_file, 2048), 0);
    EXPECT_EQ(size_request_file_answer(&rq, SR_SET, start, choose_file, 2048), 0);
    EXPECT_STREQ(rq.content, "/signs/chosen.mor");
    EXPECT_EQ(rq.natural_width, 120);
    SizeRequest confirmed = rq;
    EXPECT_EQ(size_request_file_answer(&confirmed, SR_OK, start, choose_file, 2048), 0);
    EXPECT_STREQ(confirmed.content, "/signs/chosen.mor");
    EXPECT_EQ(size_request_file_answer(&rq, SR_CANCEL, start, choose_file, 2048), 0);
    EXPECT_TRUE(same_file_part(rq, opened));
}

// The object's place and size into the request and back; an object
// without a width factor shows 100 %.
TEST(SizeRequestBox, TheObjectsBoxGoesIntoTheRequestAndBack)
{
    for (double factor : {0.0, -2.0, 1.5}) {
        DocObject obj{};
        obj.x = 12.5, obj.y = -7.25, obj.width = 40, obj.height = 30, obj.width_factor = factor;
        SizeRequest rq{};
        size_request_take_box(rq, obj);
        EXPECT_EQ(rq.x, 12.5);
        EXPECT_EQ(rq.y, -7.25);
        EXPECT_EQ(rq.base_width, 40);
        EXPECT_EQ(rq.height, 30);
        EXPECT_EQ(rq.factor, factor > 0 ? factor : 1.0) << "factor " << factor;
        rq.x = 1, rq.y = 2, rq.base_width = 3, rq.height = 4, rq.factor = 0.5;
        size_request_give_box(rq, obj);
        EXPECT_EQ(obj.x, 1);
        EXPECT_EQ(obj.y, 2);
        EXPECT_EQ(obj.width, 3);
        EXPECT_EQ(obj.height, 4);
        EXPECT_EQ(obj.width_factor, 0.5);
    }
}

}  // namespace
