#!/usr/bin/env python3
"""Names, places and words a new user meets, in the real program, driven only by real X events.

A fresh home under Xvfb: a vectorised picture becomes a symbol that is found and drawn under the
name the symbol list shows; the file choosers start where the user's files are, also when the
settings of an earlier version name the program's own folder; message boxes and the converter
speak the program's words; a language pack's about box shows; under a window manager, the task
window is no empty area behind the documents and its start picture is centred on it; and, with or
without one, the converter's boxes and the spacing editor stand in front of the window they were
opened from, the converter replaces an existing file only when the user says so, and it asks for
another name for the second of two fonts whose targets get one name. The
questions whether to replace a symbol or a document and whether to delete files change nothing when
answered by Escape or their close box, "Dateien löschen..." chooses nothing by itself and keeps a
document that is open in a window and a logo that an open sign uses, and "Sichern als" onto a document
open in another window is refused. A sign whose text names a font the machine lacks names that font in the
dialog that asks for another, and the text removed there and brought back by Undo is drawn. Without the state report, the task window comes in front of
other programs' windows and the start picture goes as the user leaves it.

usage: wordsandplaces.py PROGRAM X11PROBE INKBOX MORINFO SAMPLE OUTDIR [--wm] [--morfconv=PATH]
                         [--pack=PATH] STEP ...
Exit 0 when every step passed, 1 on a failure, 77 when a tool is missing outside CI.
"""
import os
import re
import shutil
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, here)
import deskjob  # noqa: E402
import signjob  # noqa: E402
from signjob import Failure, click, control, focused, key, set_field, type_text, wait_for  # noqa: E402
from signjob import window_named, xdo  # noqa: E402

OBJ_TEXT, OBJ_LOGO, OBJ_GROUP = 1, 2, 6
DLG_TEXT = 152
DLG_ABOUT, DLG_VECTORISE, DLG_NAME, DLG_SYMBOL, DLG_FONT_CHOICE = 9050, 1001, 141, 135, 161
DLG_YES_NO, DLG_MESSAGE = 142, 9053
ID_OK, ID_CANCEL, ID_NAME, ID_LOGO_LIST, ID_FONT_NAME = 1, 2, 4, 4, 13
PACK_TITLE = "About Morvek (test pack)"
PACK_ID = 2  # the pack's language: English
# A window is in its place when the stacking stays the same over this span.
REST_SECONDS = 1.0


def bitmap(path, w=160, h=100):
    """A 24-bit BMP: a black disc and a bar on white, 72 dpi (56 x 35 mm)."""
    row = (w * 3 + 3) // 4 * 4
    pix = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            dark = (x - 50) ** 2 + (y - 50) ** 2 < 35 ** 2 or (100 <= x < 145 and 20 <= y < 80)
            line += b"\x00\x00\x00" if dark else b"\xff\xff\xff"
        pix += line + b"\x00" * (row - len(line))
    head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pix), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pix), 0, 0, 54) + head + pix)


def geometry(win):
    """A window's place and size on the screen: x, y, width, height."""
    g = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", win).splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


