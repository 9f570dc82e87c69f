// The properties dialog of a dimension line (140) in a document window on
// the headless toolkit: coordinates in the document's unit, "Standard",
// applying to all dimensions, the binding boxes with and without a pin
// list, cancel, and the defaults saved to section "Measurements" (read
// back by Python's configparser) and loaded again.
#include "../../support/ui_session.h"
#include "../../support/need_tool.h"
#include "../../support/run_tool.h"

#include "core/ini.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "tools/meas.h"
#include "tools/measdlg.h"
#include "tools/measset.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Tests put elements straight into the set's list, without an undo step, and then drive one dialog
// for one of them. The undo counts they compare therefore hold only what the dialog itself adds.
class MeasDialog : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ini = root + "/morvek.ini";
        // The dialog's button for saving defaults writes to this path, and
        // DefaultsAreSavedAndReadBack opens the same file from Python.
        ASSERT_EQ(ini_set_file(ini.c_str()), 0);
        ASSERT_EQ(meas_init(), 0);
        d = new_doc();
        // A failed ASSERT leaves SetUp at once and the test body is not run, so the next line
        // never goes through a null document.
        ASSERT_NE(d, nullptr);
        set = d->measurements;
        ASSERT_NE(set, nullptr);
    }
    void TearDown() override
    {
        meas_exit();
        UiSession::TearDown();
        ini_free_file();
    }
    CMeasurementElement* element(double x0, double y0, double x1, double y1)
    {
        // NewElement fills in the set's defaults, such as a font height of 3, so a test assigns
        // only what it needs to differ. The tests never free the element; the list keeps the
        // pointer.
        CMeasurementElement* e = set->NewElement();
        e->startX = x0, e->startY = y0, e->endX = x1, e->endY = y1;
        set->list->items.push_back(e);
        return e;
    }
    // Runs the dialog with the steps; its answer.
    int run(CMeasurementElement* e, std::function<void(WINDOW)> steps)
    {
        // The dialog returns only once it is closed, so the steps are queued before it opens and
        // have to end with a click on control 1 (OK, answer 1) or 2 (cancel, answer 0).
        xvt_headless_push_step(std::move(steps));
        return meas_properties_dialog(d, set, e);
    }
    // Reads the field's title as a number, at the precision the field shows. Text that is no
    // number gives 0, so tests that care about the exact text compare the string instead.
    static double number(WINDOW w, int id)
    {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(w, id), buf, sizeof buf);
        return std::atof(buf);
    }
    // A document without an undo record counts as zero steps.
    int undo_steps() const { return d->undo ? d->undo->count : 0; }

    DocContext* d = nullptr;
    CMeasurements* set = nullptr;
    std::string ini;
};

TEST_F(MeasDialog, CoordinatesShowInTheDocumentsUnit)
{
    set->unitFactor = 1 / 25.4;  // inch
    // The fields show millimetres times unitFactor: 25.4 / 25.4 = 1 for the start and 76.2 / 25.4
    // = 3 for the end. On OK the typed 2 goes the other way, 2 * 25.4 = 50.8 mm.
    CMeasurementElement* e = element(25.4, 0, 76.2, 0);
    const int steps = undo_steps();
    EXPECT_EQ(run(e,
                  [&](WINDOW w) {
                      EXPECT_NEAR(number(w, 1059), 1, 1e-9);
                      EXPECT_NEAR(number(w, 1062), 3, 1e-9);
                      xvt_headless_type_id(w, 1059, "2");
                      xvt_headless_click_id(w, 1);
                  }),
              1);
    EXPECT_NEAR(e->startX, 50.8, 1e-9);
    EXPECT_NEAR(e->endX, 76.2, 1e-9);
    EXPECT_EQ(undo_steps(), steps + 1) << "one undo step";
}

