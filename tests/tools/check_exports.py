#!/usr/bin/python3
"""Checks korvalin-cli extract and append against an independent reading.

The recordings in tests/fixtures/exports are parsed here with struct and
numpy from the published file layouts; every expected output is built from
that parse alone: the raw samples (".DAT") and text (".TXT") byte for byte,
the special respiration text, extracted and appended recordings (read back
by this parser and by korvalin-cli info), and the EDF files, checked field
by field against the European Data Format's rules and read by MNE-Python
(python3-mne) for names, rates, start time and samples in microvolts.

    check_exports.py KORVALIN_CLI FIXTURE_DIR
"""
import datetime
import hashlib
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

CLI, FIXTURES = sys.argv[1], sys.argv[2]
FAILURES = []
CHECKS = [0]


def check(condition, what):
    CHECKS[0] += 1
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


# ------------------------------------------------------------- the reader

def read_odf(path):
    data = open(path, "rb").read()
    version, = struct.unpack_from("<f", data, 0)
    block_seconds, = struct.unpack_from("<i", data, 344)
    info = 1224
    ad, da, di, do = struct.unpack_from("<iiii", data, info + 488)
    if version <= 2.0:
        da = di = do = 0
    score = data[info + 587] != 0 or version < 2.0
    extra = data[info + 585] != 0
    start_date, start_time = struct.unpack_from("<dd", data, info + 384)
    subject = data[info + 256:info + 320].split(b"\0")[0]
    pos = info + 1496
    channels = []
    for _ in range(ad):
        head = data[pos:pos + 512]
        kind, data_type = struct.unpack_from("<ii", head, 8)
        rate, = struct.unpack_from("<i", head, 80)
        name = head[16:32].split(b"\0")[0].decode("latin-1")
        channels.append(dict(head=head, kind=kind, dtype=data_type, rate=rate, name=name))
        pos += 512
    pos += 144 * da
    di_rates = []
    for _ in range(di):
        di_rates.append(struct.unpack_from("<i", data, pos + 16)[0])
        pos += 256
    do_rates = []
    for _ in range(do):
        do_rates.append(struct.unpack_from("<i", data, pos + 16)[0])
        pos += 128
    header_end = pos
    block_bytes = sum(c["rate"] * block_seconds * (4 if c["dtype"] == 9 else 2) for c in channels)
    block_bytes += sum(r * block_seconds for r in di_rates + do_rates) + (1 if score or extra else 0)
    blocks = (len(data) - header_end) // block_bytes if block_bytes else 0
    samples = [[] for _ in channels]   # per channel: one array per block
    raw = [[] for _ in channels]       # per channel: the stored bytes per block
    trailing = []
    for b in range(blocks):
        p = header_end + b * block_bytes
        for i, c in enumerate(channels):
            n = c["rate"] * block_seconds
            dt = "<f4" if c["dtype"] == 9 else "<i2"
            size = n * (4 if c["dtype"] == 9 else 2)
            raw[i].append(data[p:p + size])
            samples[i].append(np.frombuffer(data, dtype=dt, count=n, offset=p))
            p += size
        if score or extra:
            trailing.append(data[header_end + (b + 1) * block_bytes - 1:header_end + (b + 1) * block_bytes])
        else:
            trailing.append(b"")
    return dict(data=data, version=version, block_seconds=block_seconds, ad=ad, do=do, score=score or extra,
                channels=channels, header_end=header_end, block_bytes=block_bytes, blocks=blocks,
                samples=samples, raw=raw, trailing=trailing, start_date=start_date, start_time=start_time,
                subject=subject, info=data[info:info + 1496])


