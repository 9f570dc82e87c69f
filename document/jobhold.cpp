#include "document/jobhold.h"

#include "core/dlg.h"
#include "core/log.h"
#include "core/progress.h"
#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int STR_BUSY = 3030;        // "Bitte warten: %s läuft."
constexpr int STR_JOB_NAMES = 3031;   // the names of the kinds, in JobKind's order
constexpr int STR_STOP_TO_END = 3041;  // "%s läuft. Unterbrechen und das Programm beenden ?"
constexpr int STR_INTERRUPT = 2117;    // "Unterbrechen"
constexpr int STR_GO_ON = 2118;        // "Weitermachen"
constexpr int DLG_NOTE = 8999;        // the information window: a text, no buttons
constexpr int NOTE_TEXT = 1;

std::vector<JobHold> g_jobs;
int g_next_id = 1;
std::vector<void (*)()> g_when_ended;
WINDOW g_note = NULL_WIN;

bool in_stack(const JobHold& j)
{
    return !j.between_events;
}

// Whether the job holds against what runs now: the events being handled
// came in through its waits, or it runs between events. Its own work,
// which runs at its depth (a module's work that plots), is not held.
bool against_input(const JobHold& j)
{
    return j.between_events || j.depth < xvt_app_events_depth();
}

bool holds_doc(const JobHold& j, const DocContext* doc)
{
    return doc && (j.doc == doc || j.copy == doc);
}

// The running job the new one would break, or null.
const JobHold* conflict(const JobHold& job)
{
    for (const JobHold& j : g_jobs) {
        if (!against_input(j)) continue;
        // Nothing starts inside the waits of a running job.
        if (in_stack(j)) return &j;
        if (job.plotter && j.plotter) return &j;
        if (holds_doc(j, job.doc) || holds_doc(j, job.copy)) return &j;
    }
    return nullptr;
}

bool stack_empty()
{
    return std::none_of(g_jobs.begin(), g_jobs.end(), in_stack);
}

long note_event(WINDOW win, EVENT* ev)
{
    switch (ev->type) {
    case E_CLOSE:
        xvt_vobj_destroy(win);
        break;
    case E_DESTROY:
        if (g_note == win) g_note = NULL_WIN;
        break;
    default:
        break;
    }
    return 0;
}

void close_note()
{
    if (g_note != NULL_WIN && xvt_vobj_is_valid(g_note)) xvt_vobj_destroy(g_note);
    g_note = NULL_WIN;
}

// The close box of a running job's progress window (a window manager's
// close, or Alt+F4 while that window has the keyboard): the job goes on,
// and the user is told as at the close box of the document it holds.
void progress_closed(ProgressWindow* progress)
{
    for (const JobHold& j : g_jobs)
        if (j.data == progress) {
            job_tell_busy(j);
            return;
        }
    xvt_scr_beep();
}

}  // namespace

JobHold job_hold_of(JobKind kind, DocContext* doc, ProgressWindow* progress)
{
    JobHold job;
    job.kind = kind;
    job.doc = doc;
    job.data = progress;
    job.ask_stop = progress ? job_stop_progress : nullptr;
    return job;
}

bool job_hold_may_begin(const JobHold& job)
{
    const JobHold* running = conflict(job);
    if (!running) return true;
    log_printf("job %d refused: %d runs", int(job.kind), int(running->kind));
    if (!job.quiet) job_tell_busy(*running);
    return false;
}

int job_hold_begin(const JobHold& job)
{
    if (!job_hold_may_begin(job)) return 0;
    JobHold j = job;
    j.id = g_next_id++;
    j.depth = xvt_app_events_depth();
    g_jobs.push_back(j);
    dlg_progress_set_close_slot(progress_closed);
    return j.id;
}

void job_hold_end(int id)
{
    if (id == 0) return;
    g_jobs.erase(std::remove_if(g_jobs.begin(), g_jobs.end(), [id](const JobHold& j) { return j.id == id; }),
                 g_jobs.end());
    if (g_jobs.empty()) {
        close_note();
        dlg_progress_set_close_slot(nullptr);
    }
    if (!stack_empty()) return;
    std::vector<void (*)()> due;
    due.swap(g_when_ended);
    for (void (*fn)() : due) xvt_app_when_at_rest(fn);
}

const JobHold* job_holding(const DocContext* doc)
{
    for (const JobHold& j : g_jobs)
        if (against_input(j) && holds_doc(j, doc)) return &j;
    return nullptr;
}

const JobHold* job_beneath()
{
    for (auto j = g_jobs.rbegin(); j != g_jobs.rend(); ++j)
        if (in_stack(*j) && against_input(*j)) return &*j;
    return nullptr;
}

const JobHold* job_on_plotter()
{
    for (const JobHold& j : g_jobs)
        if (j.plotter) return &j;
    return nullptr;
}

const JobHold* job_at(int index)
{
    return index >= 0 && size_t(index) < g_jobs.size() ? &g_jobs[size_t(index)] : nullptr;
}

std::string job_name(JobKind kind)
{
    return sys_load_text(STR_JOB_NAMES + std::clamp(int(kind), 0, int(JOB_KINDS) - 1));
}

void job_tell_busy(const JobHold& job)
{
    char text[256];
    dlg_res_fill(STR_BUSY, job_name(job.kind).c_str(), text, sizeof text);
    if (g_note == NULL_WIN || !xvt_vobj_is_valid(g_note))
        g_note = xvt_dlg_create_res(WD_MODELESS, DLG_NOTE, EM_ALL, note_event, 0);
    if (g_note == NULL_WIN) {
        xvt_scr_beep();
        return;
    }
    if (WINDOW t = xvt_win_get_ctl(g_note, NOTE_TEXT)) xvt_vobj_set_title(t, text);
    xvt_vobj_set_visible(g_note, true);
    xvt_vobj_raise(g_note);
}

void job_hold_when_all_ended(void (*fn)())
{
    if (!fn) return;
    if (stack_empty()) {
        xvt_app_when_at_rest(fn);
        return;
    }
    if (std::find(g_when_ended.begin(), g_when_ended.end(), fn) == g_when_ended.end()) g_when_ended.push_back(fn);
}

bool job_ask_stop_to_end(const JobHold& job)
{
    char text[256];
    dlg_res_fill(STR_STOP_TO_END, job_name(job.kind).c_str(), text, sizeof text);
    const std::string go_on = sys_load_text(STR_GO_ON), stop = sys_load_text(STR_INTERRUPT);
    return dlg_ask_cancel(0, go_on.c_str(), stop.c_str(), nullptr, "%s", text) == 1;
}

bool job_stop_progress(const JobHold& job)
{
    auto* progress = static_cast<ProgressWindow*>(job.data);
    if (!progress || !job_ask_stop_to_end(job)) return false;
    progress->cancelled = 1;
    return true;
}
