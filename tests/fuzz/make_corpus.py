#!/usr/bin/python3
"""Writes the seed corpus of the header-reader fuzz target.

The files are built here with Python's struct module from the published
layouts of the configuration (.cfg), original-data (.ODF) and event-log (.EVE)
files, independently of the C++ writers: a few small valid files and the
malformed variants every reader must refuse. Run from anywhere:

    /usr/bin/python3 tests/fuzz/make_corpus.py

The CLI tests also read the valid files back as an independent check.
Files named fuzz-* are inputs kept from fuzzing campaigns (each added new
coverage); this script does not make them.
"""
import math
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

RECORDING_CONFIG = 1224
FILE_INFOR = 1496
AD_HEAD = 512
DO_HEAD = 128
STIM_HEAD = 512
EVENT = 16


def put(buf, offset, fmt, *values):
    struct.pack_into("<" + fmt, buf, offset, *values)


def text(buf, offset, size, value):
    raw = value.encode("ascii")
    assert len(raw) < size
    buf[offset:offset + size] = raw + bytes(size - len(raw))


def recording_config(version=2.2, subjects=1, save_seconds=10, base=1024, used=2):
    b = bytearray(RECORDING_CONFIG)
    put(b, 0, "ff", version, version)
    put(b, 12, "B", 0)                  # frequency-base list index (1024 Hz)
    put(b, 288, "i", subjects)
    put(b, 292, "hh", 0, 0)             # current subject, current channel
    put(b, 328, "iiii", 1, 0, 0, 0)     # recording length: one day
    put(b, 344, "ii", save_seconds, 86400 // save_seconds)
    put(b, 360, "iiii", 64, used, 64 - used, base)
    return b


def file_infor(name, ad=2, do=0, block_seconds=10, score_byte=0):
    b = bytearray(FILE_INFOR)
    text(b, 0, 256, name)
    text(b, 256, 64, name)
    text(b, 320, 64, "saline")
    put(b, 460, "i", FILE_INFOR + AD_HEAD * ad + DO_HEAD * do)
    put(b, 472, "i", block_seconds)
    put(b, 488, "iiii", ad, 0, 0, do)
    put(b, 504, "i", 16)
    put(b, 528, "ii", 1, 12)            # deprivation days, blocks per day
    put(b, 544, "i", 2200)
    put(b, 587, "B", score_byte)
    put(b, 592, "iiiii", ad + do, ad, 0, 0, do)
    put(b, 716, "iii", 7200, 7200, 720)
    return b


def ad_head(port, kind, rate=128, block_seconds=10):
    """EEG (kind 0) or EMG (kind 1) channel head with the type defaults."""
    b = bytearray(AD_HEAD)
    name = ["EEG", "EMG"][kind]
    out_high = [500000.0, 200000.0][kind]
    put(b, 0, "iiii", 1, port, kind, 2)
    text(b, 16, 16, name)
    text(b, 32, 16, name)
    text(b, 48, 16, "uV")
    text(b, 64, 16, "uV")
    put(b, 80, "i", rate)
    put(b, 88, "ii", rate * block_seconds, 5000000)
    put(b, 100, "B", 1 if kind == 0 else 0)     # online analysis
    put(b, 104, "BB", 1, 1)                     # saved, shown
    put(b, 108, "B", 1 if kind == 0 else 0)     # spectrum selected
    put(b, 112, "ddddd", 0.0, 100.0, 0.0, out_high, out_high / 100.0)
    if kind == 0:
        put(b, 176, "iiii", 0, 101, 256, 1)     # FFT low, high, size, Hanning
        put(b, 196, "i", 101)
        put(b, 340, "i", 41)
    else:
        put(b, 188, "i", 6)                     # no FFT window
    put(b, 248, "d", 500.0)
    return b


def do_head(rate=1, block_seconds=10):
    b = bytearray(DO_HEAD)
    put(b, 16, "iiii", rate, block_seconds, rate * 60, rate * block_seconds)
    text(b, 80, 16, "Stim")
    put(b, 97, "B", 1)
    return b


def configuration():
    """One subject, EEG and EMG at 128 Hz, 10-second blocks."""
    return (recording_config() + file_infor("Subject1")
            + ad_head(0, 0) + ad_head(1, 1))


ODF_SECONDS = 1          # one-second blocks keep the recording small
ODF_BLOCKS = 4


def recording(version=2.2, with_stim=True, score_byte=0):
    """EEG and EMG at 128 Hz, a "Stim" output, 4 one-second blocks and the
    first bytes of a fifth (a partly written block is not counted)."""
    do = 1 if with_stim else 0
    head = (recording_config(version=version, save_seconds=ODF_SECONDS)
            + file_infor("Rat7", do=do, block_seconds=ODF_SECONDS, score_byte=score_byte)
            + ad_head(0, 0, block_seconds=ODF_SECONDS)
            + ad_head(1, 1, block_seconds=ODF_SECONDS))
    if with_stim:
        head += do_head(block_seconds=ODF_SECONDS)
    data = bytearray()
    for block in range(ODF_BLOCKS):
        for channel in range(2):
            n = 128 * ODF_SECONDS
            data += struct.pack("<%dh" % n, *[
                int(round(1000 * math.sin(2 * math.pi * (channel + 1) * (block * n + i) / 128)))
                for i in range(n)])
        if with_stim:
            data += bytes([10 if block % 2 else 0]) * ODF_SECONDS
        if score_byte:
            data += bytes([block + 1])
    return bytes(head) + bytes(data) + b"\x01\x02\x03"


def event_log(events):
    b = bytearray(STIM_HEAD)
    put(b, 0, "i", 2)
    put(b, 20, "i", 16)
    put(b, 56, "ii", 2, 1)              # NREM sleep stimulated, output mode 1
    put(b, 344, "i", 1000)
    put(b, 376, "i", 10000)
    put(b, 488, "h", 1)
    for second, millisecond, state in events:
        b += struct.pack("<iiB7x", second, millisecond, state)
    return bytes(b)


def patched(base, offset, fmt, *values):
    b = bytearray(base)
    put(b, offset, fmt, *values)
    return bytes(b)


def main():
    cfg = bytes(configuration())
    odf = recording()
    subject = RECORDING_CONFIG                  # the subject header in both files
    ad0 = subject + FILE_INFOR                  # first analog channel head
    do0 = ad0 + 2 * AD_HEAD                     # "Stim" head of the recording

    files = {
        "valid-1-subject.cfg": cfg,
        "valid-stim-4-blocks.ODF": odf,
        "valid-v1.9-score-byte.ODF": recording(version=1.9, with_stim=False, score_byte=1),
        "valid-5-events.EVE": event_log([(12, 12040, 1), (22, 22040, 0), (95, 95100, 1),
                                         (105, 105100, 0), (300, 300020, 1)]),
        "valid-short-header.EVE": event_log([])[:300],
        "kind-1.EVE": patched(event_log([(12, 12040, 1)]), 0, "i", 1),
        "event-state-2.EVE": event_log([(12, 12040, 1), (22, 22040, 2)]),
        "event-reserved-byte.EVE": patched(event_log([(12, 12040, 1)]), STIM_HEAD + 15, "B", 1),

        "cut-in-recording-config.cfg": cfg[:RECORDING_CONFIG - 1],
        "cut-in-subject-header.cfg": cfg[:subject + 600],
        "cut-in-channel-head.cfg": cfg[:ad0 + AD_HEAD + 200],
        "cut-in-stim-head.ODF": odf[:do0 + 100],

        "subjects-0.cfg": patched(cfg, 288, "i", 0),
        "subjects-33.cfg": patched(cfg, 288, "i", 33),
        "subjects-minus-1.cfg": patched(cfg, 288, "i", -1),
        "subjects-int-max.cfg": patched(cfg, 288, "i", 2**31 - 1),
        "ad-count-65.cfg": patched(cfg, subject + 488, "i", 65),
        "ad-count-minus-1.ODF": patched(odf, subject + 488, "i", -1),
        "do-count-1000.ODF": patched(odf, subject + 500, "i", 1000),
        "save-segment-0.ODF": patched(odf, 344, "i", 0),
        "save-segment-61.ODF": patched(odf, 344, "i", 61),
        "version-nan.ODF": patched(odf, 0, "f", float("nan")),
        "version-9.9.cfg": patched(cfg, 0, "f", 9.9),
        "frequency-base-1000.ODF": patched(odf, 372, "i", 1000),
        "rate-0.ODF": patched(odf, ad0 + 80, "i", 0),
        "rate-minus-1.cfg": patched(cfg, ad0 + AD_HEAD + 80, "i", -1),
        "rate-3.ODF": patched(odf, ad0 + 80, "i", 3),
        "rate-above-base.ODF": patched(odf, ad0 + 80, "i", 2048),
        "data-type-3.ODF": patched(odf, ad0 + 12, "i", 3),
        "channel-type-10.cfg": patched(cfg, ad0 + 8, "i", 10),
        "port-64.cfg": patched(cfg, ad0 + 4, "i", 64),
        "fft-window-7.cfg": patched(cfg, ad0 + 188, "i", 7),
        "fft-size-100.ODF": patched(odf, ad0 + 184, "i", 100),
        "name-without-end.ODF": patched(odf, ad0 + 16, "16s", b"ABCDEFGHIJKLMNOP"),
        "file-name-without-end.cfg": patched(cfg, subject, "256s", b"F" * 256),
        "stim-rate-0.ODF": patched(odf, do0 + 16, "i", 0),
        "stim-name-without-end.ODF": patched(odf, do0 + 80, "16s", b"S" * 16),
    }
    for name, content in files.items():
        assert len(content) < 20000, name
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(content)
    print("wrote %d files to %s" % (len(files), HERE))


if __name__ == "__main__":
    main()
