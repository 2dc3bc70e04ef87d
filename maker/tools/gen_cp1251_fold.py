#!/usr/bin/env python3
"""Writes maker/core/cp1251_fold.inc: how Tovik writes, in code page 1251, a
character that the code page lacks, for a text that is to be read aloud.

Three tables, all derived from Python's unicodedata and the lists below:

- the characters that are left out: combining marks (the stress mark U+0301
  after a vowel, the accents of a decomposed letter), format characters (zero
  width space and joiners, direction marks, the byte order mark) and the
  spacing accents (the acute U+00B4, the modifier letters of the phonetic
  alphabet);
- a letter of the code page and the combining mark after it that the code
  page holds as one letter (И and the breve: Й; Е and the diaeresis: Ё);
- look-alikes: a letter with accents becomes its base letter (é e, ő o, ǖ u),
  a compatibility form its plain form (ﬁ fi, ½ 1/2, ² 2, full-width A A,
  mathematical bold A A), a Latin or Cyrillic letter without a decomposition
  the letter it is built on, named in its Unicode name (ø o, ł l, đ d, ı i,
  ʌ v, Ғ Г, Қ К), a few more letters by the lists below (ß ss, æ ae, þ th,
  the old Russian ѣ е), Greek letters their Latin transliteration (α a,
  θ th, ω o), and punctuation its nearest sign (‒ –, − -, ⁄ /, ′ ').

Every other character has no look-alike; Tovik writes a blank for it.

Run:  python3 maker/tools/gen_cp1251_fold.py [output path]
"""

import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "core", "cp1251_fold.inc")

# ---------------------------------------------------------------------------
# The code page itself: the bytes 0x80..0xFF; 0x98, which the code page leaves
# unassigned, stands for U+0098 in Tovik.


def cp1251_bytes():
    table = {chr(b): bytes([b]) for b in range(0x80)}
    for b in range(0x80, 0x100):
        try:
            ch = bytes([b]).decode("cp1251")
        except UnicodeDecodeError:
            ch = chr(b)
        table[ch] = bytes([b])
    return table


CP1251 = cp1251_bytes()

# ---------------------------------------------------------------------------
# Lists. Each value is a text of characters that code page 1251 holds.

# Greek letters: their usual Latin transliteration.
GREEK = {
    "α": "a", "β": "b", "γ": "g", "δ": "d", "ε": "e", "ζ": "z", "η": "e", "θ": "th",
    "ι": "i", "κ": "k", "λ": "l", "μ": "m", "ν": "n", "ξ": "x", "ο": "o", "π": "p",
    "ρ": "r", "σ": "s", "ς": "s", "τ": "t", "υ": "y", "φ": "ph", "χ": "ch", "ψ": "ps",
    "ω": "o",
    "Α": "A", "Β": "B", "Γ": "G", "Δ": "D", "Ε": "E", "Ζ": "Z", "Η": "E", "Θ": "Th",
    "Ι": "I", "Κ": "K", "Λ": "L", "Μ": "M", "Ν": "N", "Ξ": "X", "Ο": "O", "Π": "P",
    "Ρ": "R", "Σ": "S", "Τ": "T", "Υ": "Y", "Φ": "Ph", "Χ": "Ch", "Ψ": "Ps", "Ω": "O",
}

# Signs with a look-alike of their own (no decomposition leads to one).
SIGNS = {
    "\u2010": "-", "\u2012": "\u2013", "\u2015": "\u2014", "\u2016": "||", "\u2017": "_",
    "\u201B": "\u2018", "\u201F": "\u201C", "\u2032": "'", "\u2035": "'", "\u2043": "-",
    "\u2044": "/", "\u204E": "*", "\u2053": "~", "\u2023": "\u2022", "\u2027": "\u00B7",
    "\u2212": "-", "\u2215": "/", "\u2216": "\\", "\u2217": "*", "\u2219": "\u00B7",
    "\u2223": "|", "\u2236": ":", "\u223C": "~", "\u2264": "<=", "\u2265": ">=",
    "\u2190": "<-", "\u2192": "->", "\u2194": "<->", "\u21D0": "<=", "\u21D2": "=>",
    "\u21D4": "<=>", "\u22EF": "...", "\u25AA": "\u2022", "\u25CF": "\u2022",
    "\u25E6": "\u2022",
    "\u00D7": "x", "\u00F7": ":", "\u00A2": "c", "\u00A3": "L", "\u00A5": "Y",
    "\u20BD": "\u0420",
    # A Spanish question or exclamation opens with the sign upside down; the
    # closing one says it all.
    "\u00A1": "", "\u00BF": "",
    # Modifier letters that stand for an apostrophe, a prime or a quote.
    "\u02B9": "'", "\u02BA": '"', "\u02BB": "'", "\u02BC": "'", "\u02BD": "'",
}

