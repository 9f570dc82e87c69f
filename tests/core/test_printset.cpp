// The shared printer settings: the chosen printer stays chosen.
#include "core/printset.h"
#include "tests/support/files.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "platform/print/printers.h"
#include "platform/toolkit/headless.h"

#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What the print system reports in these tests. A test edits it midway to let a queue vanish,
// appear or lose its default mark.
std::vector<SysPrinter> queues;
std::vector<SysPrinter> fake_source()
{
    return queues;
}

// The dialog's answer: the printer the user picks, or cancel.
std::string dialog_pick;
int dialog_calls = 0;
std::string dialog_started_with;
// Stands in for the user. An empty dialog_pick means cancel: 0 is returned and the settings stay
// untouched. Otherwise the picked name and the A3 medium are filled in and 1 is returned.
int fake_dialog(PrinterSettings* s, const std::vector<SysPrinter>&)
{
    ++dialog_calls;
    // Must be noted before the pick overwrites it; tests use it to see which printer was offered
    // first.
    dialog_started_with = s->printer;
    if (dialog_pick.empty()) return 0;
    s->printer = dialog_pick;
    s->options = {{"media", "A3"}};
    return 1;
}

SysPrinter queue(const char* name, bool def, const char* media)
{
    SysPrinter q;
    q.name = name;
    q.is_default = def;
    q.options = {{"media", media}};
    return q;
}

// The printer settings and their two hooks are shared by the process, so they are set before each
// test and put back after it.
class PrintSet : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The default queue has A4 and the other A3, so the medium alone tells whose options were
        // taken.
        queues = {queue("Buero", true, "A4"), queue("Plotter-Raum", false, "A3")};
        dialog_pick.clear();
        dialog_calls = 0;
        sys_printer_set_source(fake_source);
        os_printer_set_dialog(fake_dialog);
        // An empty name forgets the choice and the printer made ready by an earlier test.
        sys_printer_restore("");
    }
    void TearDown() override
    {
        sys_printer_set_source(os_printer_list);
        os_printer_set_dialog(nullptr);
        sys_printer_restore("");
    }
};

}  // namespace

TEST_F(PrintSet, WithoutAChoiceTheDefaultPrinterIsTaken)
{
    // No printer is ready until a set-up has run.
    EXPECT_EQ(sys_printer_dc(), nullptr);
    // With 0 the printer is settled without asking; with 1 the dialog decides.
    EXPECT_EQ(sys_printer_setup(0), 1);
    ASSERT_NE(sys_printer_dc(), nullptr);
    EXPECT_EQ(sys_printer_devnames(), "Buero");
    ASSERT_EQ(sys_printer_devmode().size(), 1u);
    EXPECT_EQ(sys_printer_devmode()[0].second, "A4");

    queues[0].is_default = false;  // no default: the first queue
    // Forgets the printer taken above, so the next set-up has to pick again from the changed
    // queues.
    sys_printer_restore("");
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Buero");

    // A default taken for want of a choice is no choice: the next default
    // follows the system's, also when the one taken before is gone.
    queues = {queue("Plotter-Raum", true, "A3")};
    // Buero no longer exists, yet set-up succeeds: it had been taken as the default, so its loss
    // is not reported as missing.
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum");
    EXPECT_EQ(sys_printer_missing(), "");
    EXPECT_EQ(sys_printer_choice(), "") << "nothing chosen, nothing for the settings file";

    // The print system gone: nothing is ready and nothing named missing.
    queues.clear();
    EXPECT_EQ(sys_printer_setup(0), 0);
    EXPECT_EQ(sys_printer_dc(), nullptr);
    EXPECT_EQ(sys_printer_missing(), "");
    EXPECT_EQ(sys_printer_choice(), "");
}

