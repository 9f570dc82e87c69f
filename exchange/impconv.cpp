/*
 * Turns a detected drawing file into an outline container and, through convert_it, into a document
 * object. imp_convert builds a Run and an ImportState, opens the input and a temporary point file,
 * and feeds the data to the reader class that matches the job's type. Points collect in the point
 * file behind a header; when a layer ends it is read back as a PathLayer, coloured and appended to
 * the container, and the file starts over. After reading, the geometry is joined, moved to 0, 0
 * and thinned out. clean_up ends each run that got a state, and deletes that state.
 */
#include "exchange/impconv.h"

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/tempfile.h"
#include "docfile/pointfile.h"
#include "document/select.h"
#include "exchange/impcmd.h"
#include "exchange/impdxf.h"
#include "exchange/impfds.h"
#include "exchange/imphpgl.h"
#include "exchange/imppoint.h"
#include "exchange/impps.h"
#include "exchange/impstate.h"
#include "geometry/cntacmd.h"
#include "geometry/container.h"
#include "geometry/layerops.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Points closer than this to their predecessor are dropped after reading.
constexpr double CLOSE_POINT_DIST = 0.01;

// Searched by type in imp_reader_for, where the first match wins. A new format needs an entry
// here, otherwise imp_convert answers IMP_CONV_SOURCE for it.
const ImportReaderClass* const imp_readers[] = {
    &imp_ps_class, &imp_dxf_class, &imp_hpgl_class, &imp_fds_class, &imp_scanvec_class,
};

// One run of the conversion: its state and files.
struct Run {
    ImportJob* job = nullptr;
    ImportState* st = nullptr;
    ProgressWindow* progress = nullptr;
    FILE* in = nullptr;
    long data_length = 0;
    // Below any real percentage, so that the first report, even at 0, reaches the progress window.
    int last_percent = -100;
    bool cancelled = false;
    bool bad_file = false;    // the reader refused the file's data
    // Stays empty until the file has really been created; clean_up takes a non-empty name as the
    // order to delete it.
    std::string output;       // the job's output file, once made
    DIRECTORY saved{};        // the folder current before the conversion
    bool point_made = false;  // the point file exists
    // Kept here and not in the state, because imp_convert still reads it after clean_up has
    // deleted the state.
    DamageList lost;          // what the reader found missing (ImportState::lost)
};

// The state whose settings are being read.
ImportState* g_reading = nullptr;

#define CONV(field) INI_FIELD(ImportState, field)

const IniKey conversion_keys[] = {
    ini_flag("DXF_COMBINE_COLORS", CONV(dxf_combine), 0, INI_READ_ONLY),
    ini_double("IMPORT_CONNECT_DIST", CONV(connect_dist), 0.01, INI_READ_ONLY),
    ini_double("IMPORT_DXF_ARC_RES", CONV(arc_res), 1.0, INI_READ_ONLY),
    ini_double("IMPORT_DXF_CIRC_RES", CONV(circ_res), 1.0, INI_READ_ONLY),
};

#undef CONV

// Works on g_reading, the record the table fills. A circle resolution of 10 becomes 4 and an arc
// resolution of 0.2 becomes 1; connect_dist is taken as read.
void conversion_keys_loaded(int)
{
    g_reading->arc_res = std::clamp(g_reading->arc_res, 1.0, 50.0);
    g_reading->circ_res = std::clamp(g_reading->circ_res, 1.0, 4.0);
}

const IniTable conversion_table = ini_table(conversion_keys, imp_settings_record, conversion_keys_loaded);

// The conversion's settings, then the reader's own.
void read_settings(ImportState* st)
{
    // Both tables are loaded from the same section. The reader's table is optional, so the count
    // passed on is 1 when the second entry is null.
    const IniTable* tables[] = {&conversion_table, st->reader ? st->reader->settings : nullptr};
    g_reading = st;
    ini_load_keys(app_settings_section(), tables, tables[1] ? 2 : 1, 0);
    g_reading = nullptr;
}

