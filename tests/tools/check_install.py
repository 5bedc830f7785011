#!/usr/bin/env python3
"""cmake --install into a fresh prefix gives korvalin and korvalin-cli in bin/,
the README in share/doc/korvalin/, a desktop entry that desktop-file-validate
accepts, and the icon the entry names.

Usage: check_install.py CMAKE BUILD_FOLDER RECORDING.ODF
"""
import configparser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from expect import expect

CMAKE, BUILD, RECORDING = sys.argv[1:4]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

with tempfile.TemporaryDirectory() as prefix:
    r = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
    expect(r.returncode == 0, "cmake --install failed:", r.stdout, r.stderr)

    # Both programs, runnable from the prefix.
    for program in ("korvalin", "korvalin-cli"):
        path = os.path.join(prefix, "bin", program)
        expect(os.path.isfile(path) and os.access(path, os.X_OK), "not installed as a program:", path)
        with open(path, "rb") as f:
            expect(f.read(4) == b"\x7fELF", "not a program:", path)
    r = subprocess.run([os.path.join(prefix, "bin", "korvalin-cli"), "info", RECORDING],
                       capture_output=True, text=True)
    expect(r.returncode == 0, "the installed korvalin-cli failed:", r.stderr)
    expect(isinstance(json.loads(r.stdout), dict), "korvalin-cli info printed no JSON object:", r.stdout[:200])

    # The README as it stands in the sources.
    readme = os.path.join(prefix, "share", "doc", "korvalin", "README.md")
    expect(os.path.isfile(readme), "no README at", readme)
    with open(readme, "rb") as a, open(os.path.join(SOURCE, "README.md"), "rb") as b:
        expect(a.read() == b.read(), "the installed README differs from the sources'")

    # The desktop entry: valid, starting the installed program, with an icon that is installed.
    entry = os.path.join(prefix, "share", "applications", "korvalin.desktop")
    expect(os.path.isfile(entry), "no desktop entry at", entry)
    validator = shutil.which("desktop-file-validate")
    expect(validator is not None, "desktop-file-validate is missing (Debian: desktop-file-utils)")
    r = subprocess.run([validator, entry], capture_output=True, text=True)
    expect(r.returncode == 0 and r.stdout.strip() == "" and r.stderr.strip() == "",
           "desktop-file-validate:", r.stdout, r.stderr)
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(entry, encoding="utf-8")
    fields = desktop["Desktop Entry"]
    expect(fields.get("Type") == "Application", dict(fields))
    expect(fields.get("Exec", "").split()[0] == "korvalin", "Exec does not start korvalin:", fields.get("Exec"))
    icon_name = fields.get("Icon", "")
    icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", icon_name + ".svg")
    expect(icon_name != "" and os.path.isfile(icon), "the icon", icon_name, "is not installed at", icon)
    root = ET.parse(icon).getroot()
    expect(root.tag == "{http://www.w3.org/2000/svg}svg", "the icon is not an SVG picture:", root.tag)
    view = [float(v) for v in root.get("viewBox", "").split()]
    expect(len(view) == 4 and view[2] == view[3] > 0, "the icon is not square:", root.get("viewBox"))
    expect(len(list(root.iter())) > 3, "the icon draws nothing")

print("installed: korvalin, korvalin-cli, README, desktop entry (valid) and its icon")