TEST_F(PrintSet, ChosenPrinterSurvivesReadingTheSettingsAndARestart)
{
    dialog_pick = "Plotter-Raum";
    EXPECT_EQ(sys_printer_setup(1), 1);
    EXPECT_EQ(dialog_started_with, "Buero") << "the dialog starts from the default when nothing is chosen";
    // A set-up without the dialog must keep the chosen printer and not fall back to Buero, which
    // is still the system default.
    EXPECT_EQ(sys_printer_setup(0), 1) << "the settings reader asks for the printer";
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum");
    EXPECT_EQ(sys_printer_devmode()[0].second, "A3");

    // Restart: the name comes back from the settings file.
    std::string stored = sys_printer_choice();
    // Clearing first imitates a new process: only the name survives, not the options picked in the
    // dialog.
    sys_printer_restore("");
    sys_printer_restore(stored);
    // Restoring a name does not make the printer ready; the following set-up does that.
    EXPECT_EQ(sys_printer_dc(), nullptr);
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum");
    EXPECT_EQ(sys_printer_devmode()[0].second, "A3") << "the queue's own options after a restart";

    dialog_pick.clear();
    // A cancelled dialog gives 0 although the stored printer stays in force, so 0 here does not
    // mean that no printer is ready.
    EXPECT_EQ(sys_printer_setup(1), 0);
    EXPECT_EQ(dialog_started_with, "Plotter-Raum");
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum") << "cancel keeps the stored printer";
}

TEST_F(PrintSet, RemovedOrMissingQueues)
{
    // A chosen queue that is gone is no silent switch to the default: the
    // choice stays, no printer is ready, and it is the one missing.
    sys_printer_restore("Alter-Drucker");
    EXPECT_EQ(sys_printer_setup(0), 0);
    EXPECT_EQ(sys_printer_dc(), nullptr);
    EXPECT_EQ(sys_printer_choice(), "Alter-Drucker");
    EXPECT_EQ(sys_printer_missing(), "Alter-Drucker");
    // The set-up dialog starts from the default; a printer chosen there is
    // ready and nothing is missing.
    dialog_pick = "Plotter-Raum";
    EXPECT_EQ(sys_printer_setup(1), 1);
    // The missing Alter-Drucker cannot be offered, so the dialog falls back to the default queue.
    EXPECT_EQ(dialog_started_with, "Buero");
    EXPECT_EQ(sys_printer_missing(), "");
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum");
    // The queue comes back: the choice is ready again.
    sys_printer_restore("Alter-Drucker");
    EXPECT_EQ(sys_printer_setup(0), 0);
    // Added without the default mark, so it can be taken only because its name matches the
    // restored choice.
    queues.push_back(queue("Alter-Drucker", false, "A3"));
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Alter-Drucker");
    EXPECT_EQ(sys_printer_missing(), "");

    sys_printer_restore("Plotter-Raum");
    queues.clear();
    EXPECT_EQ(sys_printer_setup(0), 0);
    EXPECT_EQ(sys_printer_dc(), nullptr);
    EXPECT_EQ(sys_printer_choice(), "Plotter-Raum") << "no queues at all: the choice waits for them";
    // Compare the start of this test: a name counts as missing only while other queues are
    // present.
    EXPECT_EQ(sys_printer_missing(), "") << "a print system without queues misses nothing by name";

    os_printer_set_dialog(nullptr);
    // Without a dialog, and with the queue list still empty, an interactive set-up reports 0.
    EXPECT_EQ(sys_printer_setup(1), 0);
}

