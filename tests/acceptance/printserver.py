#!/usr/bin/env python3
"""A print server of the test's own: a CUPS scheduler (cupsd) in the test's directories, on a port of
its own of 127.0.0.1 and a socket of its own, whose queues send to IPP printers (ippeveprinter of
cups-ipp-utils) that keep every document they get. Nothing of the machine's own print system is used
or changed: the program under test reaches this server through CUPS_SERVER.

The scheduler's queues are raw queues: the document the program sends reaches the printer as it was
made, so that the printer's kept files are the program's own PDF or PostScript. The IPP backend is
copied into the server's folder without rights for others, so that a scheduler run as root runs it
as root (it reads the server's spool in the test's private folders); a scheduler run as a user runs
everything as that user.

As a module: PrintServer (start, stop, restart, add_queue, delete_queue, jobs, documents).
As a program, for the headless tests:

    printserver.py DIR QUEUE[=FORMATS] ...

starts the server with those queues (the first the default) in DIR, writes DIR/server.txt (lines
"server 127.0.0.1:PORT", "queue NAME SPOOL") once it serves, and stops everything when its standard
input closes or it gets SIGTERM. A line "stop" on its standard input makes the scheduler drop out
(its queues and jobs kept), "start" brings it back; each is done when DIR/state.txt reads
"stopped N" or "started N" for the N-th such line.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from signjob import Failure, wait_for  # noqa: E402

CUPSD = "/usr/sbin/cupsd"
IPPEVEPRINTER = "/usr/sbin/ippeveprinter"
DBUS_DAEMON = "/usr/bin/dbus-daemon"
IPP_BACKEND = "/usr/lib/cups/backend/ipp"
CUPS_EXEC = "/usr/lib/cups/daemon/cups-exec"
TOOLS = (CUPSD, IPPEVEPRINTER, DBUS_DAEMON, IPP_BACKEND, CUPS_EXEC, "/usr/sbin/lpadmin", "/usr/bin/ipptool")
FORMATS = "application/pdf,application/postscript"

# The job states of IPP (RFC 8011).
JOB_STATES = {3: "pending", 4: "pending-held", 5: "processing", 6: "processing-stopped", 7: "canceled",
              8: "aborted", 9: "completed"}
GET_JOBS = """{
  NAME "jobs"
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-state
  STATUS successful-ok
}
"""


def missing_tools():
    return [t for t in TOOLS if not os.access(t, os.X_OK)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def end(proc):
    """Ends a process this fixture started."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class IppPrinter:
    """One IPP printer keeping every job's document in its spool folder."""

    def __init__(self, folder, name, formats, bus):
        self.folder, self.name, self.formats = folder, name, formats
        self.spool = os.path.join(folder, "spool")
        os.makedirs(self.spool, exist_ok=True)
        self.port = free_port()
        # Printing is the command /bin/true: the job is done once its document is kept.
        self.proc = subprocess.Popen(
            [IPPEVEPRINTER, "-p", str(self.port), "-d", self.spool, "-k", "-r", "off", "-c", "/bin/true",
             "-f", formats, "-n", "localhost", name],
            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus), stdout=open(os.path.join(folder, "ipp.log"), "ab"),
            stderr=subprocess.STDOUT)
        wait_for("the IPP printer %s on port %d" % (name, self.port), lambda: accepts(self.port) or self.gone())

    def gone(self):
        if self.proc.poll() is not None:
            raise Failure("the IPP printer %s ended: %s" % (self.name, open(os.path.join(self.folder, "ipp.log"),
                                                                            errors="replace").read()[-2000:]))
        return False

    @property
    def uri(self):
        return "ipp://127.0.0.1:%d/ipp/print" % self.port

    def documents(self):
        """The documents it kept, in the order of their jobs."""
        def job_id(name):
            head = name.split("-", 1)[0]
            return int(head) if head.isdigit() else 0
        names = [n for n in os.listdir(self.spool) if os.path.getsize(os.path.join(self.spool, n)) > 0]
        return [os.path.join(self.spool, n) for n in sorted(names, key=job_id)]

    def stop(self):
        end(self.proc)


