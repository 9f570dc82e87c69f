// The jobs that run now and what each of them holds. A long piece of work
// (a plot, a QuickPlot, a print, "Datei senden...", an export, an import,
// vectorising, a module's work, the reading of an old sign, the tablet's
// digitizing) lets the desktop's events in while it runs, so that its own
// window paints and takes its stop. What the job reads or fills (its
// document, a copy sharing that document's objects, the plotter's port)
// must stay as it is meanwhile: the job says so here for as long as it
// runs, and every road of the user's input asks here before it changes,
// closes or ends anything (the window floor's side: ui/jobguard.h). A job
// that would break one that runs (a second job inside the first one's
// waits, a second job on the plotter) is refused as it begins, and the
// user told why.
//
// Two kinds of job: most run in the program's call stack (the events they
// let in run beneath their work, xvt_app_events_depth counts them), and
// "Datei senden..." runs on a timer between the program's events, holding
// only the plotter.
//
// User-interface thread only.
#pragma once

#include <string>

struct DocContext;
struct ProgressWindow;

enum JobKind : int {
    JOB_PLOT,
    JOB_QUICKPLOT,
    JOB_PRINT,
    JOB_SEND_FILE,
    JOB_EXPORT,
    JOB_IMPORT,
    JOB_VECTORISE,
    JOB_MODULE,
    JOB_READ,
    JOB_TABLET,
    JOB_KINDS
};

struct JobHold;

// Asks the user whether the job is to stop so that the program can end,
// and stops it as its own stop does when the answer says so: true when it
// stops (it then ends as soon as it can).
using JobStopQuestion = bool (*)(const JobHold& job);

struct JobHold {
    JobKind kind = JOB_PLOT;
    DocContext* doc = nullptr;   // the document the job reads or fills; null for none
    DocContext* copy = nullptr;  // a copy of it that shares its objects (the plot window's); null for none
    bool plotter = false;        // the job sends to the plotter's port
    // The job runs on a timer between the program's events ("Datei
    // senden..."): no work of it waits in the call stack.
    bool between_events = false;
    JobStopQuestion ask_stop = nullptr;  // null: the job cannot be stopped
    // The job's own: its progress window, whose close box tells that the
    // job runs (core/progress.h); null for none.
    void* data = nullptr;
    bool quiet = false;  // a refusal is not told (the caller does without)
    // Filled by job_hold_begin: the hold's number and the event depth
    // (xvt_app_events_depth) its work runs at.
    int id = 0;
    int depth = 0;
};

// The hold of a job of the kind on the document (null for none); with a
// progress window (core/progress.h) its stop is the window's cancel
// (job_stop_progress).
JobHold job_hold_of(JobKind kind, DocContext* doc, ProgressWindow* progress = nullptr);

// Enters the job: its number, or 0 when it may not start now because it
// would break a job that runs (it would run inside that one's waits, on
// its plotter or on its document); the user was told then.
int job_hold_begin(const JobHold& job);
// Whether the job may start now (as job_hold_begin would answer): when not,
// the user was told. For a command that must not change what a running
// job uses before its job begins.
bool job_hold_may_begin(const JobHold& job);
// The job has ended (a number of 0 is none).
void job_hold_end(int id);

// A job for as long as the scope lives; held() says whether it may run.
class JobHoldScope {
  public:
    explicit JobHoldScope(const JobHold& job) : id_(job_hold_begin(job)) {}
    ~JobHoldScope() { job_hold_end(id_); }
    JobHoldScope(const JobHoldScope&) = delete;
    JobHoldScope& operator=(const JobHoldScope&) = delete;
    bool held() const { return id_ != 0; }

  private:
    int id_;
};

// The job that holds the document (as its document or its copy) against
// the user's input now: a job whose work waits beneath the events being
// handled, or one between events; null when none does. A job's own work
// (at its own depth) is not held against it.
const JobHold* job_holding(const DocContext* doc);
// The job whose work waits beneath the events being handled now (the
// innermost); null when none does.
const JobHold* job_beneath();
// The job that sends to the plotter's port; null when none does.
const JobHold* job_on_plotter();
// Every job running now, the first entered first (for the state report):
// null past the last.
const JobHold* job_at(int index);

// The job's name as the user reads it ("Plotten", "Export", ...).
std::string job_name(JobKind kind);
// Tells the user that the job runs and the thing asked for must wait:
// "Bitte warten: ... läuft." in a note beside the windows that goes with
// the last job (the job goes on meanwhile).
void job_tell_busy(const JobHold& job);

// The question before the program ends while the job runs ("... läuft.
// Unterbrechen und das Programm beenden ?"): true for "Unterbrechen";
// Return, Escape and the close box go on.
bool job_ask_stop_to_end(const JobHold& job);
// The stop question of a job whose data is its progress window
// (core/progress.h): "Unterbrechen" presses the window's cancel.
bool job_stop_progress(const JobHold& job);

// Calls fn once no job's work waits in the call stack any more and the
// program has come back round its event loop (the program's end that
// waited for a stopped job): the next time round when none runs now.
void job_hold_when_all_ended(void (*fn)());