// The unit transform of the job's type: the identity unless its reader
// has one.
void unit_transform(ImportState* st)
{
    // With 1 on the diagonal and 0 elsewhere a point 5, 7 stays 5, 7. The reader's units function
    // starts from this and needs to set only what differs.
    st->m1 = st->m2 = st->tx = st->ty = 0;
    st->m0 = st->m3 = 1;
    if (st->reader && st->reader->units) st->reader->units(st);
}

// The order at the end matters: the reader must be known before read_settings and unit_transform,
// which both consult it, and the settings are loaded before the reader's units function runs.
void init_state(ImportState* st, ImportJob* job)
{
    st->job = job;
    st->type = job->type;
    st->creator = job->creator_index;
    st->own_curves = job->type == IMP_TYPE_EPS ? job->detected.own_curves : 0;
    st->data_start = job->detected.data_start;
    st->ps_length = job->detected.ps_length;
    // The bounds start inside out, the minimum at the large positive value and the maximum at the
    // negative one, so that the first point compared against them replaces both.
    st->min_x = st->min_y = IMP_BOUNDS_START;
    st->max_x = st->max_y = -IMP_BOUNDS_START;
    st->absolute = 1;
    st->first_colour = 1;
    st->reader = imp_reader_for(st->type);
    read_settings(st);
    unit_transform(st);
    // Black: the colour of a model-0 record made from the packed black.
    const int32_t black = COL_PACKED_BLACK;
    col_rgb_to_cmyk(&black, &st->colour);
}

// Shows the percentage when it grew; false when the user cancelled.
bool report(Run& run, int percent)
{
    // The percentage never goes back: after 40, a report of 40 or 35 returns at once without
    // calling the window. This also means true does not prove that the user has not cancelled
    // earlier; run.cancelled does.
    if (percent <= run.last_percent) return true;
    run.last_percent = percent;
    if (!run.progress || !run.job->progress) return true;
    run.progress->percent = percent;
    // Pending events are handled before the callback is asked, so that a click on cancel can count
    // in the same report. Other code may therefore run in the middle of a conversion.
    xvt_app_process_pending_events();
    if (run.job->progress(run.progress) == 0) run.cancelled = true;
    return !run.cancelled;
}

Run* g_run = nullptr;  // the running conversion, for the record pass's reports

// The answer for a reader's record pass: 0 to go on, -1 to stop, also when no conversion is
// running.
int report_records(ImportState*, int percent)
{
    return g_run && report(*g_run, std::clamp(percent, 0, 100)) ? 0 : -1;
}

// Logs which file failed the conversion; the result.
int failed(int result, const char* what, const char* file)
{
    log_printf("import: %s %s cannot be used", what, file && *file ? file : "(no name)");
    return result;
}

