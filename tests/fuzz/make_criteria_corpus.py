#!/usr/bin/python3
"""Writes the score-criteria (.ASC) seeds of the header-reader fuzz target,
built with struct from the published layout: a 208-byte header (version,
subjects, parameters, states), then per subject and parameter a 104-byte
head and a 96-byte block per state. One valid file and malformed variants.

    /usr/bin/python3 tests/fuzz/make_criteria_corpus.py
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def criteria(subjects=1, params=6, states=5, announced=None):
    head = bytearray(208)
    struct.pack_into("<fiii", head, 0, 2.0, subjects if announced is None else announced, params, states)
    body = bytearray()
    for s in range(subjects):
        for p in range(params):
            block = bytearray(104)
            block[0] = 1
            block[16:16 + 7] = b"EEG Amp"
            struct.pack_into("<hhi", block, 36, 0, 1, 8640)
            struct.pack_into("<i", block, 52, p % 2)
            struct.pack_into("<f", block, 76, 100.0)
            body += block
            for k in range(states):
                st = bytearray(96)
                struct.pack_into("<ff", st, 72, float(k), float(k + 10))
                body += st
    return bytes(head + body)


files = {
    "criteria-valid.ASC": criteria(),
    "criteria-truncated.ASC": criteria()[:-7],
    "criteria-announces-more.ASC": criteria(announced=2),
    "criteria-nine-states.ASC": criteria(states=9),
    "criteria-zero-parameters.ASC": criteria(params=0),
}
for name, data in files.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