TEST_F(MeasDialog, StandardZeroesTheDisplacementsOnly)
{
    CMeasurementElement* e = element(10, 20, 110, 20);
    e->lineShift = 12, e->textShiftX = 3, e->textShiftY = -4;
    run(e, [&](WINDOW w) {
        // The fields have to show the zeros straight after this click, before OK is pressed.
        xvt_headless_click_id(w, 1061);
        EXPECT_EQ(number(w, 1065), 0);
        EXPECT_EQ(number(w, 1066), 0);
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(e->lineShift, 0);
    EXPECT_EQ(e->textShiftX, 0);
    EXPECT_EQ(e->textShiftY, 0);
    EXPECT_EQ(e->startX, 10) << "the anchor points stay";
    EXPECT_EQ(e->endY, 20);
}

TEST_F(MeasDialog, ApplyToAllCarriesHeightShiftFontAndScaleOnly)
{
    CMeasurementElement* a = element(0, 0, 50, 0);
    CMeasurementElement* b = element(0, 30, 80, 30);
    // These values differ both from the defaults and from what is typed for a below, so a value
    // carried over by mistake would show.
    b->arrowHeight = 7, b->digits = 1, b->text = "eigen", b->lineShift = 2;
    // Without this flag computing the element would replace "eigen" by its measured length, and
    // the check on the text would say nothing about the dialog.
    b->flags |= MEAS_MANUAL_TEXT;
    run(a, [&](WINDOW w) {
        xvt_headless_type_id(w, 1003, "9");
        xvt_headless_type_id(w, 1065, "15");
        xvt_headless_type_id(w, 1006, "5");
        xvt_headless_click_id(w, 1056);  // scale when plotting
        xvt_headless_click_id(w, 1053);  // apply to all
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(b->fontHeight, 9);
    EXPECT_EQ(b->lineShift, 15);
    EXPECT_TRUE(b->flags & MEAS_SCALE_PLOT);
    EXPECT_EQ(b->fontName, a->fontName);
    EXPECT_EQ(b->arrowHeight, 7) << "own arrows";
    EXPECT_EQ(b->digits, 1) << "own digits";
    EXPECT_EQ(b->text, "eigen") << "own text";
    // The typed 5 reached a while b still has 7, so the field was taken and merely not passed on.
    EXPECT_EQ(a->arrowHeight, 5);
}

TEST_F(MeasDialog, WithoutPinsTheBindingBoxesAreOffAndTheBindingStays)
{
    CMeasurementElement* e = element(0, 0, 50, 0);
    e->binding = MEAS_BOUND_END;
    ASSERT_EQ(set->pins, nullptr);
    run(e, [&](WINDOW w) {
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(w, 1068)));
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(w, 1069)));
        // The box is unchecked although the element is bound at its end. OK must therefore not
        // take the binding from the boxes when there is no pin list, or the bit would be lost.
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1069)));
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(e->binding, uint32_t(MEAS_BOUND_END)) << "OK keeps the binding without a pin list";
}

TEST_F(MeasDialog, WithPinsOnlyTheBoundEndIsChecked)
{
    // The entry's last two numbers match the element's end (50, 0), and no entry has its start (0,
    // 0). That is why only the end's box is enabled.
    CObjectPinPointsInfoArray pins = {{0, 0, 1, 50, 0}};
    set->pins = &pins;
    d->view.scale_x = 2;
    CMeasurementElement* e = element(0, 0, 50, 0);
    e->binding = MEAS_BOUND_END;
    run(e, [&](WINDOW w) {
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(w, 1068)));
        EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(w, 1069)));
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1069)));
        xvt_headless_click_id(w, 1069);  // unbind
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(e->binding, 0u);
    // The array is local to this test, so the set must let go of it before the test returns;
    // TearDown would otherwise work with a dangling pointer.
    set->pins = nullptr;
}

TEST_F(MeasDialog, CancelChangesNothing)
{
    CMeasurementElement* e = element(0, 0, 50, 0);
    const int steps = undo_steps();
    EXPECT_EQ(run(e,
                  [&](WINDOW w) {
                      // A real change is typed first, since cancelling an untouched dialog would
                      // leave the height at 3 in any case.
                      xvt_headless_type_id(w, 1003, "20");
                      xvt_headless_click_id(w, 2);
                  }),
              0);
    EXPECT_EQ(e->fontHeight, 3);
    EXPECT_EQ(undo_steps(), steps);
}

