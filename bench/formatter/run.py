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
five times and the fastest is kept. Every process runs under
`/usr/bin/time -f "%M %U %S"`, so its peak memory is its own largest resident
set (the resident set of a process started straight from this script would
count the script's own, which the child inherits at fork); the pipeline's
peak is the sum of its two processes' peaks, as both run at once. CPU is user
+ system time of all the run's processes.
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


TIME = "/usr/bin/time"


def timed(cmd, report):
    """The command under /usr/bin/time, which writes its own figures to report."""
    return [TIME, "-f", "%M %U %S", "-o", report] + cmd


def wait(procs, reports):
    """Waits for every process; returns (peaks KB, CPU seconds, exit codes)."""
    codes = []
    for p in procs:
        p.wait()
        codes.append(p.returncode)
    peaks, cpu = [], 0.0
    for report in reports:
        with open(report) as f:
            # The last line; a command that failed has a line before it.
            kb, user, system = f.read().split("\n")[-2].split()
        peaks.append(int(kb))
        cpu += float(user) + float(system)
    return peaks, cpu, codes


def run_muldo(muldo, book, out, tmp):
    report = os.path.join(tmp, "muldo.time")
    with open(out, "wb") as o:
        start = time.perf_counter()
        p = subprocess.Popen(timed([muldo, "-ZN", "-wC", book], report), stdin=subprocess.DEVNULL,
                             stdout=o, stderr=subprocess.DEVNULL)
        peaks, cpu, codes = wait([p], [report])
        wall = time.perf_counter() - start
    return wall, cpu, peaks, codes


def run_pipeline(book, out, tmp):
    reports = [os.path.join(tmp, "iconv.time"), os.path.join(tmp, "fmt.time")]
    with open(out, "wb") as o:
        start = time.perf_counter()
        a = subprocess.Popen(timed(["iconv", "-f", "cp1251", "-t", "cp866//TRANSLIT", book], reports[0]),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        b = subprocess.Popen(timed(["fmt", "-w", "76"], reports[1]), stdin=a.stdout, stdout=o)
        a.stdout.close()
        peaks, cpu, codes = wait([a, b], reports)
        wall = time.perf_counter() - start
    return wall, cpu, peaks, codes


def best(fn, *args):
    runs = [fn(*args) for _ in range(REPEATS)]
    return min(runs, key=lambda r: r[0])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    muldo = os.path.join(build, "muldo")
    if not os.access(muldo, os.X_OK):
        sys.exit(f"no muldo in {build}")
    if not os.access(TIME, os.X_OK):
        sys.exit(f"no {TIME} (Debian package time)")
    with tempfile.TemporaryDirectory(prefix="muldo_bench_") as tmp:
        print(f"{'input':>8} {'tool':<16} {'wall s':>7} {'MB/s':>7} {'CPU s':>7} {'peak MB':>8} "
              f"{'peak/input':>10}  own peak of each process, MB")
        # Start-up alone (the spelling self-test loads both dictionaries).
        tiny = os.path.join(tmp, "tiny.win")
        with open(tiny, "wb") as f:
            f.write("Начало.\n".encode("cp1251"))
        wall, cpu, peaks, _ = best(run_muldo, muldo, tiny, os.path.join(tmp, "t.out"), tmp)
        print(f"{'start':>8} {'muldo':<16} {wall:7.2f} {'':>7} {cpu:7.2f} {sum(peaks) / 1024:8.1f}")
        rows = {}
        for size in (total * MB // 4, total * MB // 2, total * MB):
            book = os.path.join(tmp, "book.win")
            make_book(book, size)
            real = os.path.getsize(book)
            for name, fn, args in (("muldo", run_muldo, (muldo, book, os.path.join(tmp, "m.out"), tmp)),
                                   ("iconv | fmt", run_pipeline, (book, os.path.join(tmp, "p.out"), tmp))):
                wall, cpu, peaks, codes = best(fn, *args)
                rows[(size, name)] = (wall, sum(peaks))
                if any(codes):
                    print(f"  {name}: exit codes {codes}")
                each = " + ".join(f"{k / 1024:.1f}" for k in peaks)
                print(f"{real / MB:7.1f}M {name:<16} {wall:7.2f} {real / MB / wall:7.1f} {cpu:7.2f} "
                      f"{sum(peaks) / 1024:8.1f} {sum(peaks) * 1024 / real:10.2f}  {each}")
        print()
        print("side by side, muldo / (iconv | fmt):")
        for size in (total * MB // 4, total * MB // 2, total * MB):
            (mw, mp), (pw, pp) = rows[(size, "muldo")], rows[(size, "iconv | fmt")]
            print(f"{size / MB:7.1f}M  wall {mw / pw:5.2f}   peak memory {mp / pp:6.2f}")


if __name__ == "__main__":
    main()
