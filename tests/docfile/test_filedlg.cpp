// The file dialogs' filters and preview, and the preview worker: a real
// thread that a slow test loader keeps busy row by row, stopped only by
// asking it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/bus.h"
#include "docfile/filedlg.h"
#include "platform/toolkit/headless.h"
#include "render/bitmaps/bmpimage.h"

namespace {

// ---------------------------------------------------------------- filters

TEST(FileDialogFilter, TheLastCharacterSeparatesTheParts)
{
    // The separator is read from the text itself: "|" ends the first source, "#" the second, and
    // both split alike. With -1 there is no text, so the filter is built from the spec's type, or
    // as *.* when the type is empty. An empty text gives no parts, which is not the same as -1.
    const struct {
        FdText source;
        const char* type;
        std::vector<std::string> parts;
    } cases[] = {
        {FdText("Symbole (*.LGO)|*.lgo|"), "", {"Symbole (*.LGO)", "*.lgo"}},
        {FdText("A (*.a)#*.a#B#*.b;*.c#"), "", {"A (*.a)", "*.a", "B", "*.b;*.c"}},
        {FdText(-1), "MOR", {"(*.MOR)", "*.MOR"}},
        {FdText(-1), "", {"(*.*)", "*.*"}},
        {FdText(""), "", {}},
    };
    for (const auto& c : cases) {
        FILE_SPEC fs{};
        std::snprintf(fs.type, sizeof fs.type, "%s", c.type);
        char out[300];
        // The 'x' filling makes sure that the zeros checked below were written by
        // filedlg_make_filter.
        std::memset(out, 'x', sizeof out);
        filedlg_make_filter(c.source, out, sizeof out, &fs);
        EXPECT_EQ(filedlg_filter_strings(out), c.parts) << (c.source.text ? c.source.text : "-1");
        // Ended by two zeros.
        size_t end = 0;
        // A part takes its length plus one zero. "(*.MOR)" and "*.MOR" give 8 + 6 = 14, so out[13]
        // ends the last part and out[14] ends the list.
        for (const std::string& p : c.parts) end += p.size() + 1;
        EXPECT_EQ(out[end], 0);
        // For the empty source end is 0, and end - 1 would wrap round to a huge index.
        if (end) {
            EXPECT_EQ(out[end - 1], 0);
        }
    }
    // Without a spec the type is unknown.
    char out[64];
    filedlg_make_filter(-1, out, sizeof out, nullptr);
    EXPECT_EQ(filedlg_filter_strings(out), (std::vector<std::string>{"(*.*)", "*.*"}));
    // A buffer too small is cut and still ended.
    char small[8];
    filedlg_make_filter("Symbole (*.LGO)|*.lgo|", small, sizeof small, nullptr);
    // Eight bytes leave six letters and the two closing zeros, hence "Symbol" and no second part.
    EXPECT_EQ(filedlg_filter_strings(small), (std::vector<std::string>{"Symbol"}));
}

// ---------------------------------------------------------------- fitting and drawing

TEST(FileDialogPreview, ThePictureFitsTheArea)
{
    // The expected numbers are left, top, width and height. The shorter side is the area's own
    // side scaled by the picture's ratio: 100 x 200 gives 140 * 100 / 200 = 70 wide, 200 x 100
    // gives 130 * 100 / 200 = 65 high. Halves are cut off, so (130 - 65) / 2 becomes 32, and 10 x
    // 400 becomes 3 wide at 68.
    const struct {
        int w, h;
        int expected[4];
    } cases[] = {
        {100, 200, {35, 2, 70, 130}},  // portrait: full height, centred
        {200, 100, {2, 32, 140, 65}},  // landscape: full width, centred
        {10, 400, {68, 2, 3, 130}},
        {100, 100, {2, 2, 140, 130}},  // square: as a portrait, at least 2 in
    };
    for (const auto& c : cases) {
        int r[4];
        bmp_preview_fit(140, 130, c.w, c.h, r);
        // The arrays are copied into vectors because comparing them directly would compare
        // addresses.
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.expected, c.expected + 4)) << c.w << "x" << c.h;
    }
}

