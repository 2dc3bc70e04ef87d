#!/usr/bin/env python3
"""Writes converter/input/codepage_tables.inc: every constant code-page table of Muldo.

The five input rows come from the published code pages (Python's codecs) with
our own differences on top; the UTF-16 -> cp866 mapping, the output tables, the
cp866 class tables, the letter numbers and the box-drawing joints of the
code-page detection are all derived here.

Also writes converter/input/codepage_detect_tables.inc (letter numbers and box joints).

Run:  python3 converter/tools/gen_codepage_tables.py  [tables.inc [detect_tables.inc]]
"""

import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "input", "codepage_tables.inc")
DEFAULT_DETECT_OUT = os.path.join(HERE, "..", "input", "codepage_detect_tables.inc")

WIN, DOS, KOI, MAC, ISO = 1, 2, 3, 4, 5
NAMES = {WIN: "WIN", DOS: "DOS", KOI: "KOI", MAC: "MAC", ISO: "ISO"}
CODECS = {WIN: "cp1251", DOS: "cp866", KOI: "koi8_r", MAC: "mac_cyrillic", ISO: "iso8859_5"}

# ---------------------------------------------------------------------------
# Input rows: bytes 0x80..0xFF of each code page.


def published_row(cp):
    row = []
    for b in range(0x80, 0x100):
        try:
            row.append(ord(bytes([b]).decode(CODECS[cp])))
        except UnicodeDecodeError:
            row.append(None)
    return row


ISO_BOX = [0x2567, 0x2568, 0x2564, 0x2561, 0x2562, 0x2556, 0x2555, 0x2565,
           0x2559, 0x2558, 0x2552, 0x255C, 0x255B, 0x255E, 0x255F, 0x2553,
           0x2554, 0x2557, 0x255D, 0x255A, 0x2550, 0x2551, 0x2566, 0x2563,
           0x2569, 0x2560, 0x256C, 0x2591, 0x2592, 0x2593, 0x256B, 0x256A]

DIFFERENCES = {
    WIN: {0x98: 0x25A0},
    DOS: {0xF9: 0x2022},
    KOI: {0x95: 0x2022, 0xA4: 0x0454, 0xA6: 0x0456, 0xA7: 0x0457, 0xAD: 0x0453,
          0xAE: 0x045E, 0xB4: 0x0404, 0xB6: 0x0406, 0xB7: 0x0407, 0xBD: 0x0403,
          0xBE: 0x040E},
    MAC: {0xA2: 0x00A2, 0xB6: 0x2202, 0xFF: 0x00A4},
    ISO: {0x80 + i: u for i, u in enumerate(ISO_BOX)},
}

ROWS = {}
for cp in (WIN, DOS, KOI, MAC, ISO):
    row = published_row(cp)
    for b, u in DIFFERENCES[cp].items():
        row[b - 0x80] = u
    assert None not in row, NAMES[cp]
    assert len(set(row)) == 128, "duplicate character in row " + NAMES[cp]
    ROWS[cp] = row

DOS_ROW = ROWS[DOS]
DOS_BYTE = {u: 0x80 + i for i, u in enumerate(DOS_ROW)}


def dos(ch):
    """cp866 byte of one character (ASCII or the DOS row)."""
    u = ord(ch) if isinstance(ch, str) else ch
    if u < 0x80:
        return u
    return DOS_BYTE[u]


def dos_string(s):
    return bytes(dos(c) for c in s)


# ---------------------------------------------------------------------------
# UTF-16 -> cp866. MAP[u] is a bytes object: one byte, several bytes (a
# replacement string) or b"" (dropped). Code points absent from MAP give "#".

FOLD = {}


def fold(u, target):
    FOLD[u] = bytes([dos(target)]) if isinstance(target, str) else bytes([target])


def fold_list(pairs):
    """pairs: 'src..src target' items separated by ', '."""
    for item in pairs.split(", "):
        parts = item.split(" ")
        target = parts[-1]
        if len(target) == 3 and target[0] == "'" and target[2] == "'":
            target = target[1]
        assert len(target) == 1, item
        for src in parts[:-1]:
            assert len(src) == 1, item
            fold(ord(src), target)


def fold_range(first, last, target):
    for u in range(first, last + 1):
        fold(u, target)


# U+0080..U+009F as the Windows-1252 characters at those positions.
for u, t in {0x80: "E", 0x82: "'", 0x91: "'", 0x92: "'", 0x84: '"', 0x8B: '"',
             0x93: '"', 0x94: '"', 0x9B: '"', 0x95: "\u2022", 0x96: "-", 0x97: "-",
             0x98: "~", 0x83: "f", 0x86: "T", 0x87: "I", 0x88: "^", 0x89: "%",
             0x8A: "S", 0x8E: "Z", 0x9A: "s", 0x9E: "z", 0x9F: "Y"}.items():
    fold(u, t)

# Latin-1 symbols.
for u, t in {0xA1: "!", 0xA2: "c", 0xA3: "L", 0xA5: "Y", 0xA6: "|", 0xA7: 0x15,
             0xA8: '"', 0xAA: "a", 0xAB: '"', 0xBB: '"', 0xAC: "-", 0xAF: "-",
             0xB4: "'", 0xB5: "u", 0xB8: ",", 0xBA: "\u00B0", 0xBF: "?", 0xD7: "x",
             0xF7: "/"}.items():
    fold(u, t)