class Places(signjob.Job):
    def __init__(self, tools, out, with_wm, morfconv, pack):
        signjob.Job.__init__(self, tools, out)
        self.morfconv, self.pack = morfconv, pack
        self.wm = deskjob.WindowManager(self.home, out) if with_wm else None
        self.pictures = os.path.join(self.home, "Bilder")
        self.papers = os.path.join(self.home, "Dokumente")
        for d in (self.pictures, self.papers):
            os.makedirs(d)
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\nXDG_PICTURES_DIR="$HOME/Bilder"\n')
        self.settings = os.path.join(self.home, ".config", "morvek7", "MORVEK7.INI")
        os.makedirs(os.path.dirname(self.settings))

    def finish(self):
        if self.wm:
            self.wm.stop()

    def restart(self, *args):
        if self.prog:
            self.prog.quit()
        self.start(*args)

    def chooser_folder(self, what):
        r = self.prog.wait_report(what, lambda r: r.chooser and r.chooser["folder"])
        return r.chooser["folder"]

    # ------------------------------------------------------------ a vectorised picture as a symbol

    def step_symbol_name(self):
        """Datei > Vectorisieren on ~/Bilder/kitten.bmp, named "kitten" in the logos, on a page emptied
        after a click on the "Eingang" plate: the symbol list names it KITTEN, OK inserts a symbol that
        is found and drawn, and it comes down where the page is clicked then (once it landed at that
        click minus the plate's, off the page)."""
        bmp = os.path.join(self.pictures, "kitten.bmp")
        bitmap(bmp)
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        plates = [o for o in r.objects if o["type"] == OBJ_GROUP and not o["member"]]
        if not plates:
            raise Failure("no plate in the sample: %s" % r.objects)
        pl, pt, pr, pb = plates[0]["px"]
        click((pl + pr) // 2, (pt + pb) // 2)
        self.prog.wait_report("the plate selected", lambda r: r.document["selected"] == 1)
        focused(self.win)
        key("ctrl+a", "Delete")
        r = self.prog.wait_report("the page emptied", lambda r: r.count == 0)
        seen = len(r.messages)
        self.vectorise_as(bmp, "kitten")
        r = self.prog.wait_report("the symbol dialog listing the new logo",
                                  lambda r: r.dialog(DLG_SYMBOL) and "KITTEN" in
                                  r.dialog(DLG_SYMBOL).get("entries", {}).get(ID_LOGO_LIST, {}).values())
        self.shot("symbol-dialog")
        click(*control(r.dialog(DLG_SYMBOL), ID_OK))
        self.prog.wait_no_dialog(DLG_SYMBOL)
        r = self.prog.wait_report("the symbol in the document", lambda r: r.count == 1)
        if r.tells("nicht gefunden", seen) or r.boxes:
            raise Failure("the new symbol is not found: %s" % r.messages[seen:])
        # A click on the page: the symbol takes its place there if it waits for one; then nothing
        # stays selected over it (Bearbeiten > Nichts anwählen).
        l, t, rr, b = r.page_px
        width, height = r.page_mm
        at = (l + rr) // 2, (t + b) // 2
        click(*at)
        focused(self.win)
        key("ctrl+u")
        r = self.prog.wait_report("the symbol unselected", lambda r: r.count == 1 and r.document["selected"] == 0)
        sym = r.objects[0]
        # Where the symbol lies: the clicked pixel's millimetres, to a pixel.
        per_px = width / (rr - l), height / (b - t)
        want = (at[0] - l) * per_px[0], (b - at[1]) * per_px[1]
        if abs(sym["at"][0] - want[0]) > per_px[0] or abs(sym["at"][1] - want[1]) > per_px[1]:
            raise Failure("the symbol lies at %.1f/%.1f mm, the click was at %.1f/%.1f mm" %
                          (sym["at"][0], sym["at"][1], want[0], want[1]))
        l, t, rr, b = sym["px"]
        if sym["type"] != OBJ_LOGO or rr - l < 20 or b - t < 20:
            raise Failure("no symbol of a size on the screen: %s" % sym)
        png = self.shot("symbol-placed")
        ink = self.ink(png, sym["px"])
        if ink < (rr - l) * (b - t) // 10:
            raise Failure("the symbol at %s is not drawn (%d inked pixels)" % (sym["px"], ink))
        r = self.prog.report()
        if r.tells("nicht gefunden", seen):
            raise Failure("the symbol is not found: %s" % r.messages[seen:])

    def answer_by(self, how, rid, title):
        """The program's dialog rid (its window named title) answered by Escape or its close box."""
        box = window_named("^%s$" % title)
        if how == "escape":
            focused(box)
            key("Escape")
        else:
            subprocess.run([self.x11probe, "close", box])
        self.prog.wait_report("%s answered by %s" % (title, how), lambda r: not r.dialog(rid))

    def vectorise_as(self, bmp, name):
        """Datei > Vectorisieren of the picture into a symbol of that name: OK in the name dialog."""
        focused(self.win)
        key("alt+d", "v")
        self.choose_file("^Bilddatei auswählen$", bmp)
        dlg = self.prog.wait_dialog(DLG_VECTORISE)
        click(*control(dlg, ID_OK))
        dlg = self.prog.wait_dialog(DLG_NAME)
        set_field(dlg, ID_NAME, name)
        click(*control(dlg, ID_OK))

    def step_symbol_kept(self):
        """A second picture vectorised under the name of the symbol step's: Escape on "Symbol 'kitten'
        überschreiben ?" and the symbol file stays as it was."""
        symbols = [os.path.join(d, f) for d, _, files in os.walk(self.home) for f in files
                   if f.lower().startswith("kitten.") and not f.lower().endswith(".bmp")]
        if not symbols:
            raise Failure("no symbol file of the symbol step under %s" % self.home)
        kept = {p: open(p, "rb").read() for p in symbols}
        bmp = os.path.join(self.pictures, "other.bmp")
        bitmap(bmp, 120, 90)
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        self.vectorise_as(bmp, "kitten")
        r = self.prog.wait_report("the question whether to replace the symbol", lambda r: r.dialog(DLG_YES_NO))
        self.shot("replace-symbol")
        if not r.tells("kitten"):
            raise Failure("the question does not name the symbol: %s" % r.dialog(DLG_YES_NO))
        self.answer_by("escape", DLG_YES_NO, "Frage")
        for p, data in kept.items():
            if open(p, "rb").read() != data:
                raise Failure("Escape on the question replaced the symbol file %s" % p)
        # The name dialog again, for another name: cancelled.
        dlg = self.prog.wait_dialog(DLG_NAME)
        click(*control(dlg, ID_CANCEL))
        self.prog.settled("the vectorising cancelled")

    def step_save_over(self):
        """Datei > Sichern als with the name of an existing document typed without its extension: Escape,
        and then the close box, of "Die Datei ... gibt es schon. Soll sie ersetzt werden ?" leave that
        document's file as it was."""
        other = os.path.join(self.papers, "alt.mor")
        with open(self.sample, "rb") as f:
            data = f.read()[:-64] + b"ein anderes Schild" * 3
        with open(other, "wb") as f:
            f.write(data)
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        for how in ("escape", "close"):
            focused(self.win)
            self.menu_item("alt+d", "a")
            self.choose_file("Sichern", os.path.join(self.papers, "alt"), "ctrl+a")
            self.prog.wait_report("the question whether to replace alt.mor", lambda r: r.dialog(DLG_YES_NO))
            self.shot("replace-document-" + how)
            self.answer_by(how, DLG_YES_NO, "Frage")
            r = self.prog.wait_report("the save given up", lambda r: not r.chooser and r.open_boxes() == 0)
            with open(other, "rb") as f:
                if f.read() != data:
                    raise Failure("%s on the question replaced %s" % (how, other))
            if r.document["name"] != "schild.mor":
                raise Failure("after %s the document is named %s" % (how, r.document["name"]))

    def delete_chooser(self):
        """Datei > Dateien löschen... open, its list shown."""
        focused(self.win)
        self.menu_item("alt+d", "d", "d", "Return")  # (the second item of "d", after "Datei senden...")
        return self.prog.wait_report("the delete chooser listing its folder",
                                     lambda r: r.chooser and r.chooser["title"] == "Dateien löschen"
                                     and r.chooser["listed"] >= 0)

    def delete_chosen(self, row, until):
        """The first or last document of the delete chooser's list ("Home" or "End") chosen by the
        keyboard and "Löschen" pressed by Return, until the program answers."""
        focused(window_named("^Dateien löschen$"))
        key(row)
        self.prog.wait_report("the %s row chosen" % row, lambda r: r.chooser and r.chooser["selected"] == 1)
        key("Return")
        return self.prog.wait_report("the answer to deleting the %s row" % row, until)

    def set_setting(self, section, key_name, value):
        """The key of the section in the settings file set to the value (the program not running)."""
        with open(self.settings, encoding="latin-1") as f:
            lines = f.read().splitlines()
        start = next((i for i, l in enumerate(lines) if l.strip().lower() == "[%s]" % section.lower()), None)
        if start is None:
            lines += ["[%s]" % section, "%s=%s" % (key_name, value)]
        else:
            end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
            at = next((i for i in range(start + 1, end) if lines[i].split("=")[0].strip().lower() == key_name.lower()),
                      None)
            if at is None:
                lines.insert(start + 1, "%s=%s" % (key_name, value))
            else:
                lines[at] = "%s=%s" % (key_name, value)
        with open(self.settings, "w", encoding="latin-1", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")

    def step_delete_files(self):
        """Datei > Dateien löschen... in the documents: nothing is selected as the chooser lists the
        folder; Escape, and then the close box, of the question delete nothing; the document open in a
        window is kept, and the user is told so with the window's name."""
        kept, gone = os.path.join(self.papers, "offen.mor"), os.path.join(self.papers, "weg.mor")
        # The two documents alone in the folder, the open one first.
        for f in os.listdir(self.papers):
            if f.lower().endswith(".mor"):
                os.remove(os.path.join(self.papers, f))
        shutil.copy(self.sample, kept)
        shutil.copy(self.sample, gone)
        # The documents' kind first: its place in the chooser's list of kinds, stored as the kind the
        # dialog opens with.
        self.restart(kept)
        self.win = self.doc_window("offen")
        r = self.delete_chooser()
        kinds = r.chooser["filters"]
        documents = [i for i, f in enumerate(kinds) if f.startswith("Morvek Dokumente")]
        if not documents:
            raise Failure("the delete chooser offers no documents: %s" % kinds)
        focused(window_named("^Dateien löschen$"))
        key("Escape")
        self.prog.wait_report("the delete chooser closed", lambda r: not r.chooser)
        self.prog.quit()
        self.set_setting("DelFiles", "Type", documents[0] + 1)
        self.start(kept)
        self.win = self.doc_window("offen")
        self.prog.wait_report("the document", lambda r: r.document)
        self.delete_chooser()
        r = self.prog.wait_report("the documents listed", lambda r: r.chooser and r.chooser["listed"] >= 2)
        r = self.prog.settled("the documents listed")
        self.shot("delete-chooser")
        if r.chooser["selected"]:
            raise Failure("the delete chooser opens with %d files selected" % r.chooser["selected"])
        for how in ("escape", "close"):
            self.delete_chosen("End", lambda r: r.dialog(DLG_YES_NO))
            self.shot("delete-question-" + how)
            self.answer_by(how, DLG_YES_NO, "Frage")
            if not os.path.exists(gone):
                raise Failure("%s on the question deleted %s" % (how, gone))
        seen = len(self.prog.report().messages)
        r = self.delete_chosen("Home", lambda r: r.dialog(DLG_MESSAGE) or r.dialog(DLG_YES_NO))
        self.shot("delete-open-document")
        if not r.tells("im Fenster 'offen.mor'", seen):
            raise Failure("deleting the open document says nothing of its window: %s" % r.dialogs)
        focused(window_named("^Hinweis$"))
        key("Return")
        self.prog.wait_report("the message answered", lambda r: not r.dialog(DLG_MESSAGE))
        if not os.path.exists(kept):
            raise Failure("the document open in a window was deleted")
        focused(window_named("^Dateien löschen$"))
        key("Escape")
        self.prog.wait_report("the delete chooser closed", lambda r: not r.chooser)

    def press_button(self, rid, text):
        """The button of the program's dialog rid that reads so, clicked."""
        dlg = self.prog.wait_dialog(rid)
        for c in dlg["controls"].values():
            if c["text"].replace("&", "") == text:
                return click(*signjob.centre(c["box"]))
        raise Failure("dialog %d has no button %s: %s" % (rid, text, dlg))

    def message_answered(self, seen, text, shot):
        """The message box since the first `seen` messages holds the text; answered by Return."""
        r = self.prog.wait_report("the message naming the window", lambda r: r.dialog(DLG_MESSAGE))
        self.shot(shot)
        if not r.tells(text, seen):
            raise Failure("the message does not say %r: %s" % (text, r.messages[seen:] or r.dialogs))
        focused(window_named("^Hinweis$"))
        key("Return")
        self.prog.wait_report("the message answered", lambda r: not r.dialog(DLG_MESSAGE))

    def step_save_onto_open(self):
        """Datei > Sichern als of the changed sample under the name of a document that another window
        shows ("opfer" typed, "Ja" to the question whether to replace opfer.mor) is refused, naming that
        window: the file stays as it was, the sample keeps its name and its mark, and no second window
        takes the name (once both windows were titled opfer.mor and the sample existed nowhere)."""
        victim = os.path.join(self.papers, "opfer.mor")
        shutil.copy(self.sample, victim)
        with open(victim, "rb") as f:
            data = f.read()
        # The sample opened last, so that it is in front.
        self.restart(victim, self.doc)
        window_named("^opfer\\.mor")
        self.win = self.doc_window("^schild")
        r = self.prog.wait_report("the sample in front", lambda r: r.document and r.document["name"] == "schild.mor"
                                  and r.count > 0)
        focused(self.win)
        key("ctrl+a", "Delete")
        r = self.prog.wait_report("the sample emptied", lambda r: r.count == 0 and r.document["modified"] == 1)
        seen = len(r.messages)
        self.menu_item("alt+d", "a")
        self.choose_file("Sichern", os.path.join(self.papers, "opfer"), "ctrl+a")
        self.prog.wait_report("the question whether to replace opfer.mor", lambda r: r.dialog(DLG_YES_NO))
        self.press_button(DLG_YES_NO, "Ja")
        self.message_answered(seen, "ist im Fenster 'opfer.mor'", "save-onto-open")
        r = self.prog.wait_report("the save given up", lambda r: not r.chooser and r.open_boxes() == 0)
        with open(victim, "rb") as f:
            if f.read() != data:
                raise Failure("the document open in the other window was written over")
        if (r.document["name"], r.document["modified"], r.count) != ("schild.mor", 1, 0):
            raise Failure("the sample is no longer itself: %s" % r.document)
        named = xdo("search", "--onlyvisible", "--name", "^opfer\\.mor").split()
        if len(named) != 1:
            raise Failure("%d windows are titled opfer.mor" % len(named))

    def step_delete_logo_in_use(self):
        """A vectorised picture placed as the symbol "kreis" on the sample; "Dateien löschen..." in the
        logos, the logo chosen: it is kept, and the user is told which window uses it (once it was
        deleted without a word and the symbols were gone from every sign)."""
        bmp = os.path.join(self.pictures, "kreis.bmp")
        bitmap(bmp)
        # The logos' kind first: its place in the chooser's list of kinds, stored as the kind the
        # dialog opens with.
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        r = self.delete_chooser()
        kinds = [i for i, f in enumerate(r.chooser["filters"]) if ".lgo" in f.lower()]
        if not kinds:
            raise Failure("the delete chooser offers no logos: %s" % r.chooser["filters"])
        focused(window_named("^Dateien löschen$"))
        key("Escape")
        self.prog.wait_report("the delete chooser closed", lambda r: not r.chooser)
        self.prog.quit()
        self.set_setting("DelFiles", "Type", kinds[0] + 1)
        self.start(self.doc)
        self.win = self.doc_window("schild")
        r = self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        count = r.count
        self.vectorise_as(bmp, "kreis")
        r = self.prog.wait_report("the symbol dialog listing the new logo",
                                  lambda r: r.dialog(DLG_SYMBOL) and "KREIS" in
                                  r.dialog(DLG_SYMBOL).get("entries", {}).get(ID_LOGO_LIST, {}).values())
        click(*control(r.dialog(DLG_SYMBOL), ID_OK))
        self.prog.wait_no_dialog(DLG_SYMBOL)
        r = self.prog.wait_report("the symbol in the document", lambda r: r.count == count + 1)
        l, t, rr, b = r.page_px
        click((l + rr) // 2, (t + b) // 2)
        self.prog.wait_report("the symbol placed", lambda r: r.document["undo"] > 0 and r.count == count + 1)
        logos = [os.path.join(d, f) for d, _, files in os.walk(self.home) for f in files
                 if f.lower() == "kreis.lgo"]
        if len(logos) != 1:
            raise Failure("no one logo file kreis.lgo under %s: %s" % (self.home, logos))
        with open(logos[0], "rb") as f:
            data = f.read()
        self.delete_chooser()
        self.prog.wait_report("the logos listed", lambda r: r.chooser and r.chooser["listed"] >= 1)
        seen = len(self.prog.report().messages)
        # The logo's file named in the chooser's location (the folder may hold other logos) and
        # "Löschen" pressed by Return.
        self.choose_file("^Dateien löschen$", logos[0])
        self.prog.wait_report("the answer to deleting the logo",
                              lambda r: r.dialog(DLG_MESSAGE) or r.dialog(DLG_YES_NO))
        self.message_answered(seen, "wird im Fenster 'schild.mor' benutzt", "delete-logo-in-use")
        with open(logos[0], "rb") as f:
            if f.read() != data:
                raise Failure("the logo the sample uses was deleted or changed")
        r = self.prog.report()
        if r.dialog(DLG_YES_NO):
            raise Failure("deleting only the logo in use still asks: %s" % r.dialog(DLG_YES_NO))
        # The first Escape may close the chooser's location field the path was typed into: Escape
        # again while the program, having taken the last one, still shows the chooser.
        focused(window_named("^Dateien löschen$"))
        for attempt in range(3):
            key("Escape")
            r = self.prog.settled("the Escape taken")
            if not r.chooser:
                break
            print("the delete chooser stays after Escape (its location field: %r); once more" % r.chooser["location"])
        self.prog.wait_report("the delete chooser closed", lambda r: not r.chooser)
        r = self.prog.report()
        if r.tells("nicht gefunden", seen):
            raise Failure("the symbol is not found: %s" % r.messages[seen:])

    def step_missing_font_undo(self):
        """The sample with its first text naming "Keine Schrift", a font the machine lacks: the dialog that
        asks for another font names it; Escape there removes the text, Ctrl+Z brings it back and it is
        drawn where it stands (once it came back invisible), Ctrl+Y takes its ink away again."""
        strange = os.path.join(self.papers, "fremd.mor")
        out = subprocess.run([self.morinfo, "--naming", "Keine Schrift", self.sample, strange],
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("the sample with a missing font cannot be written: %s" % out.stderr)
        self.restart(strange)
        r = self.prog.wait_report("the question for the missing font",
                                  lambda r: r.dialog(DLG_MESSAGE) or r.dialog(DLG_TEXT), signjob.STARTUP_PATIENCE)
        if r.dialog(DLG_MESSAGE):
            focused(window_named("^Hinweis$"))
            key("Return")
            r = self.prog.wait_report("the dialog for the missing font", lambda r: r.dialog(DLG_TEXT))
        self.shot("missing-font-dialog")
        title = r.dialog(DLG_TEXT)["title"]
        if "'Keine Schrift'" not in title:
            raise Failure("the dialog for the missing font does not name it: %r" % title)
        focused(window_named("^%s" % re.escape(title[:title.index("'Keine Schrift'")])))
        key("Escape")
        self.win = self.doc_window("^fremd\\.mor")
        r = self.prog.wait_report("the text removed", lambda r: not r.dialog(DLG_TEXT) and r.open_boxes() == 0
                                  and r.document and r.document["modified"] == 1 and len(r.objects) == r.count)
        before = {o["mm"] for o in r.objects}
        focused(self.win)
        key("ctrl+z")
        r = self.prog.wait_report("the text back", lambda r: any(o["type"] == OBJ_TEXT and o["mm"] not in before
                                                                 for o in r.objects))
        text = next(o for o in r.objects if o["type"] == OBJ_TEXT and o["mm"] not in before)
        # Nothing selected: the text's own ink, without handles.
        click(*r.free_spot())
        focused(self.win)
        key("ctrl+u")
        r = self.prog.wait_report("nothing selected", lambda r: r.document["selected"] == 0)
        l, t, rr, b = text["px"]
        inside = (l + 6, t + 6, rr - 6, b - 6)
        back = self.ink(self.shot("missing-font-text-back"), inside)
        focused(self.win)
        key("ctrl+y")
        self.prog.wait_report("the text removed again", lambda r: all(o["mm"] in before for o in r.objects))
        gone = self.ink(self.shot("missing-font-text-gone"), inside)
        if back - gone < 50:
            raise Failure("the text brought back is not drawn: %d inked pixels with it, %d without" % (back, gone))

    # ------------------------------------------------------------ where the file choosers start

    def step_start_folders(self):
        """With settings an installed earlier version wrote (every folder the program's own), Ctrl+O,
        Ctrl+Shift+I and Ctrl+Shift+E start in the documents folder of user-dirs.dirs."""
        program_dir = os.path.dirname(os.path.realpath(self.prog_path))
        with open(self.settings, "w") as f:
            f.write("[Morvek]\r\n" + "".join("%s=%s\r\n" % (k, program_dir)
                                            for k in ("APPLDIR", "SPOOLDIR", "DOCDIR", "IMPDIR", "EXPDIR")))
        self.restart()
        task = window_named("^Morvek$")
        self.prog.wait_report("the program at rest", lambda r: r.open_boxes() == 0 or r.dialog(DLG_ABOUT))
        focused(task)
        key("Escape")  # the start picture goes
        focused(task)
        key("ctrl+o")
        folder = self.chooser_folder("the open dialog in a folder")
        self.shot("open-chooser")
        if folder != self.papers:
            raise Failure("Ctrl+O starts in %s, not in %s" % (folder, self.papers))
        self.choose_file("^Öffnen$", self.doc)
        self.win = self.doc_window("schild")
        for keys, title in (("ctrl+shift+i", "^Import$"), ("ctrl+shift+e", "^Export$")):
            focused(self.win)
            key(keys)
            folder = self.chooser_folder("the chooser of %s in a folder" % keys)
            self.shot("chooser-" + keys)
            if folder != self.papers:
                raise Failure("%s starts in %s, not in %s" % (keys, folder, self.papers))
            focused(window_named(title))
            key("Escape")
            self.prog.wait_report("the chooser closed", lambda r: not r.chooser)

    # ------------------------------------------------------------ words of boxes and of the converter

    def step_box_titles(self):
        """The save question of a changed document carries a title."""
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        focused(self.win)
        key("ctrl+a")
        key("Delete")
        self.prog.wait_report("the sample emptied", lambda r: r.count == 0)
        key("ctrl+F4")
        self.prog.wait_report("the save question", lambda r: r.boxes > 0)
        self.shot("save-question")
        # The box, open now, is found by its title.
        box = window_named("^Frage$", 20)
        focused(box)
        key("Escape")
        self.prog.wait_report("the question answered by cancel", lambda r: r.boxes == 0 and r.document)

    def step_converter_language(self):
        """MorFconv on a fresh home speaks the program's language: German."""
        if not self.morfconv:
            raise Failure("no converter given (--morfconv=PATH)")
        log = open(os.path.join(self.out, "morfconv.log"), "ab")
        proc = subprocess.Popen([self.morfconv], env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                cwd=self.home)
        try:
            def caption():
                for name in ("Font-Konverter", "Font Converter"):
                    if xdo("search", "--onlyvisible", "--name", "^%s$" % name):
                        return name
                return None
            shown = wait_for("the converter's main dialog", caption)
            self.shot("converter")
            if shown != "Font-Konverter":
                raise Failure("the converter's dialog is %r, not the German 'Font-Konverter'" % shown)
        finally:
            signjob.stop_process(proc)

    # ------------------------------------------------------------ windows in front of their opener

    def in_front(self, win, other, what):
        """The window stands above the other once the stacking has stayed the same for a while (a window
        manager restacks in its own time; a window put behind goes there a moment after it showed)."""
        def above():
            return subprocess.run([self.x11probe, "above", win, other]).returncode == 0

        _, last = signjob.steady(what + " in its place", above, lambda a, b: a == b, REST_SECONDS)
        if not last:
            self.shot("behind")
            raise Failure("%s stands behind the window it was opened from" % what)

    def converter_click(self, win, dialog, button, res="fconv_en.res"):
        """A button of the converter's dialog (English unless another resource file is given), where its
        layout puts it on the screen."""
        place = subprocess.run([os.path.join(ROOT, "tests", "support", "dialog_place.sh"),
                                os.path.join(ROOT, "fontconv", res), str(dialog), "button", str(button),
                                win], capture_output=True, text=True)
        if place.returncode != 0:
            raise Failure("dialog_place.sh: " + place.stderr)
        click(*(int(v) for v in place.stdout.split()))

    def converter_round(self, task, main, answer):
        """Ctrl+S with the converter's one item, whose logo exists: the box asking for a new name and,
        after OK on the name it proposes, the question whether to replace the file stand in front;
        the question is answered as given (None: Return, the default)."""
        focused(task)
        key("ctrl+s")
        rename = window_named("^Rename$")
        self.in_front(rename, main, "the box asking for a new name")
        focused(rename)
        key("Return")
        question = window_named("^Question$")
        self.in_front(question, main, "the question whether to replace the file")
        self.shot("replace-question")
        if answer:
            self.converter_click(question, 1142, answer)
        else:
            focused(question)
            key("Return")
        signjob.no_window_named("^Question$")

    def converter_end(self, main):
        """The note that the conversion finished, in front, closed with Return."""
        note = window_named("^MorFconv$")
        self.in_front(note, main, "the note that the conversion finished")
        focused(note)
        key("Return")
        signjob.no_window_named("^MorFconv$")

    def converter_open(self, sources, language, caption, shot):
        """MorFconv started in the language given on the folder of sources; its main dialog (found by
        its caption) drawn and photographed. Gives the process, the dialog and the task window."""
        with open(os.path.join(self.home, ".config", "morvek7", "MORVEK5.INI"), "w") as f:
            f.write("[Morvek-FontConverter]\nLanguage=%d\nSourceDir=%s/\n" % (language, sources))
        log = open(os.path.join(self.out, "morfconv.log"), "ab")
        proc = subprocess.Popen([self.morfconv], env=self.env, stdout=log, stderr=subprocess.STDOUT, cwd=self.home)
        try:
            main = window_named("^%s$" % caption)
            task = window_named("^Morvek Converter$")
            wait_for("the converter's dialog drawn", lambda: subprocess.run(
                [self.x11probe, "shot-drawn", main, os.path.join(self.out, shot)]).returncode == 0)
        except BaseException:
            signjob.stop_process(proc)
            raise
        return proc, main, task

    def step_converter_replace(self):
        """MorFconv converting a logo whose file exists (as a font the user changed in the program): the
        box asking for a new name stands in front of the converter's dialog; its OK on the name it
        proposes asks before the file is replaced, in front too; Return keeps the file and brings the
        box back, where Escape skips the item; a note in front says that the conversion finished, and
        the file is as it was. Then, the item added again, "Yes" replaces it."""
        if not self.morfconv:
            raise Failure("no converter given (--morfconv=PATH)")
        sources = os.path.join(self.home, "Quellen")
        os.makedirs(sources)
        head = bytes([1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1]) + bytes(80) + struct.pack("<h", 1) + bytes(30)
        points = [(0, 0), (40, 0), (20, 30), (0, 0)]
        with open(os.path.join(sources, "DREIECK.GRF"), "wb") as f:
            f.write(head + struct.pack("<hhh", 1, 4, len(points)) + b"".join(struct.pack("<ff", *p) for p in points))
        logos = os.path.join(self.home, ".data", "morvek7", "MorData", "Logos")
        os.makedirs(logos, exist_ok=True)
        target = os.path.join(logos, "DREIECK.LGO")
        with open(target, "wb") as f:
            f.write(b"changed by the user")
        proc, main, task = self.converter_open(sources, 0, "Font Converter", "converter-start.png")
        try:
            self.converter_click(main, 1130, 5)  # "add all"
            self.converter_round(task, main, None)
            rename = window_named("^Rename$")
            focused(rename)
            key("Escape")
            self.converter_end(main)
            with open(target, "rb") as f:
                if f.read() != b"changed by the user":
                    raise Failure("the existing logo was replaced although the question was answered No")
            self.converter_click(main, 1130, 5)  # the skipped item again
            self.converter_round(task, main, 2)  # "Yes": the box's second button
            self.converter_end(main)
            with open(target, "rb") as f:
                if f.read(4) != b"ssQQ":
                    raise Failure("the logo was not replaced after Yes")
        finally:
            signjob.stop_process(proc)

    def step_converter_same_name(self):
        """MorFconv in German with two Type 1 fonts whose targets get one name ("Zwilling.t1" and
        "Zwilling.pfb", two faces): Ctrl+S asks for another name for the second, as for a file that
        exists; a new name typed there is used, and the fonts folder then holds the two files the note
        of the end counts (photographed: the converter gives no state report), both fonts the program
        reads, each its own face."""
        if not self.morfconv:
            raise Failure("no converter given (--morfconv=PATH)")
        urw = "/usr/share/fonts/type1/urw-base35"
        sources = os.path.join(self.home, "Zwillinge")
        os.makedirs(sources)
        # One name, two faces: the converter knows a Type 1 font by its content, whatever its extension.
        for face, name in (("NimbusSans-Regular.t1", "Zwilling.t1"), ("NimbusSans-Regular.afm", "Zwilling.afm"),
                           ("NimbusRoman-Regular.t1", "Zwilling.pfb")):
            if not os.path.exists(os.path.join(urw, face)):
                raise Failure("no %s in %s (fonts-urw-base35)" % (face, urw))
            shutil.copy(os.path.join(urw, face), os.path.join(sources, name))
        fonts = os.path.join(self.home, ".data", "morvek7", "MorData", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        proc, main, task = self.converter_open(sources, 1, "Font-Konverter", "twins-start.png")
        try:
            self.converter_click(main, 2130, 5, "fconv_de.res")  # "alle hinzufügen"
            focused(task)
            key("ctrl+s")

            def box():
                for title in ("Umbenennen", "MorFconv"):
                    if xdo("search", "--onlyvisible", "--name", "^%s$" % title):
                        return title
                return None
            if wait_for("a box asking for another name or the note of the end", box) != "Umbenennen":
                self.shot("twins-no-question")
                raise Failure("the second font whose target has the first's name was converted without a "
                              "question; the fonts folder holds %s" % sorted(os.listdir(fonts)))
            rename = window_named("^Umbenennen$")
            self.shot("twins-question")
            focused(rename)
            key("ctrl+a")
            type_text("ANDERER")
            self.shot("twins-new-name")
            key("Return")
            note = window_named("^MorFconv$")
            self.shot("twins-end")
            focused(note)
            key("Return")
            signjob.no_window_named("^MorFconv$")
        finally:
            signjob.stop_process(proc)
        written = sorted(os.listdir(fonts))
        if written != ["ANDERER.FNT", "Zwilling.FNT"]:
            raise Failure("the fonts folder holds %s, not a Zwilling.FNT and the ANDERER.FNT named" % written)
        read = []
        for name in written:
            r = subprocess.run([self.morinfo, "--fnt", os.path.join(fonts, name)], capture_output=True, text=True)
            if r.returncode != 0 or not r.stdout.startswith("fnt "):
                raise Failure("%s is no font the program reads: %s" % (name, r.stderr.strip()))
            read.append(r.stdout.split()[1:3])
        if read[0] == read[1]:
            raise Failure("both files hold one face: %s" % read)

    def step_spacing_in_front(self):
        """The spacing-table editor opened from the sample's Bearbeiten menu, its font named in the
        dialog that asks for it and confirmed with Return, stands in front of the document window with
        the keyboard (it opened behind it)."""
        fonts = os.path.join(self.home, ".data", "morvek7", "MorData", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        shutil.copy(os.path.join(ROOT, "tests", "data", "fonts", "PLOT.FNT"), fonts)
        self.restart(self.doc)
        self.win = self.doc_window("schild")
        self.prog.wait_report("the sample", lambda r: r.count > 0 and len(r.objects) == r.count)
        focused(self.win)
        self.menu_item("alt+b", "s")
        dlg = self.prog.wait_dialog(DLG_FONT_CHOICE)
        set_field(dlg, ID_FONT_NAME, "PLOT")
        self.prog.wait_report("the font named", lambda r: r.dialog(DLG_FONT_CHOICE)
                              and r.dialog(DLG_FONT_CHOICE)["controls"][ID_FONT_NAME]["text"] == "PLOT")
        key("Return")
        editor = window_named("^PLOT$")
        self.in_front(editor, self.win, "the spacing editor")
        r = self.prog.settled("the spacing editor open")
        if "focus\tPLOT" not in r.text.splitlines():
            raise Failure("the keyboard is not in the spacing editor: %s" %
                          [l for l in r.text.splitlines() if l.startswith("focus")])
        self.shot("spacing-editor")

    # ------------------------------------------------------------ a language pack's about box

    def step_pack_title(self):
        """A pack in the user's language folder holding only the about box with its own title: the start
        picture shows that title."""
        if not self.pack:
            raise Failure("no language pack given (--pack=PATH)")
        folder = os.path.join(self.home, ".data", "morvek7", "language")
        os.makedirs(folder)
        shutil.copy(self.pack, os.path.join(folder, "test.so"))
        with open(os.path.join(folder, "test.res"), "w", encoding="utf-8") as f:
            f.write('dialog 9050 modeless center center 300 216 "%s"\n' % PACK_TITLE
                    + "  group 5 4 2 292 158 \"\"\n  picture 1 8 8 284 148 \"\"\n"
                    + "  button 2 8 8 284 148 \"Button1\" invisible\n  group 6 4 162 292 50 \"\"\n"
                    + "  text 3 8 170 284 12 \"\" center\n  text 4 8 182 284 12 \"\" center\n"
                    + "  text 7 8 194 284 12 \"\" center\nend\n")
        for p in (folder, os.path.join(folder, "test.so"), os.path.join(folder, "test.res")):
            os.chmod(p, 0o755 if os.path.isdir(p) else 0o644)
        with open(self.settings, "w") as f:
            f.write("[Morvek]\r\nLANGUAGESET=%d\r\n" % PACK_ID)
        self.restart()
        window_named("^Morvek$")  # (the state report answers once the program's windows are there)
        r = self.prog.wait_report("the start picture", lambda r: r.dialog(DLG_ABOUT))
        self.shot("pack-about")
        if r.dialog(DLG_ABOUT)["title"] != PACK_TITLE:
            raise Failure("the about box's title is %r, not the pack's %r" % (r.dialog(DLG_ABOUT)["title"],
                                                                             PACK_TITLE))
        os.remove(self.settings)
        shutil.rmtree(folder)

    # ------------------------------------------------------------ the task window

    def step_task_window(self):
        """The start picture is centred on the task window; while a document is open the task window is
        its menu bar alone, and it takes its place back when the last document closes."""
        self.restart()
        task = window_named("^Morvek$")
        r = self.prog.wait_report("the start picture", lambda r: r.dialog(DLG_ABOUT))
        self.shot("start")
        tx, ty, tw, th = geometry(task)
        about = [l.split("\t") for l in r.text.splitlines() if l.startswith("dialog\t%d\t" % DLG_ABOUT)][0]
        ax, ay, aw, ah = (int(v) for v in about[3:7])
        # The task window's place is the program's; the window manager's frame and the menu bar are
        # the desktop's, which the program learns only after the window has appeared.
        off = (ax + aw / 2 - (tx + tw / 2), ay + ah / 2 - (ty + th / 2))
        if abs(off[0]) > tw / 20 or abs(off[1]) > th / 10:
            raise Failure("the start picture %s is %s off the task window's centre %s" %
                          ((ax, ay, aw, ah), off, (tx, ty, tw, th)))
        # The keyboard moved to the task window without the user touching a key (a window manager
        # does so as the task window appears): the start picture stays, and the first key closes it.
        focused(task)
        if not self.prog.settled("the keyboard in the task window").dialog(DLG_ABOUT):
            raise Failure("the start picture closed when the keyboard went to the task window untouched")
        key("Escape")
        self.prog.wait_report("the start picture gone", lambda r: not r.dialog(DLG_ABOUT))
        focused(task)
        key("ctrl+o")
        self.choose_file("^Öffnen$", self.doc)
        self.win = self.doc_window("schild")
        strip = wait_for("the task window standing as its menu bar",
                         lambda: geometry(task) if geometry(task)[3] <= 60 else None)
        self.shot("with-document")
        print("task window with a document:", strip, "alone:", (tx, ty, tw, th))
        focused(self.win)
        key("ctrl+F4")
        signjob.no_window_named("schild")
        back = wait_for("the task window's place back", lambda: geometry(task) if geometry(task)[3] >= th - 4 else None)
        self.shot("without-document")
        if abs(back[2] - tw) > 4:
            raise Failure("the task window came back as %s, not %s" % (back, (tx, ty, tw, th)))

    # ------------------------------------------------------------ the start picture without the report

    def step_start_unreported(self):
        """The program as a user starts it, without the state report, beside another program's window:
        the task window appears in front of that window, behind the start picture (or the document
        named on the command line); the picture goes when the keyboard goes to the other program,
        with the keyboard handed to the task window (as a window manager may) at Ctrl+O there, and
        when a later start hands a document over."""
        if not self.wm:
            raise Failure("the windows' order needs the window manager (--wm)")
        if self.prog:
            self.prog.quit()
            self.prog = None
        other = subprocess.Popen(["xmessage", "-title", "Nachbar", "ein anderes Programm"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            other_win = window_named("^Nachbar$")
            with Unreported(self) as prog:
                task = prog.window("the task window", "Morvek")
                picture = wait_for("the start picture", prog.picture)
                stands_in_order(other_win, task, picture)
                focused(picture)
                focused(other_win)
                wait_for("the start picture gone with the keyboard in another program", lambda: not prog.picture())
            with Unreported(self) as prog:
                task = prog.window("the task window", "Morvek")
                wait_for("the start picture", prog.picture)
                focused(task)
                key("ctrl+o")
                chooser = window_named("^Öffnen$")
                wait_for("the start picture gone at Ctrl+O", lambda: not prog.picture())
                self.shot("unreported-ctrl-o")
                focused(chooser)
                key("Escape")
                signjob.no_window_named("^Öffnen$")
            with Unreported(self, self.doc) as prog:
                stands_in_order(other_win, prog.window("the task window", "Morvek"),
                                prog.window("the document window", "schild.mor"))
            with Unreported(self) as prog:
                picture = wait_for("the start picture", prog.picture)
                focused(picture)
                with Unreported(self, self.doc) as later:
                    wait_for("the later start's end", lambda: later.proc.poll() is not None)
                prog.window("the document window handed over by a later start", "schild.mor")
                wait_for("the start picture gone as the document opened", lambda: not prog.picture())
        finally:
            signjob.stop_process(other)


class Unreported:
    """The program as a user starts it, without the state report, for a `with` block: its windows are
    found on the display by its process, and a step waits for what the display shows."""

    def __init__(self, job, *args):
        self.job, self.args = job, args

    def __enter__(self):
        self.log = open(os.path.join(self.job.out, "program-unreported.log"), "ab")
        env = {k: v for k, v in self.job.env.items() if k != "MORVEK_PROBE"}
        self.proc = subprocess.Popen([self.job.prog_path] + list(self.args), env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT, cwd=self.job.home)
        return self

    def __exit__(self, *exc):
        signjob.stop_process(self.proc)
        self.log.close()

    def titles(self):
        """The program's windows on the screen, id -> title."""
        if self.proc.poll() is not None:
            raise Failure("the program ended (exit %s)" % self.proc.returncode)
        return {w: xdo("getwindowname", w) for w in xdo("search", "--onlyvisible", "--pid", self.proc.pid).split()}

    def named(self, title):
        return ([w for w, t in self.titles().items() if t == title] or [None])[-1]

    def window(self, what, title):
        return wait_for(what, lambda: self.named(title))

    def picture(self):
        """The start picture (a box without a title) while it shows, else None."""
        return self.named("")


def stands_in_order(*windows):
    """Waits until the window manager stacks the windows in this order, from the back to the front."""
    wanted = [int(w) for w in windows]
    seen = []

    def stacked():
        out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
        ids = [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split() if w.startswith("0x")]
        seen[:] = [w for w in ids if w in wanted]
        return seen == wanted

    try:
        wait_for("the windows %s stacked from the back in this order" % wanted, stacked)
    except Failure as e:
        raise Failure("%s; they stand as %s" % (e, seen))


def main():
    if len(sys.argv) < 7:
        print(__doc__)
        return 2
    rest = sys.argv[7:]
    opts = {a.split("=", 1)[0]: a.split("=", 1)[1] for a in rest if a.startswith("--") and "=" in a}
    with_wm = "--wm" in rest
    steps = [a for a in rest if not a.startswith("--")]
    signjob.need("xdotool", "xwininfo", *(["openbox", "xprop", "xmessage"] if with_wm else []))
    out = sys.argv[6]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    job = Places(sys.argv[1:6], out, with_wm, opts.get("--morfconv"), opts.get("--pack"))
    try:
        return signjob.run_steps(job, steps, out)
    finally:
        job.finish()


if __name__ == "__main__":
    sys.exit(main())
