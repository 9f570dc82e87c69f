// The expression evaluator and the calculator edit fields: results, the
// messages of bad input, bounded evaluation of deep or long input, and the
// letters that stand for page, margin and selection positions.
#include "core/calc.h"
#include "core/calcedit.h"

#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets its own headless toolkit session, so messages can be read back and questions
// answered without a window. The source of document values is set without any handle, so TearDown
// resets it to keep one test's callback from reaching the next.
class Calc : public ::testing::Test {
  protected:
    void SetUp() override { xvt_headless_open(800, 600); }
    void TearDown() override
    {
        calc_edit_set_doc_values(nullptr);
        xvt_headless_close();
    }

    // The messages shown since the last call.
    static std::vector<std::string> shown()
    {
        // The texts are copied out before the clear, so a second call in a row returns an empty
        // list. Called for its effect alone, it discards what earlier steps left.
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown()) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }
};

TEST_F(Calc, ResultsOfTheGrammar)
{
    // Some results pin down binding order. Powers group from the left: 2^3^2 is (2^3)^2 = 64, not
    // 2^9 = 512. A leading minus binds before the factorial: -3! gives 1, not -6. A fraction is
    // cut before the factorial: 2.7! is 2! = 2, where rounding would give 6.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"2+3*4=", "14"},
        {"(2+3)*4=", "20"},
        {"2^3^2", "64"},
        {"10-4-3", "3"},
        {"-2*3", "-6"},
        {"2*-3", "-6"},
        {"5--3", "8"},
        {"1,5+1", "2.5"},
        {"7 =", "7"},
        {"=", "="},
        {"", ""},
        {"3!", "6"},
        {"0!", "1"},
        {"2.7!", "2"},
        {"-3!", "1"},
        {"+", "0"},
        {"1/4", "0.25"},
        {"((1+2))*(3)", "9"},
        {"(1)+(2)", "3"},
        {"2.5*2", "5"},
        {"100/3", "33.333333"},
        {"(((2)))*((1)+(2))", "6"},
        // After ")" or "!" a "-" subtracts.
        {"(2)-1=", "1"},
        {"3!-1", "5"},
        {"(4)--1", "5"},

    };
    for (const auto& c : cases) {
        // Starting from an error code proves that success is written to the variable, not just
        // left there.
        CalcError e = CALC_ERR_SYNTAX;
        EXPECT_EQ(CFL_Calc().Calculate(c.in, &e), c.out) << c.in;
        EXPECT_EQ(e, CALC_OK) << c.in;
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(Calc, BadInputIsReportedAndGivesAnEmptyResult)
{
    // A closing "=" must be the very last character: "7 =" passes in the grammar test, while "7= "
    // fails here. A bracket straight after a number does not multiply.
    const struct {
        const char* in;
        CalcError error;
        const char* message;
    } cases[] = {
        {"4/0", CALC_ERR_DIVISION, "Divizion by zero!"},      {"1.2.3", CALC_ERR_DOTS, "Multiple decimal dots!"},
        {"(2+3", CALC_ERR_BRACKETS, "Brackets disbalanced!"}, {"2a", CALC_ERR_SYNTAX, "Error in expression!"},
        {"2(3)", CALC_ERR_SYNTAX, "Error in expression!"},    
        {"7= ", CALC_ERR_SYNTAX, "Error in expression!"},     {"2+", CALC_ERR_SYNTAX, "Error in expression!"},
    };
    for (const auto& c : cases) {
        CalcError e = CALC_OK;
        EXPECT_EQ(CFL_Calc().Calculate(c.in, &e), "") << c.in;
        EXPECT_EQ(e, c.error) << c.in;
        // Reading also clears, so each input must produce exactly one message of its own.
        EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.in;
    }
}

// Deep nesting and over-long input are errors like any other: no stack
// overflow, no endless work.
TEST_F(Calc, DeepAndLongInputIsAnErrorNotACrash)
{
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string long_sum = [] {
        std::string s = "1";
        for (int i = 0; i < 400; ++i) s += "+1";
        return s;
    }();
    // This sum has 201 characters and must still work, while the 801 characters of long_sum are
    // refused.
    const std::string within = [] {
        std::string s = "1";
        for (int i = 0; i < 100; ++i) s += "+1";
        return s;
    }();
    for (const std::string& in : {deep, long_sum, std::string(5000, '1')}) {
        CalcError e = CALC_OK;
        EXPECT_EQ(CFL_Calc().Calculate(in, &e), "");
        EXPECT_EQ(e, CALC_ERR_SYNTAX);
    }
    shown();
    EXPECT_EQ(CFL_Calc().Calculate(within), "101");
    EXPECT_EQ(CFL_Calc().Calculate(std::string(60, '(') + "2" + std::string(60, ')') + "*3"), "6");
}

// A factorial from 1000 on asks first; declined it is cancelled, confirmed
// it ends at once with the overflowed value.
TEST_F(Calc, LongFactorialAsksFirst)
{
    // The answer is queued first because the question comes up inside Calculate. Here 2 declines
    // and 1 confirms.
    xvt_headless_push_answer(2);
    CalcError e = CALC_OK;
    EXPECT_EQ(CFL_Calc().Calculate("1000!", &e), "");
    EXPECT_EQ(e, CALC_ERR_CANCELLED);
    std::vector<std::string> s = shown();
    // The question itself is recorded too, so the cancel message is the second entry.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], "Operation canceled by the user!");
    xvt_headless_push_answer(1);
    EXPECT_EQ(CFL_Calc().Calculate("1000!"), "inf");
    xvt_headless_push_answer(1);
    // Multiplying through every factor would take 10^12 steps, so this relies on the evaluation
    // stopping early.
    EXPECT_EQ(CFL_Calc().Calculate("1000000000000!"), "inf");
}

// ------------------------------------------------------------ fields

CalcDocValues g_values;
// The callback receives no user data, so the current case reaches it through g_values.
int values(DocContext*, CalcDocValues* out)
{
    *out = g_values;
    return 0;
}

TEST_F(Calc, LettersStandForPagePositions)
{
    calc_edit_set_doc_values(values);
    CalcDocValues a4;
    a4.page_width = 210;
    a4.page_height = 297;
    a4.margin_left = a4.margin_right = a4.margin_top = a4.margin_bottom = 10;
    CalcDocValues selected = a4;
    selected.has_selection = true;
    selected.sel_left = 20;
    selected.sel_right = 70;
    selected.sel_bottom = 30;
    selected.sel_top = 100;
    CalcDocValues text = selected;
    text.single_text = true;
    text.text_y = 90;

    DocRecord doc{};
    CCalcEditMorvek* x = calc_edit_create(3, NULL_WIN, CALC_EDIT_X);
    CCalcEditMorvek* y = calc_edit_create(4, NULL_WIN, CALC_EDIT_Y);
    CCalcEditMorvek* size = calc_edit_create(6, NULL_WIN, CALC_EDIT_WIDTH);
    // With the selection 50 wide, R is 210 - 10 - 50 = 150, S is 10 - 50 = -40 and C is (210 - 50)
    // / 2 = 80. For single text, T is 297 - 10 - (100 - 90) = 277. Letters that don't apply to a
    // field count as 0, as in L+5 for a width.
    const struct {
        const CalcDocValues* values;
        CCalcEditMorvek* field;
        const char* in;
        const char* out;
    } cases[] = {
        {&a4, x, "L=", "10"},       {&a4, x, "E=", "200"},       {&a4, x, "R=", "10"},
        {&a4, x, "C=", "10"},       {&selected, x, "R=", "150"}, {&selected, x, "S=", "-40"},
        {&selected, x, "C=", "80"}, {&selected, x, "r=", "150"}, {&text, y, "T=", "277"},
        {&a4, y, "B=", "10"},       {&a4, y, "O=", "287"},       {&a4, size, "L+5=", "5"},
        {&a4, x, "2+2=", "4"},      {&a4, x, "H+W+1=", "1"},
    };
    for (const auto& c : cases) {
        // This must be set before evaluating, which fetches the values through the callback.
        g_values = *c.values;
        // The result overwrites the input, so each case works on a fresh copy.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(calc_edit_evaluate(&doc, c.field, buf, sizeof buf), 1) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char buf[16] = "2+2";
    EXPECT_EQ(calc_edit_evaluate(&doc, x, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "2+2") << "without '=' the text stays";
    // The text still has no "=", so the missing document is noticed before that test.
    EXPECT_EQ(calc_edit_evaluate(nullptr, x, buf, sizeof buf), -10);
    EXPECT_EQ(calc_edit_evaluate(&doc, nullptr, buf, sizeof buf), 0);
    char bad[16] = "Q=";
    // The return value 1 means the text was processed, even when it was bad; only the emptied
    // buffer and the message show the error.
    EXPECT_EQ(calc_edit_evaluate(&doc, x, bad, sizeof bad), 1);
    EXPECT_STREQ(bad, "") << "an error empties the field";
    EXPECT_EQ(shown(), std::vector<std::string>{"Error in expression!"});
    for (CCalcEditMorvek* f : {x, y, size}) calc_edit_destroy(f);
}

}  // namespace