// Preparation steps 4 to 6: the input, the output file and the point file.
int open_files(Run& run)
{
    ImportJob* job = run.job;
    ImportState* st = run.st;
    char path[XVT_PATH_MAX + SZ_FNAME + 2];

    // Remembered first, because the input and output folders are made current in turn; the early
    // failures below go back to it.
    xvt_fsys_get_dir(&run.saved);
    if (!xvt_fsys_set_dir(&job->input.dir) || !imp_spec_path(&job->input, path, sizeof path)) {
        xvt_fsys_set_dir(&run.saved);
        return failed(IMP_CONV_SOURCE, "input folder", job->input.dir.path);
    }
    run.in = os_fopen(path, st->type == IMP_TYPE_SCANVEC ? "rb" : "r");
    const long long size = run.in ? os_file_size(path) : -1;
    // A nonzero ps_length limits the data to an embedded section. With data_start 30 and ps_length
    // 1000 the end is 1030 and the data length 1000; without a ps_length, a file of 5000 bytes
    // gives 4970.
    const long long end = st->ps_length != 0 ? (long long)st->data_start + st->ps_length : size;
    if (!run.in || size < 0 || st->data_start < 0 || std::fseek(run.in, st->data_start, SEEK_SET) != 0) {
        xvt_fsys_set_dir(&run.saved);
        return failed(IMP_CONV_SOURCE, "input file", path);
    }
    run.data_length = long(std::max(0LL, end - st->data_start));
    st->in = run.in;

    if (!xvt_fsys_set_dir(&job->output.dir) || !imp_spec_path(&job->output, path, sizeof path)) {
        xvt_fsys_set_dir(&run.saved);
        return failed(IMP_CONV_TARGET, "output folder", job->output.dir.path);
    }
    // Opened only to prove that the target can be written, and closed empty at once. An existing
    // file of that name is emptied by this and removed by clean_up.
    FILE* out = os_fopen(path, "wb");
    if (!out) {
        xvt_fsys_set_dir(&run.saved);
        return failed(IMP_CONV_TARGET, "output file", path);
    }
    std::fclose(out);
    run.output = path;

    const int fd = sys_create_temp_file(st->point_name);
    if (fd < 0) return failed(IMP_CONV_TARGET, "point file in", app_dir_table[DIR_TEMP]);
    ::close(fd);
    // Set before the file is reopened, so that clean_up removes it even when the next open fails.
    run.point_made = true;
    const std::string point = std::string(app_dir_table[DIR_TEMP]) + st->point_name;
    // Opened for update without truncation, since layers are written to this stream and then read
    // back from it.
    st->point_file = os_fopen(point.c_str(), "r+b");
    if (!st->point_file) return failed(IMP_CONV_TARGET, "point file", point.c_str());
    st->colours = arry_create(4, COLORSPEC_STORED_SIZE, 0);
    st->container = cnta_new(1);
    if (!st->colours || !st->container) return IMP_CONV_TARGET;
    imp_write_header(st);
    if (st->write_failed) return IMP_CONV_TARGET;
    return 0;
}

// The word loop: every word of the data to the reader of the job's type.
void read_words(Run& run)
{
    ImportState* st = run.st;
    // A record pass gets the whole input first. BAD_FILE and other nonzero results are kept apart,
    // because imp_convert reports the first as a bad source and the rest as a cancellation. After
    // 0, the word loop goes on from where the pass left the stream.
    if (st->reader->records) {
        const int rc = st->reader->records(st, run.in, report_records);
        if (rc == IMP_READ_BAD_FILE) {
            run.bad_file = true;
            return;
        }
        if (rc != 0) {
            run.cancelled = true;
            return;
        }
    }
    while (!run.cancelled && imp_read_word(run.in, st->word)) {
        // The position behind the word just read, counted from the start of the data. With a data
        // length of 1000, a word ending at 1000 is still used and one ending at 1001 is dropped.
        const long p = std::ftell(run.in) - st->data_start;
        if (p > run.data_length) break;
        // Calculated in long long so that the product cannot overflow a 32-bit long. Half of the
        // data gives half of IMP_PROGRESS_MAX; the rest of the bar is left for the steps after
        // reading.
        const long long percent = run.data_length > 0 ? (long long)p * IMP_PROGRESS_MAX / run.data_length : 0;
        if (!report(run, int(std::clamp(percent, 0LL, 100LL)))) break;
        if (st->reader->word && st->reader->word(st, st->word) == IMP_READ_STOP) break;
    }
    // IMP_READ_STOP and the end of the data still reach end_of_file; a cancelled run does not.
    if (run.cancelled) return;
    if (st->reader->end_of_file) st->reader->end_of_file(st);
    // Reading is done: the bar stands at the conversion's last mark even
    // when the file ends in blanks behind its last word.
    report(run, IMP_PROGRESS_MAX);
}

// End of reading: the open run, a dangling move and the last path's tests.
void end_reading(ImportState* st)
{
    // The spline run must be ended first, as this can write points and so change what the last
    // code is.
    if (st->in_run) imp_end_spline_run(st);
    if (st->last_code == PT_MOVE) {
        imp_unwrite_point(st);
    } else {
        imp_close_spline_test(st);
        if (st->reader->last_path) st->reader->last_path(st);
    }
    imp_write_header(st);
}