// The flush brings pending cairo drawing into memory before it is read. The stride counts bytes
// and may be more than 4 * width, so the row is found in bytes and only then read as 32-bit
// pixels. The mask drops the unused top byte of RGB24, which leaves 0xRRGGBB.
uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// A picture of one colour.
ImageHandle solid(int w, int h, double r, double g, double b)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The handle has to be taken while the surface still exists. It then belongs to the caller,
    // who gives it back with bmp_free.
    const ImageHandle image = bmp_from_ddb(s);
    cairo_surface_destroy(s);
    return image;
}

TEST(FileDialogPreview, DrawsTheCrossOrThePicture)
{
    // 144 x 134 is the 140 x 130 area of the fitting test with a margin of 2 on each side. The
    // blue ground shows up wherever the preview leaves a pixel alone.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 144, 134);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    bmp_draw_preview(cr, 144, 134, -1, 0);
    EXPECT_EQ(pixel(s, 0, 0), 0x0000FFu) << "the margin stays";
    EXPECT_EQ(pixel(s, 72, 67), 0x000000u) << "the cross meets in the middle";
    // This point lies off both diagonals, so white here shows that the area is cleared before the
    // cross is drawn.
    EXPECT_EQ(pixel(s, 72, 10), 0xFFFFFFu);

    // A landscape picture: the full inner width, white above and below.
    const ImageHandle red = solid(200, 100, 1, 0, 0);
    ASSERT_GE(red, 0);
    bmp_draw_preview(cr, 144, 134, red, 0);
    EXPECT_EQ(pixel(s, 72, 67), 0xFF0000u);
    // The fitted picture starts at x = 2 and is 65 high from about row 32, so (4, 67) lies just
    // inside its left edge and (72, 10) above it.
    EXPECT_EQ(pixel(s, 4, 67), 0xFF0000u);
    EXPECT_EQ(pixel(s, 72, 10), 0xFFFFFFu);
    // Stretched: the whole inner area.
    bmp_draw_preview(cr, 144, 134, red, 1);
    // The same point was white when the picture was fitted; with the last argument 1 the ratio is
    // given up and the picture reaches it.
    EXPECT_EQ(pixel(s, 72, 10), 0xFF0000u);
    bmp_free(red);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// ---------------------------------------------------------------- the worker

// The slow loader: 40 rows of 10 ms each, checking the stop flag between
// rows; the file's name chooses the colour ("rot", "gruen", "blau").
struct LoaderLog {
    // Guards the three lists, which the worker thread fills while the test thread counts them.
    // Plain reads without the lock are left to the end of a test, after the dialog has returned or
    // the worker has been joined.
    std::mutex lock;
    // A load is entered in started and later in either stopped or finished, so the lists together
    // tell how it ended.
    std::vector<std::string> started, stopped, finished;
    // How long the loader sleeps before it first looks at the stop flag; 0 makes it answer within
    // about one row.
    std::atomic<int> ignore_stop_ms{0};
};
// The loader is a plain function without a user pointer, so the fixture's log reaches it through
// this global. It is null outside a PreviewWorker test.
LoaderLog* loader_log = nullptr;

// Runs on the worker thread and takes at least 40 * 10 = 400 ms if nobody stops it. It returns an
// image handle, or -1 when stopped, in which case no image was made. The lock is held just for the
// list entries and not during the sleeps, so the test thread can count meanwhile.
int32_t slow_loader(const FILE_SPEC* fs, int, const std::atomic<bool>* stop)
{
    const std::string name = fs->name;
    {
        std::lock_guard<std::mutex> hold(loader_log->lock);
        loader_log->started.push_back(name);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(loader_log->ignore_stop_ms.load()));
    for (int row = 0; row < 40; ++row) {
        // stop may be null, and then the load runs to its end.
        if (stop && *stop) {
            std::lock_guard<std::mutex> hold(loader_log->lock);
            loader_log->stopped.push_back(name);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard<std::mutex> hold(loader_log->lock);
        loader_log->finished.push_back(name);
    }
    // rfind with position 0 tests for a prefix. A name with neither prefix gives the blue square,
    // so "blau" is not looked for.
    if (name.rfind("rot", 0) == 0) return solid(200, 100, 1, 0, 0);
    if (name.rfind("gruen", 0) == 0) return solid(100, 200, 0, 1, 0);
    return solid(50, 50, 0, 0, 1);
}

// Draws nothing itself: the answer PREVIEW_ASYNC passes the file on to the worker, which loads it
// through preview_loader.
int32_t async_preview(const char*, WINDOW)
{
    return PREVIEW_ASYNC;
}

// Puts slow_loader in place of the real loader for one test and checks at the end that the toolkit
// recorded no faults. A test must leave no worker running, as slow_loader uses the fixture's log
// through loader_log without a null check.
class PreviewWorker : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvt_headless_open();
        ASSERT_EQ(message_initModule(), 0);
        loader_log = &log;
        preview_loader = slow_loader;
    }
    void TearDown() override
    {
        preview_loader = saved_loader;
        loader_log = nullptr;
        EXPECT_EQ(message_cleanupModule(), 0);
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    // Ticks the chooser until cond holds (at most 5 s).
    static bool tick_until(XvtFileChooser& fc, const std::function<bool()>& cond)
    {
        // The chooser has no event loop of its own here, so tick() stands for its timer, while the
        // sleep gives the worker time to go on.
        for (int i = 0; i < 500 && !cond(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fc.tick();
        }
        // Asked once more, so that a condition met by the last tick still counts.
        return cond();
    }
    // The pointer to member lets one function count whichever list is wanted. It takes the lock
    // itself, so the caller must not hold it.
    size_t count(std::vector<std::string> LoaderLog::*list)
    {
        std::lock_guard<std::mutex> hold(log.lock);
        return (log.*list).size();
    }
    LoaderLog log;
    // Initialised when the fixture is constructed, before SetUp replaces the loader, so it holds
    // the real one for TearDown.
    PreviewLoader saved_loader = preview_loader;
};

}  // namespace

TEST_F(PreviewWorker, ASecondChoiceStopsTheFirstLoadAndShowsTheSecond)
{
    int draws_before_second = -1;
    // The play runs inside filedlg_open while the chooser is up, so it is queued beforehand. An
    // ASSERT in it leaves just the lambda; the checks after the dialog still run.
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_EQ(fc.preview_text, "Vorschau");
        EXPECT_TRUE(fc.preview_on);
        fc.selection_changed("/tmp/rot.png");
        // The second choice has to wait until the first load is really running; otherwise there
        // might be nothing to stop and log.stopped would be empty.
        ASSERT_TRUE(tick_until(fc, [&] { return count(&LoaderLog::started) == 1; }));
        // Taken right before the second choice, so a higher count later means a drawing made after
        // it.
        xvt_headless_chooser_preview(&draws_before_second);
        fc.selection_changed("/tmp/gruen.png");
        // The first is asked to stop and ends on its own; then the second
        // runs to its end and is drawn.
        ASSERT_TRUE(tick_until(fc, [&] {
            int draws = 0;
            xvt_headless_chooser_preview(&draws);
            return draws > draws_before_second;
        }));
    });
    xvt_headless_push_file("/tmp/gruen.png");
    FILE_SPEC fs{};
    FileDialogOptions options;
    options.flags = FDO_OPEN_TEXTS | FDO_PREVIEW | FDO_PREVIEW_ON;
    options.preview = async_preview;
    // The answer is 2 for a chosen file and 1 for a cancel.
    EXPECT_EQ(filedlg_open(&fs, FdText("Bild"), FdText("Bilder|*.png|"), nullptr, &options, nullptr), 2);
    EXPECT_STREQ(fs.name, "gruen.png");
    EXPECT_STREQ(fs.type, "png");
    EXPECT_EQ(log.started, (std::vector<std::string>{"rot.png", "gruen.png"}));
    EXPECT_EQ(log.stopped, (std::vector<std::string>{"rot.png"}));
    EXPECT_EQ(log.finished, (std::vector<std::string>{"gruen.png"}));
    // The green portrait picture is what the area shows: in its middle,
    // white beside it.
    int draws = 0;
    cairo_surface_t* area = xvt_headless_chooser_preview(&draws);
    ASSERT_NE(area, nullptr);
    // 100 x 200 is fitted 70 wide from x = 35, so x = 72 falls inside the picture and x = 10
    // beside it.
    EXPECT_EQ(pixel(area, 72, 67), 0x00FF00u);
    EXPECT_EQ(pixel(area, 10, 67), 0xFFFFFFu);
    EXPECT_TRUE(options.flags & FDO_PREVIEW_ON);
}

