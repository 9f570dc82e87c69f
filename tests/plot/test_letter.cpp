// The letter-command writers (languages 13, 18 and 24, and language 35's
// feed): coordinates after the pen strings or the letters, the feeds, and
// language 13's plot area read from its eight-number status answer.
#include "plot/drivers/letter.h"
#include "dialect_fixture.h"

namespace {

// Positions come out multiplied by 40 in these languages, so move(10, 5) is sent as 400,200.
class Letter : public DialectTest {
  protected:
    // Both pen strings begin with a semicolon, which is why ";U" and ";D" stand in the middle of
    // the expected bytes.
    void letter_lang(int language) { lang(language, "STRPENUP=\";U\"\nSTRPENDOWN=\";D\""); }
};

TEST_F(Letter, CoordinatesFollowThePenStringsOrTheLetters)
{
    struct {
        int language;
        const char* bytes;
    } cases[] = {
        // Two draws in a row send the pen-down string once.
        {13, ",400,200;D,440,200,440,240,440,240;U,0,0"},
        {18, ",400,200;D,440,200,440,240,440,240;U,0,0"},
        // Language 24 sends every draw, also to the same point.
        {24, "M400,200;DD440,200D440,240D440,240;UM0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        letter_lang(c.language);
        // Starting with the pen up keeps the pen-up string out of the first move: the bytes begin
        // with ",400,200" and not with ";U".
        plot_job().output.pen_down = 0;
        move(10, 5);
        draw(11, 5);
        draw(11, 6);
        // The repeated point shows the difference between a skipped pen string and a skipped draw:
        // 440,240 is sent twice, but ";D" appears once.
        draw(11, 6);
        move(0, 0);
        EXPECT_EQ(take(), c.bytes);
    }
}

TEST_F(Letter, FeedsOfEachLanguageAndOfLanguage35)
{
    struct {
        int language;
        const char* bytes;
    } cases[] = {
        {13, ";U F 4956 "},
        {18, ";U,4956,0 O "},
        {24, ";UF4956"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        letter_lang(c.language);
        // With the pen down, each feed has to lift it first, hence the leading ";U". The distance
        // 123.9 times 40 gives 4956.
        plot_job().output.pen_down = 1;
        EXPECT_EQ(plot_job().hooks.drv_segment_end(&ctx, 0, 0, 123.9), 1);
        EXPECT_EQ(take(), c.bytes);
    }
    // The plain point writer of language 35 feeds as 18 does.
    const PlotLanguage* row35 = drv_find_language(35, nullptr);
    ASSERT_NE(row35, nullptr);
    // The table row is compared first, then the hook in the running job, so choosing language 35
    // must carry the row's function over unchanged.
    EXPECT_EQ(row35->hooks.drv_segment_end, drv18_segment_end);
    letter_lang(35);
    plot_job().output.pen_down = 1;
    EXPECT_EQ(plot_job().hooks.drv_segment_end, drv18_segment_end);
    plot_job().hooks.drv_segment_end(&ctx, 0, 0, 10);
    EXPECT_EQ(take(), ";U,400,0 O ");
}

// The last four numbers are divided by 40: 400,400,4400,40000 gives left and bottom 10, right 110
// and top 1000. The right edge is capped at the set width, so 40000 (1000) becomes 500, while the
// top may exceed the set height.
TEST_F(Letter, TheStatusAnswerGivesTheArea)
{
    struct {
        const char* name;
        const char* answer;
        DRect want;
        bool message;
    } cases[] = {
        {"the last four of eight", "A0,0,0,0,0,0,40000,20000\r", {500, 0, 0, 500}, false},
        {"any first character", "71,2,3,4,400,400,20000,40000\r", {1000, 10, 10, 500}, false},
        {"a narrow device keeps its width", "  9, 9, 9, 9, 400, 400, 4400, 40000", {1000, 10, 10, 110}, false},
        {"a field that does not read keeps 0", "A1,2,3,4,400,x,9,9", {700, 0, 0, 500}, false},
        {"an empty answer", "", {700, 0, 0, 500}, false},
        {"four numbers only", "A0,0,40000,20000", {700, 0, 0, 500}, false},
        {"no answer", nullptr, {700, 0, 0, 500}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        letter_lang(13);
        // These two values are the area when the answer gives no usable four numbers. One
        // unreadable field is enough: with "400,x,9,9" even the readable 400 is dropped and left
        // stays 0.
        plot_job().settings.width = 500;
        plot_job().settings.height = 700;
        answer(c.answer);
        messages();
        DRect r{};
        EXPECT_EQ(plot_job().hooks.drv_query_area(&r), 1);
        EXPECT_AREA(r, c.want.top, c.want.left, c.want.bottom, c.want.right);
        EXPECT_EQ(take(), "Z ;:ER @");
        // The port must be closed as often as it was opened, also when no answer came.
        EXPECT_EQ(closed_, opened_);
        EXPECT_TRUE(asked_about_area(messages(), c.message));
    }
}

}  // namespace