# Letters that do not decompose to a base letter, by shape.
LETTER_SHAPES = {
    0xD0: "D", 0xDE: "D", 0xF0: "d", 0xFE: "p", 0xDF: "B", 0xFF: "y", 0xD8: "O", 0xF8: "o",
    0x110: "D", 0x111: "d", 0x126: "H", 0x127: "h", 0x131: "i", 0x138: "k", 0x13F: "L",
    0x140: "l", 0x141: "L", 0x142: "l", 0x149: "n", 0x14A: "N", 0x14B: "n", 0x166: "T",
    0x167: "t", 0x17F: "f",
    0x180: "Ъ", 0x181: "B", 0x182: "Б", 0x183: "б", 0x184: "Ь", 0x185: "ь", 0x186: "Э",
    0x187: "C", 0x188: "c", 0x189: "D", 0x18A: "D", 0x18B: "D", 0x18C: "d", 0x18D: "g",
    0x18E: "E", 0x18F: "Э", 0x190: "E", 0x191: "F", 0x192: "f", 0x193: "G", 0x194: "Y",
    0x195: "h", 0x196: "I", 0x197: "I", 0x198: "K", 0x199: "k", 0x19A: "l", 0x19B: "л",
    0x19C: "W", 0x19D: "N", 0x19E: "n", 0x19F: "O", 0x1A2: "G", 0x1A3: "g", 0x1A4: "P",
    0x1A5: "p", 0x1A6: "R", 0x1A7: "2", 0x1A8: "2", 0x1A9: "S", 0x1AA: "l", 0x1AB: "t",
    0x1AC: "T", 0x1AD: "t", 0x1AE: "T", 0x1B1: "U", 0x1B2: "V", 0x1B3: "Y", 0x1B4: "y",
    0x1B5: "Z", 0x1B6: "z", 0x1B7: "3", 0x1B8: "E", 0x1B9: "e", 0x1BA: "3", 0x1BB: "2",
    0x1BC: "5", 0x1BD: "5", 0x1BE: "t", 0x1BF: "p", 0x1C0: "|", 0x1C1: "|", 0x1C2: "+",
    0x1C3: "!", 0x1DD: "э", 0x1E4: "G", 0x1E5: "g", 0x1F6: "H", 0x1F7: "P",
    # IPA letters
    0x250: "a", 0x251: "a", 0x252: "a", 0x253: "b", 0x254: "э", 0x255: "c", 0x256: "d",
    0x257: "d", 0x258: "e", 0x259: "э", 0x25A: "э", 0x25B: "e", 0x25C: "з", 0x25D: "з",
    0x25E: "з", 0x25F: "j", 0x260: "g", 0x261: "g", 0x262: "G", 0x263: "y", 0x264: "y",
    0x265: "ч", 0x266: "h", 0x267: "h", 0x268: "i", 0x269: "i", 0x26A: "I", 0x26B: "l",
    0x26C: "l", 0x26D: "l", 0x26F: "ш", 0x270: "ш", 0x271: "m", 0x272: "n", 0x273: "n",
    0x274: "н", 0x275: "o", 0x277: "w", 0x278: "ф", 0x279: "r", 0x27A: "r", 0x27B: "r",
    0x27C: "r", 0x27D: "r", 0x27E: "r", 0x27F: "r", 0x280: "R", 0x281: "R", 0x282: "s",
    0x283: "f", 0x284: "f", 0x285: "l", 0x286: "f", 0x287: "t", 0x288: "t", 0x289: "u",
    0x28A: "u", 0x28B: "v", 0x28C: "л", 0x28D: "w", 0x28E: "y", 0x28F: "Y", 0x290: "z",
    0x291: "z", 0x292: "3", 0x293: "3", 0x294: "?", 0x295: "?", 0x296: "?", 0x297: "C",
    0x298: "O", 0x299: "в", 0x29A: "з", 0x29B: "G", 0x29C: "н", 0x29D: "j", 0x29E: "k",
    0x29F: "L", 0x2A0: "q", 0x2A1: "?", 0x2A2: "?", 0x2A9: "f", 0x2AA: "l", 0x2AB: "l",
    0x2AC: "w", 0x2AD: "n", 0x2AE: "h", 0x2AF: "h",
}


def latin_base(u):
    """Base letter of a Latin letter with diacritics, or None."""
    if u in LETTER_SHAPES:
        return LETTER_SHAPES[u]
    d = unicodedata.normalize("NFD", chr(u))
    if d[0] != chr(u):
        return latin_base(ord(d[0])) if ord(d[0]) >= 0x80 else d[0]
    if u < 0x80 and chr(u).isalpha():
        return chr(u)
    return None


LATIN_RANGES = [(0xC0, 0xFF), (0x100, 0x1FF), (0x218, 0x21B), (0x250, 0x2AF), (0x1E80, 0x1EF9)]
for first, last in LATIN_RANGES:
    for u in range(first, last + 1):
        if u in (0xD7, 0xF7):
            continue
        t = latin_base(u)
        if t is not None:
            fold(u, t)

# Spacing modifier letters.
for u, t in {0x2B0: "h", 0x2B1: "h", 0x2B2: "j", 0x2B3: "r", 0x2B4: "r", 0x2B5: "r",
             0x2B6: "R", 0x2B7: "w", 0x2B8: "y", 0x2B9: "'", 0x2BA: '"', 0x2BB: "'",
             0x2BC: "'", 0x2BD: "'", 0x2BE: "'", 0x2BF: "'", 0x2C0: "?", 0x2C1: "?",
             0x2C2: "<", 0x2C3: ">", 0x2C4: "^", 0x2C5: "v", 0x2C6: "^", 0x2C7: "v",
             0x2C8: "'", 0x2C9: "-", 0x2CA: "'", 0x2CB: "'", 0x2CC: ",", 0x2CD: "_",
             0x2CE: ",", 0x2CF: ",", 0x2D0: ":", 0x2D1: "\u00B7", 0x2D2: ",", 0x2D3: ",",
             0x2D4: "^", 0x2D5: "-", 0x2D6: "+", 0x2D7: "-", 0x2D8: "v", 0x2D9: "\u00B7",
             0x2DA: "\u00B0", 0x2DB: ",", 0x2DC: "~", 0x2DD: '"', 0x2DE: "'", 0x2DF: "x",
             0x2E0: "y", 0x2E1: "l", 0x2E2: "s", 0x2E3: "x", 0x2E4: "?", 0x2E5: "|",
             0x2E6: "|", 0x2E7: "|", 0x2E8: "|", 0x2E9: "|", 0x2EA: "L", 0x2EB: "|",
             0x2EC: "v", 0x2ED: "=", 0x2EE: '"', 0x2EF: "v", 0x2F0: "^", 0x2F1: "<",
             0x2F2: ">", 0x2F3: "\u00B0", 0x2F4: "'", 0x2F5: '"', 0x2F6: '"', 0x2F7: "~",
             0x2F8: ":", 0x2F9: "'", 0x2FA: "'", 0x2FB: ",", 0x2FC: ",", 0x2FD: "_",
             0x2FE: "_", 0x2FF: "<"}.items():
    fold(u, t)

# Combining marks: only these five.
for u, t in {0x300: "'", 0x301: "'", 0x309: "'", 0x303: "~", 0x323: "."}.items():
    fold(u, t)

# Greek.
GREEK_CAPITAL = {"Α": "А", "Β": "В", "Γ": "Г", "Δ": "Д", "Ε": "Е", "Θ": "Ф", "Λ": "Л",
                 "Π": "П", "Φ": "Ф", "Χ": "Х", "Ω": "О", "Ζ": "Z", "Η": "H", "Ι": "I",
                 "Κ": "K", "Μ": "M", "Ν": "N", "Ο": "O", "Σ": "S", "Τ": "T", "Υ": "Y",
                 "Ψ": "Y", "Ξ": "E", "Ρ": "Р"}
