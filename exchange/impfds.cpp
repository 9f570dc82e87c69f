#include "exchange/impfds.h"

#include "core/log.h"
#include "exchange/impconv.h"
#include "exchange/imppoint.h"
#include "geometry/geom.h"
#include "platform/os/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Bytes of one record of the point file.
constexpr long POINT_RECORD_SIZE = 20;
// Words of one FDS record.
constexpr int FDS_RECORD_WORDS = 3;
constexpr double DEG = 0.017453292519;
// What a damaged file lost, in the report of string 4130.
constexpr int STR_LOST_RECORDS = 4140;  // "%d Datensätze"

const char* file_name(const ImportState* st)
{
    return st->job && st->job->input.name[0] ? st->job->input.name : "(no name)";
}

// --- FDS point text ------------------------------------------------------

struct FdsState {
    int words;        // words of the record collected in the slots 0 .. 2
    bool all_spline;  // only spline points since the path's move point
};

FdsState* fds_of(ImportState* st)
{
    return static_cast<FdsState*>(st->reader_state);
}

// A path of only spline points after its move point is closed: every
// record after the move point but the last reads PT_SPLINE_CLOSED, the last
// PT_LINE. The point file stands at its end again afterwards.
void fds_close_test(ImportState* st)
{
    FdsState* fds = fds_of(st);
    const int after = st->count - st->move_count;
    if (!fds || !fds->all_spline || after <= 1 || !st->point_file) return;
    FILE* f = st->point_file;
    const long here = std::ftell(f);
    bool ok = here >= 0;
    for (int i = 0; ok && i < after; ++i) {
        uint8_t code[4];
        put_le32(code, uint32_t(i + 1 < after ? PT_SPLINE_CLOSED : PT_LINE));
        ok = std::fseek(f, st->move_offset + i * POINT_RECORD_SIZE, SEEK_SET) == 0 && std::fwrite(code, 1, 4, f) == 4;
    }
    if (!ok || std::fseek(f, here, SEEK_SET) != 0) st->write_failed = true;
}

void fds_record(ImportState* st, FdsState* fds)
{
    const char* code = st->tokens[0];
    if (std::strcmp(code, "12") == 0) {
        fds_close_test(st);
        imp_move_to(st, FDS_RECORD_WORDS);
        fds->all_spline = true;
    } else if (std::strcmp(code, "13") == 0 || std::strcmp(code, "15") == 0) {
        imp_line_to(st, FDS_RECORD_WORDS);
        fds->all_spline = false;
    } else if (std::strcmp(code, "14") == 0) {
        imp_spline_to(st, FDS_RECORD_WORDS);
    }
}

int fds_begin(ImportState* st)
{
    FdsState* fds = new (std::nothrow) FdsState{};
    if (!fds) return -1;
    st->reader_state = fds;
    return 0;
}

int fds_word(ImportState* st, const char* word)
{
    FdsState* fds = fds_of(st);
    std::snprintf(st->tokens[fds->words], IMP_SLOT_SIZE, "%s", word);
    if (++fds->words < FDS_RECORD_WORDS) return IMP_READ_ON;
    fds->words = 0;
    fds_record(st, fds);
    return IMP_READ_ON;
}

void fds_finish(ImportState* st)
{
    delete fds_of(st);
    st->reader_state = nullptr;
}

// --- SCANVEC -------------------------------------------------------------

// The operands of a record, as text in the slots 0 .. n - 1.
void put_operands(ImportState* st, const double* v, int n)
{
    for (int i = 0; i < n; ++i) std::snprintf(st->tokens[i], IMP_SLOT_SIZE, "%lf", v[i]);
}

// An arc from the current point to x, y with the included angle b: about
// the centre on the chord's perpendicular.
void scanvec_arc(ImportState* st, double x, double y, double b)
{
    const double dx = x - st->cur_x, dy = y - st->cur_y;
    const double c = std::sqrt(dx * dx + dy * dy);
    const double t = std::tan(b / 4 * DEG);
    const double s = std::fabs(c / 2 * t);
    const double r = std::fabs((c / 2) / std::sin(b / 2 * DEG));
    double e = r - s;
    if (b <= 0) e = -e;
    const double phi = std::atan2(dy, dx);
    const double v[3] = {st->cur_x + c / 2 * std::cos(phi) - e * std::sin(phi),
                         st->cur_y + c / 2 * std::sin(phi) + e * std::cos(phi), b};
    put_operands(st, v, 3);
    imp_arc_to(st, 3);
}