class PrintServer:
    """The scheduler with its printers, all under folder."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.port = free_port()
        self.printers = {}
        self.queues = []
        self.cupsd = None
        self.bus = None
        for d in ("bin/backend", "bin/daemon", "bin/filter", "spool/temp", "log", "cache", "state", "ssl"):
            os.makedirs(os.path.join(self.folder, "cups", d), exist_ok=True)
        root = os.path.join(self.folder, "cups")
        shutil.copy(IPP_BACKEND, os.path.join(root, "bin/backend/ipp"))
        os.chmod(os.path.join(root, "bin/backend/ipp"), 0o700)
        link = os.path.join(root, "bin/daemon/cups-exec")
        if not os.path.exists(link):
            os.symlink(CUPS_EXEC, link)
        self.socket = os.path.join(root, "sock")
        with open(os.path.join(root, "cupsd.conf"), "w") as f:
            f.write("Browsing Off\nListen 127.0.0.1:%d\nListen %s\nLogLevel debug\nMaxLogSize 0\n"
                    "ServerAlias *\nWebInterface No\nDirtyCleanInterval 0\nPreserveJobHistory Yes\n"
                    "<Location />\nOrder Allow,Deny\nAllow all\n</Location>\n"
                    "<Policy default>\n<Limit All>\nOrder Allow,Deny\nAllow all\n</Limit>\n</Policy>\n"
                    % (self.port, self.socket))
        with open(os.path.join(root, "cups-files.conf"), "w") as f:
            f.write("FileDevice No\nServerRoot {r}\nStateDir {r}/state\nServerBin {r}/bin\nCacheDir {r}/cache\n"
                    "DataDir /usr/share/cups\nRequestRoot {r}/spool\nTempDir {r}/spool/temp\n"
                    "AccessLog {r}/log/access_log\nErrorLog {r}/log/error_log\nPageLog {r}/log/page_log\n"
                    "Sandboxing Relaxed\n".format(r=root))
        with open(os.path.join(root, "jobs.test"), "w") as f:
            f.write(GET_JOBS)
        self.root = root

    # ------------------------------------------------------------ processes

    def start(self):
        """The printers' message bus (ippeveprinter needs one for its DNS-SD client, though it
        advertises nothing here) and the scheduler."""
        if not self.bus:
            path = os.path.join(self.folder, "bus")
            self.bus_address = "unix:path=" + path
            self.bus = subprocess.Popen([DBUS_DAEMON, "--session", "--nofork", "--nopidfile",
                                         "--address=" + self.bus_address],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("the printers' message bus", lambda: os.path.exists(path))
        self.start_cupsd()
        return self

    def start_cupsd(self):
        self.cupsd = subprocess.Popen([CUPSD, "-f", "-c", os.path.join(self.root, "cupsd.conf"), "-s",
                                       os.path.join(self.root, "cups-files.conf")],
                                      stdout=open(os.path.join(self.root, "log/cupsd.out"), "ab"),
                                      stderr=subprocess.STDOUT)

        def serving():
            if self.cupsd.poll() is not None:
                raise Failure("the print server ended: " + self.log()[-2000:])
            return accepts(self.port) and os.path.exists(self.socket)
        wait_for("the print server on port %d" % self.port, serving)

    def stop_cupsd(self):
        """The server drops out; its queues and the jobs it holds stay in its folder."""
        end(self.cupsd)
        self.cupsd = None

    def stop(self):
        self.stop_cupsd()
        for p in self.printers.values():
            p.stop()
        end(self.bus)
        self.bus = None

    def log(self):
        try:
            return open(os.path.join(self.root, "log/error_log"), errors="replace").read()
        except OSError:
            return ""

    # ------------------------------------------------------------ queues

    def env(self, by="localhost"):
        """The environment that points the print system's clients at this server: by "localhost",
        "127.0.0.1" (its address and port) or "socket"."""
        server = self.socket if by == "socket" else "%s:%d" % (by, self.port)
        return dict(os.environ, CUPS_SERVER=server)

    def admin(self, *args):
        out = subprocess.run(["/usr/sbin/lpadmin"] + list(args), env=self.env("socket"), capture_output=True,
                             text=True)
        if out.returncode != 0:
            raise Failure("lpadmin %s: %s" % (" ".join(args), out.stderr))

    def add_queue(self, name, formats=FORMATS, default=False):
        """A queue of that name sending to a new IPP printer of its own."""
        printer = IppPrinter(os.path.join(self.folder, "printer-" + name), name, formats, self.bus_address)
        self.printers[name] = printer
        self.admin("-p", name, "-v", printer.uri, "-E")
        self.queues.append(name)
        if default:
            self.admin("-d", name)
        return printer

    def delete_queue(self, name):
        self.admin("-x", name)
        self.queues.remove(name)

    def jobs(self, name):
        """The queue's jobs as (id, state name), in the order they came."""
        out = subprocess.run(["/usr/bin/ipptool", "-tv", "ipp://127.0.0.1:%d/printers/%s" % (self.port, name),
                              os.path.join(self.root, "jobs.test")], capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("the jobs of %s: %s %s" % (name, out.stdout[-1500:], out.stderr))
        jobs, job_id = [], None
        for line in out.stdout.splitlines():
            words = line.split()
            if len(words) >= 4 and words[0] == "job-id" and words[2] == "=":
                job_id = int(words[3])
            elif len(words) >= 4 and words[0] == "job-state" and words[2] == "=" and job_id is not None:
                state = words[3]
                jobs.append((job_id, JOB_STATES.get(int(state), state) if state.isdigit() else state))
                job_id = None
        return sorted(jobs)


def serve(folder, queues):
    """The program form: serves until standard input closes or SIGTERM comes."""
    missing = missing_tools()
    if missing:
        print("missing tools: " + " ".join(missing))
        return 77
    server = PrintServer(folder).start()
    try:
        lines = ["server 127.0.0.1:%d" % server.port]
        for i, q in enumerate(queues):
            name, _, formats = q.partition("=")
            printer = server.add_queue(name, formats or FORMATS, default=(i == 0))
            lines.append("queue %s %s" % (name, printer.spool))
        with open(os.path.join(folder, "server.txt.new"), "w") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(os.path.join(folder, "server.txt.new"), os.path.join(folder, "server.txt"))
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        for n, line in enumerate(sys.stdin, 1):
            if line.strip() == "stop":
                server.stop_cupsd()
            elif line.strip() == "start":
                server.start_cupsd()
            else:
                continue
            with open(os.path.join(folder, "state.txt.new"), "w") as f:
                f.write("%s %d\n" % ("stopped" if line.strip() == "stop" else "started", n))
            os.rename(os.path.join(folder, "state.txt.new"), os.path.join(folder, "state.txt"))
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(serve(sys.argv[1], sys.argv[2:]))