# Accented and breathing capitals go to a Latin capital.
GREEK_CAPITAL_LATIN = {"Α": "A", "Ε": "E", "Η": "H", "Ι": "I", "Ο": "O", "Υ": "Y",
                       "Ω": "O", "Ρ": "P"}
GREEK_SMALL = {"α": "a", "β": "B", "γ": "y", "δ": "d", "ε": "e", "ζ": "c", "η": "n",
               "θ": "ф", "ι": "i", "κ": "k", "λ": "л", "μ": "u", "ν": "v", "ξ": "е",
               "ο": "o", "π": "п", "ρ": "р", "σ": "o", "ς": "c", "τ": "t", "υ": "v",
               "φ": "ф", "χ": "х", "ψ": "y", "ω": "w"}
GREEK_OTHER = {0x374: "'", 0x375: ",", 0x37A: ",", 0x37E: ";", 0x384: "'", 0x385: "'",
               0x387: "\u00B7", 0x3D0: "B", 0x3D1: "ф", 0x3D2: "Y", 0x3D3: "Y", 0x3D4: "Y",
               0x3D5: "ф", 0x3D6: "п", 0x3F0: "k", 0x3F1: "р", 0x3F2: "c", 0x3F3: "j",
               0x3F4: "Ф", 0x3F5: "e", 0x3F6: "э", 0x3F9: "C", 0x3FA: "M", 0x3FB: "m",
               0x3FC: "р",
               0x1FBD: "'", 0x1FBE: "i", 0x1FBF: "'", 0x1FC0: "~", 0x1FC1: "~",
               0x1FCD: "'", 0x1FCE: "'", 0x1FCF: "'", 0x1FDD: "'", 0x1FDE: "'", 0x1FDF: "'",
               0x1FED: "'", 0x1FEE: "'", 0x1FEF: "'", 0x1FFD: "'", 0x1FFE: "'"}
for u in list(range(0x370, 0x400)) + list(range(0x1F00, 0x2000)):
    if u in GREEK_OTHER:
        fold(u, GREEK_OTHER[u])
        continue
    ch = chr(u)
    if ch in GREEK_CAPITAL:
        fold(u, GREEK_CAPITAL[ch])
        continue
    if ch in GREEK_SMALL:
        fold(u, GREEK_SMALL[ch])
        continue
    try:
        unicodedata.name(ch)
    except ValueError:
        continue
    base = unicodedata.normalize("NFD", ch)[0]
    if base in GREEK_SMALL:
        fold(u, GREEK_SMALL[base])
    elif base in GREEK_CAPITAL_LATIN:
        fold(u, GREEK_CAPITAL_LATIN[base])

# Cyrillic letters outside the DOS row.
fold_list("Ѐ E, Ђ h, Ѓ Г, Ѕ S, І I, Ј J, Љ Л, Њ Н, Ћ h, Ќ K, Ѝ Й, Џ Ц, ѐ e, ђ h, ѓ г, "
          "ѕ s, і i, ј j, љ л, њ н, ћ h, ќ k, ѝ й, џ ц, Ѣ Ъ, ѣ ъ, Ѫ Ж, ѫ ж, Ѳ Ф, ѳ ф, "
          "Ѵ V, ѵ v, Ґ Ғ Г, ґ ғ г, Ҕ ҕ h, Җ Ж, җ ж, Ҙ З, ҙ з, Қ Ҝ Ҟ Ҡ К, қ ҝ ҟ ҡ к, "
          "Ң Ҥ Н, ң ҥ н, Ҧ П, ҧ п, Ҩ О, ҩ о, Ҫ С, ҫ с, Ҭ Т, ҭ т, Ү Ұ Y, ү ұ y, Ҳ X, "
          "ҳ x, Ҵ Ц, ҵ ц, Ҷ Ҹ Ч, ҷ ҹ ч, Һ һ h, Ҽ ҽ Ҿ ҿ e, Ӏ '|', Ӂ Ж, ӂ ж, Ӄ К, ӄ к, "
          "Ӈ Н, ӈ н, Ӌ Ч, ӌ ч, Ӑ А, ӑ а, Ӗ Е, Ә Э, ә э, Ӣ Й, ӣ й, Ө Ф, ө ф, Ӯ Ў, ӯ ў")

# Hebrew points and punctuation, Arabic punctuation.
for u, t in {0x5B0: ":", 0x5B1: ":", 0x5B2: ":", 0x5B3: ":", 0x5B4: ".", 0x5B5: ":",
             0x5B6: ":", 0x5B7: "-", 0x5B8: "-", 0x5B9: "`", 0x5BA: "`", 0x5BB: ".",
             0x5BC: ".", 0x5BD: "|", 0x5BE: "-", 0x5BF: "-", 0x5C0: "|", 0x5C1: "`",
             0x5C2: ",", 0x5C3: ":", 0x5F0: '"', 0x5F1: "'", 0x5F2: '"', 0x5F3: "'",
             0x5F4: '"', 0x60C: "`", 0x61B: "`", 0x61F: "?"}.items():
    fold(u, t)

# General punctuation (the rest of U+2000..U+206F stays unmapped).
for u, t in {0x2011: "-", 0x2013: "-", 0x2014: "-", 0x2015: "-", 0x2017: "_",
             0x2018: "'", 0x2019: "'", 0x201A: "'", 0x201B: "'", 0x201C: '"', 0x201D: '"',
             0x201E: '"', 0x2020: "T", 0x2021: "I", 0x2023: "\u25A0", 0x2030: "%",
             0x2031: "%", 0x2032: "'", 0x2033: '"', 0x2034: '"', 0x2038: "^", 0x2039: '"',
             0x203A: '"', 0x203E: "-", 0x2040: "-", 0x2041: "/", 0x2042: "*",
             0x2043: "\u00B7", 0x2044: "/", 0x207F: "n"}.items():
    fold(u, t)

# Currency and letterlike symbols.
for u, t in {0x20A1: "C", 0x20A3: "F", 0x20A4: "L", 0x20AB: "d", 0x20AC: "E",
             0x2102: "C", 0x210A: "g", 0x210B: "H", 0x210C: "H", 0x210D: "H", 0x210E: "h",
             0x210F: "h", 0x2110: "g", 0x2111: "Z", 0x2112: "L", 0x2113: "l", 0x2115: "N",
             0x2119: "P", 0x211A: "Q", 0x211B: "R", 0x211C: "R", 0x211D: "R", 0x2124: "Z",
             0x2126: "O", 0x2128: "Z", 0x212A: "K", 0x212C: "B", 0x212D: "C", 0x212E: "e",
             0x212F: "e", 0x2130: "E", 0x2131: "F", 0x2133: "M", 0x2134: "O", 0x2135: "N",
             0x2139: "i"}.items():
    fold(u, t)