void scanvec_record(ImportState* st, const uint8_t* rec)
{
    const double x = get_le_f32(rec), y = get_le_f32(rec + 4), b = get_le_f32(rec + 8);
    const double v[2] = {x, y};
    if (std::fabs(b - SCANVEC_MOVE_BULGE) < SCANVEC_MOVE_TOLERANCE) {
        if (st->in_run) imp_end_spline_run(st);
        put_operands(st, v, 2);
        imp_move_to(st, 2);
    } else if (b == 0) {
        if (st->in_run) imp_end_spline_run(st);
        put_operands(st, v, 2);
        imp_line_to(st, 2);
    } else {
        scanvec_arc(st, x, y, b);
    }
}

// The size of the file, the position kept; -1 when it cannot be had.
long long size_of(FILE* in)
{
    const long here = std::ftell(in);
    if (here < 0 || std::fseek(in, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(in);
    if (std::fseek(in, here, SEEK_SET) != 0) return -1;
    return size;
}

// The header's offset and count, checked against the file: the number of
// records to read, or IMP_READ_BAD_FILE (logged).
long long scanvec_header(ImportState* st, FILE* in, long long* offset)
{
    uint8_t header[SCANVEC_HEADER_SIZE];
    const long long size = size_of(in);
    if (size < SCANVEC_HEADER_SIZE || std::fseek(in, 0, SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, in) != sizeof header) {
        log_printf("import: %s: the SCANVEC file is shorter than its header of %d bytes", file_name(st),
                   SCANVEC_HEADER_SIZE);
        return IMP_READ_BAD_FILE;
    }
    const int32_t at = int32_t(get_le32(header + SCANVEC_OFFSET_AT));
    const int32_t count = int32_t(get_le32(header + SCANVEC_COUNT_AT));
    if (at < SCANVEC_HEADER_SIZE || at > size) {
        log_printf("import: %s: the SCANVEC records start at %d, outside the file's %lld bytes behind its header",
                   file_name(st), at, size);
        return IMP_READ_BAD_FILE;
    }
    if (count < 0) {
        log_printf("import: %s: the SCANVEC file gives %d records", file_name(st), count);
        return IMP_READ_BAD_FILE;
    }
    const long long held = (size - at) / SCANVEC_RECORD_SIZE;
    if (count > held) {
        log_printf("import: %s: the SCANVEC file gives %d records but holds %lld; the records held are read",
                   file_name(st), count, held);
        if (st->lost) st->lost->count(STR_LOST_RECORDS, long(count - held));
    }
    *offset = at;
    return count;
}

int scanvec_records(ImportState* st, FILE* in, int (*report)(ImportState*, int))
{
    long long offset = 0;
    const long long count = scanvec_header(st, in, &offset);
    if (count < 0) return IMP_READ_BAD_FILE;
    if (std::fseek(in, long(offset), SEEK_SET) != 0) return IMP_READ_BAD_FILE;
    uint8_t rec[SCANVEC_RECORD_SIZE];
    for (long long i = 0; i < count; ++i) {
        if (std::fread(rec, 1, sizeof rec, in) != sizeof rec) break;
        scanvec_record(st, rec);
        if (report && report(st, int(i * IMP_PROGRESS_MAX / count)) != 0) return -1;
    }
    return 0;
}

// The words behind the records are not read.
int scanvec_word(ImportState*, const char*)
{
    return IMP_READ_STOP;
}

}  // namespace

namespace {

// Millimetres per unit of the point text.
constexpr double FDS_UNIT = 0.025;

void fds_units(ImportState* st)
{
    st->m0 = st->m3 = FDS_UNIT;
}

}  // namespace

const ImportReaderClass imp_fds_class = {
    .name = "FDS",
    .type = IMP_TYPE_FDS,
    .begin = fds_begin,
    .records = nullptr,
    .word = fds_word,
    .end_of_file = nullptr,
    .last_path = fds_close_test,
    .finish = fds_finish,
    .units = fds_units,
    .progress_title = "FDS - IMPORT",
    .progress_names_creator = 0,
    .settings = nullptr,
};
const ImportReaderClass imp_scanvec_class = {
    .name = "SCANVEC",
    .type = IMP_TYPE_SCANVEC,
    .begin = nullptr,
    .records = scanvec_records,
    .word = scanvec_word,
    .end_of_file = nullptr,
    .last_path = nullptr,
    .finish = nullptr,
    .units = nullptr,
    .progress_title = " ",
    .progress_names_creator = 0,
    .settings = nullptr,
};
