// The export file and its sinks (see expfile.h).
#include "exchange/expfile.h"

#include "core/dlg.h"
#include "core/log.h"

#include <cstring>
#include <unistd.h>

// Holds the one running export, from exp_file_create through the sinks to exp_file_finish. A write
// error or a cancel in the progress window sets the abort flag, which stays set until the next
// create; meanwhile both sinks refuse data and the finish discards the new file instead of
// renaming it.
ExportState exp_state{};

namespace {

// Shows the failure once, closes the file and stops the export.
void fail_write()
{
    if (exp_state.aborted) return;
    exp_state.aborted = 1;
    if (exp_state.file) {
        std::fclose(exp_state.file);
        exp_state.file = nullptr;
    }
    log_printf("export: writing %s failed", exp_state.path);
    dlg_message_res_value(EXP_STR_NOT_SAVED, exp_state.path);
}

int write_bytes(const char* data, size_t n, bool line_end)
{
    if (exp_state.aborted || !exp_state.file) return -1;
    // The stream is buffered, so a full disk may show up only in a later write or in the flush of
    // exp_file_finish.
    if ((n && std::fwrite(data, 1, n, exp_state.file) != n) ||
        (line_end && std::fwrite("\r\n", 1, 2, exp_state.file) != 2) || std::ferror(exp_state.file)) {
        fail_write();
        return -1;
    }
    return int(n);
}

}  // namespace

int exp_file_create(const char* path)
{
    // An export that was never finished may have left its stream and new file behind; both are
    // dropped before the state is used again.
    if (exp_state.file) std::fclose(exp_state.file);
    exp_state.file = nullptr;
    if (exp_state.replace.fd >= 0) os_replace_abandon(&exp_state.replace);
    exp_state.aborted = 0;
    exp_state.total = exp_state.done = exp_state.percent = 0;
    std::snprintf(exp_state.path, sizeof exp_state.path, "%s", path ? path : "");
    if (!path || !*path || !os_replace_begin(path, &exp_state.replace)) return 0;
    exp_state.file = os_replace_stream(&exp_state.replace);
    if (!exp_state.file) {
        os_replace_abandon(&exp_state.replace);
        return 0;
    }
    return 1;
}

int exp_file_finish()
{
    if (exp_state.file) {
        const bool bad = std::fflush(exp_state.file) != 0 || std::ferror(exp_state.file);
        const bool close_bad = std::fclose(exp_state.file) != 0;
        // Cleared before fail_write, which would otherwise close the same stream a second time.
        exp_state.file = nullptr;
        if (bad || close_bad) fail_write();
    }
    if (exp_state.replace.fd < 0) return 0;
    if (exp_state.aborted) {
        os_replace_abandon(&exp_state.replace);
        return 0;
    }
    if (!os_replace_commit(&exp_state.replace)) {
        fail_write();
        return 0;
    }
    return 1;
}

int exp_line_sink(PortChannel*, const char* data, int32_t length)
{
    if (exp_state.aborted) return -1;
    if (!data) return 0;
    // exp_send_line passes length 0, so the text is measured here.
    const size_t n = length > 0 ? size_t(length) : std::strlen(data);
    if (n == 0) return 0;
    return write_bytes(data, n, true);
}

int exp_byte_sink(PortChannel*, const char* data, int32_t length)
{
    if (exp_state.aborted) return -1;
    // Binary data has no terminator to measure by, so a length of 0 writes nothing, unlike in the
    // line sink.
    if (!data || length <= 0) return 0;
    return write_bytes(data, size_t(length), false);
}

void exp_progress_show(int32_t done)
{
    const int32_t total = exp_state.total > 0 ? exp_state.total : 100;
    // Computed in 64 bits because done * 100 leaves the 32-bit range above some 21 million points.
    // With 50 of 400 points done this gives 12.
    int64_t pct = int64_t(done) * 100 / total;
    if (pct > 100) pct = 100;
    if (pct <= exp_state.percent) return;
    exp_state.percent = int32_t(pct);
    if (!exp_state.progress.window) return;
    exp_state.progress.percent = exp_state.percent;
    // A zero result from the window counts as a cancel; the writers' callbacks see the flag at
    // their next call.
    if (!dlg_progress_update(&exp_state.progress)) exp_state.aborted = 1;
}

void exp_progress_step()
{
    exp_progress_show(++exp_state.done);
}
