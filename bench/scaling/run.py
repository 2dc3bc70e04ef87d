#!/usr/bin/env python3
"""How Muldo's cost grows with hostile structure, reader by reader.

    python3 bench/scaling/run.py [build folder] [largest input, MB] [structure...]

For each reader (TXT, HTML, RTF, DOC with -zw) the inputs below are built with
one structure doubling from size to size: lines, one long paragraph, footnotes
in one paragraph, list paragraphs each in a list of its own, attributes of one
tag, unclosed list nesting, comments without an end, nested groups, groups,
pieces. Each input is converted once by `muldo -zw FILE` (code page detected,
output to FILE.txt) under /usr/bin/time, which gives the wall time and the
process's own peak resident set. The doubling goes on until the input passes
the largest size (default 32 MB) or one run takes longer than 60 s (or, for
footnotes, past 32,000 in one paragraph: a line holds no more).

The growth exponent between two sizes is log(t2 / t1) / log(n2 / n1) with n
the input's bytes: 1 for a cost in proportion to the input, 2 for its square.
It is given for time and for peak memory between the last two sizes, and for
the output's size too, since where the output itself grows faster than the
input (the k-th footnote of a paragraph has k stars) the cost of writing it
cannot grow slower; the last column is the time's exponent against the
output's size.
"""

import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
WORDS = "Марта 25 числа случилось в Петербурге необыкновенно странное происшествие. "
TIME_LIMIT = 60.0


def cp1251(text):
    return text.encode("cp1251")


# Each structure: (reader, name, first count, builder of the input's bytes
# or a DOC kind for bench_scaling_doc, extension, last count or None).
# Footnotes stop at 32,000: a line of the line builder holds at most 32,768
# units, so a paragraph keeps no more references than that. Nested RTF groups
# stop at 65,536, beyond which the reader refuses the file (ERR2); Word's list
# count is a 16-bit number, and a document of more than 32,767 lists has none:
# the DOC list paragraphs double on after 16,384 lists, taking them in turn.
def txt_lines(n):
    return cp1251((WORDS + "\r\n") * n)


def txt_one_paragraph(n):
    return cp1251("     " + WORDS * n + "\r\n")


def txt_hyphens(n):
    # Hard-wrapped lines that end in a hyphen inside made-up words, which no
    # dictionary holds: every seam is left to the search of the book's own words.
    letters = "бвгджзклмнпрстф"
    vowels = "аеиоу"
    lines = []
    for i in range(n):
        a = "".join(letters[(i >> (3 * k)) % 15] + vowels[(i >> k) % 5] for k in range(3))
        lines.append("Строка книги с длинным словом в конце пере" + a + "-")
        lines.append("ло" + a + " и ещё немного текста до конца этой строки.")
    return cp1251("\r\n".join(lines) + "\r\n")


def html_attributes(n):
    return b"<html><body><p" + b" a" * n + b">text</p></body></html>\n"


def html_nesting(n):
    return b"<html><body>" + b"<ul>x" * n + b"</body></html>\n"


def html_paragraphs(n):
    return b"<html><body>" + cp1251("<p>" + WORDS + "</p>\n") * n + b"</body></html>\n"


def html_open_comments(n):
    return b"<html><body>" + b"a<!-- b > c " * n + b"</body></html>\n"


def rtf_footnotes(n):
    return b"{\\rtf1\\ansi Text" + b"{\\footnote F}" * n + b"\\par}"


def rtf_lists(n):
    lists = b"".join(b"{\\list\\listid%d{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}" % (i + 1)
                     for i in range(n))
    overrides = b"".join(b"{\\listoverride\\listid%d\\ls%d}" % (i + 1, i + 1) for i in range(n))
    paragraphs = b"".join(b"\\pard\\ls%d List item\\par\n" % (i + 1) for i in range(n))
    return (b"{\\rtf1\\ansi{\\*\\listtable" + lists + b"}{\\*\\listoverridetable" + overrides + b"}\n" +
            paragraphs + b"}")


def rtf_nesting(n):
    return b"{\\rtf1\\ansi " + b"{" * n + b"text" + b"}" * n + b"\\par}"


def rtf_groups(n):
    return b"{\\rtf1\\ansi " + b"{\\b x}" * n + b"\\par}"


def rtf_paragraphs(n):
    escaped = "".join("\\'%02x" % b if b >= 0x80 else chr(b) for b in cp1251(WORDS))
    return b"{\\rtf1\\ansi\\ansicpg1251 " + ("\\pard " + escaped + "\\par\n").encode() * n + b"}"