# Latin letters whose Unicode name names no single base letter.
LATIN_WORDS = {
    "SHARP S": "ss", "ETH": "d", "THORN": "th", "ENG": "n", "KRA": "k", "SCHWA": "e",
    "EZH": "z", "ESH": "s", "YOGH": "z", "WYNN": "w", "ALPHA": "a", "GAMMA": "g",
    "IOTA": "i", "UPSILON": "u", "PHI": "f", "CHI": "x", "OMEGA": "o",
}
# Words before the base letter in a Latin letter's name ("TURNED V").
LATIN_SHAPES = {"TURNED", "REVERSED", "SCRIPT", "DOTLESS", "OPEN", "CLOSED", "BARRED",
                "LONG", "INSULAR", "BROKEN", "SIDEWAYS", "INVERTED", "STRETCHED",
                "AFRICAN", "SMALL", "CAPITAL", "LENIS", "HALF", "TAILLESS", "MIDDLE-WELSH"}
# Two letters that a ligature or a letter of its own joins.
LATIN_PAIRS = {"AE", "OE", "IJ", "AA", "AO", "AU", "AV", "AY", "OO", "UE", "DZ", "LJ",
               "NJ", "TZ", "VY", "TS", "LL"}

# Cyrillic letters whose name names no letter of the code page: the letter
# they are read as.
CYRILLIC_WORDS = {
    "YAT": "е", "FITA": "ф", "IZHITSA": "и", "SCHWA": "э", "SHHA": "х", "KSI": "кс",
    "PSI": "пс", "OMEGA": "о", "LITTLE YUS": "я", "BIG YUS": "у", "UK": "у",
}
CYRILLIC_SHAPES = {"BARRED", "STRAIGHT", "REVERSED", "CLOSED", "ROUND", "BROAD", "KOMI",
                   "ABKHASIAN", "SEMISOFT"}

# The names of the Cyrillic letters of the code page ("GHE": г).
CYRILLIC_NAMES = {}
for ch in CP1251:
    name = unicodedata.name(ch, "")
    m = re.match(r"CYRILLIC SMALL LETTER (.+)$", name)
    if m:
        CYRILLIC_NAMES[m.group(1)] = ch

# ---------------------------------------------------------------------------


def is_mark(ch):
    return unicodedata.category(ch) in ("Mn", "Me")


def dropped(ch):
    """Left out: marks, format characters, spacing accents with no look-alike."""
    cat = unicodedata.category(ch)
    if cat in ("Mn", "Me", "Cf"):
        return True
    if cat == "Sk" and not visible(fold_by_decomposition(ch)):
        return True
    # The modifier letters of the phonetic alphabet (stress, length).
    if cat == "Lm" and 0x2B0 <= ord(ch) <= 0x2FF and unicodedata.decomposition(ch) == "":
        return True
    return False


def visible(text):
    return text is not None and text.strip() != ""


def with_case(letters, small):
    """Small letters, or a capital followed by small ones ("Th", "Ae")."""
    return letters.lower() if small else letters.capitalize()


def fold_by_name(ch):
    name = unicodedata.name(ch, "")
    m = re.match(r"LATIN (SMALL|CAPITAL) (?:LETTER|LIGATURE) (.+)$", name)
    small_capital = re.match(r"LATIN LETTER SMALL CAPITAL (.+)$", name)
    if m or small_capital:
        small = small_capital is not None or m.group(1) == "SMALL"
        rest = (small_capital or m).group(1 if small_capital else 2).split(" WITH ")[0]
        if rest in LATIN_WORDS:
            return with_case(LATIN_WORDS[rest], small)
        words = rest.split()
        while len(words) > 1 and words[0] in LATIN_SHAPES:
            words = words[1:]
        if len(words) == 1 and (len(words[0]) == 1 or words[0] in LATIN_PAIRS):
            return with_case(words[0], small)
        if len(words) == 1 and words[0] in LATIN_WORDS:
            return with_case(LATIN_WORDS[words[0]], small)
        return None
    m = re.match(r"CYRILLIC (SMALL|CAPITAL) LETTER (.+)$", name)
    if m:
        small = m.group(1) == "SMALL"
        rest = m.group(2).split(" WITH ")[0]
        for candidate in (rest, " ".join(w for w in rest.split() if w not in CYRILLIC_SHAPES)):
            if candidate in CYRILLIC_NAMES:
                letter = CYRILLIC_NAMES[candidate]
                return letter if small else letter.upper()
            if candidate in CYRILLIC_WORDS:
                letters = CYRILLIC_WORDS[candidate]
                return letters if small else letters.capitalize()
        return None
    m = re.match(r"GREEK (SMALL|CAPITAL) LETTER (\w+)", name)
    if m:
        if m.group(2) == "FINAL":
            return GREEK["ς"]
        try:
            return GREEK.get(unicodedata.lookup("GREEK %s LETTER %s" % m.groups()))
        except KeyError:
            return None
    return None