TEST_F(MeasDialog, AHeightOutsideItsRangeIsRefused)
{
    CMeasurementElement* e = element(0, 0, 50, 0);
    run(e, [&](WINDOW w) {
        xvt_headless_type_id(w, 1003, "500");
        // The refusal message appears during the click on OK and needs its answer already waiting,
        // so the answer is queued first.
        xvt_headless_push_answer(1);
        xvt_headless_click_id(w, 1);
        EXPECT_TRUE(xvt_vobj_is_valid(w)) << "the dialog stays open";
        xvt_headless_type_id(w, 1003, "8");
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(e->fontHeight, 8);
}

TEST_F(MeasDialog, DefaultsAreSavedAndReadBack)
{
    CMeasurementElement* e = element(0, 0, 50, 0);
    run(e, [&](WINDOW w) {
        xvt_headless_type_id(w, 1003, "4.5");
        xvt_headless_type_id(w, 1006, "2");
        xvt_headless_type_id(w, 1007, "8");
        xvt_headless_type_id(w, 1005, "1");
        xvt_headless_click_id(w, 1057);  // scale when printing
        xvt_headless_click_id(w, 1058);  // "Speichern"
        // The dialog is left by cancel on purpose: the defaults are written by the save button
        // alone and do not depend on OK.
        xvt_headless_click_id(w, 2);
    });
    NEED_TOOL(run_tool::on_path("python3"), "python3");
    int status = 0;
    // strict=False lets repeated keys pass, and optionxform=str stops configparser from lowering
    // the case, so the keys must be spelled exactly as asked for. The numbers go through int and
    // float, so 4.5 and 4.500 are equal here, but the digit count is compared as text.
    const std::string out = run_tool::run_output(
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(strict=False); c.optionxform=str;"
        " c.read(sys.argv[1]); s=c['Measurements']; print(int(s['DefaultFlags']), float(s['DefaultFontHeight']),"
        " float(s['DefaultArrowHeight']), float(s['DefaultArrowWidth']), s['DefaultFractionalDigits'])\" " +
            run_tool::shell_quoted(ini),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "4 4.5 2.0 8.0 1\n");
    // This set never saw the dialog, so the values it loads can only have come through the
    // settings.
    CMeasurements fresh;
    fresh.LoadDefaults();
    EXPECT_EQ(fresh.defaultFontHeight, 4.5);
    EXPECT_EQ(fresh.defaultArrowWidth, 8);
    EXPECT_EQ(fresh.defaultDigits, 1);
    EXPECT_EQ(fresh.defaultFlags, uint32_t(MEAS_SCALE_PRINT));
    // "Laden" in a later dialog shows them.
    CMeasurementElement* f = element(0, 10, 50, 10);
    run(f, [&](WINDOW w) {
        xvt_headless_click_id(w, 1055);
        EXPECT_EQ(number(w, 1003), 4.5);
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 1057)));
        xvt_headless_click_id(w, 1);
    });
    // Nothing was typed in this dialog, so loaded defaults have to count as changes that OK
    // carries to the element.
    EXPECT_EQ(f->fontHeight, 4.5);
    EXPECT_EQ(f->digits, 1);
}

