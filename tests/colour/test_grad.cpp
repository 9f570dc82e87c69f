// The gradient record and its block on objects, the older layout's
// conversion, the band colours and the swatch renderer, and the module's
// settings.
#include "colour/grad.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "platform/os/bytes.h"
#include "../support/files.h"
#include "grad_records.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// COLORREF keeps red in the low byte, the reverse of the packed 0xRRGGBB number in obj->color. Red
// is therefore 0x0000FF in these constants and 0xFF0000 in an object's colour.
constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000;  // COLORREFs

using grad_records::record;
using grad_records::stop;

// Gives a test a bare DocObject without a document around it. calloc leaves the fields zero, so
// module_data starts out as a null list.
struct ObjectFixture : ::testing::Test {
    DocObject* obj = nullptr;
    void SetUp() override
    {
        obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        obj->color = 0x00FF00;  // packed green
        obj->frame = DRect{40, 10, 10, 110};
        obj->bbox = obj->frame;
    }
    void TearDown() override
    {
        module_data_free_all(&obj->module_data);
        std::free(obj);
    }
    // Looks the item up afresh on each call, because storing, converting and removing change the
    // list or the item's data and would leave a kept pointer stale. Gives null when the object has
    // no gradient block.
    ModuleDataItem* block()
    {
        const int at = module_data_find(obj->module_data, GRAD_DATA_ID);
        return at < 0 ? nullptr : &obj->module_data->items[at];
    }
};

}  // namespace

TEST(GradRecord, StoredSizesAndFieldsReadBackAsWritten)
{
    GradWork one;
    grad_default(&one, RED);
    one.head.stop_array = 0xDEADBEEF;
    one.stops[1].pad[0] = 7;
    const std::vector<uint8_t> b1 = grad_block_bytes(one);
    // The header takes 163 bytes and a stop 165, so one stop gives 163 + 165 = 328. stops[0] is a
    // placeholder that is not written; the first real stop is stops[1].
    EXPECT_EQ(b1.size(), 328u);
    EXPECT_EQ(get_le32(&b1[0]), 1280u);
    EXPECT_EQ(get_le32(&b1[8]), GRAD_BASE_COLOUR);
    EXPECT_EQ(get_le32(&b1[135]), 1u) << "colour stops";
    EXPECT_EQ(get_le32(&b1[143]), 1u) << "last id";
    EXPECT_EQ(get_le32(&b1[147]), 0xDEADBEEFu) << "the stop-array field is carried as it was";
    EXPECT_EQ(get_le32(&b1[163 + 34]), RED);
    EXPECT_EQ(get_le16(&b1[163 + 161]), 1u) << "selected";
    EXPECT_EQ(b1[163 + 163], 7) << "the trailing bytes are carried";

    const GradWork three = record({{0, RED}, {50, 0x00FF00}, {100, BLUE}});
    const std::vector<uint8_t> b3 = grad_block_bytes(three);
    EXPECT_EQ(b3.size(), 988u) << "colour stop, marker, colour stop, marker, colour stop";
    GradWork back;
    ASSERT_EQ(grad_parse_block(b3.data(), int32_t(b3.size()), &back), 0);
    EXPECT_EQ(grad_block_bytes(back), b3);
    ASSERT_EQ(back.count(), 5);
    EXPECT_EQ(back.stops[2].marker, 1);
    EXPECT_EQ(back.stops[4].position, 75);
}

TEST(GradRecord, BlocksThatMakeNoSenseAreRefused)
{
    const std::vector<uint8_t> good = grad_block_bytes(record({{0, RED}, {100, BLUE}}));
    // at and value overwrite one 32-bit field of a valid block, cut shortens it; where just the
    // length matters, the valid version 1280 is written over itself. The good block has 163 + 3 *
    // 165 = 658 bytes. A cut of 3 * 165 + 1 leaves 162, one less than the header. A marker count
    // of 2 asks for four entries, 823 bytes. The count 0x7FFFFFFF would overflow a 32-bit sum or
    // size, so it tests that the limit is checked without such a wrap.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut;
        int rc;
    } cases[] = {
        {"short header", 0, 1280, 3 * 165 + 1, GRAD_ERR_SHORT},
        {"unknown version", 0, 1300, 0, GRAD_ERR_VERSION},
        {"negative count", 135, 0xFFFFFFFF, 0, GRAD_ERR_COUNTS},
        {"more stops than the block holds", 139, 2, 0, GRAD_ERR_COUNTS},
        {"huge count", 135, 0x7FFFFFFF, 0, GRAD_ERR_COUNTS},
        {"one stop short", 0, 1280, 165, GRAD_ERR_COUNTS},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        put_le32(&b[c.at], c.value);
        b.resize(b.size() - c.cut);
        GradWork w;
        EXPECT_EQ(grad_parse_block(b.data(), int32_t(b.size()), &w), c.rc) << c.what;
    }
}