TEST_F(PreviewWorker, ClosingDuringALoadStopsItWithoutALateDrawing)
{
    int draws_at_close = -1;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        fc.selection_changed("/tmp/blau.png");
        ASSERT_TRUE(tick_until(fc, [&] { return count(&LoaderLog::started) == 1; }));
        xvt_headless_chooser_preview(&draws_at_close);
    });
    // No answer: Cancel while the picture loads.
    FILE_SPEC fs{};
    // A name set beforehand makes it visible if a cancel writes to the record.
    std::snprintf(fs.name, sizeof fs.name, "vorher");
    FileDialogOptions options;
    options.flags = FDO_PREVIEW | FDO_PREVIEW_ON;
    options.preview = async_preview;
    EXPECT_EQ(filedlg_open(&fs, FdText("Bild"), FdText(-1), nullptr, &options, nullptr), 1);
    EXPECT_STREQ(fs.name, "vorher") << "a cancel leaves the chosen file as it was";
    // The worker ended on its own, before the dialog was gone; nothing was
    // drawn after.
    EXPECT_EQ(log.stopped, (std::vector<std::string>{"blau.png"}));
    EXPECT_TRUE(log.finished.empty());
    int draws = 0;
    xvt_headless_chooser_preview(&draws);
    // The count was taken during the load, so an equal count now means that neither the closing
    // nor the stopped load drew anything.
    EXPECT_EQ(draws, draws_at_close);
}