# Arrows without a replacement string: by direction.
for u in range(0x2190, 0x2200):
    name = unicodedata.name(chr(u), "")
    up, down = "UPWARDS" in name, "DOWNWARDS" in name
    if "CLOCKWISE" in name or "CIRCLE" in name:
        fold(u, "O")
    elif "NORTH WEST" in name or "SOUTH EAST" in name:
        fold(u, "\\")
    elif "NORTH EAST" in name or "SOUTH WEST" in name:
        fold(u, "/")
    elif (up and down) or "UP DOWN" in name:
        fold(u, "|")
    elif up:
        fold(u, "^")
    elif down:
        fold(u, "v")

# Mathematical operators without a replacement string.
for u in range(0x2200, 0x2300):
    name = unicodedata.name(chr(u), "")
    if "NOT " in name or "NEITHER" in name:
        continue
    if "TILDE" in name or "ALMOST EQUAL" in name or "ASYMPTOTICALLY" in name \
            or "APPROXIMATELY" in name:
        fold(u, "~")
    elif ("EQUAL" in name or "IDENTICAL" in name or "EQUIVALENT" in name) \
            and "SUBSET" not in name and "SUPERSET" not in name \
            and "LESS" not in name and "GREATER" not in name \
            and "PRECEDES" not in name and "SUCCEEDS" not in name:
        fold(u, "=")
    elif "INTEGRAL" in name:
        fold(u, "f")
for u, t in {0x2200: "A", 0x2203: "Э", 0x2207: "V", 0x2202: "d", 0x2206: "d", 0x2208: "E", 0x220A: "E", 0x220B: "э", 0x220D: "э",
             0x220E: "\u25A0", 0x220F: "П", 0x2210: "U", 0x2211: "S", 0x2212: "-",
             0x2215: "/", 0x2216: "\\", 0x2217: "*", 0x2218: "o", 0x2219: "\u00B7",
             0x221F: "L", 0x2227: "^", 0x2228: "v", 0x2229: "П", 0x2282: "c", 0x2283: "э",
             0x2286: "c", 0x2287: "э", 0x227A: "<", 0x227B: ">", 0x2295: "O", 0x2296: "O",
             0x2297: "0", 0x2298: "0", 0x229A: "0", 0x229B: "0", 0x229C: "0", 0x229D: "0",
             0x229E: "+", 0x229F: "-", 0x22A0: "x", 0x22A2: "├", 0x22A3: "┤", 0x22A4: "┬",
             0x22A5: "┴", 0x22A7: "╞", 0x22A8: "╞", 0x22A9: "╟", 0x22AA: "╟", 0x22AB: "╠",
             0x22C2: "П", 0x22C3: "U", 0x22C5: "\u00B7", 0x22EE: "|", 0x22EF: "-"}.items():
    fold(u, t)
FOLD.pop(0x222A, None)  # union stays unmapped

# Misc technical and control pictures.
for u, t in {0x2310: "-", 0x2320: "f", 0x2321: "j", 0x2322: "-", 0x2323: "-",
             0x2422: "b", 0x2423: "_"}.items():
    fold(u, t)

# Box drawing: dashed and half lines.
for u in [0x254E, 0x254F] + list(range(0x2575, 0x2580)):
    name = unicodedata.name(chr(u))
    fold(u, "|" if ("VERTICAL" in name or " UP" in name or " DOWN" in name) else "-")

# Geometric shapes and misc symbols.
for u, t in {0x25A1: "\u00A4", 0x25AA: "\u2022", 0x25CF: "\u2022", 0x25C9: "\u2022",
             0x25CD: "\u2022", 0x25D2: "\u2022", 0x25D3: "\u2022", 0x25D4: "\u2022",
             0x25D5: "\u2022", 0x25D6: "\u2022", 0x25D7: "\u2022", 0x25D9: "\u2022",
             0x25AB: "\u00B0", 0x25E6: "\u00B0", 0x25A2: "o", 0x25CB: "o", 0x25CA: "o",
             0x25CC: "o", 0x25D8: "o", 0x25AC: "-", 0x25B0: "-", 0x25AD: "=", 0x25B1: "=",
             0x25AE: "|", 0x25AF: "|", 0x25B2: "^", 0x25B4: "^", 0x25B5: "^", 0x25EC: "^",
             0x25ED: "^", 0x25EE: "^", 0x25BC: "V", 0x25BE: "v", 0x25BF: "v", 0x25B8: ">",
             0x25B9: ">", 0x25BA: ">", 0x25BB: ">", 0x25C2: "<", 0x25C3: "<", 0x25C4: "<",
             0x25C5: "<", 0x25E7: "▌", 0x25E8: "▐", 0x263A: "o", 0x263B: "*", 0x263C: "*",
             0x2660: "^", 0x2663: "+", 0x2665: "v", 0x2666: "o", 0x266A: "f"}.items():
    fold(u, t)

# Private use: marks the RTF reader meets, the Symbol font, other vendor areas.
F0_MARKS = ",'~."
for u in range(0xF004, 0xF020):
    fold(u, F0_MARKS[(u - 0xF004) % 4])
