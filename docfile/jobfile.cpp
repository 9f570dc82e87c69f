// The job file writer: the document block, one block per object (group
// members where their group stands, one block per run of a text with
// attribute runs, embedded documents nested), every write checked.
#include "docfile/jobfile.h"

#include "colour/colchoice.h"
#include "document/object.h"
#include "document/xform.h"
#include "exchange/logo.h"
#include "fonts/fontmgr.h"
#include "text/text.h"
#include "document/doccontext.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// State shared by all the writers below: put sends bytes to fd, and object_number is the next
// number to hand out, running on through nested documents. An fd of -1 means that no file is open.
struct JobState {
    int32_t reserved;
    char* buffer;
    int32_t fd;
    int32_t object_number;
};

JobState* job = nullptr;

// Record codes: field number in the low byte, the value's kind above it.
enum : uint16_t {
    // Only the low byte reaches the file, since record_text masks with 0xFF. 0x3FB is written as
    // field 251 and 0x103 as field 3.
    R_DOC_BEGIN = 0x3FB,
    R_BLOCK_BEGIN = 0x3FC,
    R_BLOCK_END = 0x3FD,
    R_DOC_END = 0x3FE,
    R_EOF = 0x3FF,
    R_NUMBER = 0x103,
    R_TYPE = 0x104,
    R_DOC_NAME = 0x302,
    R_DIR = 0x314,
    R_HEIGHT = 0x20D,
    R_WIDTH = 0x20E,
    R_LENGTH = 0x210,
    R_COLOUR = 0x312,
    R_EDITOR = 0x315,
    R_DATE = 0x313,
    R_REMARKS = 0x316,
    R_INFO = 0x319,
    R_NAME = 0x305,
    R_TEXT_HEIGHT = 0x209,
    R_WIDTH_FACTOR = 0x20A,
    R_FONT_DIR = 0x318,
    R_SPACING = 0x20B,
    R_SPACING_MODE = 0x10C,
    R_TEXT = 0x306,
    R_VISIBLE = 0x108,
    R_LINES = 0x407,
    R_POINTS = 0x417,
    R_PATHS = 0x10F,
    R_MARKS = 0x311,
};

