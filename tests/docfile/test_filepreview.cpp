// The preview painters and the open dialog with a preview: the fitting of
// a picture, the bitmap painter on real PNG, JPEG and TIFF files written
// here with libpng, libjpeg and libtiff, its 200 ms wait before a load, and
// the worker that is only ever asked to stop.
#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "docfile/filepreview.h"
#include "platform/imaging/image.h"
#include "platform/toolkit/headless.h"
#include "tests/support/files.h"

namespace {

// ---------------------------------------------------------------- files

struct Rgb {
    uint8_t r, g, b;
};

// Writes one prepared row h times, as the picture has a single colour. The ASSERT on a failed open
// leaves just this helper; the calling test goes on and fails when it decodes the file.
void write_png(const std::string& path, int w, int h, Rgb c)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; x++) row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    for (int y = 0; y < h; y++) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    // Releases both structures, and has to follow png_write_end, which finishes the file's
    // contents.
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void write_jpeg(const std::string& path, int w, int h, Rgb c)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct j;
    jpeg_error_mgr e;
    // The error manager is set before jpeg_create_compress, because libjpeg already reports errors
    // of that call through it.
    j.err = jpeg_std_error(&e);
    jpeg_create_compress(&j);
    jpeg_stdio_dest(&j, f);
    j.image_width = unsigned(w);
    j.image_height = unsigned(h);
    j.input_components = 3;
    j.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, since the defaults would overwrite it.
    jpeg_set_defaults(&j);
    jpeg_set_quality(&j, 95, TRUE);
    jpeg_start_compress(&j, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; x++) row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    for (int y = 0; y < h; y++) {
        // libjpeg takes an array of row pointers, so the single row is passed by the address of
        // its pointer.
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&j, &r, 1);
    }
    jpeg_finish_compress(&j);
    jpeg_destroy_compress(&j);
    std::fclose(f);
}

void write_tiff(const std::string& path, int w, int h, Rgb c)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Contiguous means that the three samples of a pixel lie side by side, as the row buffer below
    // has them.
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With 8 rows per strip the 300-row picture of the status test has 38 strips, the last one
    // only half filled.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; x++) row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    for (int y = 0; y < h; y++) TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    TIFFClose(t);
}

// One file for each decoder. The name's extension has to match the writer, and each sample uses a
// different pure channel, so swapped red and blue would show.
struct Sample {
    const char* name;
    void (*write)(const std::string&, int, int, Rgb);
    Rgb colour;
};
const Sample samples[] = {
    {"rot.png", write_png, {255, 0, 0}},
    {"gruen.jpg", write_jpeg, {0, 255, 0}},
    {"blau.tif", write_tiff, {0, 0, 255}},
};

// Flushes cairo's pending drawing before the memory is read, then copies the four bytes with
// memcpy, which needs no alignment. The mask drops the unused top byte, leaving 0xRRGGBB.
uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const uint8_t* row = cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFF;
}

// Compares channel by channel with a tolerance of 8, since JPEG is lossy and does not give back
// the exact colour. 0xF90300 would still pass as {255, 0, 0}: 249 is 6 away and 3 is 3 away.
bool near(uint32_t got, Rgb want)
{
    auto d = [](int a, int b) { return std::abs(a - b) <= 8; };
    return d(int(got >> 16 & 255), want.r) && d(int(got >> 8 & 255), want.g) && d(int(got & 255), want.b);
}

// A clock the test moves by hand.
std::atomic<int64_t> fake_now{0};
// Handed to SetClock, so the painter's delays depend on the test and not on the machine's speed.
// Decoding still takes real time on its thread, which is why the tests also need wait_for.
int64_t fake_clock()
{
    return fake_now;
}

// Waits (real time, at most 10 s) until cond holds.
bool wait_for(const std::function<bool()>& cond)
{
    for (int i = 0; i < 2000 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return cond();
}

// Checks after each test that no worker and no image is left over. A painter declared in the test
// body is already destroyed when TearDown runs, so what it held must be freed by then.
class Preview : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir = test_files::make_scratch_dir("filepreview");
        fake_now = 1000;
        images_before = IMG_count();
    }
    void TearDown() override
    {
        // Has to come before the count: an abandoned worker frees its late picture only when it
        // ends, and counting sooner would take that picture for a leak.
        EXPECT_TRUE(wait_for([] { return CSnowboundPreview::AbandonedWorkers() == 0; }));
        EXPECT_EQ(IMG_count(), images_before) << "every image was freed";
        test_files::remove_scratch_dir(dir);
    }
    std::string dir;
    int images_before = 0;
};

