#!/usr/bin/env python3
"""Code-page detection accuracy of Muldo against uchardet and enca, and code-page
conversion throughput against iconv, side by side on the same files.

    python3 bench/codepage/run.py [build folder] [pieces per book and length]

The build folder must hold bench/bench_codepage (target bench_codepage), which runs
Muldo's own detection and conversion code. Pieces of 20, 100, 300 and 1,000
characters (and the whole books) are cut from the corpus at word starts, with a
fixed seed, and written in each of the five code pages; every detector sees the
same files. Characters a code page lacks are written as a look-alike ("«" as '"',
"—" as "-") or as "?", as a converter would.
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CORPUS = os.path.normpath(os.path.join(ROOT, "testdata", "corpus"))

CODE_PAGES = [  # letter, Python codec, uchardet name, enca name, iconv name
    ("W", "cp1251", "WINDOWS-1251", "CP1251", "CP1251"),
    ("D", "cp866", "IBM866", "IBM866", "CP866"),
    ("K", "koi8_r", "KOI8-R", "KOI8-R", "KOI8-R"),
    ("M", "mac_cyrillic", "MAC-CYRILLIC", "MACCYRILLIC", "MACCYRILLIC"),
    ("I", "iso8859_5", "ISO-8859-5", "ISO-8859-5", "ISO-8859-5"),
]
LENGTHS = [20, 100, 300, 1000, None]  # None: the whole book
LOOKALIKE = {"«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "—": "-", "–": "-",
             "…": "...", "’": "'", "‘": "'", "\u00a0": " "}


def encode(text, codec):
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode(codec)
        except UnicodeEncodeError:
            out += LOOKALIKE.get(ch, "?").encode(codec, errors="replace")
    return bytes(out)


def pieces(text, length, count, rng):
    if length is None:
        return [text]
    starts = [m.start() for m in re.finditer(r"(?<![А-Яа-яЁё])[А-Яа-яЁё]", text)]
    chosen = []
    for _ in range(count):
        s = rng.choice(starts[: max(1, len(starts) - 1)])
        chosen.append(text[s:s + length])
    return chosen


def run_lines(args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace").stdout


def detect_muldo(tool, files):
    out = run_lines([tool, "detect"] + files).split()
    return out


def detect_listing(args, files, names):
    """uchardet and enca print 'file: name' for several files."""
    result = {}
    for chunk in range(0, len(files), 200):
        part = files[chunk:chunk + 200]
        for line in run_lines(args + part).splitlines():
            path, _, name = line.rpartition(": ")
            result[path] = name.strip()
    letters = []
    for f in files:
        name = result.get(f, "")
        letters.append(next((cp[0] for cp in CODE_PAGES if names(cp) == name.upper()), "?"))
    return letters


def accuracy(tool, work, texts, count, seed):
    rng = random.Random(seed)
    rows = []
    for length in LENGTHS:
        files, truth = [], []
        for name, text in texts:
            for k, piece in enumerate(pieces(text, length, count, rng)):
                for letter, codec, *_ in CODE_PAGES:
                    path = os.path.join(work, "%s_%s_%d.%s" % (name, length or "all", k, letter))
                    with open(path, "wb") as f:
                        f.write(encode(piece, codec))
                    files.append(path)
                    truth.append(letter)
        found = {
            "Muldo": detect_muldo(tool, files),
            "uchardet": detect_listing(["uchardet"], files, lambda cp: cp[2]),
            "enca": detect_listing(["enca", "-L", "russian", "-i"], files, lambda cp: cp[3]),
        }
        per_cp = {}
        for detector, letters in found.items():
            ok = [a == b for a, b in zip(letters, truth)]
            per_cp[detector] = {cp[0]: 100.0 * sum(o for o, t in zip(ok, truth) if t == cp[0]) /
                                max(1, truth.count(cp[0])) for cp in CODE_PAGES}
            per_cp[detector]["all"] = 100.0 * sum(ok) / len(ok)
        rows.append((length, len(files), per_cp))
        for f in files:
            os.remove(f)
    return rows


def best_time(args, stdin_path, repeat=3):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            subprocess.run(args, stdout=null, check=True)
        t = time.perf_counter() - start
        best = t if best is None or t < best else best
    return best


def throughput(tool, work, texts):
    whole = "".join(t for _, t in texts) * 4
    rows = []
    for src, dst in (("W", "D"), ("K", "W"), ("D", "I")):
        s = next(cp for cp in CODE_PAGES if cp[0] == src)
        d = next(cp for cp in CODE_PAGES if cp[0] == dst)
        path = os.path.join(work, "big." + src)
        with open(path, "wb") as f:
            f.write(encode(whole, s[1]))
        size = os.path.getsize(path) / 1e6
        num = {c[0]: i + 1 for i, c in enumerate(CODE_PAGES)}
        t_muldo = best_time([tool, "convert", str(num[src]), str(num[dst]), path], path)
        t_iconv = best_time(["iconv", "-c", "-f", s[4], "-t", d[4], path], path)
        rows.append((src + " -> " + dst, size, size / t_muldo, size / t_iconv))
        os.remove(path)
    return rows


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    tool = os.path.join(build, "bench", "bench_codepage")
    if not os.path.exists(tool):
        sys.exit("build the target bench_codepage first: " + tool)
    for prog in ("uchardet", "enca", "iconv"):
        if not shutil.which(prog):
            sys.exit(prog + " is not installed (scripts/install-deps.sh)")
    texts = []
    for name in sorted(os.listdir(CORPUS)):
        if name.endswith(".txt") and name != "README.md":
            with open(os.path.join(CORPUS, name), encoding="utf-8") as f:
                texts.append((name[:-4], f.read()))
    work = tempfile.mkdtemp(prefix="cpbench_")
    try:
        print("Detection accuracy, %% of files right (%d books, %d pieces per book and length)\n"
              % (len(texts), count))
        print("| length | files | detector | all | WIN | DOS | KOI | MAC | ISO |")
        print("|---|---|---|---|---|---|---|---|---|")
        for length, n, per_cp in accuracy(tool, work, texts, count, 1):
            for detector, r in per_cp.items():
                print("| %s | %d | %s | %.1f | %s |" % (
                    "%d chars" % length if length else "whole book", n, detector, r["all"],
                    " | ".join("%.1f" % r[cp[0]] for cp in CODE_PAGES)))
        print("\nConversion throughput, MB/s of input (best of three)\n")
        print("| conversion | input MB | Muldo | iconv |")
        print("|---|---|---|---|")
        for name, size, m, i in throughput(tool, work, texts):
            print("| %s | %.1f | %.0f | %.0f |" % (name, size, m, i))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
