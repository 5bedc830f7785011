#!/usr/bin/python3
"""Writes score-file (".slp") seeds of the header-reader fuzz target into
corpus-score/ (replayed with corpus/ by the test command): a
520-byte header with the epoch length at offset 472, then one byte per
epoch. Valid files of several epoch lengths and the malformed ones the
readers must refuse or handle (epoch length 0 or 7, a header cut short, a
header only, a file ending in the middle of a block, texts and a header
size other than 520 that no score header can be). Run from anywhere:

    /usr/bin/python3 tests/fuzz/make_score_corpus.py
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus-score")


def score_file(seconds, epochs):
    header = bytearray(520)
    struct.pack_into("<I", header, 472, seconds)
    return bytes(header) + bytes(epochs)


TEXT = b"Rat 7, NREM sleep scored by hand on 12 March\nsee the lab book\n" * 30


def with_header_size(content, size):
    data = bytearray(content)
    struct.pack_into("<i", data, 452, size)
    return bytes(data)


def main():
    pattern = [2, 2, 2, 1, 1, 1, 3, 3, 8, 9, 7, 0, 4, 5, 0x21, 0xF3]
    files = {
        "score-valid-10s.slp": score_file(10, pattern * 60),
        "score-valid-4s.slp": score_file(4, pattern * 200),
        "score-valid-30s.slp": score_file(30, pattern * 10),
        "score-epoch-0.slp": score_file(0, pattern * 10),
        "score-epoch-7.slp": score_file(7, pattern * 10),
        "score-epoch-huge.slp": score_file(0xFFFFFFFF, pattern * 10),
        "score-header-cut.slp": score_file(10, [])[:300],
        "score-header-only.slp": score_file(10, []),
        "score-short-block.slp": score_file(10, pattern * 5),
        # Files that no score header begins: texts saved under the name, a
        # header size other than 520; and a header with a name in its text.
        "score-text-short.slp": TEXT[:62],
        "score-text-header.slp": TEXT[:520],
        "score-text-long.slp": TEXT[:1500],
        "score-header-size-1000.slp": with_header_size(score_file(10, pattern), 1000),
        "score-header-size-520.slp": with_header_size(score_file(20, pattern), 520),
        "score-text-area-named.slp": b"Rat 7" + score_file(10, pattern)[5:],
    }
    for name, content in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