// ---------------------------------------------------------------- fitting

TEST(FitRect, LimitsTheLongerSideAndNeverEnlarges)
{
    // 400 x 200 is limited by its width to 100 x 50, with its top at (80 - 50) / 2 = 15. 90 x 100
    // already fits by its longer side, so it keeps its size and hangs over by 20 on the left and
    // right. A square goes by its width, hence 100 x 100 in a height of 80. 20 x 1000 gives 20 *
    // 80 / 1000 = 1.6, cut to 1. A side of 0 gives an empty rectangle.
    const struct {
        int w, h, maxw, maxh;
        PreviewRect want;
    } cases[] = {
        {400, 200, 100, 80, {0, 15, 100, 50}},
        {50, 40, 100, 80, {25, 20, 50, 40}},
        // Only the longer side is limited: the clipping cuts the rest.
        {90, 100, 50, 100, {-20, 0, 90, 100}},
        {300, 300, 100, 80, {0, -10, 100, 100}},
        {20, 1000, 100, 80, {49, 0, 1, 80}},
        {0, 10, 100, 80, {}},
        {10, 0, 100, 80, {}},
    };
    CMorFilesPreview painter;
    for (const auto& c : cases) {
        const PreviewRect r = painter.FitRect(c.w, c.h, c.maxw, c.maxh);
        EXPECT_EQ(r, c.want) << c.w << " x " << c.h << " in " << c.maxw << " x " << c.maxh << ": got " << r.left << ", "
                             << r.top << ", " << r.width << " x " << r.height;
    }
}

// ---------------------------------------------------------------- imaging

int stop_at_third(int, void* user)
{
    // The count lives with the caller, so a decoder that went on after the stop would show as more
    // than 3 calls.
    int& calls = *static_cast<int*>(user);
    return ++calls >= 3 ? IMG_STATUS_STOP : IMG_STATUS_GO;
}

// Keeps the number of calls in first and the last total it was told in second, and lets the
// decoder go on.
int count_steps(int total, void* user)
{
    auto& seen = *static_cast<std::pair<int, int>*>(user);
    seen.first++;
    seen.second = total;
    return IMG_STATUS_GO;
}

TEST_F(Preview, TheDecodersAnswerTheStatusCallbackAndStopWhenAsked)
{
    for (const Sample& s : samples) {
        const std::string path = dir + "/" + s.name;
        // The picture must be tall enough for at least three status calls in each format, or the
        // stop at the third would not be reached.
        s.write(path, 64, 300, s.colour);
        std::pair<int, int> seen{0, 0};
        IMG_set_statusbar(count_steps, &seen);
        int image = IMG_decompress_bitmap(path.c_str());
        // The callback stays set until it is cleared, and its user pointer refers to a local of
        // this loop.
        IMG_set_statusbar(nullptr, nullptr);
        ASSERT_GE(image, 0) << s.name << ": " << IMG_last_error();
        EXPECT_GE(seen.first, 1) << s.name;
        EXPECT_GE(seen.second, seen.first) << s.name << ": steps within the total";
        IMG_delete_bitmap(image);

        int calls = 0;
        IMG_set_statusbar(stop_at_third, &calls);
        image = IMG_decompress_bitmap(path.c_str());
        IMG_set_statusbar(nullptr, nullptr);
        // A stopped decode returns an error code in place of an image, so there is nothing to
        // delete; a half-made picture left behind would show in the fixture's image count.
        EXPECT_EQ(image, IMG_ERR_STOPPED) << s.name;
        EXPECT_EQ(calls, 3) << s.name << ": the decoder ends at the stop";
        EXPECT_NE(std::string(IMG_last_error()).find(path), std::string::npos);
        // Without the callback the same file decodes again.
        image = IMG_decompress_bitmap(path.c_str());
        EXPECT_GE(image, 0) << s.name;
        IMG_delete_bitmap(image);
    }
}

// ---------------------------------------------------------------- bitmaps