# Symbol font codes 0x21..0xFE as Unicode characters.
SYMBOL_FONT = {
    0x22: "\u2200", 0x24: "\u2203", 0x27: "\u220B", 0x2A: "\u2217", 0x2D: "\u2212",
    0x40: "\u2245", 0x41: "Α", 0x42: "Β", 0x43: "Χ", 0x44: "Δ", 0x45: "Ε", 0x46: "Φ",
    0x47: "Γ", 0x48: "Η", 0x49: "Ι", 0x4A: "ϑ", 0x4B: "Κ", 0x4C: "Λ", 0x4D: "Μ", 0x4E: "Ν",
    0x4F: "Ο", 0x50: "Π", 0x51: "Θ", 0x52: "Ρ", 0x53: "Σ", 0x54: "Τ", 0x55: "Υ", 0x56: "ς",
    0x57: "Ω", 0x58: "Ξ", 0x59: "Ψ", 0x5A: "Ζ", 0x5C: "\u2234", 0x5E: "\u22A5", 0x60: "\u203E",
    0x61: "α", 0x62: "β", 0x63: "χ", 0x64: "δ", 0x65: "ε", 0x66: "φ", 0x67: "γ", 0x68: "η",
    0x69: "ι", 0x6A: "ϕ", 0x6B: "κ", 0x6C: "λ", 0x6D: "μ", 0x6E: "ν", 0x6F: "ο", 0x70: "π",
    0x71: "θ", 0x72: "ρ", 0x73: "σ", 0x74: "τ", 0x75: "υ", 0x76: "ϖ", 0x77: "ω", 0x78: "ξ",
    0x79: "ψ", 0x7A: "ζ", 0x7E: "\u223C", 0xA0: "\u20AC", 0xA1: "ϒ", 0xA2: "\u2032",
    0xA4: "\u2044", 0xA6: "\u0192", 0xA7: "\u2663", 0xA8: "\u2666", 0xA9: "\u2665",
    0xAA: "\u2660", 0xAD: "\u2191", 0xAF: "\u2193", 0xB0: "\u00B0", 0xB2: "\u2033",
    0xB4: "\u00D7", 0xB6: "\u2202", 0xB7: "\u2022", 0xB8: "\u00F7", 0xBA: "\u2261",
    0xBB: "\u2248", 0xBD: "│", 0xBE: "─", 0xC0: "\u2135", 0xC1: "\u2111", 0xC2: "\u211C",
    0xC4: "\u2297", 0xC5: "\u2295", 0xC6: "0", 0xC7: "\u2229", 0xC9: "\u2283",
    0xCC: "\u2282", 0xCE: "\u2208", 0xD1: "V", 0xD5: "\u220F", 0xD6: "\u221A",
    0xD7: "\u22C5", 0xD8: "\u00AC", 0xD9: "\u2227", 0xDA: "\u2228", 0xDD: "\u21D1",
    0xDF: "\u21D3", 0xE0: "\u25CA", 0xE1: "<", 0xE5: "\u2211", 0xE6: "/", 0xE7: "│",
    0xE8: "\\", 0xE9: "┌", 0xEA: "│", 0xEB: "└", 0xEC: "/", 0xED: "{", 0xEE: "\\",
    0xEF: "│", 0xF1: ">", 0xF2: "\u222B", 0xF3: "\u2320", 0xF4: "│", 0xF5: "\u2321",
    0xF6: "\\", 0xF7: "│", 0xF8: "/", 0xF9: "┐", 0xFA: "│", 0xFB: "┘", 0xFC: "\\",
    0xFD: "}", 0xFE: "/",
}
SYMBOL_SHAPES = {0x22: "A", 0x24: "Э", 0x27: "э", 0x40: "~", 0xB4: "x",
                 # capitals that the font draws like Latin letters stay Latin
                 0x41: "A", 0x42: "B", 0x43: "X", 0x45: "E", 0x48: "H", 0x49: "I", 0x4B: "K",
                 0x4D: "M", 0x4E: "N", 0x4F: "O", 0x52: "P", 0x54: "T", 0x55: "Y", 0x5A: "Z"}
# ----- (resolved after the mapping below is complete)

for u, t in {0xF700: "'", 0xF701: "'", 0xF702: "~", 0xF703: "~", 0xF704: "+",
             0xF705: "\u00B0", 0xF706: ",", 0xF707: ",", 0xF708: ".", 0xF709: ".",
             0xF70A: "_", 0xF70B: "_"}.items():
    fold(u, t)
F7_MARKS = "'~+\u00B0,._"
for u in range(0xF70C, 0xF71E):
    fold(u, F7_MARKS[(u - 0xF70C) % len(F7_MARKS)])
for u, t in {0xFD3C: "L", 0xFD3D: "|", 0xFD3E: "(", 0xFD3F: ")", 0xFDD0: "\u00A4",
             0xFDDB: "\u25A0", 0xFDDE: "\u00A0"}.items():
    fold(u, t)
FD_SYMBOLS = "*+\u2022\u00B0|-=~^\u00B7"
for u in range(0xFDD0, 0xFDE5):
    if u not in FOLD and u not in (0xFDD1, 0xFDD2, 0xFDE2):
        fold(u, FD_SYMBOLS[(u - 0xFDD0) % len(FD_SYMBOLS)])

