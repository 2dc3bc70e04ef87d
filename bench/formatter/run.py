#!/usr/bin/env python3
"""Throughput and peak memory of Muldo on a large TXT book, side by side with
the nearest everyday pipeline, `iconv -f cp1251 -t cp866 | fmt -w 76`.

    python3 bench/formatter/run.py [build folder] [megabytes]

The book is testdata/corpus/gogol_myortvye_dushi.txt in code page 1251 (characters
that code page lacks become "?"), repeated to the given size (50 MB by default)
and also cut to a quarter and a half of it, to show how the cost grows. Muldo
runs as `muldo -ZN -wC book.win` (quiet, automatic code-page detection, cp866
output, right margin 76, written to a file through standard output); the
pipeline reads the same file and writes its own file. Each run is repeated
five times and the fastest is kept. Peak memory is the largest resident set of
any process of the run (wait4 rusage); CPU is user + system time of all its
processes.
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CORPUS = os.path.normpath(os.path.join(ROOT, "testdata", "corpus"))
MB = 1024 * 1024
REPEATS = 5


def make_book(path, size):
    with open(os.path.join(CORPUS, "gogol_myortvye_dushi.txt"), encoding="utf-8") as f:
        piece = f.read().encode("cp1251", errors="replace")
    data = bytearray()
    while len(data) < size:
        data += piece
    cut = data.rfind(b"\n", 0, size)
    with open(path, "wb") as f:
        f.write(data[: cut + 1 if cut > 0 else size])


def wait(procs):
    """Waits for every process; returns (peak KB, CPU seconds, exit codes)."""
    peak, cpu, codes = 0, 0.0, []
    for p in procs:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        codes.append(p.returncode)
        peak = max(peak, usage.ru_maxrss)
        cpu += usage.ru_utime + usage.ru_stime
    return peak, cpu, codes


def run_muldo(muldo, book, out):
    with open(out, "wb") as o:
        start = time.perf_counter()
        p = subprocess.Popen([muldo, "-ZN", "-wC", book], stdin=subprocess.DEVNULL, stdout=o,
                             stderr=subprocess.DEVNULL)
        peak, cpu, codes = wait([p])
        wall = time.perf_counter() - start
    return wall, cpu, peak, codes


def run_pipeline(book, out):
    with open(out, "wb") as o:
        start = time.perf_counter()
        a = subprocess.Popen(["iconv", "-f", "cp1251", "-t", "cp866//TRANSLIT", book],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        b = subprocess.Popen(["fmt", "-w", "76"], stdin=a.stdout, stdout=o)
        a.stdout.close()
        peak, cpu, codes = wait([a, b])
        wall = time.perf_counter() - start
    return wall, cpu, peak, codes


def best(fn, *args):
    runs = [fn(*args) for _ in range(REPEATS)]
    return min(runs, key=lambda r: r[0])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    muldo = os.path.join(build, "muldo")
    if not os.access(muldo, os.X_OK):
        sys.exit(f"no muldo in {build}")
    with tempfile.TemporaryDirectory(prefix="muldo_bench_") as tmp:
        print(f"{'input':>8} {'tool':<16} {'wall s':>7} {'MB/s':>7} {'CPU s':>7} {'peak MB':>8} {'peak/input':>10}")
        # Start-up alone (the spelling self-test loads both dictionaries).
        tiny = os.path.join(tmp, "tiny.win")
        with open(tiny, "wb") as f:
            f.write("Начало.\n".encode("cp1251"))
        wall, cpu, peak, _ = best(run_muldo, muldo, tiny, os.path.join(tmp, "t.out"))
        print(f"{'start':>8} {'muldo':<16} {wall:7.2f} {'':>7} {cpu:7.2f} {peak / 1024:8.1f}")
        for size in (total * MB // 4, total * MB // 2, total * MB):
            book = os.path.join(tmp, "book.win")
            make_book(book, size)
            real = os.path.getsize(book)
            for name, fn, args in (("muldo", run_muldo, (muldo, book, os.path.join(tmp, "m.out"))),
                                   ("iconv | fmt", run_pipeline, (book, os.path.join(tmp, "p.out")))):
                wall, cpu, peak, codes = best(fn, *args)
                if any(codes):
                    print(f"  {name}: exit codes {codes}")
                print(f"{real / MB:7.1f}M {name:<16} {wall:7.2f} {real / MB / wall:7.1f} {cpu:7.2f} "
                      f"{peak / 1024:8.1f} {peak * 1024 / real:10.2f}")


if __name__ == "__main__":
    main()