TEST_F(Preview, RealBitmapsAreDecodedAfterTheDelayAndDrawnFitted)
{
    for (const Sample& s : samples) {
        const std::string path = dir + "/" + s.name;
        s.write(path, 400, 200, s.colour);
        CSnowboundPreview painter;
        // Set before SetFile, so that the delay from the selection to the load runs on the
        // hand-moved clock.
        painter.SetClock(fake_clock);
        PreviewProgress progress;
        painter.Init(nullptr, &progress);
        EXPECT_EQ(painter.Mode(), 0);
        painter.SetFile(path);
        // One millisecond short of the delay. The short real sleep after the timer call gives a
        // load begun too early the chance to show itself.
        fake_now += CSnowboundPreview::kLoadDelayMs - 1;
        painter.OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(painter.IsLoaded()) << s.name << ": nothing before the delay";
        fake_now += 1;
        painter.OnTimer();
        // The clock is faked but the worker is real, so the test has to wait for the decoding.
        ASSERT_TRUE(wait_for([&] { return painter.IsLoaded(); })) << s.name;

        cairo_surface_t* area = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
        cairo_t* cr = cairo_create(area);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        painter.Draw(cr, 0, 0, 100, 80);
        cairo_destroy(cr);
        // 400 x 200 in 100 x 80: 100 x 50 at (0, 15).
        EXPECT_TRUE(near(pixel(area, 50, 40), s.colour)) << s.name << std::hex << " " << pixel(area, 50, 40);
        // (2, 16) is just inside the picture's corner at (0, 15). The picture covers rows 15 to
        // 64, so rows 5 and 74 have to stay white.
        EXPECT_TRUE(near(pixel(area, 2, 16), s.colour)) << s.name;
        EXPECT_EQ(pixel(area, 50, 5), 0xFFFFFFu) << s.name;
        EXPECT_EQ(pixel(area, 50, 74), 0xFFFFFFu) << s.name;
        cairo_surface_destroy(area);
        EXPECT_FALSE(progress.visible);
        painter.OnOK();
        EXPECT_EQ(painter.Image(), -1) << "OK frees the picture";
    }
}

// Guards the list of paths, which the worker thread fills and the test thread reads.
std::mutex decoded_lock;
std::vector<std::string> decoded;
// Notes the path and fails, so a call leaves a trace but no image to free.
int logging_decoder(const char* path, ImgStatusFn, void*)
{
    std::lock_guard<std::mutex> g(decoded_lock);
    decoded.push_back(path);
    return IMG_ERR_FILE;
}

TEST_F(Preview, TenQuickSelectionsDecodeOnlyTheLast)
{
    decoded.clear();
    CSnowboundPreview painter;
    painter.SetClock(fake_clock);
    painter.SetDecoder(logging_decoder);
    painter.Init(nullptr, nullptr);
    // The steps of 90 ms are shorter than the delay, and each new file starts the wait again, so
    // none of the first nine gets as far as the decoder.
    for (int i = 0; i < 10; i++) {
        painter.SetFile(dir + "/bild" + std::to_string(i) + ".png");
        fake_now += 90;  // within a second in all
        painter.OnTimer();
    }
    fake_now += CSnowboundPreview::kLoadDelayMs;
    painter.OnTimer();
    // A second timer call must not decode the same file again.
    painter.OnTimer();
    // True means that no worker is running any more, so the list is complete when it is compared.
    EXPECT_TRUE(painter.StopLoading());
    std::lock_guard<std::mutex> g(decoded_lock);
    EXPECT_EQ(decoded, (std::vector<std::string>{dir + "/bild9.png"}));
}