TEST_F(PreviewWorker, PreviewOffLoadsNothingUntilSwitchedOn)
{
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_FALSE(fc.preview_on);
        fc.selection_changed("/tmp/rot.png");
        fc.tick();
        EXPECT_EQ(count(&LoaderLog::started), 0u);
        // The play sets the state and then reports the change, since nobody clicks a check box
        // here.
        fc.preview_on = true;
        fc.preview_toggled(true);
        // Waits for the finished load rather than the started one, so that closing the dialog does
        // not cut it short.
        ASSERT_TRUE(tick_until(fc, [&] { return count(&LoaderLog::finished) == 1; }));
    });
    xvt_headless_push_file("/tmp/rot.png");
    FILE_SPEC fs{};
    FileDialogOptions options;
    options.flags = FDO_PREVIEW;
    options.preview = async_preview;
    EXPECT_EQ(filedlg_open(&fs, FdText("Bild"), FdText(-1), nullptr, &options, nullptr), 2);
    EXPECT_TRUE(options.flags & FDO_PREVIEW_ON) << "the choice goes back to the caller";
}

TEST_F(PreviewWorker, AStopWaitsAndNeverEndsTheThreadByForce)
{
    // A loader that does not look at the flag for 300 ms.
    log.ignore_stop_ms = 300;
    {
        // The block ends the request's life before the log is read below.
        PreviewRequest request;
        ASSERT_EQ(preview_request_fill("/tmp/rot.png", NULL_WIN, &request), 1);
        request.pending |= 0x1;
        preview_worker_start(&request);
        // Gives the worker time to enter the loader's 300 ms sleep, so the first stop falls well
        // inside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto t0 = std::chrono::steady_clock::now();
        // The stop waits for a limited time and then answers 1 with the thread still running.
        // About 280 ms of the loader's sleep remain, so it cannot have ended by then; the bound of
        // 90 ms leaves some room for the timers.
        EXPECT_EQ(preview_worker_stop(&request), 1) << "still decoding";
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
        EXPECT_TRUE(request.worker.joinable());
        EXPECT_EQ(request.stops_waited, 1);
        // Asked again until it has ended; its late result is dropped.
        int tries = 0;
        while (preview_worker_stop(&request) != 0 && tries < 50) ++tries;
        // The answer 0 means the thread was joined, after which the request holds no worker.
        EXPECT_FALSE(request.worker.joinable());
        // 0 could be a real handle, so finding -1 afterwards shows that the poll itself wrote "no
        // image".
        int32_t image = 0;
        EXPECT_EQ(preview_worker_poll(&request, &image), 0);
        EXPECT_EQ(image, -1);
    }
    // After its sleep the loader finds the flag set at the first row and leaves through the stop,
    // not through its end.
    EXPECT_EQ(log.stopped, (std::vector<std::string>{"rot.png"}));
}