TEST(PrintSetSystem, UnreachablePrintSystemGivesNoQueues)
{
    const char* old = std::getenv("CUPS_SERVER");
    // Copied because the pointer from getenv may no longer hold the old text once setenv changes
    // the variable.
    std::string keep = old ? old : "";
    // The CUPS library takes its server from this variable; a socket path that does not exist
    // makes it unreachable.
    setenv("CUPS_SERVER", "/nonexistent/morvek-test/cups.sock", 1);
    EXPECT_TRUE(os_printer_list().empty());
    // A variable that was unset is removed again, since setting it to an empty text would not be
    // the same state.
    if (old)
        setenv("CUPS_SERVER", keep.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    EXPECT_EQ(sys_mfc_init(), 0);
    EXPECT_EQ(sys_mfc_set_resources(nullptr), 0);
    EXPECT_EQ(sys_mfc_exit(), 0);
}

TEST_F(PrintSet, ChoiceIsKeptInTheSettingsFile)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, not a
    // literal.
    std::string tmpl = test_files::temp_root() + "/morvek-print-XXXXXX";
    std::string dir = mkdtemp(tmpl.data());
    std::string ini = dir + "/MORVEK7.INI";
    // The record comes first because app_get_ini_section(), used below, names the section the
    // printer is read from.
    ASSERT_EQ(init_app_record(), 0);
    ASSERT_EQ(ini_set_file(ini.c_str()), 0);

    dialog_pick = "Plotter-Raum";
    ASSERT_EQ(sys_printer_setup(1), 1);
    char stored[64] = {};
    // The fallback "NONE" tells a key that was not written from one holding an empty name. No save
    // call comes before this: the set-up itself stores the choice.
    ini_read_string(app_get_ini_section(), "DRUCKER", stored, sizeof stored, "NONE");
    EXPECT_STREQ(stored, "Plotter-Raum");

    // The next run.
    sys_printer_restore("");
    // The choice in memory was just cleared, so the name found next can come only from the
    // settings file.
    ASSERT_EQ(sys_mfc_init(), 0);
    EXPECT_EQ(sys_printer_choice(), "Plotter-Raum");
    EXPECT_EQ(sys_printer_setup(0), 1);
    EXPECT_EQ(sys_printer_devnames(), "Plotter-Raum");

    // The settings file is released before its directory is deleted.
    ini_free_file();
    app_free_record();
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Scaling a dialog's controls: factors 1 leave everything, 2 doubles
// positions and sizes; a window that does not exist handles nothing.
TEST(ScaleWindow, ChildrenMoveAndGrowByTheFactors)
{
    xvt_headless_open(1280, 1024);
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 150, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    ASSERT_NE(dlg, NULL_WIN);
    // Without a buffer the call just returns the number of children, which sizes the vector for
    // the second call.
    const int n = xvt_win_list(dlg, nullptr, 0);
    ASSERT_GT(n, 0);
    std::vector<WINDOW> kids(static_cast<size_t>(n));
    xvt_win_list(dlg, kids.data(), n);
    std::vector<RCT> before;
    for (WINDOW c : kids) {
        RCT r{};
        xvt_vobj_get_outer_rect(c, &r);
        before.push_back(r);
    }
    RCT client0{};
    xvt_vobj_get_client_rect(dlg, &client0);
    // The result counts the controls handled. Factors of 1 leave the positions alone, so the
    // rectangles in before still serve for the next scaling.
    EXPECT_EQ(sys_scale_window(dlg, 1.0, 1.0, true, true), n);
    for (size_t i = 0; i < kids.size(); ++i) {
        RCT r{};
        xvt_vobj_get_outer_rect(kids[i], &r);
        EXPECT_EQ(r.left, before[i].left);
        EXPECT_EQ(r.bottom, before[i].bottom);
    }
    // Different factors for the two directions reveal any mix-up of width and height.
    EXPECT_EQ(sys_scale_window(dlg, 2.0, 1.5, true, true), n);
    for (size_t i = 0; i < kids.size(); ++i) {
        RCT r{};
        xvt_vobj_get_outer_rect(kids[i], &r);
        EXPECT_EQ(r.left, before[i].left * 2);
        EXPECT_EQ(r.right - r.left, (before[i].right - before[i].left) * 2);
        // The scaled value is cut to a whole pixel: a top of 7 becomes 10, from 10.5.
        EXPECT_EQ(r.top, int(before[i].top * 1.5));
    }
    RCT client{};
    xvt_vobj_get_client_rect(dlg, &client);
    // The dialog's own client area grows along with its controls.
    EXPECT_EQ(client.right, client0.right * 2);
    EXPECT_EQ(sys_scale_window(NULL_WIN, 2, 2, true, true), 0);
    xvt_vobj_destroy(dlg);
    sys_mfc_exit();
    xvt_headless_close();
}