// The union of the layers' boxes; false when no layer has a point.
bool layers_box(OutlineContainer* c, DRect* out)
{
    // Starts empty and grows by two opposite corners of each layer's box; layers whose query fails
    // or whose box is empty leave it unchanged.
    DRect u = drect_empty();
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        DRect b;
        if (layr_query(cnta_layer(c, i), LAYRQ_BBOX, &b) != 0 || drect_is_empty(b)) continue;
        drect_add(u, b.left, b.bottom);
        drect_add(u, b.right, b.top);
    }
    *out = u;
    return !drect_is_empty(u);
}

// The lower left corner of the drawing goes to 0, 0.
void shift_to_origin(OutlineContainer* c)
{
    DRect box;
    if (!layers_box(c, &box)) return;
    if (box.left == 0 && box.bottom == 0) return;
    // All layers move by the same amount and keep their places relative to each other. A box with
    // left 120 and bottom -30 is moved by -120, 30.
    cnta_translate(c, -box.left, -box.bottom);
}

// The paths of every further layer go into the first.
void merge_into_one(OutlineContainer* c)
{
    const int n = cnta_layer_count(c);
    if (n < 2) return;
    PathLayer* first = cnta_layer(c, 0);
    for (int i = 1; i < n; ++i) layr_append_layer(first, cnta_layer(c, i), 1);
    // With four layers, 1 to 3 have been appended to layer 0 and are now deleted as one block of
    // three from index 1.
    cnta_delete_layers(c, 1, n - 1, 1);
}

// Joins open paths, drops close points and, with several layers, moves
// each layer's open paths into a layer of their own.
void tidy_layers(ImportState* st, OutlineContainer* c, bool one_layer)
{
    // Counted before the loop, so that the layers of open paths appended below are not processed
    // again.
    const int n = cnta_layer_count(c);
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = cnta_layer(c, i);
        LayerRequest req{0, layer};
        // Joining comes before the split, so that pieces whose ends meet within connect_dist are
        // put together before the remaining open paths are moved out.
        layr_join_open_pools(&req, st->connect_dist);
        layr_drop_close_points(layer, CLOSE_POINT_DIST);
        if (one_layer || n < 2) continue;
        PathLayer* open = layr_split_open(layer, nullptr);
        if (!open) continue;
        ColorSpec colour;
        layr_get_colour(layer, &colour);
        layr_set_colour(open, &colour);
        // The container owns the new layer only when it was accepted; otherwise it is freed here.
        if (cnta_append_layer(c, &open) < 0) layr_free(open);
    }
}

void drop_empty_layers(OutlineContainer* c)
{
    // Runs backwards, because deleting a layer shifts the later ones down. Going forwards, two
    // empty layers in a row would leave the second one unchecked.
    for (int i = cnta_layer_count(c) - 1; i >= 0; --i)
        if (layr_pool_count(cnta_layer(c, i)) == 0) cnta_delete_layers(c, i, 1, 1);
}

// End processing: the last layer, then the clean-up of the geometry.
void finish_container(ImportState* st, bool one_layer)
{
    // The last layer has no successor to flush it, so it is fetched here; a single point makes no
    // path and is ignored. The colour gets its name first, since imp_take_layer copies the colour
    // to the layer.
    if (st->count > 1) {
        col_spec_make_name(&st->colour);
        PathLayer* last = imp_take_layer(st);
        if (last && cnta_append_layer(st->container, &last) < 0) layr_free(last);
    }
    OutlineContainer* c = st->container;
    if (st->dxf_combine) cnta_merge_same_colour(c);
    shift_to_origin(c);
    if (one_layer) merge_into_one(c);
    tidy_layers(st, c, one_layer);
    // Must stay last: the split in tidy_layers can leave a layer without paths when all of them
    // were open.
    drop_empty_layers(c);
}