TEST_F(PreviewWorker, OnlyFilesWithAnExtensionArePreviewed)
{
    PreviewRequest request;
    EXPECT_EQ(preview_request_fill("/tmp/ohne", NULL_WIN, &request), 0);
    // A dot in a folder's name is no extension; just the last part of the path counts.
    EXPECT_EQ(preview_request_fill("/tmp/ver.1/ohne", NULL_WIN, &request), 0);
    EXPECT_EQ(preview_request_fill("/tmp/bild.tif", NULL_WIN, &request), 1);
    EXPECT_STREQ(request.file.name, "bild.tif");
    EXPECT_STREQ(request.file.type, "tif");
    EXPECT_EQ(request.load_flags, 0x13);
    // A finished worker hands its picture over once.
    preview_worker_start(&request);
    int32_t image = -1;
    // Up to 200 * 10 ms = 2 s, against the 400 ms the loader needs.
    for (int i = 0; i < 200 && !preview_worker_poll(&request, &image); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(image, 0);
    // The poll handed the image over, so freeing it is up to the caller, and the next poll has
    // nothing more to give.
    bmp_free(image);
    EXPECT_EQ(preview_worker_poll(&request, &image), 0);
}

// OK while a picture is still being loaded for the preview: the worker is
// asked to stop and the dialog stays open about half a second, then closes
// with the chosen file.
TEST_F(PreviewWorker, OkWhileAPreviewLoadsClosesHalfASecondLater)
{
    std::chrono::steady_clock::time_point pressed;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        fc.selection_changed("/tmp/rot.png");
        ASSERT_TRUE(tick_until(fc, [&] { return count(&LoaderLog::started) == 1; }));
        // The play ends here and the queued file then answers the chooser, so this is the moment
        // of OK.
        pressed = std::chrono::steady_clock::now();
    });
    xvt_headless_push_file("/tmp/rot.png");
    FILE_SPEC fs{};
    FileDialogOptions options;
    options.flags = FDO_PREVIEW | FDO_PREVIEW_ON;
    options.preview = async_preview;
    EXPECT_EQ(filedlg_open(&fs, FdText("Bild"), FdText(-1), nullptr, &options, nullptr), 2);
    const auto open_for = std::chrono::steady_clock::now() - pressed;
    // The loader sees the stop within about one row of 10 ms, and even a full load takes little
    // more than 400 ms. The half second is therefore the dialog's own wait; 450 leaves some slack.
    EXPECT_GE(open_for, std::chrono::milliseconds(450));
    EXPECT_LT(open_for, std::chrono::milliseconds(2000));
    EXPECT_STREQ(fs.name, "rot.png");
    EXPECT_EQ(log.stopped, (std::vector<std::string>{"rot.png"}));
    EXPECT_TRUE(log.finished.empty());
}