def cli(*args, expect_ok=True):
    r = subprocess.run([CLI] + [str(a) for a in args], capture_output=True, text=True)
    if expect_ok and r.returncode != 0:
        FAILURES.append("korvalin-cli %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        print("FAIL:", args, r.stderr)
    return r


def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


# ------------------------------------------------------ expected outputs

def expected_dat(rec, chans, first, count):
    out = b""
    for b in range(first, first + count):
        for c in chans:
            out += rec["raw"][c][b]
    return out


def expected_txt(rec, chans, first, count):
    lines = max(rec["channels"][c]["rate"] for c in chans) * rec["block_seconds"]
    out = []
    for b in range(first, first + count):
        for k in range(lines):
            line = ""
            for c in chans:
                s = rec["samples"][c][b]
                if k >= len(s):
                    line += " ,"
                elif rec["channels"][c]["dtype"] == 9:
                    line += "%6.1f," % float(s[k])
                else:
                    line += "%5d," % int(s[k])
            out.append(line + "\n")
    return "".join(out).encode("ascii")


def expected_rsp(rec, chan, first, count):
    out = []
    total = 0
    for b in range(first, first + count):
        for v in rec["samples"][chan][b]:
            t = "%.3f" % (int(v) * 0.0005)
            total += len(t) + 1
            out.append(t + "\n")
    out.append("128.000000\tChannel\t1\tChannel\t2\tChannel\t3\tChannel\t4\t1\t%d" % total)
    return "".join(out).encode("ascii")


def edf_digital(rec, c, b):
    s = rec["samples"][c][b]
    if rec["channels"][c]["dtype"] != 9:
        return s.astype(np.int64)
    v = s.astype(np.float64) * 10.0
    r = np.sign(v) * np.floor(np.abs(v) + 0.5)
    return np.clip(r, -32768, 32767).astype(np.int64)


def start_of(rec, offset_seconds):
    if rec["start_date"] < 1:
        base = datetime.datetime(1985, 1, 1)
    else:
        ms = round((rec["start_time"] - math.floor(rec["start_time"])) * 86400000)
        base = (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=math.floor(rec["start_date"])) +
                datetime.timedelta(seconds=(ms // 1000) % 86400))
    return base + datetime.timedelta(seconds=offset_seconds)


# --------------------------------------------------------- the EDF rules

def check_edf_header(path, rec, chans, first, count, what):
    """The fixed and signal headers as the EDF standard lays them out."""
    data = open(path, "rb").read()
    check(len(data) >= 256, what + ": shorter than the fixed header")
    fixed = data[:256]
    check(all(32 <= ch <= 126 for ch in fixed), what + ": fixed header not printable ASCII")
    f = fixed.decode("ascii", "replace")
    field = lambda a, w: f[a:a + w]
    check(field(0, 8) == "0       ", what + ": version field")
    ns = int(field(252, 4))
    check(ns == len(chans), what + ": number of signals")
    header_bytes = int(field(184, 8))
    check(header_bytes == 256 * (ns + 1), what + ": header bytes")
    check(len(data) >= header_bytes, what + ": shorter than its header")
    check(all(32 <= ch <= 126 for ch in data[:header_bytes]), what + ": header not printable ASCII")
    for a, w in [(168, 8), (176, 8), (184, 8), (236, 8), (244, 8), (252, 4)]:
        v = field(a, w)
        check(v == v.strip().ljust(w) and v.strip() != "", what + ": field at %d not left-aligned" % a)
    check(re.fullmatch(r"\d\d\.\d\d\.\d\d", field(168, 8)) is not None, what + ": start date form")
    check(re.fullmatch(r"\d\d\.\d\d\.\d\d", field(176, 8)) is not None, what + ": start time form")
    dd, mm, yy = map(int, field(168, 8).split("."))
    hh, mi, ss = map(int, field(176, 8).split("."))
    year = 1900 + yy if yy >= 85 else 2000 + yy
    start = datetime.datetime(year, mm, dd, hh, mi, ss)
    check(start == start_of(rec, first * rec["block_seconds"]), what + ": start %s" % start)
    check(field(192, 44) == " " * 44, what + ": reserved field")
    records = int(field(236, 8))
    duration = float(field(244, 8))
    check(records == count, what + ": number of data records")
    check(duration == rec["block_seconds"], what + ": record duration")
    patient = "".join(chr(ch) if 32 <= ch <= 126 else "_" for ch in rec["subject"])
    check(field(8, 80) == patient.ljust(80), what + ": patient %r" % field(8, 80))
    check(field(88, 80) == " " * 80, what + ": recording identification")
    s = data[256:header_bytes].decode("ascii")
    widths = [16, 80, 8, 8, 8, 8, 8, 80, 8, 32]
    fields, p = [], 0
    for w in widths:
        fields.append([s[p + i * w:p + (i + 1) * w] for i in range(ns)])
        p += w * ns
    labels, transducers, dims, pmin, pmax, dmin, dmax, prefilter, nsamp, reserved = fields
    for i, c in enumerate(chans):
        ch = rec["channels"][c]
        check(labels[i].rstrip() == ch["name"], what + ": label %d" % i)
        check(transducers[i].rstrip() == "Undefined", what + ": transducer")
        unit = {2: "degC", 6: "mmHg", 7: "ml"}.get(ch["kind"], "uV")
        check(dims[i].rstrip() == unit, what + ": dimension %r" % dims[i])
        lo, hi = (-3276.8, 3276.7) if ch["dtype"] == 9 else (-32768.0, 32767.0)
        check(float(pmin[i]) == lo and float(pmax[i]) == hi, what + ": physical range")
        check(int(dmin[i]) == -32768 and int(dmax[i]) == 32767, what + ": digital range")
        for v in (pmin[i], pmax[i], dmin[i], dmax[i], nsamp[i]):
            check(v == v.strip().ljust(8), what + ": number not left-aligned")
            check("," not in v, what + ": decimal comma")
        check(int(nsamp[i]) == ch["rate"] * rec["block_seconds"], what + ": samples per record")
        check(prefilter[i] == " " * 80 and reserved[i] == " " * 32, what + ": blank fields")
    per_record = sum(int(n) for n in nsamp)
    check(len(data) == header_bytes + records * per_record * 2, what + ": file size")
    # The data records, sample for sample.
    p = header_bytes
    for b in range(first, first + count):
        for i, c in enumerate(chans):
            n = int(nsamp[i])
            got = np.frombuffer(data, dtype="<i2", count=n, offset=p).astype(np.int64)
            check(np.array_equal(got, edf_digital(rec, c, b)), what + ": record %d signal %d" % (b, i))
            p += 2 * n


def check_edf_mne(path, rec, chans, first, count, what):
    import mne
    for i, c in enumerate(chans):
        ch = rec["channels"][c]
        raw = mne.io.read_raw_edf(path, preload=True, verbose="error", include=[ch["name"]])
        check(raw.ch_names == [ch["name"]], what + ": mne channel name")
        check(raw.info["sfreq"] == ch["rate"], what + ": mne rate %s" % raw.info["sfreq"])
        want = start_of(rec, first * rec["block_seconds"]).replace(tzinfo=datetime.timezone.utc)
        check(raw.info["meas_date"] == want, what + ": mne start %s" % raw.info["meas_date"])
        got = raw.get_data()[0]
        digital = np.concatenate([edf_digital(rec, c, b) for b in range(first, first + count)])
        if ch["dtype"] == 9:
            # One count is a tenth of the channel's unit, read as it is.
            check(np.allclose(got, digital / 10.0, rtol=0, atol=1e-9), what + ": mne float samples")
        else:
            # One count is one microvolt: MNE gives volts.
            check(np.allclose(got * 1e6, digital, rtol=0, atol=1e-6), what + ": mne samples in uV")


# ----------------------------------------------------------------- checks

def main():
    work = tempfile.mkdtemp(prefix="korvalin-exports-")
    out = lambda name: os.path.join(work, name)
    stim = os.path.join(FIXTURES, "stim.ODF")
    plain = os.path.join(FIXTURES, "plain.ODF")
    old = os.path.join(FIXTURES, "v19.ODF")
    # A simulated recording as the acquisition engine writes it.
    os.mkdir(out("sim"))
    cli("new-config", "--subjects", "1", out("sim.cfg"))
    cli("record", out("sim.cfg"), "--seconds", "120", "--out", out("sim"))
    simulated = out("sim/Subject1.ODF")
    recs = {p: read_odf(p) for p in (stim, plain, old, simulated)}
    sources = {p: digest(p) for p in recs}
    check(recs[simulated]["start_date"] > 40000, "the simulated recording carries its start")

    cases = [  # (file, channels from 1, from, to, first block, block count)
        (stim, [1, 2, 3], None, None, 0, 6),
        (stim, [1, 3], "0:0:0:15", "0:0:0:45", 1, 3),
        (stim, [2], "0:0:0:20", "0:0:1:0", 2, 4),
        (plain, [1, 2], None, None, 0, 6),
        (plain, [2], "0:0:0:10", "0:0:0:30", 1, 2),
        (old, [1, 2], "0:0:0:5", "0:0:0:20", 1, 3),
        (old, [2], None, None, 0, 5),
        (simulated, [1, 2], None, None, 0, 120),
        (simulated, [2], "0:0:0:30", "0:0:1:30", 30, 60),
    ]
    for n, (src, chans1, t0, t1, first, count) in enumerate(cases):
        rec = recs[src]
        chans = [c - 1 for c in chans1]
        what = "%s channels %s from %s to %s" % (os.path.basename(src), chans1, t0, t1)
        rng = (["--from", t0] if t0 else []) + (["--to", t1] if t1 else [])
        sel = ["--channels", ",".join(map(str, chans1))]
        # Raw samples and text, byte for byte.
        cli("extract", src, "--format", "dat", *rng, *sel, "--out", out("%d.DAT" % n))
        check(open(out("%d.DAT" % n), "rb").read() == expected_dat(rec, chans, first, count), what + ": .DAT bytes")
        cli("extract", src, "--format", "txt", *rng, *sel, "--out", out("%d.TXT" % n))
        check(open(out("%d.TXT" % n), "rb").read() == expected_txt(rec, chans, first, count), what + ": .TXT bytes")
        # A new recording: read back here and by korvalin-cli info.
        cli("extract", src, "--format", "odf", *rng, *sel, "--out", out("%d.ODF" % n))
        x = read_odf(out("%d.ODF" % n))
        check(x["ad"] == len(chans) and x["do"] == 0, what + ": extracted channel counts")
        check(x["blocks"] == count, what + ": extracted blocks")
        check(len(x["data"]) == x["header_end"] + count * x["block_bytes"], what + ": whole blocks only")
        check(x["data"][:1224] == rec["data"][:1224], what + ": recording configuration kept")
        check(x["info"][384:400] == rec["info"][384:400], what + ": start date and time kept")
        ad, da, di, do = struct.unpack_from("<iiii", x["info"], 488)
        hs, = struct.unpack_from("<i", x["info"], 460)
        fs, = struct.unpack_from("<i", x["info"], 456)
        bb, bc = struct.unpack_from("<i", x["info"], 468)[0], struct.unpack_from("<i", x["info"], 616)[0]
        check((ad, da, di, do) == (len(chans), 0, 0, 0), what + ": header counts")
        check(hs == 1496 + 512 * len(chans) and fs == len(x["data"]), what + ": header and file size")
        check(bb == x["block_bytes"] and bc == count, what + ": block size and count in the header")
        for i, c in enumerate(chans):
            check(x["channels"][i]["head"] == rec["channels"][c]["head"], what + ": channel head %d" % i)
            for b in range(count):
                check(x["raw"][i][b] == rec["raw"][c][first + b], what + ": samples %d/%d" % (i, b))
        check(x["trailing"] == rec["trailing"][first:first + count], what + ": score bytes")
        info = json.loads(cli("info", out("%d.ODF" % n)).stdout)
        check(info["blockCount"] == count and len(info["subject"]["channels"]) == len(chans), what + ": our reader")
        check(info["scoreByte"] == rec["score"], what + ": our reader's score byte")
        # EDF: the standard's rules, then MNE.
        cli("extract", src, "--format", "edf", *rng, *sel, "--out", out("%d.EDF" % n))
        check_edf_header(out("%d.EDF" % n), rec, chans, first, count, what + " EDF")
        check_edf_mne(out("%d.EDF" % n), rec, chans, first, count, what + " EDF")

    # The two-channel case: 768 header bytes, 1280 and 10 samples per record.
    cli("extract", plain, "--format", "edf", "--out", out("two.EDF"))
    h = open(out("two.EDF"), "rb").read(768)
    check(h[184:192] == b"768     " and h[252:256] == b"2   " and h[244:252] == b"10      ", "two-channel fixed header")
    check(h[256 + 2 * 16 + 2 * 80 + 2 * 8 * 5 + 2 * 80:][:16] == b"1280    10      ", "two-channel sample counts")
    check(h[168:184] == b"31.12.2523.59.30", "two-channel start")

    # The special respiration text: one 16-bit channel.
    cli("extract", stim, "--format", "rsp", "--channels", "3", "--from", "0:0:0:10", "--out", out("r.DAT"))
    check(open(out("r.DAT"), "rb").read() == expected_rsp(recs[stim], 2, 1, 5), "respiration text bytes")
    for bad in (["--channels", "1,3"], ["--channels", "2"]):
        r = cli("extract", stim, "--format", "rsp", *bad, "--out", out("bad.DAT"), expect_ok=False)
        check(r.returncode != 0 and not os.path.exists(out("bad.DAT")), "respiration text refused %s" % bad)

    # Append: two halves make the whole extraction.
    cli("extract", stim, "--format", "odf", "--channels", "1,3", "--to", "0:0:0:30", "--out", out("A.ODF"))
    cli("append", stim, "--to", out("A.ODF"), "--from", "0:0:0:30", "--channels", "1,3")
    cli("extract", stim, "--format", "odf", "--channels", "1,3", "--out", out("W.ODF"))
    a, w = read_odf(out("A.ODF")), read_odf(out("W.ODF"))
    check(a["data"][a["header_end"]:] == w["data"][w["header_end"]:] and a["blocks"] == 6, "append data")
    # A missing target gets a header; another channel set is refused untouched.
    cli("append", stim, "--to", out("N.ODF"), "--channels", "1,3")
    check(read_odf(out("N.ODF"))["data"] == w["data"], "append to a new file")
    before = digest(out("A.ODF"))
    r = cli("append", stim, "--to", out("A.ODF"), "--channels", "1", expect_ok=False)
    check(r.returncode != 0 and digest(out("A.ODF")) == before, "append of other channels refused")
    r = cli("append", plain, "--to", out("A.ODF"), "--channels", "1,2", expect_ok=False)
    check(r.returncode != 0 and digest(out("A.ODF")) == before, "append of another recording's layout refused")

    # The source is never the output, under any name.
    os.symlink(stim, out("link.ODF"))
    for name in (stim, out("link.ODF"), os.path.join(FIXTURES, ".", "stim.ODF")):
        for fmt in ("odf", "header", "dat", "txt", "edf"):
            r = cli("extract", stim, "--format", fmt, "--out", name, expect_ok=False)
            check(r.returncode != 0, "same file refused (%s, %s)" % (fmt, name))
        r = cli("append", stim, "--to", name, expect_ok=False)
        check(r.returncode != 0, "append to itself refused (%s)" % name)
    # A range inside one block, or no channel, leaves no file behind.
    for args in (["--from", "0:0:0:12", "--to", "0:0:0:18"], ["--from", "0:0:0:30", "--to", "0:0:0:20"],
                 ["--from", "0:0:5:0", "--to", "0:0:6:0"]):
        r = cli("extract", stim, "--format", "edf", *args, "--out", out("empty.EDF"), expect_ok=False)
        check(r.returncode != 0 and not os.path.exists(out("empty.EDF")), "empty range refused %s" % args)
    # A range past the end is cut there, and said so.
    r = cli("extract", stim, "--format", "dat", "--to", "0:1:0:0", "--channels", "1", "--out", out("cut.DAT"))
    check("cut at its end" in r.stderr and open(out("cut.DAT"), "rb").read() ==
          expected_dat(recs[stim], [0], 0, 6), "range past the end cut")
    for p, d in sources.items():
        check(digest(p) == d, "source untouched: " + p)
    shutil.rmtree(work, ignore_errors=True)

    print("%d passed, %d failed" % (CHECKS[0] - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