// The clean-up after every outcome: no file of the conversion stays.
void clean_up(Run& run)
{
    ImportState* st = run.st;
    // The streams are closed before their files are removed.
    if (run.in) std::fclose(run.in);
    if (st && st->point_file) std::fclose(st->point_file);
    if (run.point_made) doc_remove_tempfile(st->point_name);
    if (!run.output.empty()) {
        if (!xvt_fsys_set_dir(&run.job->output.dir)) xvt_fsys_set_dir(&run.saved);
        // The output file was only made empty; it goes too.
        const std::string temp = app_dir_table[DIR_TEMP];
        // An output path that begins with the temp folder is removed as a temporary file, any
        // other directly.
        if (!temp.empty() && run.output.compare(0, temp.size(), temp) == 0)
            doc_remove_tempfile(run.output.c_str());
        else
            os_remove(run.output.c_str());
    }
    if (st) {
        // Called while the state, its container and its colours still exist. It also runs when
        // open_files failed, so a reader's finish must cope with its begin never having been
        // called.
        if (st->reader && st->reader->finish) st->reader->finish(st);
        // Null after a successful conversion, when the container already belongs to the caller.
        if (st->container) cnta_free(st->container);
        if (st->colours) arry_destroy(st->colours);
        delete st;
    }
}

}  // namespace

// Returns false only when nothing but blanks is left. The buffer needs IMP_WORD_MAX + 1 characters
// for the closing zero.
bool imp_read_word(FILE* f, char* word)
{
    int ch;
    do {
        ch = std::getc(f);
    } while (ch != EOF && std::isspace(ch));
    if (ch == EOF) return false;
    int n = 0;
    while (ch != EOF && !std::isspace(ch)) {
        word[n++] = char(ch);
        // An overlong word is cut, not refused: its remaining characters come back as the next
        // word.
        if (n == IMP_WORD_MAX) break;
        ch = std::getc(f);
    }
    // The blank is put back so that the position tested in read_words is the end of the word and
    // not one further.
    if (ch != EOF && std::isspace(ch)) std::ungetc(ch, f);
    word[n] = '\0';
    return true;
}

// Gives the settings tables their target record. It is null except while read_settings runs, so
// the tables cannot be loaded by any other route.
void* imp_settings_record()
{
    return g_reading;
}

const ImportReaderClass* imp_reader_for(int32_t type)
{
    for (const ImportReaderClass* r : imp_readers)
        if (r->type == type) return r;
    return nullptr;
}

void imp_write_header(ImportState* st)
{
    if (!st->point_file) return;
    VecFileHeader h;
    h.count = st->count;
    h.min_x = st->min_x;
    h.min_y = st->min_y;
    h.max_x = st->max_x;
    h.max_y = st->max_y;
    const long here = std::ftell(st->point_file);
    if (vecfile_write_header(st->point_file, h) != 0) st->write_failed = true;
    // Puts the stream back behind the points already written, so that the next one is appended and
    // does not overwrite the first. At or before the header's end there are no points to skip.
    if (here > VECFILE_HEADER_SIZE && std::fseek(st->point_file, here, SEEK_SET) != 0) st->write_failed = true;
}

// Empties the point file into a new layer that the caller owns, or returns null when writing or
// reading failed. In both cases the count goes back to 0, so the points are not offered a second
// time.
PathLayer* imp_take_layer(ImportState* st)
{
    imp_write_header(st);
    PathLayer* layer = nullptr;
    // An update stream must be flushed or repositioned between writing and reading, and the header
    // just written has to be included.
    if (st->point_file && !st->write_failed && std::fflush(st->point_file) == 0)
        layer = vecfile_read_layer(st->point_file, nullptr);
    if (layer) layr_set_colour(layer, &st->colour);
    st->count = 0;
    st->drop_last_path = 0;
    imp_write_header(st);
    // The file is not shortened; the next layer's points overwrite the old ones from directly
    // behind the header.
    if (st->point_file && std::fseek(st->point_file, VECFILE_HEADER_SIZE, SEEK_SET) != 0) st->write_failed = true;
    return layer;
}

