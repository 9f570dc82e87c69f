// Spool files and the file sender: the names of numbered spool files, the
// files a spooled job writes, a full disk, and the dialog "Datei senden"
// with its transfers on the headless clock (pieces and percentages, stop,
// closing while sending, an empty file, the failures of a start).
#include "core/settings.h"
#include "docfile/filedlg.h"
#include "plot/plotsel.h"
#include "plot/ports/spooler.h"
#include "plot/sendfile.h"
#include "platform/os/osdir.h"
#include "plotjob_fixture.h"
#include "../support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Covers both ends of spooling: a job written into one or more spool files, and such a file sent
// on to the port by a dialog driven by a timer. The port is itself an ordinary file, so the tests
// read back the bytes a device would have received. File choices and answers are queued before the
// call that needs them, and the clock moves when a test advances it. A transfer needs a chosen
// file before Start. Its dialog, state and busy flag hang on the global sendfile_job(), which the
// fixture takes down after each test.
const char* const LANG1 = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRABORT=\"AB;\"\n"
                          "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3\n";

// n bytes of every value.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    // 31 is odd, so 256 successive bytes take each value once, and i >> 8 shifts the next block by
    // one. Two pieces of 256 or 4096 bytes that were swapped, or one sent in place of another,
    // would change the result although the length still matched.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + (i >> 8)) & 0xff);
    return s;
}

class SendFile : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe(LANG1);
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &settings_spool_dir));
        port_out_ = dir_ + "/plotter.out";
        test_files::spit(port_out_, "");
        plot_job().settings.port.kind = PORT_KIND_FILE;
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", port_out_.c_str());
        ASSERT_EQ(filedlg_init(), 0);
        // The sender job is global and may carry flags from an earlier test.
        sendfile_job().finished = 0;
        sendfile_job().busy = 0;
    }
    void TearDown() override
    {
        if (sendfile_job().dialog) xvt_vobj_destroy(sendfile_job().dialog);
        // The timer is stopped before the transfer is finished and freed, so that no tick finds it
        // half gone.
        send_timer_stop();
        sendfile_finish();
        sendfile_free();
        xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, 0);
        plot_job().output.spool_mode = 0;
        PlotJobTest::TearDown();
    }
    // Answers the next file dialog with a file of the test's directory
    // (null: cancel).
    void answer_file(const char* name) { xvt_headless_push_file(name ? (dir_ + "/" + name).c_str() : nullptr); }
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Sorted because directory_iterator gives no fixed order and the names are compared as
        // whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string text_of(WINDOW dlg, int id)
    {
        char buf[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }

    std::string port_out_;
};

// ---------------------------------------------------------------- spool names

