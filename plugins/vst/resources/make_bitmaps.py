#!/usr/bin/env python3
"""Draws the plug-in editors' bitmaps as PNG files (panel, slider track and
handle, stream switch, Select/Clear/Reload buttons) and writes them as
built-in resources ('PICT' by resource number) into
plugins/vst/resources/EditorBitmaps.cpp; the Audio Unit view uses the same
drawings under its own names (plugins/au/resources/ViewImages.cpp). Run it
again after changing a drawing."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

WIDTH, HEIGHT = 302, 237

# A 5 x 7 capital font, enough for the labels.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def fill(self, left, top, right, bottom, c):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, c)

    def frame(self, left, top, right, bottom, c):
        for x in range(left, right):
            self.put(x, top, c)
            self.put(x, bottom - 1, c)
        for y in range(top, bottom):
            self.put(left, y, c)
            self.put(right - 1, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(bytes(max(0, min(255, int(v))) for v in self.px[y * self.w + x]))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def text_width(s, scale=1):
    return len(s) * 6 * scale - scale


PANEL = (174, 184, 186, 255)  # the version label sits on this colour
DARK = (40, 44, 50, 255)
INK = (30, 30, 34, 255)


def background(title):
    c = Canvas(WIDTH, HEIGHT, PANEL)
    c.frame(0, 0, WIDTH, HEIGHT, (120, 128, 132, 255))
    c.fill(0, 0, WIDTH, 40, DARK)
    c.text((WIDTH - text_width(title, 2)) // 2, 13, title, (120, 230, 230, 255), 2)
    # The screen behind the name, headroom and voice displays.
    c.fill(70, 95, 288, 205, (60, 66, 70, 255))
    c.frame(70, 95, 288, 205, (30, 32, 36, 255))
    c.text(78, 84, "FILE", INK)
    c.text(14, 134, "HEADROOM", INK)
    c.text(24, 160, "VOICES", INK)
    c.text(24, 187, "STREAM", INK)
    return c.png()


def slider_track():
    c = Canvas(159, 16, (0, 0, 0, 0))
    c.fill(2, 6, 157, 10, (20, 22, 24, 255))
    c.frame(1, 5, 158, 11, (110, 116, 120, 255))
    for x in range(6, 154, 12):
        c.fill(x, 2, x + 1, 4, (90, 96, 100, 255))
        c.fill(x, 12, x + 1, 14, (90, 96, 100, 255))
    return c.png()


def slider_handle():
    c = Canvas(12, 14, (0, 0, 0, 0))
    c.fill(0, 0, 12, 14, (210, 214, 218, 255))
    c.frame(0, 0, 12, 14, (60, 64, 68, 255))
    c.fill(5, 2, 7, 12, (200, 40, 40, 255))
    return c.png()


def switch():
    """Two 20 x 20 frames stacked: off, then on."""
    c = Canvas(20, 40, (0, 0, 0, 0))
    for top, lamp in ((0, (70, 40, 40, 255)), (20, (60, 240, 80, 255))):
        c.fill(0, top, 20, top + 20, (90, 96, 100, 255))
        c.frame(0, top, 20, top + 20, (30, 32, 36, 255))
        c.fill(5, top + 5, 15, top + 15, lamp)
    return c.png()


def button(label):
    """Two 54 x 24 frames stacked: at rest, then pressed."""
    c = Canvas(54, 48, (0, 0, 0, 0))
    for top, face, ink in ((0, (224, 226, 228, 255), INK), (24, (90, 96, 100, 255), (250, 250, 250, 255))):
        c.fill(0, top, 54, top + 24, face)
        c.frame(0, top, 54, top + 24, (50, 54, 58, 255))
        c.text((54 - text_width(label)) // 2, top + 9, label, ink)
    return c.png()


def write(path, header, function, resources):
    out = ["// Generated by plugins/vst/resources/make_bitmaps.py: do not edit.", header, "#include \"%s\"" % function[0],
           "", "#include \"platform/carbon/Resources.h\"", "", "namespace {", ""]
    for symbol, kind, rid, name, data in resources:
        out.append("const unsigned char %s[] = {" % symbol)
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
        out.append("};")
    out += ["", "const BuiltInResource kImages[] = {"]
    for symbol, kind, rid, name, data in resources:
        out.append('    {FourCC("%s"), %d, "%s", %s, static_cast<SInt32>(sizeof(%s))},' % (kind, rid, name, symbol, symbol))
    out += ["};", "", "}  // namespace", "", "const BuiltInResource* %s(std::size_t* count) {" % function[1],
            "    *count = sizeof kImages / sizeof kImages[0];", "    return kImages;", "}", ""]
    with open(os.path.join(ROOT, path), "w") as f:
        f.write("\n".join(out))


def main():
    bg, track, handle, sw = background("DORVU VST"), slider_track(), slider_handle(), switch()
    select, clear, reload = button("SELECT"), button("CLEAR"), button("RELOAD")
    write("plugins/vst/resources/EditorBitmaps.cpp",
          "// The editors' bitmaps (PNG) by resource number; 201 is the Audio Unit view's background.",
          ("plugins/vst/resources/EditorBitmaps.h", "EditorBitmaps"),
          [("kBackground", "PICT", 200, "Background", bg), ("kSliderTrack", "PICT", 136, "Slider", track),
           ("kSliderHandle", "PICT", 137, "Slider Handle", handle), ("kStream", "PICT", 130, "Stream", sw),
           ("kSelect", "PICT", 131, "Select", select), ("kClear", "PICT", 129, "Clear", clear),
           ("kReload", "PICT", 133, "Reload", reload),
           ("kViewBackground", "PICT", 201, "AU Background", background("DORVU AU"))])


if __name__ == "__main__":
    main()
