// The job label: placeholders of the label document's texts filled in from
// the plotted document, with the lines' character counts and the format
// runs following the changes; and the label cut once at the media origin
// of a job, whose settings stay as they were.
#include "core/sysutil.h"
#include "plot/legend.h"
#include "plot/plot.h"
#include "text/text.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text object with one line record per line and a run starting at each
// given offset.
DocObject* text_object(const std::string& s, const std::vector<int>& run_starts)
{
    auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    o->type = OBJ_TEXT;
    o->height = 10;
    o->width_factor = 1;
    ObjTextTail& t = o->tail.text;
    t.text = static_cast<char*>(std::calloc(s.size() + 1, 1));
    std::memcpy(t.text, s.data(), s.size());
    int lines = 1;
    for (char c : s) lines += c == '\r';
    t.line_capacity = lines + 5;
    t.lines = static_cast<TextLine*>(std::calloc(size_t(t.line_capacity), sizeof(TextLine)));
    t.line_count = lines;
    size_t from = 0;
    for (int i = 0; i < lines; ++i) {
        size_t cr = s.find('\r', from);
        if (cr == std::string::npos) cr = s.size();
        t.lines[i].chars = int32_t(cr - from);
        from = cr + 2;
    }
    t.run_capacity = int32_t(run_starts.size()) + 5;
    t.runs = static_cast<TextAttr*>(std::calloc(size_t(t.run_capacity), sizeof(TextAttr)));
    t.run_count = int32_t(run_starts.size());
    for (size_t i = 0; i < run_starts.size(); ++i) {
        std::strcpy(t.runs[i].font_name, "NOFONT");
        t.runs[i].size_factor = 1;
        t.runs[i].width_factor = 1;
        t.runs[i].start = run_starts[i];
    }
    return o;
}

void free_object(DocObject* o)
{
    ObjTextTail& t = o->tail.text;
    std::free(t.text);
    std::free(t.lines);
    std::free(t.runs);
    std::free(o);
}

class LegendFill : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::strcpy(source.title, "Tafel@N");
        std::strcpy(source.creator, "Meier");
        std::strcpy(source.created, "01.02.2026");
        for (int i = 0; i < DOC_INFO_TEXTS; ++i) source.info_texts[i] = nullptr;
        info3[0] = 0;
        std::strcpy(info3, "Kunde Müller");
        source.info_texts[2] = info3;
        kept_scale = plot_job().params.scale;
        plot_job().params.scale = 2.5;
    }
    void TearDown() override { plot_job().params.scale = kept_scale; }
    // The text after filling.
    std::string filled(DocObject* o)
    {
        label.first_object = o;
        EXPECT_EQ(plot_legend_fill(&label, &source), 0);
        label.first_object = nullptr;
        return o->tail.text.text;
    }
    DocRecord source{};
    DocRecord label{};
    char info3[64];
    double kept_scale = 1;
};

TEST_F(LegendFill, PlaceholdersAreReplaced)
{
    std::string muller = "Kunde Müller";
    sys_ansi_to_oem(muller.data());
    struct Case {
        const char* text;
        std::string want;
    };
    const Case cases[] = {
        {"a@@b", "a@b"},
        {"@@N", "@N"},
        {"x@xy", "xy"},
        {"Ende@", "Ende"},
        {"@9!", "!"},
        {"@b/@d", "Meier/01.02.2026"},
        {"M=@M", "M=2.50"},
        {"@3|@4|", muller + "||"},
        {"Name: @n", "Name: Tafel@N"},  // an "@" of an inserted text is not read
        {"@I.", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DocObject* o = text_object(c.text, {});
        EXPECT_EQ(filled(o), c.want);
        free_object(o);
    }
}

TEST_F(LegendFill, TodayComesInTheLocalesShortForm)
{
    DocObject* o = text_object("@S", {});
    const std::string s = filled(o);
    free_object(o);
    EXPECT_GE(s.size(), 6u) << s;
    EXPECT_EQ(s.find('@'), std::string::npos);
}

TEST_F(LegendFill, LinesAndRunsFollowTheChange)
{
    // "@N" (2 characters) becomes "Tafel@N" (7): +5 on the second line; the
    // runs at 4 and 9 (before it, and at it) stay, the run at 12 (behind
    // it) moves.
    DocObject* o = text_object("Kopf\r\nam @N ende", {0, 9, 12});
    EXPECT_EQ(filled(o), "Kopf\r\nam Tafel@N ende");
    const ObjTextTail& t = o->tail.text;
    EXPECT_EQ(t.lines[0].chars, 4);
    EXPECT_EQ(t.lines[1].chars, 10 + 5);
    EXPECT_EQ(t.runs[0].start, 0);
    EXPECT_EQ(t.runs[1].start, 9);
    EXPECT_EQ(t.runs[2].start, 12 + 5);
    free_object(o);
}

TEST_F(LegendFill, ATextGrowsBeyondTheOldLimit)
{
    std::string big(300, 'a');
    std::strcpy(source.title, big.c_str());
    std::string text;
    for (int i = 0; i < 10; ++i) text += "@N ";
    DocObject* o = text_object(text, {});
    const std::string s = filled(o);
    EXPECT_EQ(s.size(), 10 * 301u);
    free_object(o);
}

}  // namespace