// A decoder that keeps working until its status callback says stop.
std::atomic<bool> cooperative_stopped{false};
int cooperative_decoder(const char*, ImgStatusFn status, void* user)
{
    // Unless it is stopped this takes at least 5000 * 2 ms = 10 s, far longer than the test needs
    // to catch it at work.
    for (int i = 0; i < 5000; i++) {
        if (status(5000, user) == IMG_STATUS_STOP) {
            cooperative_stopped = true;
            return IMG_ERR_STOPPED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return IMG_ERR_FILE;
}

// One that never asks and hands back a picture late.
int stubborn_decoder(const char*, ImgStatusFn, void*)
{
    // Longer than the 1400 ms the test allows StopLoading, so the thread is still asleep when the
    // painter gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The header describes a real 8 x 8 picture with 24 bits per pixel, so the late result counts
    // in IMG_count and would be noticed if nobody freed it.
    BmpInfoHeader h{};
    h.biSize = 40;
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = 24;
    return IMG_create_image(h, nullptr, 0, 0x80);
}

TEST_F(Preview, ClosingStopsTheWorkerByAskingWithinTheBound)
{
    // The flag is a global, so it is cleared before a worker can set it.
    cooperative_stopped = false;
    CSnowboundPreview painter;
    painter.SetClock(fake_clock);
    painter.SetDecoder(cooperative_decoder);
    PreviewProgress progress;
    painter.Init(nullptr, &progress);
    painter.SetFile(dir + "/gross.tif");
    fake_now += CSnowboundPreview::kLoadDelayMs;
    painter.OnTimer();
    // One percent is 50 of the 5000 status calls, so by then the worker is certainly inside the
    // decoder.
    ASSERT_TRUE(wait_for([&] { return painter.Percent() >= 1; }));
    // The progress timer shows the percentage.
    fake_now += CSnowboundPreview::kProgressMs;
    painter.OnTimer();
    EXPECT_TRUE(progress.visible);
    EXPECT_GE(progress.pos, 0);
    EXPECT_LT(progress.pos, 100);
    // A second Init without a progress record, while the load still runs. Whether this call or
    // OnCancel ends the load, the worker has to have left through its callback.
    painter.Init(nullptr, nullptr);
    painter.OnCancel();
    EXPECT_TRUE(cooperative_stopped) << "the worker ended through its status callback";
    EXPECT_FALSE(painter.IsLoaded());
    EXPECT_EQ(CSnowboundPreview::AbandonedWorkers(), 0);
}

TEST_F(Preview, AWorkerThatDoesNotStopIsLeftAndItsLateResultDropped)
{
    CSnowboundPreview painter;
    painter.SetClock(fake_clock);
    painter.SetDecoder(stubborn_decoder);
    painter.SetFile(dir + "/stur.png");
    fake_now += CSnowboundPreview::kLoadDelayMs;
    painter.OnTimer();
    // Measured with the real clock, as the fake one stands still during the call.
    const auto t0 = std::chrono::steady_clock::now();
    // False means that the worker had not ended within the wait. Simply joining the thread would
    // take about 1500 ms and break the bound checked below.
    EXPECT_FALSE(painter.StopLoading()) << "gives up on the worker";
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(waited, std::chrono::milliseconds(1400)) << "the wait is bounded";
    EXPECT_EQ(CSnowboundPreview::AbandonedWorkers(), 1);
    // The painter is destroyed at the end of this test while the worker may still be asleep, so
    // nothing the worker uses afterwards may live in the painter.
    EXPECT_FALSE(painter.IsLoaded());
    // TearDown: the worker ends by itself and frees its picture.
}

// ---------------------------------------------------------------- dialog

TEST_F(Preview, TheDialogPassesSelectionsFolderChangesAndTheCheckBox)
{
    const std::string png = dir + "/rot.png";
    write_png(png, 120, 60, {255, 0, 0});
    // Declared before the dialog, which is given its address, so it is also destroyed after it. No
    // clock is set, so the delays in this test pass in real time.
    CSnowboundPreview painter;
    CFileDialogPreview dlg(&painter, true, "png", png.c_str(), 0, "Bilder|*.png;*.jpg;*.tif|", NULL_WIN);
    dlg.title = "Bild laden";
    xvt_headless_open();
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_EQ(fc.title, "Bild laden");
        EXPECT_EQ(fc.preview_text, "Vorschau");
        ASSERT_EQ(fc.filters.size(), 1u);
        fc.selection_changed(png);
        // The tick belongs inside the loop: the load begins only when a timer call finds the delay
        // over.
        ASSERT_TRUE(wait_for([&] {
            fc.tick();
            return painter.IsLoaded();
        }));
        fc.tick();
        int draws = 0;
        cairo_surface_t* area = xvt_headless_chooser_preview(&draws);
        ASSERT_NE(area, nullptr);
        const int w = cairo_image_surface_get_width(area), h = cairo_image_surface_get_height(area);
        EXPECT_TRUE(near(pixel(area, w / 2, h / 2), {255, 0, 0}));
        // A folder change empties the frame; the selection change it
        // causes (the file of the folder left) is ignored.
        const std::string sub = dir + "/unten";
        test_files::make_dir(sub);
        fc.folder_changed(sub);
        EXPECT_FALSE(painter.IsLoaded());
        EXPECT_EQ(dlg.FolderText(), sub);
        fc.selection_changed(png);
        fc.tick();
        // Waits past the load delay, so that a selection wrongly let through would be started by
        // the next tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(CSnowboundPreview::kLoadDelayMs + 50));
        fc.tick();
        EXPECT_FALSE(painter.IsLoaded()) << "the change the folder caused is ignored";
        // A file of the new folder is the user's choice.
        const std::string png2 = sub + "/auch.png";
        write_png(png2, 30, 30, {0, 0, 255});
        // The folder change is reported again, so this selection directly follows one just as the
        // ignored one did. The difference is that this file lies in the folder reported.
        fc.folder_changed(sub);
        fc.selection_changed(png2);
        ASSERT_TRUE(wait_for([&] {
            fc.tick();
            return painter.IsLoaded();
        }));
        // With the preview off no file reaches the painter (it keeps the
        // blue square) and the frame stays empty.
        fc.preview_toggled(false);
        fc.selection_changed(png);
        std::this_thread::sleep_for(std::chrono::milliseconds(CSnowboundPreview::kLoadDelayMs + 50));
        fc.tick();
        EXPECT_FALSE(dlg.PreviewEnabled());
        int bw = 0;
        ASSERT_NE(IMG_bitmap_info(painter.Image(), &bw, nullptr, nullptr), nullptr);
        // The width tells the pictures apart: auch.png is 30 wide, rot.png 120.
        EXPECT_EQ(bw, 30);
        cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 60);
        cairo_t* cr = cairo_create(frame);
        // Painted directly into a surface of the test's own. The painter's 30 x 30 square would
        // cover the middle of the 60 x 60 frame, so white there shows that the dialog holds it
        // back.
        dlg.OnPaint(cr, 60, 60);
        cairo_destroy(cr);
        EXPECT_EQ(pixel(frame, 30, 30), 0xFFFFFFu);
        cairo_surface_destroy(frame);
        fc.preview_toggled(true);
        frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 60);
        cr = cairo_create(frame);
        dlg.OnPaint(cr, 60, 60);
        cairo_destroy(cr);
        EXPECT_TRUE(near(pixel(frame, 30, 30), {0, 0, 255})) << "switched on, the picture is back";
        cairo_surface_destroy(frame);
    });
    xvt_headless_push_file(png.c_str());
    // DoModal answers 1 for a chosen file and 2 for a cancel, the other way round from
    // dlg_file_open_preview and dlg_file_save, where 2 is chosen and 1 cancelled.
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetPathName(), png);
    EXPECT_EQ(painter.Image(), -1);
    EXPECT_TRUE(xvt_headless_faults().empty());
    xvt_headless_close();
}