TEST_F(SendFile, SpoolNamesAreAskedOnceAndNumbered)
{
    // Numbers are padded to the digits of the total: 12 files give 01, 02 and 12, three files give
    // 1, 2 and 3, and a single file gets none. The digits count towards a limit of 8 characters
    // for the name without its extension. SCHILDER has 8, so it passes for one file and is refused
    // for three, where a digit makes 9.
    struct Case {
        const char* name;
        std::string keys;  // more description keys
        std::vector<const char*> answers;
        int total;
        std::vector<int> indices;  // the files opened after the first
        std::vector<std::string> made;
        size_t too_long;  // messages 2046
    } cases[] = {
        {"12 segment files", "", {"PLOT.SPO"}, 12, {2, 12}, {"PLOT01.SPO", "PLOT02.SPO", "PLOT12.SPO"}, 0},
        {"3 segment files", "", {"PLOT.SPO"}, 3, {2, 3}, {"PLOT1.SPO", "PLOT2.SPO", "PLOT3.SPO"}, 0},
        {"one file: no number", "", {"PLOT.SPO"}, 1, {}, {"PLOT.SPO"}, 0},
        {"a name without extension takes the type", "", {"PLOT"}, 1, {}, {"PLOT.SPO"}, 0},
        {"the description's own type", "STRSPOOLEXT=\"PLT\"", {"PLOT"}, 1, {}, {"PLOT.PLT"}, 0},
        {"FLAGS 0x1000: no extension", "FLAGS=4096", {"PLOT.SPO"}, 12, {12}, {"PLOT01", "PLOT12"}, 0},
        {"SCHILDER and the digit 3 are 9 characters: asked again",
         "",
         {"SCHILDER.SPO", "SCHILD.SPO"},
         3,
         {},
         {"SCHILD1.SPO"},
         1},
        {"SCHILDER with one file", "", {"SCHILDER.SPO"}, 1, {}, {"SCHILDER.SPO"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before made; the port's file, the plotter definitions and the
        // settings file belong to the fixture and stay.
        for (const std::string& f : files())
            if (f != "plotter.out" && f != "plotter.def" && f != "MORVEK7.INI") std::filesystem::remove(dir_ + "/" + f);
        describe(std::string(LANG1) + c.keys);
        for (const char* a : c.answers) answer_file(a);
        xvt_headless_clear_shown();
        FILE_SPEC spec{};
        int32_t handle = -1;
        // Index -1 opens the first file and asks for the name. Later calls pass the same spec with
        // an index and reuse the answer, which the count of save dialogs confirms below.
        plot_spool_open(&handle, &spec, -1, c.total);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(plot_job().hooks.drv_send, plot_spool_write);
        // The handle is a file descriptor that the caller has to close before it opens the next
        // file into the same variable.
        close(handle);
        for (int index : c.indices) {
            plot_spool_open(&handle, &spec, index, c.total);
            ASSERT_GE(handle, 0) << index;
            close(handle);
        }
        std::vector<std::string> made;
        for (const std::string& f : files())
            if (f != "plotter.out" && f != "plotter.def" && f != "MORVEK7.INI") made.push_back(f);
        EXPECT_EQ(made, c.made);
        size_t asked = 0, too_long = 0;
        for (const XvtShown& s : xvt_headless_shown()) {
            if (s.kind == SHOWN_FILE_SAVE) {
                ++asked;
                EXPECT_EQ(s.text, "Spooldatei erzeugen:");
                // The spool folder here is the program's own folder (its
                // plotter definitions): the choice starts in the user's.
                EXPECT_EQ(s.start, os_documents_dir() + "/|" + (c.keys.rfind("STRSPOOLEXT", 0) == 0 ? "PLT" : "SPO"));
            }
            too_long += s.text.find("Name zu lang um Segment-Dateien zu erzeugen !") != std::string::npos;
        }
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(too_long, c.too_long);
    }
}

TEST_F(SendFile, ACancelledNameOpensNothingAndTheChosenDirectoryIsRemembered)
{
    answer_file(nullptr);
    FILE_SPEC spec{};
    // Starts at a value other than -1 to show that a cancelled choice overwrites it.
    int32_t handle = 7;
    plot_spool_open(&handle, &spec, -1, 1);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(plot_job().hooks.drv_send, plot_spool_write) << "spooling sends nowhere else";
    // With no file open the write reports 0 and does not fall back to the port.
    EXPECT_EQ(plot_spool_write(&plot_job().settings.port, "IN;", 0), 0);

    const std::string sub = dir_ + "/spool";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    xvt_headless_push_file((sub + "/A.SPO").c_str());
    plot_spool_open(&handle, &spec, -1, 1);
    ASSERT_GE(handle, 0);
    close(handle);
    EXPECT_EQ(std::string(settings_spool_dir.path), sub);
}

// ---------------------------------------------------------------- a spooled job

TEST_F(SendFile, ASpooledJobWritesOneFilePerSegmentOrOneForTheJob)
{
    add(outline({rect(0, 0, 1500, 50)}));
    prepare();
    ASSERT_EQ(plot_job().params.seg_columns, 3);
    plot_job().output.spool_mode = 1;
    struct {
        int32_t options;
        std::vector<std::string> made;
    } cases[] = {{0, {"JOB1.SPO", "JOB2.SPO", "JOB3.SPO"}}, {PLOPT_OWN_FEED, {"JOB.SPO"}}};
    for (const auto& c : cases) {
        // Both cases make names that start with JOB, so files left from the first would be counted
        // as made by the second.
        for (const auto& f : {"JOB.SPO", "JOB1.SPO", "JOB2.SPO", "JOB3.SPO"}) std::remove((dir_ + "/" + f).c_str());
        plot_job().settings.options = c.options;
        answer_file("JOB.SPO");
        xvt_headless_clear_shown();
        plot_job_run(&ctx);
        std::vector<std::string> made;
        for (const std::string& f : files())
            if (f.rfind("JOB", 0) == 0) made.push_back(f);
        EXPECT_EQ(made, c.made);
        for (const std::string& f : made) {
            const std::string bytes = test_files::slurp(dir_ + "/" + f);
            // Each file carries its own init and end strings, also when the job is split into
            // three.
            EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << f << ": " << bytes;
            EXPECT_EQ(bytes.substr(bytes.size() - 4), "SP0;") << f;
            EXPECT_NE(bytes.find("PD"), std::string::npos) << f;
        }
        EXPECT_TRUE(xvt_headless_shown().size() == 1) << "asked once, no segment question";
        EXPECT_EQ(plot_job().settings.port.handle, -1);
        // The run had plot_spool_write as its send hook. Unless the port's function is put back,
        // output after the job would not reach the device.
        EXPECT_EQ(plot_job().hooks.drv_send, port_write) << "the binding is back";
        EXPECT_EQ(test_files::slurp(port_out_), "") << "nothing went to the port";
    }
}

TEST_F(SendFile, ACancelledSpoolNameRunsNoJobAndLeavesThePortBound)
{
    add(outline({rect(0, 0, 100, 50)}));
    prepare();
    plot_job().output.spool_mode = 1;
    answer_file(nullptr);
    plot_job_run(&ctx);
    // Neither event may appear: a listener that saw an end without a begin would close a job it
    // never opened.
    EXPECT_EQ(count(EV_PLOT_JOB_BEGIN), 0u);
    EXPECT_EQ(count(EV_PLOT_JOB_END), 0u);
    EXPECT_EQ(plot_job().settings.port.handle, -1);
    EXPECT_EQ(plot_job().hooks.drv_send, port_write) << "output after the job goes to the port again";
    EXPECT_EQ(test_files::slurp(port_out_), "");
}

TEST_F(SendFile, AFullDiskAbandonsTheJobAndNamesTheFile)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    add(outline({rect(0, 0, 100, 50)}));
    prepare();
    plot_job().output.spool_mode = 1;
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the link acts like
    // a spool file on a full disk.
    ASSERT_EQ(symlink("/dev/full", (dir_ + "/FULL.SPO").c_str()), 0);
    answer_file("FULL.SPO");
    // Empties the list of messages, so that the next call returns those of the run.
    messages();
    plot_job_run(&ctx);
    const std::vector<std::string> shown = messages();
    size_t told = 0;
    for (const std::string& s : shown) told += s.find(dir_ + "/FULL.SPO") != std::string::npos;
    EXPECT_EQ(told, 1u) << "one message, naming the file";
    // The job ended abandoned: the end event saw both flags, no object was
    // drawn after the failure, and everything is reset afterwards.
    ASSERT_EQ(count(EV_PLOT_JOB_END), 1u);
    // The flags are read from the recorded event because the job has reset both by the time
    // plot_job_run returns.
    for (const SeenEvent& e : seen())
        if (e.code == EV_PLOT_JOB_END) {
            EXPECT_EQ(e.abort, 1);
            EXPECT_EQ(e.aborted, 1);
        }
    EXPECT_EQ(count(EV_PLOT_SEGMENT_BEGIN), 0u) << "the failure came at the job's start";
    EXPECT_EQ(plot_job().output.plot_abort, 0);
    EXPECT_EQ(plot_job().params.aborted, 0);
    EXPECT_EQ(plot_job().settings.port.handle, -1);
}

// ---------------------------------------------------------------- the sender

TEST_F(SendFile, A10000ByteFileIsReadIn4096And4096And1808)
{
    const std::string data = pattern(10000);
    test_files::spit(dir_ + "/T.SPO", data);
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    SendFileState* s = sendfile_job().state;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->file_size, 10000);
    // The pieces as the spooler asks for them: the percentage of each
    // refill, then the spooler's.
    struct Piece {
        int32_t len, percent;
    } pieces[] = {{4096, 0}, {4096, 40}, {1808, 81}};
    // The transfer is set up by hand instead of with Start. A position equal to the length marks
    // the buffer as used up, so the first refill reads, and left starts at the whole file size.
    s->file = open((dir_ + "/T.SPO").c_str(), O_RDONLY);
    s->left = s->file_size;
    s->buffer = new char[SENDFILE_PIECE];
    s->buf_len = s->buf_pos = SENDFILE_PIECE;
    std::string read;
    for (const Piece& p : pieces) {
        // The percentage counts the bytes gone before the refill and is cut, not rounded: 4096 of
        // 10000 gives 40, and 8192 gives 81. After each piece the loop lowers left and moves the
        // position to the end, which tells the next refill that the piece is used up.
        sendfile_refill();
        EXPECT_EQ(s->buf_len, p.len);
        EXPECT_EQ(s->buf_pos, 0);
        EXPECT_EQ(s->percent, p.percent);
        read.append(s->buffer, size_t(s->buf_len));
        s->left -= s->buf_len;
        s->buf_pos = s->buf_len;
    }
    EXPECT_EQ(read, data);
    sendfile_refill();
    EXPECT_EQ(s->buf_pos, s->buf_len) << "nothing left: nothing read";
}

