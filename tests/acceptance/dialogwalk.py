#!/usr/bin/env python3
"""Every dialog of the menus, cancelled or confirmed without a change, changes nothing.

The program runs on the bundled sample under Xvfb with a fresh home and no
printer. For every menu item that opens a dialog (the menus of the document
window, the task window and the plot window as the program's state report
lists them, the items of its resources' menus), the item is chosen with the
keyboard and its dialog cancelled each way a user cancels it (its
"Abbrechen" button, Escape, the close box), every box that follows answered
with its cancelling answer; then the document is saved and its bytes must be
the sample's, and the window's title has no "*". Once more with OK (Enter)
and no change, then Undo: the same bytes. An item is walked in the first
selection it is enabled in: nothing, one text, a text and the star, all.

The single steps: paper_format (Datei > Papierformat... on a machine without
a printer, cancelled) and sample_dialogs (the dialog of every object of the
sample confirmed without a change).

usage: dialogwalk.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [STEP ...]
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing
outside CI.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signjob  # noqa: E402
from signjob import Failure, centre, click, focus, focused, key, wait_for, xdo  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "..", "resources", "app.res")
TOOL_SELECT = 1
BUTTON = 12  # the report's kind of a push button
OBJ_FRAME, OBJ_TEXT, OBJ_VECTOR, OBJ_GROUP = 0, 1, 3, 6
# Items that open a dialog without saying so by their "..." (vectorising, multiple copies, the
# guides' and the dimensions' editing, colour match, bitmap fill).
DIALOG_ITEMS = {317, 527, 528, 537, 540, 811, 812}
# Items that end the program or close the document: never chosen.
LEAVING = {261, 278}
# Items of a window's menu whose dialog is that window itself (Plotten in the plot window).
ITSELF = {"plot": {264}}
# Selections an item is tried in, in order.
SELECTIONS = ("none", "text", "text_star", "all")
# How a dialog is cancelled, and the texts of its cancel button.
CANCELS = ("button", "escape", "close")
# What a command opened stays the same for this long once it is at rest (seconds).
AT_REST = 1.0
CANCEL_TEXTS = ("Abbrechen", "Schließen")


def visible_windows():
    return set(xdo("search", "--onlyvisible", "--name", "").split())


def mnemonic(text):
    """The access key of a menu text ('&' or '~' before it), lower case; None without one."""
    for at, c in enumerate(text[:-1]):
        if c in "&~":
            return text[at + 1].lower()
    return None


def plain(text):
    """A control's text without its access key mark."""
    return text.replace("&", "").replace("~", "").replace("_", "").strip()


def resource_items():
    """Command id and text of every item of the resources' menus."""
    items = {}
    with open(RESOURCES, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*(item|popup)\s+(\d+)\s+"((?:[^"\\]|\\.)*)"', line)
            if m:
                items[int(m.group(2))] = m.group(3).replace("&", "~")
    return items


class Menu:
    """One window's menu bar from the state report: its items by id."""

    def __init__(self, kind, title):
        self.kind, self.title = kind, title
        self.items = {}
        self.order = []

    def add(self, tag, parent, enabled, checked, text):
        self.items[tag] = {"tag": tag, "parent": parent, "enabled": enabled, "checked": checked, "text": text}
        self.order.append(tag)

    def children(self, parent):
        return [self.items[t] for t in self.order if self.items[t]["parent"] == parent]

    def path(self, tag):
        """The items from the bar down to the item."""
        out = []
        while tag:
            out.insert(0, self.items[tag])
            tag = self.items[tag]["parent"]
        return out

    def leaves(self):
        return [self.items[t] for t in self.order if not self.children(t)]


def menus_of(report):
    bars = {}
    bar = None
    for line in report.text.splitlines():
        f = line.split("\t")
        if f[0] == "menubar":
            bar = bars[f[1]] = Menu(f[1], f[2] if len(f) > 2 else "")
        elif f[0] == "menuitem" and bar:
            bar.add(int(f[1]), int(f[2]), f[3] == "1", f[4] == "1", f[5] if len(f) > 5 else "")
    return bars