void imp_flush_layer(ImportState* st)
{
    if (st->count > 1) {
        // Read before imp_take_layer, which resets the flag.
        const bool drop_last = st->drop_last_path != 0;
        PathLayer* layer = imp_take_layer(st);
        if (layer) {
            const int pools = layr_pool_count(layer);
            if (drop_last && pools > 0) {
                PointPool* last = layr_pool(layer, pools - 1);
                layr_remove_pools(layer, pools - 1, 1);
                // Removing a pool from the layer does not free it, so this is done separately.
                pool_free(last);
            }
            // An accepted layer belongs to the container and the pointer is cleared; one that is
            // refused, or has no paths left, is freed below.
            if (layr_pool_count(layer) > 0 && cnta_append_layer(st->container, &layer) == 0) layer = nullptr;
            if (layer) layr_free(layer);
        }
        return;
    }
    // No point or a single one makes no path: it is discarded and the file starts over as after a
    // taken layer.
    st->count = 0;
    st->drop_last_path = 0;
    imp_write_header(st);
    if (st->point_file && std::fseek(st->point_file, VECFILE_HEADER_SIZE, SEEK_SET) != 0) st->write_failed = true;
}

// A damaged file whose rest was read: one report naming it.
static void report_damage(const ImportJob* job, const DamageList& lost)
{
    char path[1024] = "";
    if (!imp_spec_path(&job->input, path, sizeof path)) std::snprintf(path, sizeof path, "%s", job->input.name);
    log_printf("import: %s is damaged: %s", path, lost.text());
    dlg_message_damaged(path, lost);
}

// Returns 0 with a container that the caller then owns, or an IMP_CONV_ code with *out null when
// out was given.
int imp_convert(ImportJob* job, ProgressWindow* progress, OutlineContainer** out)
{
    if (out) *out = nullptr;
    if (!job || !out) return IMP_CONV_SOURCE;
    Run run;
    run.job = job;
    run.progress = progress;
    if (!imp_memory_refused()) run.st = new (std::nothrow) ImportState{};
    if (!run.st) return IMP_CONV_TARGET;
    ImportState* st = run.st;
    init_state(st, job);
    st->lost = &run.lost;
    if (!st->reader) {
        clean_up(run);
        return IMP_CONV_SOURCE;
    }

    int rc = open_files(run);
    if (rc == 0 && st->reader->begin) {
        const int begun = st->reader->begin(st);
        // Only a refusal of the data itself blames the source; other failures of begin count as a
        // failure on the target side.
        if (begun != 0) rc = begun == IMP_READ_BAD_FILE ? IMP_CONV_SOURCE : IMP_CONV_TARGET;
    }
    if (rc != 0) {
        clean_up(run);
        return rc;
    }
    imp_matrix_push(st);

    // Put back after reading, so that a conversion started while another is running does not cut
    // off the outer one's reports.
    Run* outer = g_run;
    g_run = &run;
    read_words(run);
    g_run = outer;

    // Done after a cancellation too; the matrix pushed above is popped on each path from here.
    end_reading(st);
    imp_matrix_pop(st);
    if (run.cancelled || run.bad_file) {
        clean_up(run);
        return run.cancelled ? IMP_CONV_CANCELLED : IMP_CONV_SOURCE;
    }
    finish_container(st, job->one_layer != 0);
    // Checked only now, because fetching the last layer in finish_container writes to the point
    // file once more.
    if (st->write_failed) {
        clean_up(run);
        return IMP_CONV_TARGET;
    }
    *out = st->container;
    // Cleared so that clean_up does not free the container just handed over.
    st->container = nullptr;
    clean_up(run);
    if (!run.lost.empty()) report_damage(job, run.lost);
    return 0;
}

// The selection is cleared only once the conversion has succeeded, so a failure leaves it as it
// was. The container passes to imp_insert; 0 stands for a successful conversion, whatever the
// insertion answers.
int convert_it(ImportJob* job, ProgressWindow* progress)
{
    OutlineContainer* container = nullptr;
    const int rc = imp_convert(job, progress, &container);
    if (rc != 0) return rc;
    sel_clear(job->target, 1);
    const unsigned flags = IMP_INSERT_FLAGS | (job->as_symbol ? IMP_INSERT_SYMBOL : 0u);
    imp_insert(job->target, container, job->object_name, flags, 0, nullptr, nullptr);
    return 0;
}