def fold_by_decomposition(ch):
    decomposed = unicodedata.normalize("NFKD", ch)
    if decomposed == ch:
        return None
    out = ""
    for part in decomposed:
        if part in CP1251:
            out += part
        elif is_mark(part):
            continue
        else:
            folded = fold(part)
            out += folded if folded is not None else " "
    return out


FOLDED = {}


def fold(ch):
    """The look-alike text of a character outside the code page, or None."""
    if ch in FOLDED:
        return FOLDED[ch]
    result = None
    if ch in SIGNS:
        result = SIGNS[ch]
    elif ch in GREEK:
        result = GREEK[ch]
    else:
        by_decomposition = fold_by_decomposition(ch)
        if visible(by_decomposition):
            result = by_decomposition
        else:
            result = fold_by_name(ch)
    FOLDED[ch] = result
    return result


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT

    drops = []
    look_alikes = []
    for u in range(0x80, 0x110000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        ch = chr(u)
        if ch in CP1251 or unicodedata.category(ch) in ("Cn", "Co"):
            continue
        if ch in SIGNS:
            look_alikes.append((u, SIGNS[ch]))
            continue
        if dropped(ch):
            drops.append(u)
            continue
        text = fold(ch)
        if text is not None:
            assert all(c in CP1251 for c in text), (hex(u), text)
            look_alikes.append((u, text))

    ranges = []
    for u in drops:
        if ranges and ranges[-1][1] == u - 1:
            ranges[-1][1] = u
        else:
            ranges.append([u, u])

    compositions = []
    for ch in CP1251:
        d = unicodedata.normalize("NFD", ch)
        if len(d) == 2 and d[0] in CP1251 and is_mark(d[1]):
            compositions.append((CP1251[d[0]][0], ord(d[1]), CP1251[ch][0]))
    compositions.sort()

    # What must hold.
    table = dict(look_alikes)
    dropped_set = set(drops)
    for u, t in [(0xE9, "e"), (0xEF, "i"), (0xE7, "c"), (0xBD, "1/2"), (0xDF, "ss"),
                 (0xF8, "o"), (0x142, "l"), (0x3B1, "a"), (0x3B8, "th"), (0x1F00, "a"),
                 (0x463, "е"), (0x492, "Г"), (0x259, "e"), (0x28C, "v"), (0xFB01, "fi"),
                 (0x2212, "-"), (0x1D400, "A"), (0xFF21, "A"), (0x2460, "1")]:
        assert table.get(u) == t, (hex(u), table.get(u), t)
    for u in (0x301, 0x306, 0x308, 0xB4, 0x200B, 0x200D, 0xFEFF, 0x2C8, 0xFE0F):
        assert u in dropped_set, hex(u)
    for u in (0x4E00, 0x5D0, 0x1F600, 0xFFFD):
        assert u not in table and u not in dropped_set, hex(u)
    assert (CP1251["И"][0], 0x306, CP1251["Й"][0]) in compositions
    assert (CP1251["е"][0], 0x308, CP1251["ё"][0]) in compositions

    def literal(text):
        out = '"'
        for b in text.encode("cp1251") if text else b"":
            if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
                out += chr(b)
            else:
                out += "\\%03o" % b
        return out + '"'

    lines = []
    lines.append("// Generated by tools/gen_cp1251_fold.py from the Unicode %s character data;"
                 % unicodedata.unidata_version)
    lines.append("// do not edit.")
    lines.append("")
    lines.append("// Left out: combining marks, format characters, spacing accents (first, last).")
    lines.append("constexpr TCodeRange kDroppedCharacters[] = {")
    for i in range(0, len(ranges), 4):
        lines.append("    " + " ".join("{0x%04X, 0x%04X}," % (a, b) for a, b in ranges[i:i + 4]))
    lines.append("};")
    lines.append("")
    lines.append("// A letter of the code page and the combining mark after it: the one letter")
    lines.append("// of the code page they make.")
    lines.append("constexpr TComposition kCompositions[] = {")
    for base, mark, letter in compositions:
        lines.append("    {0x%02X, 0x%04X, 0x%02X}," % (base, mark, letter))
    lines.append("};")
    lines.append("")
    lines.append("// Look-alikes in code page 1251, by character.")
    lines.append("constexpr TLookAlike kLookAlikes[] = {")
    row = []
    for u, t in sorted(look_alikes):
        row.append("{0x%04X, %s}," % (u, literal(t)))
        if len(row) == 5:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("};")
    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d dropped ranges, %d compositions, %d look-alikes"
          % (out_path, len(ranges), len(compositions), len(look_alikes)))


if __name__ == "__main__":
    main()