def opens_dialog(item):
    return item["tag"] in DIALOG_ITEMS or "..." in item["text"]


class Walk(signjob.Job):
    def __init__(self, tools, out):
        signjob.Job.__init__(self, tools, out)
        with open(self.doc, "rb") as f:
            self.original = f.read()
        self.walked = set()
        self.faults = []
        self.notes = []

    # ------------------------------------------------------------ the program

    def open_sample(self):
        if self.prog and self.prog.alive():
            return
        if self.prog:
            self.prog.quit()
        shutil.copy(self.sample, self.doc)
        self.start(self.doc)
        self.win = signjob.window_named("schild", 120)
        focused(self.win)
        self.prog.wait_report("the sample", lambda r: r.count > 0 and r.document["modified"] == 0)

    def settled(self, r):
        """Nothing open: no dialog, box, chooser or menu."""
        return r.open_boxes() == 0 and not r.chooser and r.menus_open == 0

    def open_things(self, r, before):
        """What a command opened: the program's dialogs, boxes, a file chooser, or windows of the
        desktop's (a question, the printer set-up) that are new since `before`."""
        things = [("dialog", d) for d in r.dialogs]
        if r.chooser:
            things.append(("chooser", r.chooser))
        new = visible_windows() - before
        if r.boxes or new:
            things.append(("window", sorted(new)))
        return things

    # ------------------------------------------------------------ menus

    def choose(self, win, menu, item):
        """Chooses the item of the window's menu with the keyboard: Alt and the popup's access key,
        then each access key down to the item (pressed as often as an enabled item before it shares
        it, then Return). A menu that closed on the way is opened once more."""
        try:
            return self.choose_once(win, menu, item)
        except Failure as e:
            self.notes.append("%s: %s, chosen again" % (self.item_name(menu, item), e))
            print("NOTE", self.notes[-1], flush=True)
            self.shot("menu-closed")
            focused(win)
            key("Escape", "Escape", "Escape")
            self.prog.wait_report("the menus closed", lambda r: r.menus_open == 0)
            return self.choose_once(win, menu, item)

    def choose_once(self, win, menu, item):
        path = menu.path(item["tag"])
        focused(win)
        before = visible_windows()
        top = mnemonic(path[0]["text"])
        if not top:
            raise Failure("the popup %r has no access key" % path[0]["text"])
        key("alt+" + top)
        self.wait_new_window(before, "the menu %s" % path[0]["text"])
        # A popup's window shows a moment before the toolkit gives it the keys: a key sent in between
        # goes to the window under it. The program caught up, the popup has them.
        self.prog.settled("the menu %s taking the keys" % path[0]["text"])
        for depth, it in enumerate(path[1:], 1):
            k = mnemonic(it["text"])
            enabled = [s for s in menu.children(it["parent"]) if s["enabled"]]
            if not k:
                # without an access key: the arrows from the first item the popup selects
                for _ in range([s["tag"] for s in enabled].index(it["tag"])):
                    key("Down")
                key("Return")
            else:
                siblings = [s for s in enabled if mnemonic(s["text"]) == k]
                at = [s["tag"] for s in siblings].index(it["tag"])
                for _ in range(at + 1):
                    key(k)
                if len(siblings) > 1:
                    key("Return")
            if depth < len(path) - 1:
                # a popup selected by the arrows may have opened on its own already: counted
                # from before the bar's menu, one window more for each level
                self.wait_windows(before, depth + 1, "the popup %s" % it["text"])
                self.prog.settled("the popup %s taking the keys" % it["text"])
        return before

    def wait_windows(self, before, count, what):
        return wait_for(what, lambda: len(visible_windows() - before) >= count, 10)

    def wait_new_window(self, before, what):
        def new():
            now = visible_windows()
            return now if now - before else None
        return wait_for(what, new, 20)

    def item_name(self, menu, item):
        return " > ".join(i["text"].replace("&", "").replace("~", "").split("  ")[0] for i in menu.path(item["tag"]))

    # ------------------------------------------------------------ dialogs

    def wait_opened(self, before, what):
        """The report once the command opened something."""
        holder = {}

        def opened():
            r = self.prog.report()
            holder["r"] = r
            # caught up: a dialog that opens a chooser of its own at once (a placed document's) has
            # opened it
            return r if r.settled and self.open_things(r, before) else None

        try:
            wait_for(what, opened, signjob.PATIENCE, 0.3)
        except Failure:
            raise Failure("%s opened nothing" % what)
        # A dialog may press a button of its own a moment after it opened (a placed document's
        # "setzen" opens the file chooser 200 ms later): what opened is taken once it stays the same.
        _, r = signjob.steady(what + " at rest", self.prog.report,
                              lambda a, b: a.settled and b.settled
                              and self.open_things(a, before) == self.open_things(b, before), AT_REST)
        return r

    def leave(self, ids, how):
        """The last of the windows closed by its close box (how "close"), else Escape in it."""
        if how == "close" and ids:
            subprocess.run([self.x11probe, "close", ids[-1]])
            return
        if ids:
            focus(ids[-1])
        key("Escape")

    def cancel_one(self, r, before, how):
        """Cancels the front thing open: a dialog of the program by its "Abbrechen" button, Escape or
        its close box ("answer": its cancelling answer, "Abbrechen" or, for a note, its only
        button); anything else by Escape, or its close box."""
        if r.chooser:
            # the desktop's file chooser lies over the dialog that opened it
            self.leave(xdo("search", "--onlyvisible", "--name", "^%s$" % re.escape(r.chooser["title"])).split(), how)
            return
        if not r.dialogs:
            self.leave(sorted(visible_windows() - before, key=int), how)
            return
        d = r.dialogs[-1]
        buttons = [c for c in d["controls"].values() if c["enabled"] and c["type"] == BUTTON]
        cancel = [c for c in buttons if plain(c["text"]) in CANCEL_TEXTS]
        no = [c for c in buttons if plain(c["text"]) == "Nein"]
        ids = xdo("search", "--onlyvisible", "--name", "^%s$" % re.escape(d["title"])).split() if d["title"] else []
        if not buttons:
            # a box without buttons (the about box) goes with Escape
            self.leave(ids, "escape")
        elif how == "answer" or not cancel:
            # a box without "Abbrechen" (a note) is answered by its only button
            answer = cancel or no or (buttons if len(buttons) == 1 else [])
            if not answer:
                raise Failure("the box %d %r has no cancelling answer: %s" % (d["id"], d["title"], [
                    c["text"] for c in buttons]))
            click(*centre(answer[0]["box"]))
        elif how == "button":
            click(*centre(cancel[0]["box"]))
        else:
            self.leave(ids, how)

    def close_all(self, before, how, what, limit=8):
        """Cancels what is open until nothing is: the dialog as `how` says, then every box that
        follows it with its cancelling answer."""
        for n in range(limit):
            r = self.prog.settled("the program after %s" % what)
            if not self.open_things(r, before) and r.menus_open == 0:
                return r
            self.shown(r)
            self.cancel_one(r, before, how if n == 0 else "answer")
            try:
                wait_for("an answer to %s taken" % what, lambda: not self.still_same(r, before), 10, 0.3)
            except Failure:
                # a window of the program's own that Escape does not close (the plot window): its
                # close box
                new = sorted(visible_windows() - before, key=int)
                if r.dialogs or r.chooser or not new:
                    raise
                subprocess.run([self.x11probe, "close", new[-1]])
                wait_for("%s closed by its close box" % what, lambda: not self.still_same(r, before), 20, 0.3)
        raise Failure("%s: still open after %d answers: %s" % (what, limit, self.open_things(self.prog.report(), before)))

    def still_same(self, r, before):
        """Whether the front dialog or window of r is still open."""
        now = self.prog.report()
        if r.chooser:
            return now.chooser is not None
        if r.dialogs:
            return any(d["id"] == r.dialogs[-1]["id"] for d in now.dialogs)
        return self.open_things(now, before) == self.open_things(r, before) and self.open_things(now, before)

    def shown(self, r):
        """Waits until the display shows the front dialog of the report (its window mapped), so that
        a click or a key reaches it."""
        title = r.chooser["title"] if r.chooser else r.dialogs[-1]["title"] if r.dialogs else None
        if title:
            wait_for("the window of %r shown" % title,
                     lambda: xdo("search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).split(), 20, 0.2)

    def confirm_all(self, before, what, limit=8):
        """OK on the dialog open (without a change), then cancels whatever follows. A dialog without
        an OK button is cancelled."""
        r = self.prog.report()
        if r.dialogs:
            self.shown(r)
            d = r.dialogs[-1]
            ok = [c for c in d["controls"].values()
                  if c["enabled"] and c["type"] == BUTTON and plain(c["text"]).lower() == "ok"]
            if ok:
                click(*centre(ok[0]["box"]))
                try:
                    self.prog.wait_report("%s confirmed" % what, lambda x: x.dialog(d["id"]) is None, 10)
                except Failure:
                    self.notes.append("%s: OK without a change is refused" % what)
            else:
                self.notes.append("%s: no OK" % what)
        return self.close_all(before, "escape", what, limit)

    # ------------------------------------------------------------ the document

    def saved_bytes(self):
        """Saves the document with Ctrl+S and reads the file."""
        focused(self.win)
        st = os.stat(self.doc)
        key("ctrl+s")
        wait_for("the document saved", lambda: os.stat(self.doc).st_mtime_ns != st.st_mtime_ns, 20, 0.1)
        # written whole: the program renames its temporary file over the old one
        with open(self.doc, "rb") as f:
            return f.read()

    def check_unchanged(self, what):
        self.close_plot_window()
        r = self.prog.report()
        title = [w["title"] for w in r.windows if w.get("current")]
        problems = []
        if r.document["modified"]:
            problems.append("the document is marked modified")
        if title and "*" in title[0]:
            problems.append("the title reads %r" % title[0])
        if self.saved_bytes() != self.original:
            problems.append("the saved document differs from the sample")
            shutil.copy(self.doc, os.path.join(self.out, "changed-%d.mor" % len(self.faults)))
            shutil.copy(self.sample, self.doc)
            self.prog.quit()
        if problems:
            self.faults.append("%s: %s" % (what, "; ".join(problems)))
            print("FAULT", self.faults[-1], flush=True)

    # ------------------------------------------------------------ selections

    def objects_of(self, r, kind):
        return [o for o in r.objects if not o["member"] and o["type"] == kind]

    def selected(self, r, which):
        """Whether the report shows that selection."""
        tops = [o for o in r.objects if not o["member"]]
        chosen = {o["index"] for o in tops if o["selected"]}
        texts = self.objects_of(r, OBJ_TEXT)
        title = max(texts, key=lambda o: o["px"][3] - o["px"][1])["index"] if texts else None
        star = [o["index"] for o in self.objects_of(r, OBJ_VECTOR)][:1]
        want = {"none": set(), "text": {title}, "text_star": {title, *star}, "all": {o["index"] for o in tops}}
        return chosen == want[which]

    def select(self, which):
        """Gives the document the selection: none, one text, a text and the star, or all. A band
        that picked other objects than it should is drawn once more."""
        try:
            return self.select_once(which)
        except Failure as e:
            if which != "text_star":
                raise
            self.notes.append("the selection %s: %s, made again" % (which, e))
            print("NOTE", self.notes[-1], flush=True)
            return self.select_once(which)

    def select_once(self, which):
        r = self.prog.report()
        if self.selected(r, which):
            return r
        focused(self.win)
        key("ctrl+u")
        r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        if which == "none":
            return r
        if which == "all":
            key("ctrl+a")
            return self.prog.wait_report("all selected", lambda r: r.document["selected"] > 1)
        click(*centre(r.cells[TOOL_SELECT]))
        texts = self.objects_of(r, OBJ_TEXT)
        text = max(texts, key=lambda o: o["px"][3] - o["px"][1])
        if which == "text":
            self.click_object(text)
            return self.prog.wait_report("the text selected", lambda r: r.document["selected"] == 1)
        # The title and the star: a band picks every object whose box it meets, the page's frame
        # always among them. So the others are picked, the group with a band inside the page, the
        # second text with Shift and a band from beside the page, and the selection inverted.
        group = self.objects_of(r, OBJ_GROUP)[0]
        other = min(texts, key=lambda o: o["px"][3] - o["px"][1])
        gx, gy = group["px"][0] - 10, group["px"][3] + 6
        signjob.drag(gx, gy, gx + 20, gy - 20)
        self.prog.wait_report("the group selected", lambda r: r.dialog is not None and
                              [o["selected"] for o in r.objects if o["type"] == OBJ_GROUP] == [1])
        y = (other["px"][1] + other["px"][3]) // 2
        xdo("mousemove", "--sync", r.page_px[0] - 12, y, "keydown", "Shift_L", "mousedown", "1")
        for k in range(1, 6):
            xdo("mousemove", "--sync", r.page_px[0] - 12 + (other["px"][0] + 20 - r.page_px[0] + 12) * k // 5, y + 2 * k)
        xdo("mouseup", "1", "keyup", "Shift_L")
        self.prog.wait_report("the second text selected", lambda r: r.document["selected"] == 3)
        key("ctrl+t")
        return self.prog.wait_report("the text and the star selected", lambda r: r.document["selected"] == 2)

    def click_object(self, o):
        l, t, r, b = o["px"]
        click((l + r) // 2, (t + b) // 2)

    # ------------------------------------------------------------ the walk

    def ready(self, kind, tag, selection, name):
        """The program on the sample with the selection: the window of that kind, its menu, the item
        (a module's item gets its id when the window's menu is made: found again by its name)."""
        self.open_sample()
        self.select(selection)
        self.open_window(kind)
        win, menu = self.window_menu(kind)
        if tag in menu.items and self.item_name(menu, menu.items[tag]) == name:
            return win, menu, menu.items[tag]
        same = [i for i in menu.items.values() if self.item_name(menu, i) == name]
        if not same:
            raise Failure("the %s window's menu has no item %s any more" % (kind, name))
        return win, menu, same[0]

    def open_window(self, kind):
        """The plot window opened on the document (Ctrl+P) when the walk is in its menu."""
        if kind != "plot" or "plot" in menus_of(self.prog.report()):
            return
        focused(self.win)
        before = visible_windows()
        key("ctrl+p")
        r = self.prog.wait_report("the plot window or a question before it",
                                  lambda r: ("plot" in menus_of(r) and self.settled(r)) or r.boxes)
        if "plot" not in menus_of(r):
            # The plotter set up on this machine does not answer the question for its plot area:
            # the box offers the area from its description (its default answer), once a start.
            focus(sorted(self.wait_new_window(before, "the plot-area question") - before, key=int)[-1])
            key("Return")
            self.prog.wait_report("the plot window", lambda r: "plot" in menus_of(r) and self.settled(r))
        signjob.window_named("^%s$" % re.escape(menus_of(self.prog.report())["plot"].title))

    def close_plot_window(self):
        """Closes the plot window by its close box, when it is open."""
        bars = menus_of(self.prog.report())
        if "plot" not in bars:
            return
        ids = xdo("search", "--onlyvisible", "--name", "^%s$" % re.escape(bars["plot"].title)).split()
        if ids:
            subprocess.run([self.x11probe, "close", ids[-1]])
        self.prog.wait_report("the plot window closed", lambda r: "plot" not in menus_of(r))

    def first_kind(self, r):
        """What a command opened first: "dialog" (the program's, with "Abbrechen"), "note" (a box of
        the program's without it), "chooser" or "desktop" (a window of the desktop's)."""
        if r.chooser:
            return "chooser"
        if r.dialogs:
            d = r.dialogs[-1]
            cancel = [c for c in d["controls"].values()
                      if c["enabled"] and c["type"] == BUTTON and plain(c["text"]) in CANCEL_TEXTS]
            return "dialog" if cancel else "note"
        return "desktop"

    def walk_item(self, kind, tag, selection, name):
        """The item's dialog cancelled each way a user cancels it (only the ways its kind of dialog
        knows), then confirmed without a change and undone: the saved document is the sample."""
        win, menu, item = self.ready(kind, tag, selection, name)
        what = name + " (%s selected)" % selection
        ways = list(CANCELS)
        while ways:
            how = ways.pop(0)
            win, menu, item = self.ready(kind, tag, selection, name)
            before = self.choose(win, menu, item)
            try:
                r = self.wait_opened(before, what)
            except Failure:
                if kind != "task":
                    raise
                # The task window's commands find no document when they need one: a fault of
                # where a command goes, not of a dialog; said, and the item left.
                self.notes.append("%s in the task window opens nothing" % what)
                print("NOTE", self.notes[-1], flush=True)
                return
            first = self.first_kind(r)
            if first == "note":
                ways = []  # its only answer is the only way
            elif first in ("chooser", "desktop") and how == "button":
                ways.remove("escape")  # the desktop's own dialogs: Escape, and the close box
            self.close_all(before, how, what)
            self.check_unchanged("%s, cancelled by %s" % (what, how))
        if first != "dialog":
            return
        win, menu, item = self.ready(kind, tag, selection, name)
        before = self.choose(win, menu, item)
        self.wait_opened(before, what)
        r = self.confirm_all(before, what)
        self.close_plot_window()
        r = self.prog.report()
        if r.document["undo"] > 0:
            focused(self.win)
            key("ctrl+z")
            self.prog.wait_report("the undo of " + what, lambda r: r.document["undo"] == 0)
        if self.saved_bytes() != self.original:
            self.faults.append("%s: OK without a change, then undo: the saved document differs" % what)
            shutil.copy(self.doc, os.path.join(self.out, "changed-%d.mor" % len(self.faults)))
            print("FAULT", self.faults[-1], flush=True)
            shutil.copy(self.sample, self.doc)
            self.prog.quit()

    def walk(self, kind, tags=None, selections=SELECTIONS):
        """Every dialog item of the menu of the window of that kind (only the ids given, when given),
        each in the first selection it is enabled in."""
        known = resource_items()
        for selection in selections:
            self.open_sample()
            self.select(selection)
            self.open_window(kind)
            _, menu = self.window_menu(kind)
            todo = []
            for item in menu.leaves():
                if (kind, item["tag"]) in self.walked or item["tag"] in LEAVING | ITSELF.get(kind, set()) \
                        or not opens_dialog(item):
                    continue
                if tags is not None and item["tag"] not in tags:
                    continue
                if item["tag"] not in known:
                    self.notes.append("%s is no item of the resources" % self.item_name(menu, item))
                if item["enabled"]:
                    todo.append(item)
            for item in todo:
                print("== %s > %s" % (kind, self.item_name(menu, item)), flush=True)
                self.walked.add((kind, item["tag"]))
                self.walk_item(kind, item["tag"], selection, self.item_name(menu, item))
        if self.faults:
            raise Failure("%d dialogs change the document:\n  %s" % (len(self.faults), "\n  ".join(self.faults)))

    def window_menu(self, kind):
        r = self.prog.report()
        bars = menus_of(r)
        if kind not in bars:
            raise Failure("the state report lists no menu of the %s window" % kind)
        if kind == "document":
            return self.win, bars[kind]
        return signjob.window_named("^%s$" % re.escape(bars[kind].title)), bars[kind]

    # ------------------------------------------------------------ steps

    def step_start(self):
        self.open_sample()

    def unchanged_view(self, r, was, what):
        """The page and every object's box as the report showed them before."""
        if r.page_mm != was.page_mm:
            raise Failure("%s: the page is %s mm, was %s mm" % (what, r.page_mm, was.page_mm))
        boxes = [o["mm"] for o in r.objects]
        if boxes != [o["mm"] for o in was.objects]:
            raise Failure("%s: the objects moved: %s, were %s" % (what, boxes, [o["mm"] for o in was.objects]))

    def step_paper_format(self):
        """Datei > Papierformat... on a machine without a printer, cancelled (Escape, then OK on any
        message): the page and the document stay as they were."""
        self.open_sample()
        was = self.prog.report()
        focused(self.win)
        before = visible_windows()
        key("alt+d")
        self.wait_new_window(before, "the Datei menu")
        key("r")
        self.wait_opened(before, "Datei > Papierformat...")
        self.shot("printer-setup")
        self.close_all(before, "escape", "Datei > Papierformat...")
        r = self.prog.report()
        self.unchanged_view(r, was, "Papierformat cancelled")
        self.check_unchanged("Papierformat cancelled")
        if self.faults:
            raise Failure("; ".join(self.faults))

    def step_sample_dialogs(self):
        """The dialog of every object of the sample (double-click), confirmed without a change: the
        document is unchanged, not marked modified, the two lines of the text stay apart."""
        self.open_sample()
        was = self.prog.report()
        click(*centre(was.cells[TOOL_SELECT]))
        for o in [o for o in was.objects if not o["member"]]:
            l, t, rr, b = o["px"]
            # the sign's frame where no other object lies, the others in their middle
            x, y = was.free_spot() if o["type"] == OBJ_FRAME else ((l + rr) // 2, (t + b) // 2)
            what = "the dialog of object %d (type %d)" % (o["index"], o["type"])
            before = visible_windows()
            click(x, y, repeat=2)
            r = self.wait_opened(before, what)
            if not r.dialogs:
                raise Failure("%s: no dialog of the program opened: %s" % (what, self.open_things(r, before)))
            self.shot("dialog-%d" % o["index"])
            self.confirm_all(before, what)
            r = self.prog.report()
            self.unchanged_view(r, was, what + " confirmed")
            if r.document["modified"]:
                raise Failure("%s: OK without a change marks the document modified" % what)
            lines = [x for x in r.objects if x["type"] == OBJ_TEXT and x["index"] == 2]
            if lines and lines[0]["mm"][0] - lines[0]["mm"][2] < 2 * 20:
                raise Failure("%s: the two lines of the text lie on top of each other: %s" % (what, lines[0]["mm"]))
        self.check_unchanged("every object's dialog confirmed")
        if self.faults:
            raise Failure("; ".join(self.faults))

    def step_walk_file(self):
        """The document window's Datei menu."""
        self.walk("document", range(257, 280))

    def step_walk_edit(self):
        """The document window's Bearbeiten and Manipulieren menus."""
        self.walk("document", range(512, 800))

    def step_walk_view(self):
        """The document window's other menus."""
        self.walk("document", [t for t in range(1024, 40000)])

    def step_walk_task(self):
        """The task window's menu, a document open."""
        self.walk("task", None, ("none",))

    def step_walk_plot(self):
        """The plot window's menu, opened on the document."""
        self.walk("plot", None, ("none",))


def main():
    return signjob.main_of(Walk, ("start",), "xdotool")


if __name__ == "__main__":
    sys.exit(main())