TEST_F(Preview, ASaveDialogHasNoPreviewAndCancelIsAnswered)
{
    CSnowboundPreview painter;
    CFileDialogPreview dlg(&painter, false, "png", "", 0, "Bilder|*.png|", NULL_WIN);
    xvt_headless_open();
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_TRUE(fc.save);
        EXPECT_TRUE(fc.preview_text.empty());
    });
    // No file was queued, so the chooser is cancelled.
    EXPECT_EQ(dlg.DoModal(), 2);
    xvt_headless_close();
}

TEST_F(Preview, TheKindChoosesThePainter)
{
    const std::string png = dir + "/rot.png";
    write_png(png, 40, 20, {255, 0, 0});
    xvt_headless_open();
    // Goes in and out: the bare name is joined to the folder for the chooser's first path, a
    // chosen file replaces it with the full path, and a cancel leaves it.
    char name[512] = "rot.png";
    // Kind 2 has no painter: no dialog.
    EXPECT_EQ(dlg_file_open_preview(2, "Bild", "Bilder|*.png|", nullptr, dir.c_str(), name, sizeof name), 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
    // Bitmaps: the picture is decoded on the selection.
    bool drawn = false;
    xvt_headless_push_chooser_play([&](XvtFileChooser& fc) {
        EXPECT_EQ(fc.path, png);
        // The filter index starts from the caller's value 1; the play sets it to 0 below, and the
        // caller gets that back through the same pointer.
        EXPECT_EQ(fc.filter_index, 1);
        fc.selection_changed(png);
        drawn = wait_for([&] {
            fc.tick();
            int draws = 0;
            cairo_surface_t* area = xvt_headless_chooser_preview(&draws);
            return area && near(pixel(area, 72, 67), {255, 0, 0});
        });
        fc.filter_index = 0;
    });
    xvt_headless_push_file(png.c_str());
    int index = 1;
    EXPECT_EQ(dlg_file_open_preview(1, "Bild", "Bilder|*.png|Alle|*|", &index, dir.c_str(), name, sizeof name), 2);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(std::string(name), png);
    EXPECT_EQ(index, 0);
    // The program's files: cancelled.
    EXPECT_EQ(dlg_file_open_preview(3, "Schild", "Schilder|*.mor|", nullptr, dir.c_str(), name, sizeof name), 1);
    EXPECT_EQ(std::string(name), png) << "a cancel leaves the name";
    xvt_headless_close();
}

}  // namespace