TEST_F(SendFile, TheDialogSendsAFileWhole)
{
    const std::string data = pattern(1500);
    test_files::spit(dir_ + "/T.SPO", data);
    ASSERT_EQ(sendfile_command(), 0);
    WINDOW dlg = sendfile_job().dialog;
    ASSERT_NE(dlg, NULL_WIN);
    EXPECT_FALSE(enabled(dlg, SENDFILE_START)) << "no file yet";
    EXPECT_EQ(text_of(dlg, SENDFILE_START), "Start");
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 9))) << "the medium speed";

    answer_file("T.SPO");
    xvt_headless_click_id(dlg, SENDFILE_CHOOSE);
    EXPECT_EQ(text_of(dlg, SENDFILE_NAME), "T.SPO");
    EXPECT_EQ(text_of(dlg, SENDFILE_SIZE), "1500");
    EXPECT_TRUE(enabled(dlg, SENDFILE_START));
    ASSERT_FALSE(xvt_headless_shown().empty());
    const XvtShown& chooser = xvt_headless_shown().back();
    // The literal is split because a hex escape takes in as many hex digits as follow it, and both
    // letters f would be read as part of the number.
    EXPECT_EQ(chooser.text, "\xd6"
                            "ffnen");
    EXPECT_EQ(chooser.filters, (std::vector<std::string>{"Spool-Dateien (*.SPO)|*.spo", "Alle Dateien (*.*)|*.*"}));

    xvt_headless_click_id(dlg, SENDFILE_FAST);
    EXPECT_EQ(sendfile_job().state->speed, 2);
    xvt_headless_click_id(dlg, SENDFILE_START);
    EXPECT_EQ(sendfile_job().busy, 1);
    // Start and Stop are one button whose meaning follows the busy flag. Choosing is locked
    // meanwhile, so the file cannot change under a running transfer.
    EXPECT_EQ(text_of(dlg, SENDFILE_START), "Stop");
    EXPECT_FALSE(enabled(dlg, SENDFILE_CHOOSE));
    EXPECT_EQ(port_channel(PORT_CHANNEL_SENDER).flags & PORT_FLAG_NEVER_ASK, PORT_FLAG_NEVER_ASK);
    EXPECT_STREQ(port_channel(PORT_CHANNEL_SENDER).job_name, "T.SPO");

    // 256 bytes every 100 ms: six ticks and a piece, then the end.
    for (int i = 0; i < 9 && sendfile_job().busy; ++i) xvt_headless_advance(100);
    EXPECT_EQ(sendfile_job().busy, 0) << "the native hook ended the transfer";
    EXPECT_EQ(test_files::slurp(port_out_), data);
    EXPECT_EQ(text_of(dlg, SENDFILE_START), "Start") << "the buttons show the end";
    EXPECT_TRUE(enabled(dlg, SENDFILE_CHOOSE));
    // The end of a transfer gives back the port, the file, the buffer and the timer although the
    // dialog stays open.
    EXPECT_EQ(port_channel(PORT_CHANNEL_SENDER).handle, -1);
    EXPECT_EQ(sendfile_job().state->file, -1);
    EXPECT_EQ(sendfile_job().state->buffer, nullptr);
    EXPECT_EQ(sendfile_job().timer_id, -1);
}