# Replacement strings.
CONTROL_NAMES = ["NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                 "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                 "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"]
STRINGS = {0x2400 + i: s for i, s in enumerate(CONTROL_NAMES)}
STRINGS.update({0x2420: "SP", 0x2421: "DEL", 0x2424: "NL"})
STRING_LIST = r"""
U+0085 "..."; U+008C "OE"; U+0099 "TM"; U+009C "oe"; U+00A9 "(C)"; U+00AE "(R)"; U+00B1 "+-"; U+00B2 "^2"; U+00B3 "^3"; U+00B6 "||"; U+00B9 "^1"; U+00BC "1/4"; U+00BD "1/2"; U+00BE "3/4"; U+00C6 "AE"; U+00E6 "ae"; U+0132 "IJ"; U+0133 "ij"; U+0152 "OE"; U+0153 "oe"; U+01C4 "DZ"; U+01C5 "Dz"; U+01C6 "dz"; U+01C7 "LJ"; U+01C8 "Lj"; U+01C9 "lj"; U+01CA "NJ"; U+01CB "Nj"; U+01CC "nj"; U+01E2 "AE"; U+01E3 "ae"; U+01FC "AE"; U+01FD "ae"; U+026E "l3"; U+0276 "oe"; U+02A3 "dz"; U+02A4 "d3"; U+02A5 "dz"; U+02A6 "ts"; U+02A7 "tf"; U+02A8 "tc"; U+1F88-U+1F8F "Ai"; U+1F98-U+1F9F "Hi"; U+1FA8-U+1FAF "Oi"; U+1FBC "Ai"; U+1FCC "Hi"; U+1FFC "Oi"; U+2026 "..."; U+203C "!!"; U+203D "!?"; U+20A2 "Cr"; U+20A7 "Pts"; U+2101 "a/s"; U+2104 "CL"; U+2105 "c/o"; U+2106 "c/u"; U+2114 "Пb"; U+2117 "(P)"; U+2120 "SM"; U+2122 "TM"; U+2153 "1/3"; U+2154 "2/3"; U+2155 "1/5"; U+2156 "2/5"; U+2157 "3/5"; U+2158 "4/5"; U+2159 "1/6"; U+215A "5/6"; U+215B "1/8"; U+215C "3/8"; U+215D "5/8"; U+215E "7/8"; U+215F "1/"; U+2190 "<-"; U+2192 "->"; U+2194 "<->"; U+219A "<+"; U+219B "+>"; U+219C "<~"; U+219D "~>"; U+219E "<<-"; U+21A0 "->>"; U+21A2 "<-<"; U+21A3 ">->"; U+21A4 "<-|"; U+21A6 "|->"; U+21A9 "<-/"; U+21AA "\->"; U+21AB "<-o"; U+21AC "o->"; U+21AD "<~>"; U+21AE "<+>"; U+21B0 "<-\"; U+21B1 "/->"; U+21B2 "<-/"; U+21B3 "\->"; U+21B4 "-\>"; U+21B5 "<-/"; U+21B6 "</\"; U+21B7 "/\>"; U+21B9 "<->"; U+21BC "<-"; U+21BD "->"; U+21C0-U+21C1 "->"; U+21C4 "<=>"; U+21C6 "<=>"; U+21C7 "<="; U+21C9 "=>"; U+21CB-U+21CC "<=>"; U+21CD "<+"; U+21CE "<+>"; U+21CF "+>"; U+21D0 "<="; U+21DA "<="; U+21DB "=>"; U+21DC "<~"; U+21DD "~>"; U+21DE "-^"; U+21DF "-v"; U+21E0 "<-"; U+21E2 "->"; U+21E3 "<-"; U+21E4 "|<-"; U+21E5 "->|"; U+21E6 "<="; U+21E8 "=>"; U+2204 "-Э"; U+2205 "-O"; U+2209 "-E"; U+220C "-Э"; U+221B "3√"; U+221C "4√"; U+221E "oo"; U+222D "fff"; U+222F "ff"; U+2230 "fff"; U+2239 "-:"; U+223A ":-:"; U+223B "~:"; U+223E "oo"; U+223F "OO"; U+2259 "^="; U+225A "v="; U+225B "*="; U+225C "o="; U+225D "def="; U+225E "m="; U+225F "?="; U+2260 "!="; U+2262 "!="; U+2264 "<="; U+2265 ">="; U+2268 "<!="; U+2269 ">!="; U+226C "()"; U+2270 "!<="; U+2271 "!>="; U+2272 "<~"; U+2273 ">~"; U+2274 "!<~"; U+2275 "!>~"; U+2276 "<>"; U+2277 "><"; U+2278 "!<>"; U+2279 "!><"; U+227C "<="; U+227D ">="; U+227E "<~"; U+227F ">~"; U+2280 "!<"; U+2281 "!>"; U+2284 "!c"; U+2285 "!э"; U+22AC "!├"; U+22AD "!╞"; U+22AE "!╟"; U+22AF "!╠"; U+22B4 "<="; U+22B5 ">="; U+22D6 "<·"; U+22D7 "·>"; U+22D8 "<<<"; U+22D9 ">>>"; U+22DA "<=>"; U+22DB ">=<"; U+22DC "=<"; U+22DD "=>"; U+22DE "=<"; U+22DF "=>"; U+22E0 "!<="; U+22E1 "!>="; U+22E6 "<!~"; U+22E7 ">!~"; U+22E8 "<!~"; U+22E9 ">!~"; U+22EA "!<"; U+22EB "!>"; U+22EC "!<="; U+22ED "!>="; U+254C-U+254D "--"; U+2640 "O-+"; U+2642 "O->"; U+266B "ff"; U+F001 "fi"; U+F002 "fl"; U+F0A3 "<="; U+F0A5 "oo"; U+F0AB "<->"; U+F0AC "<-"; U+F0AE "->"; U+F0B1 "+-"; U+F0B3 ">="; U+F0B5 "oc"; U+F0B9 "!="; U+F0BC "..."; U+F0CA "э="; U+F0CB "!c"; U+F0CD "c="; U+F0CF "!E"; U+F0D0 "/_"; U+F0D2 "(R)"; U+F0D3 "(C)"; U+F0D4 "TM"; U+F0DB "<=>"; U+F0DC "<="; U+F0DE "=>"; U+F0E2 "(R)"; U+F0E3 "(C)"; U+F0E4 "TM"; U+FB00 "ff"; U+FB01 "fi"; U+FB02 "fl"; U+FB03 "ffi"; U+FB04 "ffl"; U+FB05 "ft"; U+FB06 "st"; U+FDD1 "<-/"; U+FDD2 "||"; U+FDE2 "<-э"; U+FFFC "[OBJ]"
"""
for item in STRING_LIST.strip().split("; "):
    codes, text = item.split(" ", 1)
    assert text[0] == '"' and text[-1] == '"', item
    text = text[1:-1]
    if "-" in codes:
        first, last = codes.split("-")
    else:
        first = last = codes
    for u in range(int(first[2:], 16), int(last[2:], 16) + 1):
        STRINGS[u] = text
assert len(STRINGS) == 299, len(STRINGS)

MAP = {}
for u, b in FOLD.items():
    MAP[u] = b
# Blanks to the cp866 no-break space; the soft hyphen disappears.
for u in [0xA0, 0xFEFF, 0xF020] + list(range(0x2000, 0x2010)) + list(range(0x202A, 0x202F)):
    MAP[u] = bytes([0xFF])
MAP[0xAD] = b""
for u in range(0x80):
    MAP[u] = bytes([u])
MAP[0x1E] = b"-"
MAP[0x60] = b"'"
MAP.pop(0x7F)
for i, u in enumerate(DOS_ROW):
    MAP[u] = bytes([0x80 + i])
for u, s in STRINGS.items():
    MAP[u] = dos_string(s)

# Symbol font: codes that are ASCII there stay ASCII; the rest follow the
# mapping of the character they stand for (one byte only; strings are listed).
for code in range(0x21, 0xFF):
    u = 0xF000 + code
    if u in STRINGS:
        continue
    if code in SYMBOL_SHAPES:
        MAP[u] = bytes([dos(SYMBOL_SHAPES[code])])
        continue
    ch = SYMBOL_FONT.get(code)
    if ch is None:
        if code < 0x7F:
            MAP[u] = bytes([code])
        continue
    r = MAP.get(ord(ch))
    if r is not None and len(r) == 1:
        MAP[u] = r
    elif len(ch) == 1 and ord(ch) < 0x80:
        MAP[u] = ch.encode()

# The nul byte leaf gives the empty result, so U+0000 is dropped like U+00AD.
MAP[0] = b""

# ---------------------------------------------------------------------------
# Trie and string pool.

pool = bytearray()
pool_offset = {}
for s in sorted(set(v for v in MAP.values() if len(v) > 1), key=lambda s: (-len(s), s)):
    at = pool.find(s + b"\0")
    if at < 0:
        at = len(pool)
        pool += s + b"\0"
    pool_offset[s] = at
assert len(pool) < 0x1000


def leaf(u):
    v = MAP.get(u)
    if v is None or v == b"#":
        return 0
    if len(v) <= 1:
        return 0xC000 | (v[0] if v else 0)
    return 0x8000 | pool_offset[v]