TEST(GradRecord, MarkerPlaceBalanceAndColour)
{
    // The marker lies at prev + (next - prev) * balance / 100 with the fraction dropped: 20 + 60 *
    // 25 / 100 = 35, while 3 * 50 / 100 = 1.5 gives 1. Neighbours that share a position hold the
    // marker there too.
    struct Case {
        int32_t prev, next, balance, position;
    } cases[] = {{20, 80, 25, 35}, {20, 80, 50, 50}, {40, 40, 50, 40}, {0, 3, 50, 1}, {0, 100, 95, 95}};
    for (const Case& c : cases) {
        EXPECT_EQ(grad_marker_position(c.prev, c.next, c.balance), c.position) << c.prev << ".." << c.next;
        // The way back is checked where the dropped fraction cannot spoil it. In 0..3 the marker
        // at 1 corresponds to a balance of 33, not the 50 it came from, and a span of 0 cannot be
        // divided by.
        if (c.prev != c.next && (c.next - c.prev) % 4 == 0) {
            EXPECT_EQ(grad_marker_balance(c.prev, c.next, c.position), c.balance);
        }
    }
    EXPECT_EQ(grad_marker_balance(40, 40, 40), 50);
    EXPECT_EQ(grad_average_colour(RED, BLUE), 0x7F007Fu) << "red 127, green 0, blue 127";
    EXPECT_EQ(grad_swap_rb(0x123456), 0x563412u);
}

TEST(GradRecord, BandColoursStepByTruncation)
{
    const int expected[] = {0, 42, 85, 127, 170, 212, 255};
    for (int j = 0; j <= 6; ++j) {
        EXPECT_EQ(grad_step_colour(0x000000, 0x0000FF, j, 6), uint32_t(expected[j])) << j;
        // The falling run drops the fraction of the finished component, not of the step: 255 -
        // 42.5 = 212.5 gives 212, whereas 255 - 42 would give 213.
        EXPECT_EQ(grad_step_colour(0x0000FF, 0x000000, j, 6), uint32_t(expected[6 - j])) << j;
    }
    EXPECT_EQ(grad_step_component(0, 100, 3, 6), 50);
}

TEST_F(ObjectFixture, StoreLoadAndRemoveThroughTheObjectsBlock)
{
    GradWork w;
    EXPECT_EQ(grad_load(obj, &w), 0) << "no block: the default record";
    EXPECT_EQ(w.count(), 1);
    EXPECT_EQ(w.stops[1].colour, 0x00FF00u) << "in the object's colour";
    const GradWork three = record({{10, RED}, {90, BLUE}});
    ASSERT_EQ(grad_store(obj, three), 0);
    ASSERT_NE(block(), nullptr);
    EXPECT_EQ(block()->size, 163 + 3 * 165);
    ASSERT_EQ(grad_store(obj, three), 0) << "a second store replaces the block";
    int blocks = 0;
    // Counted by owner, since module_data_find returns a single index and would not show a second
    // block appended beside the first.
    for (int i = 0; i < obj->module_data->count; ++i) blocks += obj->module_data->items[i].owner == GRAD_DATA_ID;
    EXPECT_EQ(blocks, 1);
    GradWork back;
    EXPECT_EQ(grad_load(obj, &back), 1);
    EXPECT_EQ(grad_block_bytes(back), grad_block_bytes(three));
    EXPECT_EQ(grad_remove(obj), 1);
    EXPECT_EQ(grad_remove(obj), 0);
    EXPECT_EQ(block(), nullptr);
}

