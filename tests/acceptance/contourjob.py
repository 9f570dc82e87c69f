"""What the real-window contour tests share: "Manipulieren > Kontur..." driven through its dialog, the
document plotted to a file and read back with hp2xx, and the contour of a job judged by a GEOS judge
(contourjudge, letterjudge) against the outlines it was made from."""
import os
import subprocess
import sys

import signjob
from signjob import Failure, click, control, set_field, wait_for

DLG_CONTOUR = 204
ID_OK = 1
# The contour dialog: the first distance, "Orginal Kontur", "zusätzliche Kontur", "Kontur als
# eigenes Objekt", "spitze Ecken abschneiden" and its "Grenzwinkel", "Kontur verschmelzen".
ID_DISTANCE, ID_ORIGINAL, ID_ADDITIONAL, ID_AS_OBJECT = 4, 9, 10, 16
ID_CUT_CORNERS, ID_ANGLE, ID_MERGE = 11, 12, 18
UNITS = 40.0  # plotter units per millimetre


def checked(r, rid, cid):
    """Whether a check box of the dialog is ticked, as the report tells it."""
    current = None
    for line in r.text.splitlines():
        f = line.split("\t")
        if f[0] == "dialog":
            current = int(f[1])
        elif f[0] == "control" and current == rid and int(f[1]) == cid:
            return f[15] == "1"
    raise Failure("no control %d in dialog %d" % (cid, rid))


class ContourJob(signjob.Job):
    judge = None  # the GEOS judge's program (--judge=PATH)

    def contour_dialog(self, distance, ticks, shot):
        """"Manipulieren > Kontur..." on the selection: the check boxes set as `ticks` asks ((id,
        ticked) pairs), the first distance typed, OK. The corner angle the dialog showed (0 when it
        cuts no corner)."""
        self.menu_item("alt+m", "o")
        dlg = self.prog.wait_dialog(DLG_CONTOUR)
        for cid, want in ticks:
            if checked(self.prog.report(), DLG_CONTOUR, cid) != want:
                click(*control(dlg, cid))
                self.prog.wait_report("check box %d %s" % (cid, want),
                                      lambda r: checked(r, DLG_CONTOUR, cid) == want)
        dlg = self.prog.report().dialog(DLG_CONTOUR)
        set_field(dlg, ID_DISTANCE, ("%g" % distance).replace(".", ","))
        r = self.prog.report()
        dlg = r.dialog(DLG_CONTOUR)
        angle = float(dlg["controls"][ID_ANGLE]["text"].replace(",", ".")) if checked(
            r, DLG_CONTOUR, ID_CUT_CORNERS) else 0.0
        self.shot(shot)
        click(*control(dlg, ID_OK))
        self.prog.wait_no_dialog(DLG_CONTOUR)
        return angle

    def plot_job(self, name):
        """The document plotted to a file (the first plotter, HPGL): its pen-down paths in plotter
        units, as hp2xx reads the job."""
        if not getattr(self, "job_file", None):
            self.job_file = os.path.join(self.work, "auftrag.plt")
            self.choose_plotter_and_port("file", self.job_file)
        if os.path.exists(self.job_file):
            os.remove(self.job_file)
        pw = self.press_plot()
        wait_for("the job in the file",
                 lambda: os.path.exists(self.job_file) and open(self.job_file, "rb").read().rstrip().endswith(b"PU;SP0;"))
        data = open(self.job_file, "rb").read()
        self.close_plot_window(pw)
        return signjob.hp2xx_paths(data[data.find(b"IN;"):], os.path.join(self.out, "job-%s.hpgl" % name))

    def judge_contour(self, name, originals, contour, distance, angle):
        """The contour's paths (mm) judged by the judge against the outlines they were made from; the
        judge's figures printed, its faults a failure."""
        if not contour:
            raise Failure("the %s job cuts no contour" % name)
        src = os.path.join(self.out, "%s.paths" % name)
        with open(src, "w") as f:
            for p in originals:
                f.write("o " + " ".join("%.4f %.4f" % q for q in p) + "\n")
            for p in contour:
                f.write("c " + " ".join("%.4f %.4f" % q for q in p) + "\n")
        out = subprocess.run([self.judge, src, str(distance), str(angle)], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("%s: %s" % (os.path.basename(self.judge), out.stderr[-300:]))
        lines = out.stdout.splitlines()
        print("%s (corner limit %g): %d paths, %s" % (name, angle, len(contour),
                                                      ", ".join(l for l in lines if not l.startswith("fault "))))
        faults = [l[6:] for l in lines if l.startswith("fault ")]
        if faults:
            raise Failure("the contour of the %s job: %s" % (name, "; ".join(faults)))

    def step_quiet(self):
        """The program still runs, and neither sanitizer reported anything on its way."""
        self.prog.settled("the program at the end")
        log = open(os.path.join(self.out, "program.log"), errors="replace").read()
        for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
            if mark in log:
                raise Failure("the program's output holds a sanitizer's report: " + log[log.index(mark):][:600])


def main_with_judge(job, steps, *tools, **kw):
    """signjob.main_of for a contour job whose arguments name its judge (--judge=PATH)."""
    opts = [a for a in sys.argv[7:] if a.startswith("--judge=")]
    job.judge = opts[0].split("=", 1)[1] if opts else None
    sys.argv = [a for a in sys.argv if not a.startswith("--judge=")]
    if not job.judge:
        print("no judge given (--judge=PATH)")
        return 2
    return signjob.main_of(job, steps, *tools, **kw)