STRUCTURES = [
    ("TXT", "lines", 4096, txt_lines, ".text", None),
    ("TXT", "one paragraph (words)", 4096, txt_one_paragraph, ".text", None),
    ("TXT", "line-end hyphens", 1024, txt_hyphens, ".text", None),
    ("HTML", "paragraphs", 4096, html_paragraphs, ".htm", None),
    ("HTML", "attributes per tag", 65536, html_attributes, ".htm", None),
    ("HTML", "list nesting", 16384, html_nesting, ".htm", None),
    ("HTML", "comments without an end", 16384, html_open_comments, ".htm", None),
    ("RTF", "paragraphs", 4096, rtf_paragraphs, ".rtf", None),
    ("RTF", "footnotes per paragraph", 500, rtf_footnotes, ".rtf", 32000),
    ("RTF", "list paragraphs and lists", 1024, rtf_lists, ".rtf", None),
    ("RTF", "group nesting", 4096, rtf_nesting, ".rtf", 65536),
    ("RTF", "groups", 16384, rtf_groups, ".rtf", None),
    ("DOC -zw", "paragraphs", 4096, "paragraphs", ".doc", None),
    ("DOC -zw", "footnotes per paragraph", 500, "footnotes", ".doc", 32000),
    ("DOC -zw", "list paragraphs and lists", 1024, "lists", ".doc", None),
    ("DOC -zw", "pieces", 4096, "pieces", ".doc", None),
]


def make_input(build, work, structure, n):
    reader, name, first, builder, ext, last = structure
    path = os.path.join(work, "input" + ext)
    if callable(builder):
        with open(path, "wb") as f:
            f.write(builder(n))
    else:
        subprocess.run([os.path.join(build, "bench", "bench_scaling_doc"), builder, str(n), path], check=True)
    return path


def run_muldo(build, path):
    """(seconds, peak KB, output bytes), or None past the time limit."""
    out = os.path.splitext(path)[0] + ".txt"
    if os.path.exists(out):
        os.remove(out)
    args = ["/usr/bin/time", "-f", "%e %M", os.path.join(build, "muldo"), "-zw", path]
    try:
        r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIME_LIMIT * 2)
    except subprocess.TimeoutExpired:
        return None
    seconds, peak = r.stderr.decode().strip().splitlines()[-1].split()
    size = os.path.getsize(out) if os.path.exists(out) else 0
    if os.path.exists(out):
        os.remove(out)
    return float(seconds), int(peak), size


def exponent(a, b, na, nb):
    if a <= 0 or b <= 0 or na == nb:
        return float("nan")
    return math.log(b / a) / math.log(nb / na)


def measure(build, work, structure, max_bytes):
    rows = []
    n = structure[2]
    while True:
        path = make_input(build, work, structure, n)
        size = os.path.getsize(path)
        got = run_muldo(build, path)
        os.remove(path)
        if got is None:
            rows.append((n, size, None, None, None))
            break
        rows.append((n, size) + got)
        print("  %-8s %-28s n=%-9d %10d bytes %8.2f s %9d KB out %d" % (structure[0], structure[1], n, size, *got),
              file=sys.stderr, flush=True)
        if size >= max_bytes or got[0] > TIME_LIMIT or (structure[5] and n * 2 > structure[5]):
            break
        n *= 2
    return rows


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    max_mb = float(sys.argv[2]) if len(sys.argv) > 2 else 32
    wanted = sys.argv[3:]
    print("| reader | structure | last n | input MB | output MB | seconds | peak MB | time exp. | memory exp. |"
          " output exp. | time exp. to output |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory(prefix="muldo_scaling") as work:
        for structure in STRUCTURES:
            label = "%s %s" % (structure[0], structure[1])
            if wanted and not any(w in label for w in wanted):
                continue
            rows = [r for r in measure(build, work, structure, max_mb * 1e6) if r[2] is not None]
            if len(rows) < 2:
                print("| %s | %s | too slow to measure |" % structure[:2])
                continue
            (n1, s1, t1, m1, o1), (n2, s2, t2, m2, o2) = rows[-2], rows[-1]
            print("| %s | %s | %d | %.1f | %.1f | %.2f | %.0f | %.2f | %.2f | %.2f | %.2f |" % (
                structure[0], structure[1], n2, s2 / 1e6, o2 / 1e6, t2, m2 / 1024,
                exponent(t1, t2, s1, s2), exponent(m1, m2, s1, s2), exponent(o1, o2, s1, s2),
                exponent(t1, t2, o1, o2)), flush=True)


if __name__ == "__main__":
    main()