// A file of HPGL commands of many lengths (plotter language 1): each
// command and where it ends.
struct HpglFile {
    std::string bytes;
    std::vector<size_t> ends;
    // Repeats a pattern of five: a PU move, three PD lists and an SP. A list holds k % 23 + 1
    // pairs, from 1 to 23, so the command ends fall at uneven distances from the borders of the
    // pieces sent. Whole commands are added until n is reached, so the file can be somewhat longer
    // than n.
    explicit HpglFile(size_t n)
    {
        bytes = "IN;";
        ends.push_back(bytes.size());
        for (int k = 0; bytes.size() < n; ++k) {
            std::string c = k % 5 == 0   ? "PU" + std::to_string(k * 37 % 4000) + "," + std::to_string(k * 53 % 3000) + ";"
                            : k % 5 == 4 ? "SP" + std::to_string(k % 8) + ";\r\n"
                                         : "PD";
            for (int p = 0; k % 5 && k % 5 < 4 && p < k % 23 + 1; ++p)
                c += (p ? "," : "") + std::to_string(-k * p % 999) + "," + std::to_string(k + p);
            if (k % 5 && k % 5 < 4) c += ";";
            bytes += c;
            // The line break after an SP counts as part of that command, so its end lies behind
            // the break.
            ends.push_back(bytes.size());
        }
    }
    // The first command end at or after offset.
    size_t end_at(size_t offset) const
    {
        // With nothing sent no command is in flight, so 0 stays 0; the search alone would give 3,
        // the end of the first command. The offset must not exceed the length of the file, because
        // lower_bound would then find no entry to read.
        return offset == 0 ? 0 : *std::lower_bound(ends.begin(), ends.end(), offset);
    }
};

