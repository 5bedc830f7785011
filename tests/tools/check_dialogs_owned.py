#!/usr/bin/env python3
"""Every dialog of the windows goes through the one place that owns it.

A message box, file dialog, colour or print dialog must be made by the
program's own helpers (the prompt, the shared file dialog) or handed to
TDialogOwner::Adopt right after it is made: that is what makes it a dialog
of the window that raises it and keeps it above every stay-on-top window of
the program. Qt's static shortcuts (QMessageBox::warning,
QFileDialog::getOpenFileName, ...) make a dialog nobody adopts, so they are
refused outright.

Reads every .cpp and .h under gui/. Fails on
  - a static dialog shortcut,
  - a dialog made (on the stack or with new) without TDialogOwner::Adopt
    on it within the next few lines.
Before the tree it checks itself on made-up sources holding one of each.

Usage: check_dialogs_owned.py SOURCE_ROOT
"""
import os
import re
import sys

DIALOGS = ("QMessageBox", "QFileDialog", "QColorDialog", "QFontDialog", "QInputDialog", "QPrintDialog",
           "QPageSetupDialog", "QProgressDialog", "QErrorMessage")
NAMES = "|".join(DIALOGS)
SHORTCUT = re.compile(r"\b(?:QMessageBox::(?:information|warning|critical|question|about|aboutQt)"
                      r"|QFileDialog::get\w+|QColorDialog::getColor|QFontDialog::getFont|QInputDialog::get\w+)\s*\(")
# "QMessageBox box(" or "new QFileDialog(" / "new QMessageBox{"; `auto* box = new ...` included.
MADE = re.compile(r"\bnew\s+(?:" + NAMES + r")\s*[({]|\b(?:" + NAMES + r")\s+(\w+)\s*[({]")
ADOPTED = re.compile(r"TDialogOwner::Adopt\s*\(")
LOOK_AHEAD = 6


def problems(path, text):
    found = []
    lines = text.splitlines()
    for n, line in enumerate(lines, 1):
        code = line.split("//", 1)[0]
        if SHORTCUT.search(code):
            found.append(f"{path}:{n}: a static dialog shortcut nobody adopts: {line.strip()}")
            continue
        if MADE.search(code) and not any(ADOPTED.search(l) for l in lines[n - 1:n - 1 + LOOK_AHEAD]):
            found.append(f"{path}:{n}: a dialog made without TDialogOwner::Adopt: {line.strip()}")
    return found


def check_tree(root):
    found = []
    gui = os.path.join(root, "gui")
    for folder, _, files in os.walk(gui):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                found += problems(os.path.relpath(path, root), f.read())
    return found


def self_check():
    samples = {
        "shortcut": 'void F(QWidget* w) { QMessageBox::warning(w, "t", "x"); }',
        "folder shortcut": 'QString d = QFileDialog::getExistingDirectory(this, "Folder", start);',
        "made on the stack": "QColorDialog dialog(colour, this);\nif (dialog.exec()) {}\n",
        "made with new": "auto* box = new QMessageBox(QMessageBox::Warning, t, x, QMessageBox::Ok, this);\nbox->show();\n",
    }
    fine = {
        "adopted": "QMessageBox box(icon, t, x, b, owner);\nTDialogOwner::Adopt(box, owner);\nbox.exec();\n",
        "adopted with new": "auto* box = new QMessageBox(i, t, x, b, this);\nbox->setAttribute(Qt::WA_DeleteOnClose);\n"
                            "TDialogOwner::Adopt(*box, this);\n",
        "a standard button": "switch (box.exec()) { case QMessageBox::Ok: return 1; }",
        "a comment": "// QMessageBox::warning(w, t, x) is not used here",
    }
    missing = [k for k, v in samples.items() if not problems(k, v)]
    wrong = [k for k, v in fine.items() if problems(k, v)]
    if missing or wrong:
        print("the check misses what it is made for:", *missing, "or refuses what is right:", *wrong, sep="\n  ")
        sys.exit(1)


self_check()
found = check_tree(sys.argv[1])
if found:
    print(*found, sep="\n")
    sys.exit(1)
print("every dialog of gui/ is made by the program's helpers or adopted by the window that raises it")