nodes = [None]  # node 0: the root, filled last
node_index = {}


def build(prefix, level):
    """Entry covering the 16**(4-level) units that start with prefix."""
    if level == 4:
        return leaf(prefix)
    span = 16 ** (4 - level)
    base = prefix * span
    entries = [build(prefix * 16 + n, level + 1) for n in range(16)]
    if all(e == entries[0] for e in entries) and (entries[0] == 0 or entries[0] >= 0x8000) \
            and level > 0:
        return entries[0]
    key = tuple(entries)
    if level == 0:
        nodes[0] = key
        return 0
    if key not in node_index:
        node_index[key] = len(nodes)
        nodes.append(key)
    return node_index[key]


build(0, 0)
assert len(nodes) < 0x4000


def lookup(u):
    e = nodes[0][u >> 12]
    shift = 8
    while 0 < e < 0x4000:
        e = nodes[e][(u >> shift) & 15]
        shift -= 4
    if e == 0:
        return b"#"
    if e & 0xC000 == 0xC000:
        return bytes([e & 0xFF]) if e & 0xFF else b""
    off = e & 0xFFF
    return bytes(pool[off:pool.index(0, off)])


for u in range(0x10000):
    want = MAP.get(u, b"#")
    assert lookup(u) == want, hex(u)

# ---------------------------------------------------------------------------
# Output tables: cp866 byte -> the byte of the target holding the same character.

OUT_BOX = {}
for b in [0xB0]:
    OUT_BOX[b] = " "
for b in [0xB1, 0xB2]:
    OUT_BOX[b] = "-"
for b in [0xB3, 0xB4, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCC]:
    OUT_BOX[b] = "|"
for b in [0xB7, 0xB8, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC3, 0xC5, 0xC8, 0xC9, 0xCE] \
        + list(range(0xD3, 0xDB)):
    OUT_BOX[b] = "+"
for b in [0xC1, 0xC2, 0xC4, 0xCA, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2]:
    OUT_BOX[b] = "-"
for b in range(0xDB, 0xE0):
    OUT_BOX[b] = "_"
assert sorted(OUT_BOX) == list(range(0xB0, 0xE0))


def sub_byte(x):
    return ord(x) if isinstance(x, str) else x


SUBSTITUTES = {
    WIN: {**OUT_BOX, 0xFB: "V"},
    MAC: {**OUT_BOX, 0xFA: ".", 0xFE: 0xCA},
    ISO: {**OUT_BOX, 0xF8: "o", 0xF9: "*", 0xFA: ".", 0xFB: "V", 0xFD: "*", 0xFE: 0xA0},
    KOI: {0xB6: 0xB5, 0xB7: 0xA8, 0xB8: 0xA8, 0xBC: 0xAC, 0xBD: 0xAC, 0xD1: 0xB8, 0xD2: 0xB8,
          0xD6: 0xA5, 0xCE: 0xBE, 0xD7: 0xBD, 0xF2: 0xFC, 0xF3: 0xDC, 0xF4: "I", 0xF5: "i",
          0xF6: 0xF5, 0xF7: 0xD5, 0xFC: "N", 0xFD: "*"},
}

OUT = {}
for cp in (WIN, KOI, MAC, ISO):
    where = {u: 0x80 + i for i, u in enumerate(ROWS[cp])}
    table = []
    for b in range(0x80, 0x100):
        if b in SUBSTITUTES[cp]:
            table.append(sub_byte(SUBSTITUTES[cp][b]))
        else:
            u = DOS_ROW[b - 0x80]
            assert u in where, "%s lacks U+%04X (cp866 %02X)" % (NAMES[cp], u, b)
            table.append(where[u])
    OUT[cp] = table

# The narrow text keeps "§" as byte 0x15, where the DOS screen font draws it.
# In every output that byte becomes the code page's own "§", or "S" where the
# code page has none (cp866 and KOI8-R), so no output receives a control byte.
DOS_SECTION = 0x15
assert MAP[0xA7] == bytes([DOS_SECTION])
SECTION_OUT = [DOS_SECTION] * 6
for cp in (WIN, DOS, KOI, MAC, ISO):
    SECTION_OUT[cp] = 0x80 + ROWS[cp].index(0xA7) if 0xA7 in ROWS[cp] else ord("S")

# ---------------------------------------------------------------------------
# cp866 class tables.

LOOKALIKE = set("ABCEHKMOPTXacekopxy") | set("АВЕКМНОРСТаекорсух")


def cp866_char(b):
    return chr(b) if b < 0x80 else chr(DOS_ROW[b - 0x80])


def is_cyrillic(ch):
    return 0x400 <= ord(ch) <= 0x4FF


CHAR_CLASS, CASE_CLASS, SCRIPT_CASE, FOLD_TABLE = [], [], [], []
LATIN_TO_CYR = {"A": "А", "B": "В", "C": "С", "E": "Е", "H": "Н", "K": "К", "M": "М",
                "O": "О", "P": "Р", "T": "Т", "X": "Х"}
for b in range(256):
    ch = cp866_char(b)
    latin = b < 0x80 and ch.isalpha()
    cyr = is_cyrillic(ch)
    if b == 0:
        cc = "*"
    elif b < 0x20 or b == 0x7F:
        cc = "C"
    elif ch.isdigit() and b < 0x80:
        cc = "1"
    elif 0xB0 <= b <= 0xDF:
        cc = "G"
    elif ch in LOOKALIKE:
        cc = "X"
    elif latin:
        cc = "A"
    elif cyr:
        cc = "R"
    else:
        cc = "Z"
    CHAR_CLASS.append(cc)
    if latin or cyr:
        case = "A" if ch.isupper() else "a"
    else:
        case = "-"
    CASE_CLASS.append(case)
    if cyr:
        SCRIPT_CASE.append("R" if case == "A" else "r")
    else:
        SCRIPT_CASE.append(case)
    if ch.isdigit() and b < 0x80 or ch in "-'":
        key = ch
    elif latin:
        up = ch.upper()
        key = LATIN_TO_CYR.get(up, up)
    elif cyr:
        key = {"ё": "Ё", "є": "Є", "ї": "I", "Ї": "I", "ў": "У", "Ў": "У"}.get(ch, ch.upper())
    else:
        key = "*"
    FOLD_TABLE.append(dos(key))

assert FOLD_TABLE.count(ord("*")) == 120
for b in list(range(0x20, 0x30)) + list(range(0x3A, 0x41)) + list(range(0x5B, 0x61)) \
        + list(range(0x7B, 0x7F)) + list(range(0xF8, 0x100)):
    assert CHAR_CLASS[b] == "Z", hex(b)