constexpr int32_t TYPE_DOCUMENT = -1;
constexpr int32_t TYPE_RUN = 1;
constexpr int32_t TYPE_RUNS = 33;

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of 0
// or less counts as failure.
bool put(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(job->fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// One record with its value as text (cut at the most five digits hold).
int record_text(uint16_t code, const char* value, size_t length)
{
    // The cut comes before the header is built, so the stated length and the bytes that follow
    // agree. A null value must come with length 0, as record passes it.
    if (length > size_t(JOB_MAX_VALUE)) length = JOB_MAX_VALUE;
    char head[16];
    // The number 7 under R_NUMBER becomes "00003", "00001", "7" and CR LF. The length counts the
    // value alone, without the CR LF.
    std::snprintf(head, sizeof head, "%05d%05d", code & 0xFF, int(length));
    std::string rec = head;
    rec.append(value ? value : "", value ? length : 0);
    rec += "\r\n";
    return put(rec) ? 0 : JOB_WRITE_FAILED;
}

int record(uint16_t code, const char* value)
{
    return record_text(code, value, value ? std::strlen(value) : 0);
}

int record_int(uint16_t code, int32_t value)
{
    char v[16];
    std::snprintf(v, sizeof v, "%d", value);
    return record(code, v);
}

int record_double(uint16_t code, double value)
{
    char v[64];
    std::snprintf(v, sizeof v, "%.3f", value);
    // The decimal sign follows the C locale, so a comma is turned into the point that the file
    // uses.
    for (char* c = v; *c; ++c)
        if (*c == ',') *c = '.';
    return record(code, v);
}

// A text value with its line breaks made blanks, on a copy.
int record_blanked(uint16_t code, const char* text, size_t length, int32_t* lines, int32_t* visible)
{
    std::string copy(text ? text : "", text ? length : 0);
    // Both counts are taken over the whole text, before record_text may cut it at JOB_MAX_VALUE.
    job_blank_text(copy.data(), int(copy.size()), lines, visible);
    return record_text(code, copy.data(), copy.size());
}

// Writes records until one fails; the first failure is the answer.
struct Out {
    int rc = 0;
    // The operand, and with it the write, is evaluated before this operator runs. The operator
    // therefore keeps the first error but does not stop later calls in the same chain, which is
    // why the loops below test rc themselves.
    Out& operator<<(int r)
    {
        if (rc == 0) rc = r;
        return *this;
    }
};

std::string upper(const char* name)
{
    // 256 bytes is the size job_upper_name requires: 255 characters and the terminator.
    char out[256];
    job_upper_name(name, out);
    return out;
}

// Height and width of the object's frame through its placement. A
// placement that gives no number (a placed document or group whose
// reference size is 0 scales by a division by zero) leaves the frame's own
// extent, so the file never holds "nan" or "inf".
void placed_size(DocContext* doc, DocObject* obj, double* h, double* w)
{
    const double fw = obj->frame.right - obj->frame.left, fh = obj->frame.top - obj->frame.bottom;
    double x = fw, y = fh;
    xform_apply_point(doc, obj, &x, &y, XFA_NO_OFFSET);
    // Both values fall back together even if only one is not finite, so the pair never mixes
    // placed and unplaced extents. The absolute values afterwards drop a sign that the placement
    // may bring in.
    if (!std::isfinite(x) || !std::isfinite(y)) x = fw, y = fh;
    *h = std::fabs(y);
    *w = std::fabs(x);
}

// Two-letter codes joined without a separator, in this fixed order: a slanted and rotated object
// gives "KUDR". The slant is a parameter because run_block passes the run's own and object_block
// the object's.
std::string marks(const DocObject* obj, double slant)
{
    std::string m;
    if (slant != 0.0) m += "KU";
    if (obj->rotation != 0.0) m += "DR";
    if (obj->perspective) m += "PE";
    if (obj->freeform) m += "EN";
    if (std::fabs(obj->arc_angle) >= 0.001) m += "BO";
    return m;
}

// Records 20 (when the file is found) and 24 of a font or logo.
int font_dirs(int list, const char* name, const char* dir_entry)
{
    char dir[FONT_DIRNAME_MAX + 1] = {};
    std::snprintf(dir, sizeof dir, "%s", dir_entry);
    // An empty entry means the list's default directory. It must be filled in before the lookup,
    // which searches with dir.
    if (!dir[0]) font_default_dir(list, dir);
    Out o;
    char* path = nullptr;
    if (font_resolve_path(list, name, dir, &path) == 0 && path) {
        std::string p = path;
        const size_t cut = p.find_last_of("/\\");
        // Only the directory is kept, without its last separator: "/a/b/x.fnt" gives "/a/b". A
        // path without a separator gives an empty value.
        o << record(R_DIR, cut == std::string::npos ? "" : p.substr(0, cut).c_str());
    }
    // path starts as null, so freeing it is also right when the lookup set nothing.
    std::free(path);
    return (o << record(R_FONT_DIR, dir)).rc;
}

int statistics(const DocObject* obj)
{
    return (Out() << record_int(R_POINTS, obj->stat_points) << record_int(R_PATHS, obj->stat_segments)).rc;
}

int write_document(DocContext* doc);
// Declared ahead because the calls are recursive: write_object reaches type_records, which calls
// write_document for a placed document, which calls write_object again.
int write_object(DocContext* doc, DocObject* obj);

int text_block(DocObject* obj, double height)
{
    const ObjTextTail& t = obj->tail.text;
    int32_t lines = 0, visible = 0;
    const char* text = t.text ? t.text : "";
    Out o;
    // The order matters: record_blanked fills visible and lines, and the two records after it read
    // them. This relies on << evaluating its left side first, as C++17 guarantees.
    o << record_double(R_TEXT_HEIGHT, height) << record_double(R_WIDTH_FACTOR, obj->width_factor * 100.0)
      << record(R_NAME, upper(obj->name).c_str()) << font_dirs(FONT_LIST_FONTS, obj->name, obj->style_name)
      << record_double(R_SPACING, t.letter_spacing) << record_int(R_SPACING_MODE, t.spacing_mode)
      << record_blanked(R_TEXT, text, std::strlen(text), &lines, &visible) << record_int(R_VISIBLE, visible)
      << record_int(R_LINES, lines);
    return (o << statistics(obj)).rc;
}

int32_t point_count(DocObject* obj)
{
    double ox = 0, oy = 0, w = 0, h = 0;
    int32_t count = 0;
    int64_t offset = 0;
    LgoHeader header{};
    // Any result other than 1 gives 0 points, so an unreadable header does not fail the job.
    return logo_read_header(obj, nullptr, &ox, &oy, &w, &h, &count, &offset, &header) == 1 ? count : 0;
}

int type_records(DocObject* obj, double height)
{
    Out o;
    char name[64];
    switch (obj->type) {
    case OBJ_FRAME:
        // Style and parameter less one are run together as the name: style 2 with parameter 3
        // gives "22".
        std::snprintf(name, sizeof name, "%d%d", obj->tail.frame.frame_style, obj->tail.frame.frame_param - 1);
        return (o << record(R_NAME, name) << statistics(obj)).rc;
    case OBJ_TEXT:
        return text_block(obj, height);
    case OBJ_LOGO:
        o << font_dirs(FONT_LIST_LOGOS, obj->name, obj->style_name)
          << record_double(R_WIDTH_FACTOR, obj->width_factor * 100.0) << record(R_NAME, upper(obj->name).c_str())
          << record_int(R_LINES, point_count(obj));
        return (o << statistics(obj)).rc;
    case OBJ_VECTOR:
        return (o << record_int(R_LINES, point_count(obj)) << statistics(obj)).rc;
    case OBJ_BITMAP: {
        o << record_double(R_WIDTH_FACTOR, obj->width_factor * 100.0) << record(R_NAME, upper(obj->name).c_str())
          << record(R_DIR, obj->tail.bmp.dir);
        return o.rc;
    }
    case OBJ_DOCREF:
        // The whole nested document is written here, between the begin and end records of the
        // object that places it. Without a placed document the block holds just the common
        // records.
        return obj->tail.docref.placed ? write_document(obj->tail.docref.placed) : 0;
    case OBJ_PLUGIN:
        return (o << record_double(R_WIDTH_FACTOR, obj->width_factor * 100.0)
                  << record(R_NAME, upper(obj->name).c_str()))
            .rc;
    default:
        return 0;
    }
}

int object_block(DocContext* doc, DocObject* obj)
{
    double h = 0, w = 0;
    placed_size(doc, obj, &h, &w);
    char colour[256] = {};
    col_object_color_name(obj, colour, 255);
    Out o;
    // The number is taken before type_records runs, because a nested document draws its own
    // numbers from the same counter.
    o << record(R_BLOCK_BEGIN, "") << record_int(R_NUMBER, job->object_number++) << record_int(R_TYPE, obj->type)
      << record_double(R_HEIGHT, h) << record_double(R_WIDTH, w) << record_double(R_LENGTH, obj->stat_length)
      << record(R_COLOUR, colour) << type_records(obj, h);
    const std::string m = marks(obj, obj->slant);
    if (!m.empty()) o << record(R_MARKS, m.c_str());
    return (o << record(R_BLOCK_END, "")).rc;
}

int run_block(DocObject* obj, int k, double height, double width)
{
    const ObjTextTail& t = obj->tail.text;
    const TextAttr& run = t.runs[k];
    const char* text = t.text ? t.text : "";
    const size_t len = std::strlen(text);
    // Run starts are clamped to the text, so a negative start or one past the end cannot index
    // outside it.
    const size_t from = std::min(size_t(std::max(run.start, 0)), len);
    // A run reaches to the start of the next, the last one to the end of the text. With 10
    // characters and starts 0 and 6, the runs cover 0 to 5 and 6 to 9. A next start at or before
    // this one gives an empty text.
    const size_t to = k + 1 < t.run_count ? std::min(size_t(std::max(t.runs[k + 1].start, 0)), len) : len;
    char colour[256] = {};
    col_object_color_name(obj, colour, 255);
    int32_t lines = 0, visible = 0;
    Out o;
    o << record(R_BLOCK_BEGIN, "") << record_int(R_NUMBER, job->object_number++)
      << record_int(R_TYPE, t.run_count > 1 ? TYPE_RUNS : TYPE_RUN)
      << record_double(R_TEXT_HEIGHT, run.size_factor * height)
      << record_double(R_WIDTH_FACTOR, obj->width_factor * run.width_factor * 100.0)
      << record(R_NAME, upper(run.font_name).c_str()) << font_dirs(FONT_LIST_FONTS, run.font_name, run.font_dir)
      << record_double(R_SPACING, run.spacing * height) << record_int(R_SPACING_MODE, run.spacing_mode)
      << record(R_COLOUR, colour);
    // Length, height and width belong to the whole text object, so they stand just in a run that
    // starts at 0.
    if (run.start == 0)
      o << record_double(R_LENGTH, obj->stat_length) << record_double(R_HEIGHT, height) << record_double(R_WIDTH, width);
    o << record_blanked(R_TEXT, text + from, to > from ? to - from : 0, &lines, &visible)
      << record_int(R_VISIBLE, visible) << record_int(R_LINES, lines);
    const std::string m = marks(obj, run.slant);
    if (!m.empty()) o << record(R_MARKS, m.c_str());
    return (o << statistics(obj) << record(R_BLOCK_END, "")).rc;
}

int write_object(DocContext* doc, DocObject* obj)
{
    if (obj->type == OBJ_GROUP) {
        Out o;
        // A group gets no block and no number of its own. Its members follow one another, and
        // nested groups are resolved by the recursion.
        for (DocObject* m = obj->tail.group.first_member; m && o.rc == 0; m = m->chain_next) o << write_object(doc, m);
        return o.rc;
    }
    if (obj->type == OBJ_TEXT && obj->tail.text.run_count > 0 && obj->tail.text.runs) {
        double h = 0, w = 0;
        placed_size(doc, obj, &h, &w);
        Out o;
        // Each run becomes a block with its own number, while all share the size of the whole
        // object. A text without runs goes to object_block instead.
        for (int k = 0; k < obj->tail.text.run_count && o.rc == 0; ++k) o << run_block(obj, k, h, w);
        return o.rc;
    }
    return object_block(doc, obj);
}

int document_block(DocContext* doc)
{
    char dir[1024] = {};
    xvt_fsys_convert_dir_to_str(&doc->file.dir, dir, sizeof dir);
    Out o;
    o << record(R_BLOCK_BEGIN, "") << record_int(R_NUMBER, 0) << record_int(R_TYPE, TYPE_DOCUMENT)
      << record(R_DOC_NAME, upper(doc->file.name).c_str()) << record(R_DIR, dir)
      << record_double(R_HEIGHT, doc->page_height) << record_double(R_WIDTH, doc->page_width)
      << record(R_EDITOR, doc->creator) << record(R_DATE, doc->created);
    // The document block is written as number 0 but still uses up a count, so the outer document's
    // first object is 1. If a placing object has number 3, the nested document passes over 4 and
    // its first object gets 5.
    job->object_number++;
    if (doc->info_note && doc->info_note[0])
        o << record_blanked(R_REMARKS, doc->info_note, std::strlen(doc->info_note), nullptr, nullptr);
    // Text i goes under field 25 + i, so a null text leaves a gap and does not shift the later
    // ones. An empty but present text is still written, with length 0.
    for (int i = 0; i < DOC_INFO_TEXTS; ++i)
        if (const char* t = doc->info_texts[i])
            o << record_blanked(uint16_t(R_INFO + i), t, std::strlen(t), nullptr, nullptr);
    return (o << record(R_BLOCK_END, "")).rc;
}

int write_document(DocContext* doc)
{
    Out o;
    o << record(R_DOC_BEGIN, "") << document_block(doc);
    if (DocObject* page = doc->sheet_in_use ? doc->sheet_object : nullptr) {
        // placed_size measures the frame, so it must be set to the current page size before
        // object_block runs. This changes the document's own page object.
        page->frame = DRect{doc->page_height, 0.0, 0.0, doc->page_width};
        page->bbox = page->frame;
        o << object_block(doc, page);
    }
    // Members are passed over here because write_object reaches them through their group;
    // otherwise they would appear twice.
    for (DocObject* obj = doc->first_object; obj && o.rc == 0; obj = obj->next)
        if (!(obj->flags & OBJF_MEMBER)) o << write_object(doc, obj);
    return (o << record(R_DOC_END, "")).rc;
}

}  // namespace

int job_init()
{
    // A repeated call keeps the existing state. A failed allocation still returns 0 and shows up
    // later as JOB_NO_STATE from job_write_file.
    if (!job) job = new (std::nothrow) JobState{0, nullptr, -1, 0};
    return 0;
}

int job_exit()
{
    if (!job) return 0;
    if (job->fd >= 0) close(job->fd);
    std::free(job->buffer);
    delete job;
    // Resetting the pointer makes a second job_exit harmless and lets job_init start anew.
    job = nullptr;
    return 0;
}

int job_write_file(DocContext* doc, const char* path)
{
    if (!job) return JOB_NO_STATE;
    if (!doc || !path) return JOB_NO_FILE;
    job->buffer = static_cast<char*>(std::calloc(1, 1024));
    if (!job->buffer) return JOB_NO_BUFFER;
    // An existing file is emptied at once, so a job that fails later leaves a partial file in its
    // place.
    job->fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int rc = JOB_NO_FILE;
    if (job->fd >= 0) {
        // Numbering restarts for each file here and not in write_document, which also runs for
        // nested documents.
        job->object_number = 0;
        rc = write_document(doc);
        if (rc == 0) rc = record(R_EOF, "");
        // close can report a write error that came late, so it counts as a failure, but an earlier
        // error code is kept.
        if (close(job->fd) != 0 && rc == 0) rc = JOB_WRITE_FAILED;
        // Marks the descriptor as closed, so that job_exit does not close it again.
        job->fd = -1;
    }
    std::free(job->buffer);
    job->buffer = nullptr;
    return rc;
}

// "A B", CR, LF, "C" gives 2 lines and 3 non-blank characters. A line feed alone adds no line. A
// null text gives 1 and 0.
void job_blank_text(char* text, int length, int32_t* lines, int32_t* non_blank)
{
    int32_t l = 1, v = 0;
    for (int i = 0; text && i < length; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < length) ++l;
        if (c == '\r' || c == '\n')
            text[i] = ' ';
        else if (c != ' ')
            ++v;
    }
    if (lines) *lines = l;
    if (non_blank) *non_blank = v;
}

void job_upper_name(const char* name, char* out)
{
    int i = 0;
    // Stopping at 255 leaves room for the terminator, and a null name gives an empty string. The
    // cast is needed because toupper is undefined for negative char values other than EOF.
    for (; name && name[i] && name[i] != '.' && i < 255; ++i)
        out[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    out[i] = '\0';
}