// ---------------------------------------------------------------- the chooser's layout and words

class FileDialogHookTest : public ::testing::Test {
  protected:
    void SetUp() override { xvt_headless_open(); }
    void TearDown() override { xvt_headless_close(); }
};

TEST_F(FileDialogHookTest, TheChoosersWordsFollowTheFlags)
{
    struct Row {
        uint32_t flags;
        const char* ok;
        const char* folder;
        const char* preview;  // the check box's text, "" for none
        bool preview_on;
    } rows[] = {
        {FDO_OPEN_TEXTS | FDO_PREVIEW, "Öffnen", "Suchen in:", "Vorschau", false},
        {FDO_OPEN_TEXTS | FDO_PREVIEW | FDO_PREVIEW_ON, "Öffnen", "Suchen in:", "Vorschau", true},
        {FDO_SAVE_TEXTS | FDO_PREVIEW, "Speichern", "Speichern in:", "", false},  // no preview while saving
        {FDO_OK_TEXT, "OK", "", "", false},
        {FDO_EXPORT_TEXT, "Export", "", "", false},
        {0, "", "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        // A fresh chooser for each row keeps words of the row before from passing as the result;
        // "" in the table is a word the flags do not set.
        XvtFileChooser fc;
        FileDialogOptions o;
        o.flags = r.flags;
        filedlg_hook(&fc, o);
        EXPECT_EQ(fc.ok_text, r.ok);
        EXPECT_EQ(fc.folder_label, r.folder);
        EXPECT_EQ(fc.preview_text, r.preview);
        EXPECT_EQ(fc.preview_on, r.preview_on);
        // These labels do not depend on the flags and are expected even for flags 0.
        EXPECT_EQ(fc.cancel_text, "Abbrechen");
        EXPECT_EQ(fc.name_label, "Dateiname:");
        EXPECT_EQ(fc.type_label, "Dateityp:");
        EXPECT_EQ(fc.path_label, "Pfad:");
        EXPECT_TRUE(fc.extra_label.empty());
    }
}

TEST_F(FileDialogHookTest, TheExtraListNeedsItsLabelAndItsItems)
{
    struct Row {
        FdText label, items;
        std::vector<std::string> want;
    } rows[] = {
        {FdText("Im&portieren:"), FdText("Symbol|Punktdaten|"), {"Symbol", "Punktdaten"}},
        {FdText(-1), FdText("Symbol|Punktdaten|"), {}},
        {FdText("Im&portieren:"), FdText(-1), {}},
    };
    for (const Row& r : rows) {
        XvtFileChooser fc;
        FileDialogOptions o;
        o.extra_label = r.label;
        o.extra_items = r.items;
        o.extra_selection = 1;
        filedlg_hook(&fc, o);
        EXPECT_EQ(fc.extra_items, r.want);
        // The label is empty exactly when the list is, so a label without items is dropped as
        // well.
        EXPECT_EQ(fc.extra_label.empty(), r.want.empty());
        if (!r.want.empty()) {
            EXPECT_EQ(fc.extra_selection, 1);
        }
    }
}

TEST_F(FileDialogHookTest, ThePathRowShowsTheSelectedFilesFolder)
{
    std::vector<std::string> shown;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        // None of these paths is created by the test, so the text has to decide: the last part is
        // cut off when it has an extension, while "/tmp/ordner" has none and is shown whole as a
        // folder. The dot in "ver.2" does not matter.
        for (const char* p : {"/tmp/bilder/rot.png", "/tmp/ordner", "/daten/ver.2/plan.mor"}) {
            fc.selection_changed(p);
            shown.push_back(fc.path_text);
        }
    });
    FILE_SPEC fs{};
    // No file was queued, so the dialog ends as cancelled.
    EXPECT_EQ(filedlg_open(&fs, 1, -1), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"/tmp/bilder", "/tmp/ordner", "/daten/ver.2"}));
}
