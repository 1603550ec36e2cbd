#!/usr/bin/python3
"""Cuts the window's Song-style face from Noto Serif CJK SC: exactly the
glyphs of the program's own texts, under a family name of its own.

The texts are every string of the window's design (ui/Unit1.ui) and of its
commands (ui/Unit1.cpp, calculate/Calculate.cpp), both languages, plus what the
fields accept. The result is a modified version under the SIL Open Font
License 1.1, so it takes another family name and ships with the licence
(fonts/OFL.txt).

Needs Debian's python3-fonttools and fonts-noto-cjk. Run from anywhere;
writes into fonts/ beside this script. The outputs are committed, so a
build never runs this; run it again when a text of the program changes
(the window tests fail until then).
"""
import os
import re
import xml.etree.ElementTree as ET

from fontTools import subset
from fontTools.ttLib import TTCollection

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
LICENCE_SOURCE = "/usr/share/doc/fonts-noto-cjk/copyright"
SC = 2  # the Simplified Chinese face in the collection
FAMILY = "LinkBudget Serif SC"
POSTSCRIPT = "LinkBudgetSerifSC-Regular"
OUTPUT = os.path.join(HERE, "fonts", POSTSCRIPT + ".otf")
ACCEPTED = "0123456789.-"


def program_texts():
    texts = [ACCEPTED]
    for element in ET.parse(os.path.join(ROOT, "ui", "Unit1.ui")).iter("string"):
        texts.append(element.text or "")
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for name in ("Unit1.cpp", "Calculate.cpp"):
        with open(os.path.join(ROOT, "ui", name), encoding="utf-8") as f:
            texts.extend(literal.findall(f.read()))
    return texts


def rename(font):
    names = font["name"]
    version = names.getDebugName(5)
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    for name_id, value in ((1, FAMILY), (2, "Regular"), (4, FAMILY),
                           (6, POSTSCRIPT),
                           (3, POSTSCRIPT + ";subset of Noto Serif CJK SC"),
                           (5, version)):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    cff.fontNames = [POSTSCRIPT]
    top.FamilyName = FAMILY
    top.FullName = FAMILY
    if hasattr(top, "FontName"):
        top.FontName = POSTSCRIPT


def write_licence():
    with open(LICENCE_SOURCE, encoding="utf-8") as f:
        text = f.read()
    body = text.split("License: SIL-1.1\n", 2)[2].split("\nLicense:")[0]
    lines = [line[1:] if line.startswith(" ") else line for line in body.splitlines()]
    lines = ["" if line == "." else line for line in lines]
    header = (
        "LinkBudgetSerifSC-Regular.otf is a modified version of Noto Serif CJK SC\n"
        "(a subset with another family name, as the licence below asks).\n"
        "Noto Serif CJK: Copyright 2017-2022 Adobe (http://www.adobe.com/).\n\n")
    with open(os.path.join(HERE, "fonts", "OFL.txt"), "w", encoding="utf-8") as f:
        f.write(header + "\n".join(lines).strip() + "\n")


def main():
    characters = sorted({c for text in program_texts() for c in text if c >= " "})
    font = TTCollection(SOURCE).fonts[SC]
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False  # the same bytes every time
    options.drop_tables += ["BASE", "VORG", "vhea", "vmtx"]
    options.desubroutinize = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters])
    subsetter.subset(font)
    rename(font)
    font.recalcTimestamp = False  # the same bytes every time
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    font.save(OUTPUT)
    write_licence()
    print("%d characters, %d glyphs, %d bytes: %s" % (
        len(characters), len(font.getGlyphOrder()), os.path.getsize(OUTPUT),
        "".join(c for c in characters if ord(c) > 127)))


if __name__ == "__main__":
    main()