TEST_F(ObjectFixture, CopiesAndTheStoredFormKeepTheBlockByteForByte)
{
    GradWork w = record({{0, RED}, {100, BLUE}});
    w.head.stop_array = 0x12345678;
    ASSERT_EQ(grad_store(obj, w), 0);
    const std::vector<uint8_t> bytes(block()->data, block()->data + block()->size);
    ModuleDataList* copy = module_data_copy(obj->module_data);
    ASSERT_NE(copy, nullptr);
    const int at = module_data_find(copy, GRAD_DATA_ID);
    ASSERT_GE(at, 0);
    EXPECT_EQ(std::vector<uint8_t>(copy->items[at].data, copy->items[at].data + copy->items[at].size), bytes);
    module_data_free_all(&copy);

    const std::string dir = test_files::make_scratch_dir("grad");
    FILE* f = std::fopen((dir + "/blocks").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(module_data_write(fileno(f), obj->module_data), 0);
    std::fflush(f);
    // Writing and reading both go through the descriptor, past the stdio buffer, and share its
    // offset. Without the rewind the read would begin behind the data just written.
    lseek(fileno(f), 0, SEEK_SET);
    ModuleDataList* read = module_data_read(fileno(f));
    std::fclose(f);
    test_files::remove_scratch_dir(dir);
    ASSERT_NE(read, nullptr);
    const int r = module_data_find(read, GRAD_DATA_ID);
    ASSERT_GE(r, 0);
    EXPECT_EQ(std::vector<uint8_t>(read->items[r].data, read->items[r].data + read->items[r].size), bytes);
    module_data_free_all(&read);
}

namespace {

// An older record (version 1024) in the object's block.
void put_old(DocObject* obj, int32_t kind, int32_t at143, int32_t at147, int32_t at151, int32_t at155,
             uint32_t end_colour)
{
    // The older layout has the same 163-byte header but uses two fields differently: offsets 143
    // and 147, now the last id and the stop array, hold the positions of the first and last stop.
    // There are no stop entries behind the header. For example 10 and 90 become colour stops at 10
    // and 90 with a marker at 50.
    GradientFill h;
    h.version = GRAD_VERSION_OLD;
    h.mode = kind;
    h.base_colour = end_colour;
    h.last_id = at143;
    h.stop_array = uint32_t(at147);
    h.param[0] = at151;
    h.param[1] = at155;
    ByteWriter w;
    grad_header_write(w, h);
    const int at = module_data_add(&obj->module_data, GRAD_DATA_ID);
    ASSERT_GE(at, 0);
    ASSERT_EQ(module_data_alloc(&obj->module_data->items[at], GRAD_HEADER_SIZE), 0);
    std::memcpy(obj->module_data->items[at].data, w.data().data(), GRAD_HEADER_SIZE);
}

}  // namespace

TEST_F(ObjectFixture, OlderRecordsAreConvertedOnce)
{
    // Angles of any size from a damaged block fold whole: INT32_MAX is
    // 127 degrees past whole turns, INT32_MIN 232.
    struct Case {
        // For kinds 0 and 2 the new angle is the old one less 180, folded into the range above
        // -180 and up to 180: 30 gives -150, -170 gives -350 and so 10, 0 gives -180, written as
        // 180. INT32_MIN - 180 does not fit in 32 bits, so the extremes also test the order of
        // folding and subtracting.
        int32_t kind, angle, param1;
    } angles[] = {{0, 30, -150},         {0, -170, 10},       {0, 0, 180},         {0, 180, 0},
                  {0, 550, 10},          {0, INT32_MAX, -53}, {0, INT32_MIN, 52},  {2, INT32_MAX, -53},
                  {2, INT32_MIN + 1, 53}};
    for (const Case& c : angles) {
        // Conversion rewrites the block in place as version 1280, so a round needs a fresh older
        // block in an emptied list.
        module_data_free_all(&obj->module_data);
        put_old(obj, c.kind, 20, 80, c.angle, 0, 0xFF0000);
        GradWork w;
        ASSERT_EQ(grad_convert_old(obj, block(), &w), 0);
        EXPECT_EQ(w.head.mode, c.kind);
        EXPECT_EQ(w.head.param[0], c.param1) << c.angle;
        EXPECT_EQ(block()->size, GRAD_CONVERTED_SIZE);
        EXPECT_EQ(w.stops[2].position, 50);
    }
    module_data_free_all(&obj->module_data);
    put_old(obj, 1, 10, 90, 30, 70, 0xFF0000);  // end colour red (packed)
    GradWork w;
    ASSERT_EQ(grad_convert_old(obj, block(), &w), 0);
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(w.stops[1].position, 10);
    EXPECT_EQ(w.stops[2].position, 50);
    EXPECT_EQ(w.stops[3].position, 90);
    EXPECT_EQ(w.stops[1].colour, RED) << "kind 1: the first stop takes the old end colour";
    EXPECT_EQ(w.stops[3].colour, 0x00FF00u) << "and the last the object's colour";
    // Kind 1 keeps both parameters as they are, without the half turn taken off the angles of
    // kinds 0 and 2.
    EXPECT_EQ(w.head.param[0], 30);
    EXPECT_EQ(w.head.param[1], 70);
    GradWork again;
    EXPECT_EQ(grad_parse_block(block()->data, block()->size, &again), 0) << "the block now reads as version 1280";
    EXPECT_EQ(again.count(), 3);
    EXPECT_EQ(grad_convert_old(obj, block(), &again), GRAD_ERR_VERSION) << "and is not converted again";

    module_data_free_all(&obj->module_data);
    put_old(obj, 7, 10, 90, 0, 0, 0xFF0000);
    EXPECT_EQ(grad_convert_old(obj, block(), &w), GRAD_ERR_VERSION) << "an unknown kind stays as it was";
    EXPECT_EQ(block()->size, GRAD_HEADER_SIZE);
}

namespace {

struct Swatch : ::testing::Test {
    DrawDC* dc = nullptr;
    void SetUp() override
    {
        // The application record comes first, then the message module, then the gradient module;
        // TearDown undoes them in reverse.
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(grad_init(), 0);
        dc = dc_create_memory(GRAD_SWATCH_SIZE, GRAD_SWATCH_SIZE);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        dc_free(dc);
        grad_exit();
        message_cleanupModule();
        app_free_record();
    }
    // Fetches the whole bitmap for one pixel, column h in row v, counting four bytes to a pixel
    // and no padding between rows. The mask drops the top byte and leaves 0xRRGGBB, with red high,
    // unlike COLORREF.
    uint32_t at(int h, int v)
    {
        std::vector<uint32_t> px(dc_bits_size(dc) / 4);
        dc_get_bits(dc, px.data(), dc_bits_size(dc));
        return px[size_t(v) * GRAD_SWATCH_SIZE + size_t(h)] & 0xFFFFFF;
    }
};

}  // namespace

TEST_F(Swatch, SixBandsOfTheStepColoursFromTheFirstStopDown)
{
    grad_state()->screen_steps = 6;
    GradWork w = record({{0, 0x000000}, {100, RED}});
    // Takes the marker at index 2 out so that the two colours run straight into each other. The
    // header's counts are lowered together with the vector, so both describe the same two entries.
    w.head.stop_count = 2, w.head.marker_count = 0;
    w.stops.erase(w.stops.begin() + 2);
    ASSERT_EQ(grad_render_linear(nullptr, nullptr, &w, GRADF_SWATCH, dc), 0);
    // L = 151.5 over 150 pixels: six bands of 25.25 pixels, red of steps 1..6.
    const int expected[] = {42, 85, 127, 170, 212, 255};
    for (int b = 0; b < 6; ++b) {
        // The run is centred on the swatch and starts at 75 - 75.75 = -0.75. The middle of band 0
        // is then 11.875, row 11, and that of band 5 is 138.125, row 138. Band 0 already shows
        // step 1, so the pure start colour has no band.
        const int v = int(150 / 2 - 151.5 / 2 + 151.5 / 6 * (b + 0.5));
        if (v < 0 || v >= 150) continue;
        EXPECT_EQ(at(75, v), uint32_t(expected[b]) << 16) << "band " << b;
    }
}

TEST_F(Swatch, ParametersOutOfRangeDrawNothing)
{
    // Each case puts one value just past its limit: angles end at -180 and 180, centre percentages
    // at 0 and 100. The place of a value depends on the mode: linear and conical have the angle
    // first, conical has its centre in the second and third parameter, and the other modes begin
    // with the centre.
    struct Case {
        int32_t mode, p1, p2, p3, rc;
    } cases[] = {
        {GRAD_LINEAR, 181, 0, 0, GRAD_ERR_PARAM1},     {GRAD_CONCENTRIC, 101, 50, 0, GRAD_ERR_PARAM1},
        {GRAD_CONCENTRIC, 50, 101, 0, GRAD_ERR_PARAM2}, {GRAD_CONICAL, 0, 50, 101, GRAD_ERR_PARAM3},
        {GRAD_CONICAL, -181, 50, 50, GRAD_ERR_PARAM1},  {GRAD_RADIAL, 50, -1, 0, GRAD_ERR_PARAM2},
        {GRAD_SQUARE, -1, 50, 0, GRAD_ERR_PARAM1},
    };
    for (const Case& c : cases) {
        GradWork w = record({{0, RED}, {100, BLUE}}, c.mode);
        w.head.param[0] = c.p1, w.head.param[1] = c.p2, w.head.param[2] = c.p3;
        EXPECT_EQ(grad_modes[c.mode].render(nullptr, nullptr, &w, GRADF_SWATCH, dc), c.rc);
        // The middle pixel is still white, so the refusal comes before any drawing there. The
        // cases share one DC, so paint from an earlier one would show as well.
        EXPECT_EQ(at(75, 75), 0xFFFFFFu);
    }
}

TEST(GradModule, StepCountsAreClampedAndWrittenBack)
{
    ASSERT_EQ(init_app_record(), 0);
    const std::string dir = test_files::make_scratch_dir("gradini");
    const std::string ini = dir + "/morvek.ini";
    test_files::spit(ini, std::string("[") + app_get_ini_section() +
                              "]\r\nCFX_LastMode=3\r\nCFX_StepsNormal=3\r\nCFX_StepsPrinter=200\r\n");
    ASSERT_EQ(ini_set_file(ini.c_str()), 0);
    ASSERT_EQ(message_initModule(), 0);
    ASSERT_EQ(grad_init(), 0);
    EXPECT_EQ(grad_state()->last_mode, 3);
    // The setting 3 is raised to the lower limit 64, and 200 is lowered to the upper limit 128.
    EXPECT_EQ(grad_state()->screen_steps, 64);
    EXPECT_EQ(grad_state()->print_steps, 128);
    EXPECT_EQ(grad_steps(GRADF_SCREEN), 64);
    EXPECT_EQ(grad_steps(GRADF_PRINT), 128);
    EXPECT_EQ(grad_steps(GRADF_SCREEN | GRADF_FINE), 128);
    // 127 lies inside the limits, so it must survive both the write in grad_exit and the clamping
    // in the next grad_init.
    grad_state()->screen_steps = 127;
    grad_exit();
    int v = 0;
    ini_read_int(app_get_ini_section(), "CFX_StepsNormal", &v, 0);
    EXPECT_EQ(v, 127);
    ini_read_int(app_get_ini_section(), "CFX_StepsPrinter", &v, 0);
    EXPECT_EQ(v, 128);
    ini_read_int(app_get_ini_section(), "CFX_LastMode", &v, 0);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(grad_init(), 0);
    EXPECT_EQ(grad_state()->screen_steps, 127);
    grad_exit();
    message_cleanupModule();
    // Detached before the directory goes, so the next grad_init finds no keys and uses 64 for both
    // counts.
    ini_set_file(nullptr);
    test_files::remove_scratch_dir(dir);

    ASSERT_EQ(message_initModule(), 0);
    ASSERT_EQ(grad_init(), 0);
    EXPECT_EQ(grad_state()->screen_steps, 64) << "keys missing";
    EXPECT_EQ(grad_state()->print_steps, 64);
    grad_exit();
    message_cleanupModule();
    app_free_record();
}

TEST(GradModule, LoadedObjectsAreMarkedAndBitmapPaintsTakeThePrintBands)
{
    ASSERT_EQ(init_app_record(), 0);
    ASSERT_EQ(message_initModule(), 0);
    ASSERT_EQ(grad_init(), 0);
    auto* obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    // A bit that is already set shows that the handler adds its own with OR instead of replacing
    // the mask.
    obj->opmask = 0x1;
    ObjMsgRecord rec{OBJ_MSG_RECORD_TAG, int32_t(sizeof(ObjMsgRecord)), nullptr, obj};
    bus_broadcast(OBJ_MSG_LOADED, &rec, 0);
    EXPECT_EQ(obj->opmask, 0x1u | GRAD_OPMASK_LOADED);
    std::free(obj);

    DrawEventRecord paint{};
    paint.tag = MSGREC_DRAW_TAG;
    paint.size = int32_t(sizeof paint);
    paint.mode = 0x8;
    bus_broadcast(WIN_MSG_DIB_PAINT_BEGIN, &paint, 0);
    EXPECT_NE(grad_state()->flags & GRAD_STATE_DIB_PAINT, 0);
    // The flag lives in the module's shared state, so the end message has to clear it, or later
    // screen painting would go on with the print bands.
    bus_broadcast(WIN_MSG_DIB_PAINT_END, &paint, 0);
    EXPECT_EQ(grad_state()->flags & GRAD_STATE_DIB_PAINT, 0);
    paint.mode = 0;
    bus_broadcast(WIN_MSG_DIB_PAINT_BEGIN, &paint, 0);
    EXPECT_EQ(grad_state()->flags & GRAD_STATE_DIB_PAINT, 0) << "a window's own paint keeps the screen bands";
    grad_exit();
    message_cleanupModule();
    app_free_record();
}