// The save dialog's answers: cancelled it leaves the record, chosen it
// fills it.
namespace {

TEST(FileSave, Answers)
{
    xvt_headless_open(1280, 1024);
    std::string tmpl = test_files::temp_root() + "/morvek_saveXXXXXX";
    // mkdtemp replaces the X's in place, so the folder's real name is read from the same string
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir_ = tmpl;
    FILE_SPEC fs{};
    xvt_fsys_convert_str_to_dir(dir_.c_str(), &fs.dir);
    std::strcpy(fs.name, "schild.mor");
    std::strcpy(fs.type, "mor");
    const FILE_SPEC kept = fs;
    int index = 1;
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(dlg_file_save(&fs, "Speichern", "Schilder|*.mor|Alle|*|", &index), 1);
    // Comparing the record byte by byte shows that a cancel writes nothing at all, not even the
    // same name again.
    EXPECT_EQ(std::memcmp(&fs, &kept, sizeof fs), 0);
    EXPECT_EQ(index, 1);

    // The file does not exist and the dialog does not create it; rmdir below removes only an empty
    // folder.
    xvt_headless_push_file((dir_ + "/neu.mor").c_str());
    EXPECT_EQ(dlg_file_save(&fs, "Speichern", "Schilder|*.mor|Alle|*|", &index), 2);
    EXPECT_STREQ(fs.name, "neu.mor");
    rmdir(dir_.c_str());
    xvt_headless_close();
}

}  // namespace

namespace {

// Three paths of 100 characters in 250 bytes: the first two joined by ";"
// and followed by one more; the text always ends inside the buffer.
TEST(JoinSelection, StopsAtTheFirstPathThatDoesNotFit)
{
    const std::vector<std::string> paths = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
    char buf[250];
    std::memset(buf, 'x', sizeof buf);
    // 100 + 1 + 100 + 1 = 202 characters. The 48 bytes left cannot take the third path, which is
    // left out whole, not cut.
    EXPECT_EQ(dlg_join_selection(paths, buf, sizeof buf), 202);
    EXPECT_EQ(std::string(buf), paths[0] + ";" + paths[1] + ";");
    // A buffer just big enough for the first path and its separator: the
    // separator would fill it, so the text is cut and still terminated.
    char small[103];
    // 100 letters, the ";" and the closing zero take 102 of the 103 bytes, so the second path has
    // no room.
    std::memset(small, 'x', sizeof small);
    const int n = dlg_join_selection(paths, small, sizeof small);
    // The result serves as an index into the buffer in the next check, so it must stay below the
    // size.
    EXPECT_LT(n, int(sizeof small));
    EXPECT_EQ(small[n], '\0');
    EXPECT_EQ(std::string(small), paths[0] + ";");
}

}  // namespace

namespace {

// Three files of 100 characters chosen at once, with room for 250 bytes:
// the first two come back, joined and followed by ";".
TEST(FileOpenMulti, ChosenFilesAreJoinedInsideTheBuffer)
{
    xvt_headless_open(1280, 1024);
    // "/tmp/" has 5 characters, the folder 86 and "/aaaa.png" 9, which makes the 100 characters
    // checked below.
    const std::string dir = "/tmp/" + std::string(86, 'd');
    std::string a = dir + "/aaaa.png", b = dir + "/bbbb.png", c = dir + "/cccc.png";
    ASSERT_EQ(a.size(), 100u);
    // Several files chosen at once are queued as one text with a line break between them.
    xvt_headless_push_file((a + "\n" + b + "\n" + c).c_str());
    char buf[250];
    std::memset(buf, 'x', sizeof buf);
    int index = 0;
    EXPECT_EQ(dlg_file_open_multi("Bilder", "Bilder|*.png|", &index, "/tmp", buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf), a + ";" + b + ";");
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(dlg_file_open_multi("Bilder", "Bilder|*.png|", &index, "/tmp", buf, sizeof buf), 1);
    xvt_headless_close();
}

}  // namespace