// The dialog changes only what the user changed: OK after a new digit
// count keeps a font this machine lacks, every coordinate and shift whole
// (the fields show three decimals), and the fields show their values with
// the trailing zeros dropped ("0", not "0."). A sweep of generated values.
TEST_F(MeasDialog, OkChangesOnlyWhatTheUserChanged)
{
    // The fixed seed gives the same values in every run, so a failing round can be repeated. The
    // unsigned multiplication wraps modulo 2^32, which the generator relies on.
    uint32_t seed = 146;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The first part is a multiple of 0.001 from -1000 to 1000, the second adds at most 996 *
        // 1e-7 = 0.0000996. The sum usually has digits below the three decimals shown, so a value
        // read back from its field would differ.
        return double((seed >> 8) % 2000001) / 1000.0 - 1000.0 + double((seed >> 4) % 997) * 1e-7;
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // C++ leaves open in which order the four calls run. That does no harm, as the checks
        // compare with a copy of the element and not with a fixed sequence.
        CMeasurementElement* e = element(next(), next(), next(), next());
        e->fontName = "Keine Solche Schrift";
        e->lineShift = round == 0 ? 0 : next();
        // In round 0 both text shifts round to zero at three decimals: 0.0004 must show as "0" and
        // -0.0004 must not show as "-0", while the element keeps the small values.
        e->textShiftX = round == 0 ? 0.0004 : next();
        e->textShiftY = round == 0 ? -0.0004 : next();
        const CMeasurementElement before = *e;
        run(e, [&](WINDOW w) {
            char text[64] = "";
            xvt_vobj_get_title(xvt_win_get_ctl(w, 1052), text, sizeof text);
            EXPECT_STREQ(text, "Keine Solche Schrift") << "the missing font is shown, not another";
            if (round == 0) {
                for (int id : {1065, 1066, 1067}) {
                    xvt_vobj_get_title(xvt_win_get_ctl(w, id), text, sizeof text);
                    EXPECT_STREQ(text, "0") << "field " << id;
                }
                xvt_vobj_get_title(xvt_win_get_ctl(w, 1003), text, sizeof text);
                EXPECT_STREQ(text, "3");
            }
            // One real change makes OK write to the element; the default digit count is 3.
            xvt_headless_type_id(w, 1005, "1");
            xvt_headless_click_id(w, 1);
        });
        EXPECT_EQ(e->digits, 1);
        EXPECT_EQ(e->fontName, before.fontName);
        EXPECT_EQ(e->startX, before.startX);
        EXPECT_EQ(e->startY, before.startY);
        EXPECT_EQ(e->endX, before.endX);
        EXPECT_EQ(e->endY, before.endY);
        EXPECT_EQ(e->lineShift, before.lineShift);
        EXPECT_EQ(e->textShiftX, before.textShiftX);
        EXPECT_EQ(e->textShiftY, before.textShiftY);
        EXPECT_EQ(e->fontHeight, before.fontHeight);
        EXPECT_EQ(e->arrowWidth, before.arrowWidth);
    }
}

// The font manager with the faces installed on this machine, for the
// time of a test.
struct InstalledFaces {
    // As a guard object it calls font_exit even when a failed ASSERT leaves the test early. Tests
    // declare it first, so it is destroyed after their other locals.
    InstalledFaces() { EXPECT_EQ(font_init(), 0); }
    ~InstalledFaces() { font_exit(); }
};

// A face picked in the list replaces the missing font; a value typed
// replaces the one shown.
TEST_F(MeasDialog, APickedFaceAndATypedValueAreTaken)
{
    InstalledFaces faces;
    CMeasurementElement* e = element(10.12345, 0, 60, 0);
    e->fontName = "Keine Solche Schrift";
    std::string picked;
    run(e, [&](WINDOW w) {
        WINDOW list = xvt_win_get_ctl(w, 1052);
        ASSERT_GE(xvt_list_count_all(list), 2) << "no installed face in the list";
        char text[256] = "";
        xvt_list_get_elt(list, 1, text, sizeof text);
        // Which faces exist depends on the machine, so the expected name is read from the list and
        // not written into the test.
        picked = text;
        xvt_headless_select(list, 1);
        xvt_headless_type_id(w, 1059, "10.5");
        xvt_headless_click_id(w, 1);
    });
    EXPECT_EQ(e->fontName, picked);
    EXPECT_EQ(e->startX, 10.5);
}

// New dimensions name an installed face: for the default "Arial" that
// this machine may lack, the face the system draws for it.
TEST_F(MeasDialog, NewDimensionsNameAnInstalledFace)
{
    InstalledFaces faces;
    CMeasurements fresh;
    fresh.LoadDefaults();
    EXPECT_EQ(fresh.defaultFontName, "Arial") << "the stored default stays as it is";
    FontDir dir{};
    ASSERT_EQ(font_dir_get(0, "TrueType", &dir, 0), 0);
    CMeasurementElement e(&fresh);
    EXPECT_EQ(font_dir_find_font(&dir, e.fontName.c_str(), nullptr), 0) << e.fontName << " is not installed";
    // A name that is already installed maps to itself, so applying the substitution twice changes
    // nothing.
    EXPECT_EQ(meas_installed_face(e.fontName), e.fontName);
}

}  // namespace
