#!/usr/bin/python3
"""Cuts DejaVu Sans down to the characters the pages draw and writes it as C++ source.

Run from the repository's top, where Debian's fonts-dejavu-core and python3-fonttools are
installed:  /usr/bin/python3 fonts/make-page-font.py
It writes src/output/page_font.cpp: the subset, compressed as a PDF's FlateDecode stream
holds it, its glyphs' widths for the codes of WinAnsiEncoding, and the metrics a PDF's font
descriptor names. Nothing is looked for at run time, so every machine writes the same bytes.
"""

import io
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUTPUT = "src/output/page_font.cpp"

# The characters of WinAnsiEncoding (Windows-1252) from the space on: printable ASCII, the
# typographic marks of 0x80-0x9F and Latin-1.
codes = [c for c in range(32, 256) if c != 0x7F]
characters = {}
for code in codes:
    try:
        characters[code] = ord(bytes([code]).decode("cp1252"))
    except UnicodeDecodeError:
        pass

options = subset.Options()
options.hinting = False
options.layout_features = []
options.name_IDs = ["*"]
options.notdef_outline = True
options.recalc_timestamp = False
options.drop_tables += ["FFTM"]  # FontForge's own timestamps, which no reader needs.
font = TTFont(SOURCE)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=sorted(characters.values()))
subsetter.subset(font)
cut = io.BytesIO()
font.save(cut)
data = cut.getvalue()

font = TTFont(io.BytesIO(data))
em = font["head"].unitsPerEm
def thousandths(units):
    return round(units * 1000 / em)
cmap = font.getBestCmap()
widths = []
for code in range(32, 256):
    glyph = cmap.get(characters.get(code, -1))
    widths.append(thousandths(font["hmtx"][glyph][0]) if glyph else 0)
head = font["head"]
os2 = font["OS/2"]
compressed = zlib.compress(data, 9)

lines = []
lines.append("#include \"output/page_font.h\"")
lines.append("")
lines.append("// Made by fonts/make-page-font.py from Debian's DejaVu Sans " +
             font["name"].getDebugName(5).replace("Version ", "") + " (fonts/LICENSE):")
lines.append("// made again, not edited.")
lines.append("")
lines.append("const unsigned char pageFontFile[] = {")
for at in range(0, len(compressed), 16):
    lines.append("    " + ", ".join("0x%02X" % b for b in compressed[at:at + 16]) + ",")
lines.append("};")
lines.append("const std::size_t pageFontFileBytes = sizeof pageFontFile;")
lines.append("const std::size_t pageFontLength = %d;" % len(data))
lines.append("")
lines.append("const unsigned short pageFontWidths[224] = {")
for at in range(0, len(widths), 16):
    lines.append("    " + ", ".join(str(w) for w in widths[at:at + 16]) + ",")
lines.append("};")
lines.append("")
lines.append("const PageFontMetrics pageFontMetrics = {%d, %d, %d, {%d, %d, %d, %d}};" % (
    thousandths(os2.sTypoAscender), thousandths(os2.sTypoDescender),
    thousandths(font["glyf"][cmap[ord("H")]].yMax), thousandths(head.xMin), thousandths(head.yMin),
    thousandths(head.xMax), thousandths(head.yMax)))
open(OUTPUT, "w").write("\n".join(lines) + "\n")
print("%s: %d bytes of font, %d compressed" % (OUTPUT, len(data), len(compressed)))
