// Characters a text cannot hold (its stored code page lacks them), typed in
// the in-place editor and in the text dialog: an en dash is stored as the
// hyphen and the user is told; a character with no near one (the ellipsis)
// is left out, told as well. Once the editor dropped the dash with a beep
// and the dialog saved it as "?", without a word.
#include "tedit_fixture.h"

#include "text/textdlg.h"

#include <string>

using namespace tedit_test;

namespace {

class TeditDash : public TeditSession {
  protected:
    // The texts of the message boxes shown since the last clear.
    static std::string told()
    {
        std::string all;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG && s.rid == 9053) all += s.text + "|";
        return all;
    }
};

TEST_F(TeditDash, TheEditorStoresTheNearestCharacterAndSaysSo)
{
    const struct {
        const char* typed;  // Windows-1252 keys
        const char* buffer;
        const char* told;  // a part of the message
    } cases[] = {
        {"Mo\x96" "Fr", "Mo-Fr\r", "Gespeichert wird stattdessen \x84-\x93"},
        {"\x93" "Eingang\x94", "\"Eingang\"\r", "Gespeichert wird stattdessen \x84\"\x93"},
        {"50\x85", "50\r", "wurde weggelassen"},
        {"Gr\xFC\xDF" "e \x80", "Gr\x81\xE1" "e \xFE\r", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        DocObject* o = add_text("");
        ASSERT_NE(edit(o), nullptr);
        xvt_headless_clear_shown();
        type(k.typed);
        EXPECT_EQ(buffer(), k.buffer);
        if (*k.told)
            EXPECT_NE(told().find(k.told), std::string::npos) << told();
        else
            EXPECT_EQ(told(), "");
        tedit_end(d);
    }
}

TEST_F(TeditDash, TheTextDialogStoresTheNearestCharacterAndSaysSo)
{
    DocObject* o = add_text("Schild");
    sel_add(d, o, 1, 1);
    xvt_headless_clear_shown();
    std::string field;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "Mo\x96" "Fr 9\x96" "18");
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), buf, sizeof buf);
        field = buf;
        xvt_headless_click_id(dlg, 25);
    });
    key(K_ENTER);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_STREQ(o->tail.text.text, "Mo-Fr 9-18");
    EXPECT_EQ(field, "Mo-Fr 9-18") << "the field shows what the text holds";
    EXPECT_NE(told().find("2 Zeichen"), std::string::npos) << told();
}

}  // namespace