// "Stop" in the middle of a command: the command goes out whole, then the
// abort string.
TEST_F(SendFile, StopSendsTheAbortStringBeforeClosing)
{
    const HpglFile file(3000);
    test_files::spit(dir_ + "/T.SPO", file.bytes);
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_FAST);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    xvt_headless_advance(200);
    ASSERT_EQ(test_files::slurp(port_out_).size(), 512u) << "two ticks went out";
    // If the stop fell exactly on a command end, the test would show nothing about finishing a
    // command.
    ASSERT_NE(file.end_at(512), 512u) << "a command in flight";
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);  // "Stop"
    EXPECT_EQ(sendfile_job().busy, 0);
    EXPECT_EQ(test_files::slurp(port_out_), file.bytes.substr(0, file.end_at(512)) + "AB;");
    xvt_headless_advance(1000);
    // 3 is the length of the abort string. The second of clock time before it shows that no tick
    // is still at work.
    EXPECT_EQ(test_files::slurp(port_out_).size(), file.end_at(512) + 3) << "nothing more";
}

// Stopped after any number of ticks at each speed (and by the question
// when the program closes, which sends no abort string): the device gets
// the file up to the end of the command in flight.
TEST_F(SendFile, AStopEndsTheCommandInFlight)
{
    const HpglFile file(6000);
    test_files::spit(dir_ + "/T.SPO", file.bytes);
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    // The speed controls have consecutive ids, so an id minus SENDFILE_SLOW is the index into
    // send_speed_steps. The ticks run 0, 1, 2, 3, 4, 6, 8, 11, 14, 18 and 23. At the fast speed 23
    // ticks send 5888 bytes, less than the 6000 of the file, so even the latest stop meets a
    // transfer that is still running.
    for (int speed : {int(SENDFILE_SLOW), SENDFILE_SLOW + 1, int(SENDFILE_FAST)})
        for (int ticks = 0; ticks < 24; ticks += 1 + ticks / 4)
            for (bool closing : {false, true}) {
                SCOPED_TRACE(std::to_string(ticks) + " ticks at speed " + std::to_string(speed - SENDFILE_SLOW) +
                             (closing ? ", the program closing" : ""));
                // Emptied for each round, since the bytes sent are measured by the size of this
                // file.
                test_files::spit(port_out_, "");
                xvt_headless_click_id(sendfile_job().dialog, speed);
                xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
                const long period = send_speed_steps[speed - SENDFILE_SLOW].period_ms;
                for (int t = 0; t < ticks; ++t) xvt_headless_advance(period);
                // Measured before the stop, because the stop itself adds the rest of the command
                // in flight.
                const size_t sent = test_files::slurp(port_out_).size();
                if (closing) {
                    xvt_headless_push_answer(2);  // "Unterbrechen"
                    EXPECT_EQ(plot_query_still_sending(&doc), 1);
                } else {
                    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);  // "Stop"
                }
                ASSERT_EQ(sendfile_job().busy, 0);
                const std::string got = test_files::slurp(port_out_);
                EXPECT_EQ(got, file.bytes.substr(0, file.end_at(sent)) + (closing ? "" : "AB;"))
                    << "sent " << sent << " before the stop, then " << got.substr(std::min(got.size(), sent));
            }
}