# ---------------------------------------------------------------------------
# Letter numbers (0..31, 32 for no letter) for the code-page detection.

ALPHABET = "абвгдежзийклмнопрстуфхцчшщъыьэюя"
EXTRA_LETTERS = {"ё": "е", "Ё": "е", "є": "э", "Є": "э", "ї": "и", "Ї": "и",
                 "ў": "у", "Ў": "у"}


def letter_number(cp, b):
    ch = chr(ROWS[cp][b - 0x80])
    low = ch.lower()
    if low in ALPHABET and is_cyrillic(ch):
        return ALPHABET.index(low)
    if ch in EXTRA_LETTERS:
        return ALPHABET.index(EXTRA_LETTERS[ch])
    if cp == KOI and b in (0xB6, 0xA6):
        return ALPHABET.index("и")
    if cp == KOI and b in (0xBD, 0xAD):
        return ALPHABET.index("г")
    return 32


LETTERS = {cp: [letter_number(cp, b) for b in range(0x80, 0x100)] for cp in ROWS}

# Box-drawing joints: left and right horizontal connection, 0 none, 1 single, 2 double.


def joints(u):
    name = unicodedata.name(chr(u), "")
    if not name.startswith("BOX DRAWINGS "):
        return 0
    words = name[len("BOX DRAWINGS "):].split(" AND ")
    weight = None
    first = words[0].split()
    if first[0] in ("LIGHT", "DOUBLE"):
        weight = 1 if first[0] == "LIGHT" else 2
        words[0] = " ".join(first[1:])
    left = right = 0
    for part in words:
        toks = part.split()
        w = weight
        if "SINGLE" in toks:
            w = 1
        if "DOUBLE" in toks:
            w = 2
        assert w is not None, name
        if "HORIZONTAL" in toks:
            left = right = w
        if "LEFT" in toks:
            left = w
        if "RIGHT" in toks:
            right = w
    return left * 10 + right


BOX_DOS = [joints(DOS_ROW[b - 0x80]) for b in range(0xB0, 0xE0)]
KOI_PUBLISHED = published_row(KOI)
BOX_KOI = []
for b in range(0x80, 0xC0):
    if b in (0xA4, 0xA6, 0xA7, 0xAC, 0xAD, 0xB4, 0xB6, 0xB7, 0xBC, 0xBD):
        BOX_KOI.append(0)
    else:
        BOX_KOI.append(joints(KOI_PUBLISHED[b - 0x80]))
assert BOX_DOS[0xC4 - 0xB0] == 11 and BOX_DOS[0xCD - 0xB0] == 22
assert BOX_DOS[0xB4 - 0xB0] == 10 and BOX_DOS[0xB5 - 0xB0] == 20
assert BOX_DOS[0xC3 - 0xB0] == 1 and BOX_DOS[0xC6 - 0xB0] == 2

# ---------------------------------------------------------------------------
# Output.


def c_array(values, per_line, fmt):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + " ".join(fmt(v) + "," for v in values[i:i + per_line]))
    return "\n".join(out)


def char_lit(v):
    return "'%s'" % chr(v)


def write(path, lines):
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    detect_path = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_DETECT_OUT
    lines = ["// Generated by tools/gen_codepage_tables.py; do not edit.", ""]
    lines.append("const char16_t ByteToUnicode[6][128] = {")
    lines.append("  {  // row 0: ASCII")
    lines.append(c_array(list(range(128)), 8, lambda v: "0x%04X" % v))
    lines.append("  },")
    for cp in (WIN, DOS, KOI, MAC, ISO):
        lines.append("  {  // %s" % NAMES[cp])
        lines.append(c_array(ROWS[cp], 8, lambda v: "0x%04X" % v))
        lines.append("  },")
    lines.append("};")
    lines.append("")
    lines.append("constexpr int kUnicodeTrieNodes = %d;" % len(nodes))
    lines.append("const uint16_t UnicodeTrie[kUnicodeTrieNodes][16] = {")
    for i, n in enumerate(nodes):
        lines.append("  {" + ", ".join("0x%04X" % e for e in n) + "},  // %d" % i)
    lines.append("};")
    lines.append("")
    lines.append("constexpr int kReplacementPoolSize = %d;" % len(pool))
    lines.append("const char ReplacementPool[kReplacementPoolSize] = {")
    lines.append(c_array(list(pool), 12, lambda v: "'\\x%02X'" % v))
    lines.append("};")
    lines.append("")
    for cp, name in ((WIN, "DosToWinTable"), (KOI, "DosToKoiTable"), (MAC, "DosToMacTable"),
                     (ISO, "DosToIsoTable")):
        lines.append("const uint8_t %s[128] = {" % name)
        lines.append(c_array(OUT[cp], 16, lambda v: "0x%02X" % v))
        lines.append("};")
    lines.append("const uint8_t DosSectionSignOut[6] = {" + ", ".join("0x%02X" % v for v in SECTION_OUT) + "};")
    lines.append("")
    for name, table in (("CharClass", CHAR_CLASS), ("CaseClass", CASE_CLASS),
                        ("ScriptCase", SCRIPT_CASE)):
        lines.append("const uint8_t %s[256] = {" % name)
        lines.append(c_array([ord(c) for c in table], 16, char_lit))
        lines.append("};")
    lines.append("const uint8_t FoldTable[256] = {")
    lines.append(c_array(FOLD_TABLE, 16, lambda v: "0x%02X" % v))
    lines.append("};")
    write(out_path, lines)
    lines = ["// Generated by tools/gen_codepage_tables.py; do not edit.", ""]
    lines.append("const uint8_t LetterIndex[5][128] = {")
    for cp in (WIN, DOS, KOI, MAC, ISO):
        lines.append("  {  // %s" % NAMES[cp])
        lines.append(c_array(LETTERS[cp], 16, lambda v: "%2d" % v))
        lines.append("  },")
    lines.append("};")
    lines.append("const uint8_t BoxJointsDos[48] = {")
    lines.append(c_array(BOX_DOS, 16, lambda v: "%2d" % v))
    lines.append("};")
    lines.append("const uint8_t BoxJointsKoi[64] = {")
    lines.append(c_array(BOX_KOI, 16, lambda v: "%2d" % v))
    lines.append("};")
    write(detect_path, lines)
    folded = sum(1 for u, v in MAP.items() if len(v) == 1 and v[0] != u)
    print("%s: %d trie nodes, %d pool bytes, %d strings, %d folded code points"
          % (out_path, len(nodes), len(pool), len(STRINGS), folded))


if __name__ == "__main__":
    main()