TEST_F(SendFile, ClosingTheDialogKeepsTheTransferGoing)
{
    const std::string data = pattern(1000);
    test_files::spit(dir_ + "/T.SPO", data);
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CLOSE);
    EXPECT_EQ(sendfile_job().dialog, NULL_WIN);
    ASSERT_NE(sendfile_job().state, nullptr) << "kept while sending";
    // The state, not the dialog, carries the transfer. It is kept after the end as well, which
    // lets a reopened dialog show the file again.
    for (int i = 0; i < 10 && sendfile_job().busy; ++i) xvt_headless_advance(150);
    EXPECT_EQ(sendfile_job().busy, 0);
    EXPECT_EQ(test_files::slurp(port_out_), data);
    ASSERT_EQ(sendfile_command(), 0);
    EXPECT_EQ(text_of(sendfile_job().dialog, SENDFILE_NAME), "T.SPO") << "reopening shows the file";
    // Closed while idle, the state goes with the dialog.
    xvt_headless_close_box(sendfile_job().dialog);
    EXPECT_EQ(sendfile_job().dialog, NULL_WIN);
    EXPECT_EQ(sendfile_job().state, nullptr);
}

TEST_F(SendFile, AnEmptyFileEndsAtTheFirstMessageAfterTheFirstTick)
{
    test_files::spit(dir_ + "/E.SPO", "");
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("E.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    // An empty file starts like another one: busy is set first, and a single tick of 150 ms is
    // then enough to end it without a byte sent.
    EXPECT_EQ(sendfile_job().busy, 1) << "it starts";
    xvt_headless_advance(150);
    EXPECT_EQ(sendfile_job().busy, 0);
    EXPECT_EQ(test_files::slurp(port_out_), "");
}

TEST_F(SendFile, FailedStartsTellWhyAndLeaveNothingOpen)
{
    test_files::spit(dir_ + "/T.SPO", "IN;");
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    struct {
        const char* name;
        bool port_ok, file_ok;
        std::string message;
    } cases[] = {
        {"the port cannot be opened", false, true, "Kann nicht fortfahren: Schnittstelle belegt !"},
        {"the file is gone", true, false,
         "Die Datei " + dir_ + "/T.SPO gibt es nicht mehr: es wurde nichts gesendet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path inside a directory that does not exist makes the port fail to open. The second
        // case has a port that opens but no file to send.
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s",
                      c.port_ok ? port_out_.c_str() : (dir_ + "/none/x").c_str());
        // The file is not written again, so the case that removes it has to come last.
        if (!c.file_ok) std::remove((dir_ + "/T.SPO").c_str());
        // What the port's file held before stays.
        test_files::spit(port_out_, "the last job");
        messages();
        xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
        // This has to hold in the second case too, where the port can be opened: a start that
        // fails must not empty what the port's file held.
        EXPECT_EQ(test_files::slurp(port_out_), "the last job");
        EXPECT_EQ(sendfile_job().busy, 0);
        EXPECT_EQ(port_channel(PORT_CHANNEL_SENDER).handle, -1) << "the port is closed at once";
        EXPECT_EQ(sendfile_job().timer_id, -1);
        EXPECT_EQ(text_of(sendfile_job().dialog, SENDFILE_START), "Start");
    }
    // Choosing a file that cannot be read keeps the previous choice.
    answer_file("missing.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    EXPECT_STREQ(sendfile_job().state->spec.name, "T.SPO");
    EXPECT_EQ(text_of(sendfile_job().dialog, SENDFILE_NAME), "");
}

}  // namespace

namespace {

// The question when the program closes while data still go to the plotter.
TEST_F(SendFile, ClosingWhileSendingAsksFirst)
{
    const char* question = "Es werden noch Daten zum Plotter gesendet !  Unterbrechen ?";
    // Counts the questions and then clears the list, so each call covers the time since the call
    // before. The number of buttons is tested before they are indexed.
    auto asked = [&] {
        size_t n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_ASK && s.text == question) {
                EXPECT_TRUE(s.buttons.size() >= 2 && s.buttons[0] == "Weitermachen" && s.buttons[1] == "Unterbrechen");
                ++n;
            }
        xvt_headless_clear_shown();
        return n;
    };
    xvt_headless_clear_shown();
    // A result of 1 lets the program close and 0 keeps it open; with nothing being sent, 1 comes
    // back without a question.
    EXPECT_EQ(plot_query_still_sending(&doc), 1) << "nothing is being sent";
    EXPECT_EQ(asked(), 0u);

    // The plotter's own channel is open: "Unterbrechen" abort-closes it.
    drv_bind_plotter(&ctx);
    // No job runs here: the open handle alone is enough for the question to be asked.
    ASSERT_EQ(plot_job().port_io.open(&plot_job().settings.port, 20, 450), 0);
    xvt_headless_push_answer(1);  // "Weitermachen"
    EXPECT_EQ(plot_query_still_sending(&doc), 0);
    EXPECT_EQ(asked(), 1u);
    EXPECT_GE(plot_job().settings.port.handle, 0);
    xvt_headless_push_answer(2);  // "Unterbrechen"
    EXPECT_EQ(plot_query_still_sending(&doc), 1);
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(plot_job().settings.port.handle, -1);
    EXPECT_EQ(test_files::slurp(port_out_), ";PU;PA0,0;\r\nAB;") << "the job's abort went out first";

    // A file is being sent: "Unterbrechen" stops the transfer.
    test_files::spit(dir_ + "/T.SPO", pattern(5000));
    ASSERT_EQ(sendfile_command(), 0);
    answer_file("T.SPO");
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_CHOOSE);
    xvt_headless_click_id(sendfile_job().dialog, SENDFILE_START);
    ASSERT_EQ(sendfile_job().busy, 1);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);
    EXPECT_EQ(plot_query_still_sending(&doc), 0);
    EXPECT_EQ(sendfile_job().busy, 1) << "the transfer goes on";
    // Second answer since the list was last cleared, so asked() counts 2 below.
    xvt_headless_push_answer(2);
    EXPECT_EQ(plot_query_still_sending(&doc), 1);
    EXPECT_EQ(asked(), 2u);
    EXPECT_EQ(sendfile_job().busy, 0);
    EXPECT_EQ(port_channel(PORT_CHANNEL_SENDER).handle, -1);
}

}  // namespace
