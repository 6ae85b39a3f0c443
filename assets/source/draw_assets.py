#!/usr/bin/python3
"""Draws the interface pictures of the asset folder.

Every picture is drawn here from simple shapes at four times its size and reduced, which gives
soft, clean alpha edges (icons are also used as white silhouettes). Run scripts/make-assets.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = os.path.join(ROOT, "fonts", "interface.otf")
S = 4  # supersampling factor

ORANGE = (255, 117, 30, 255)
CREAM = (255, 211, 166, 255)
GREEN = (86, 166, 41, 255)
PALE_GREEN = (169, 235, 129, 255)
INK = (28, 30, 35, 255)
WHITE = (255, 255, 255, 255)
LIGHT = (226, 230, 242, 255)
GREY = (175, 181, 193, 255)
SHADOW = (0, 0, 0, 40)


class Canvas:
    """A supersampled drawing surface measured in output pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def _box(self, x, y, w, h):
        return [x * S, y * S, (x + w) * S - 1, (y + h) * S - 1]

    def rrect(self, x, y, w, h, r, fill, outline=None, width=0):
        self.d.rounded_rectangle(self._box(x, y, w, h), radius=r * S, fill=fill,
                                 outline=outline, width=int(width * S))

    def ellipse(self, x, y, w, h, fill, outline=None, width=0):
        self.d.ellipse(self._box(x, y, w, h), fill=fill, outline=outline, width=int(width * S))

    def poly(self, points, fill):
        self.d.polygon([(px * S, py * S) for px, py in points], fill=fill)

    def line(self, points, fill, width):
        pts = [(px * S, py * S) for px, py in points]
        self.d.line(pts, fill=fill, width=int(width * S), joint="curve")
        r = width * S / 2
        for px, py in (pts[0], pts[-1]):
            self.d.ellipse([px - r, py - r, px + r, py + r], fill=fill)

    def text(self, cx, cy, value, size, fill):
        font = ImageFont.truetype(FONT, int(size * S))
        self.d.text((cx * S, cy * S), value, font=font, fill=fill, anchor="mm")

    def save(self, rel):
        out = self.img.resize((self.w, self.h), Image.LANCZOS)
        path = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        out.save(path, optimize=True)


# ---------------------------------------------------------------- icons (64 x 64, coloured)

def badge(rel, letter, color, ink=WHITE):
    c = Canvas(64, 64)
    c.ellipse(4, 6, 56, 56, SHADOW)
    c.ellipse(4, 3, 56, 56, color)
    c.text(32, 32, letter, 30 if len(letter) == 1 else 22, ink)
    c.save(rel)


def play(rel):
    c = Canvas(64, 64)
    c.poly([(18, 10), (54, 32), (18, 54)], ORANGE)
    c.save(rel)


def skip(rel, direction, bar, double):
    c = Canvas(64, 64)
    def tri(x0):
        if direction > 0:
            c.poly([(x0, 14), (x0 + 22, 32), (x0, 50)], ORANGE)
        else:
            c.poly([(x0 + 22, 14), (x0, 32), (x0 + 22, 50)], ORANGE)
    if double:
        tri(12 if direction > 0 else 30)
        tri(30 if direction > 0 else 12)
    else:
        tri(20)
    if bar:
        c.rrect(50 if direction > 0 else 6, 14, 8, 36, 3, ORANGE)
    c.save(rel)


def gear(rel):
    c = Canvas(64, 64)
    for k in range(8):
        a = k * math.pi / 4
        cx, cy = 32 + 21 * math.cos(a), 32 + 21 * math.sin(a)
        pts = []
        for dx, dy in ((-5, -6), (5, -6), (5, 6), (-5, 6)):
            pts.append((cx + dx * math.cos(a) - dy * math.sin(a) * 0.0 - dy * math.sin(a),
                        cy + dx * math.sin(a) + dy * math.cos(a)))
        c.poly(pts, ORANGE)
    c.ellipse(12, 12, 40, 40, ORANGE)
    c.ellipse(24, 24, 16, 16, (0, 0, 0, 0))
    c.save(rel)


def film(rel):
    c = Canvas(64, 64)
    c.rrect(8, 10, 48, 44, 8, ORANGE)
    for k in range(4):
        c.rrect(12 + k * 11, 13, 6, 5, 1, (0, 0, 0, 0))
        c.rrect(12 + k * 11, 46, 6, 5, 1, (0, 0, 0, 0))
    c.rrect(14, 21, 16, 22, 3, CREAM)
    c.rrect(34, 21, 16, 22, 3, CREAM)
    c.save(rel)


def music(rel):
    c = Canvas(64, 64)
    c.ellipse(10, 38, 18, 14, ORANGE)
    c.ellipse(36, 32, 18, 14, ORANGE)
    c.line([(26, 44), (26, 12), (52, 6), (52, 38)], ORANGE, 5)
    c.line([(26, 18), (52, 12)], ORANGE, 7)
    c.save(rel)


def coin(rel):
    c = Canvas(64, 64)
    c.ellipse(6, 8, 52, 52, (214, 150, 20, 255))
    c.ellipse(6, 5, 52, 52, (255, 196, 46, 255))
    c.ellipse(14, 13, 36, 36, (255, 221, 112, 255))
    c.text(32, 31, "T", 24, (214, 150, 20, 255))
    c.save(rel)


def pencil(rel, color=ORANGE):
    c = Canvas(64, 64)
    c.line([(14, 50), (46, 18)], color, 12)
    c.poly([(8, 56), (10, 44), (20, 54)], INK)
    c.line([(44, 20), (50, 14)], CREAM, 12)
    c.save(rel)


def pen(rel):
    c = Canvas(64, 64)
    c.line([(16, 48), (48, 16)], ORANGE, 10)
    c.poly([(10, 54), (13, 43), (21, 51)], INK)
    c.ellipse(40, 8, 16, 16, GREEN)
    c.save(rel)


def brush(rel):
    c = Canvas(64, 64)
    c.line([(30, 34), (52, 12)], (170, 110, 60, 255), 7)
    c.rrect(22, 30, 14, 12, 3, GREY)
    c.poly([(12, 56), (20, 38), (32, 46), (26, 54)], ORANGE)
    c.save(rel)


def eraser(rel):
    c = Canvas(64, 64)
    c.poly([(8, 42), (32, 18), (56, 30), (32, 54)], (255, 150, 170, 255))
    c.poly([(8, 42), (20, 30), (44, 42), (32, 54)], WHITE)
    c.line([(8, 42), (20, 30), (44, 42), (32, 54), (8, 42)], (200, 90, 120, 255), 3)
    c.save(rel)


def page(c, x, y, color=WHITE):
    c.rrect(x, y, 34, 42, 6, ORANGE)
    c.rrect(x + 3, y + 3, 28, 36, 4, color)


def frame_new(rel):
    c = Canvas(64, 64)
    page(c, 10, 10)
    c.ellipse(34, 34, 26, 26, GREEN)
    c.rrect(45, 39, 4, 16, 2, WHITE)
    c.rrect(39, 45, 16, 4, 2, WHITE)
    c.save(rel)


def frame_erase(rel):
    c = Canvas(64, 64)
    page(c, 10, 10)
    c.ellipse(34, 34, 26, 26, (218, 47, 57, 255))
    c.line([(42, 42), (52, 52)], WHITE, 4)
    c.line([(52, 42), (42, 52)], WHITE, 4)
    c.save(rel)


def frame_copy(rel):
    c = Canvas(64, 64)
    page(c, 8, 6, CREAM)
    page(c, 22, 16)
    c.save(rel)


def frame_paste(rel):
    c = Canvas(64, 64)
    c.rrect(12, 10, 40, 48, 7, (170, 110, 60, 255))
    c.rrect(22, 6, 20, 10, 4, GREY)
    c.rrect(17, 18, 30, 34, 4, WHITE)
    c.line([(23, 28), (41, 28)], ORANGE, 3)
    c.line([(23, 36), (41, 36)], ORANGE, 3)
    c.line([(23, 44), (35, 44)], ORANGE, 3)
    c.save(rel)


def popout_bg(rel):
    c = Canvas(310, 80)
    c.rrect(0, 4, 310, 76, 26, SHADOW)
    c.rrect(0, 0, 310, 74, 26, ORANGE)
    c.rrect(3, 3, 304, 68, 23, (255, 140, 60, 255))
    c.save(rel)


# ---------------------------------------------------------------- buttons

def round_button(rel, size, color, draw_symbol):
    c = Canvas(size, size)
    c.ellipse(2, 5, size - 4, size - 5, SHADOW)
    c.ellipse(2, 2, size - 4, size - 5, WHITE)
    c.ellipse(5, 5, size - 10, size - 11, color)
    draw_symbol(c, size)
    c.save(rel)


def arrow_left(c, size):
    m = size / 2
    c.line([(m + 9, m - 1), (m - 9, m - 1)], WHITE, 6)
    c.line([(m - 10, m - 1), (m - 1, m - 10)], WHITE, 6)
    c.line([(m - 10, m - 1), (m - 1, m + 8)], WHITE, 6)


def tile_button(rel, w, h, fill, symbol):
    c = Canvas(w, h)
    c.rrect(2, 5, w - 4, h - 5, 14, SHADOW)
    c.rrect(2, 2, w - 4, h - 6, 14, WHITE)
    c.rrect(5, 5, w - 10, h - 12, 11, fill)
    symbol(c, w, h)
    c.save(rel)


def curved_arrow(c, w, h, mirror, color):
    cx, cy, r = w / 2, h / 2 + 3, 12
    pts = []
    for k in range(0, 181, 15):
        a = math.radians(180 + k)
        x = cx + r * math.cos(a)
        pts.append((2 * cx - x if mirror else x, cy + r * math.sin(a) * 0.9))
    c.line(pts, color, 5)
    ex, ey = pts[0]
    d = 1 if not mirror else -1
    c.poly([(ex - 7 * d, ey - 2), (ex + 7 * d, ey - 2), (ex, ey + 8)], color)


def layer_symbol(letter, color):
    def draw(c, w, h):
        c.text(w / 2, h / 2 - 3, letter, 26, color)
    return draw


def menu_symbol(close):
    def draw(c, size):
        m = size / 2
        if close:
            c.line([(m - 9, m - 10), (m + 9, m + 8)], WHITE, 6)
            c.line([(m + 9, m - 10), (m - 9, m + 8)], WHITE, 6)
        else:
            for dy in (-10, -1, 8):
                c.line([(m - 11, m + dy), (m + 11, m + dy)], WHITE, 5)
    return draw


def folder(rel, plus):
    c = Canvas(68, 68)
    c.rrect(6, 14, 24, 14, 5, (230, 150, 40, 255))
    c.rrect(6, 20, 56, 40, 8, (0, 0, 0, 40))
    c.rrect(6, 18, 56, 40, 8, (255, 183, 60, 255))
    c.rrect(6, 26, 56, 32, 8, (255, 204, 102, 255))
    if plus:
        c.ellipse(36, 34, 28, 28, GREEN)
        c.rrect(48, 40, 4, 16, 2, WHITE)
        c.rrect(42, 46, 16, 4, 2, WHITE)
    c.save(rel)


def seek_bar(rel):
    c = Canvas(540, 30)
    c.rrect(0, 9, 540, 14, 7, (0, 0, 0, 30))
    c.rrect(0, 7, 540, 14, 7, CREAM)
    for k in range(1, 18):
        c.rrect(k * 30, 11, 2, 6, 1, (255, 170, 110, 255))
    c.save(rel)


def seek_handle(rel):
    c = Canvas(16, 40)
    c.rrect(1, 2, 14, 38, 7, SHADOW)
    c.rrect(1, 0, 14, 37, 7, WHITE)
    c.rrect(4, 3, 8, 31, 4, ORANGE)
    c.save(rel)


# ---------------------------------------------------------------- background, frog, logos

def grid_background(rel):
    img = Image.new("RGBA", (1280, 720), (248, 246, 241, 255))
    d = ImageDraw.Draw(img)
    for x in range(0, 1280, 32):
        d.line([(x, 0), (x, 719)], fill=(234, 231, 224, 255), width=1)
    for y in range(0, 720, 32):
        d.line([(0, y), (1279, y)], fill=(234, 231, 224, 255), width=1)
    for x in range(0, 1280, 128):
        d.line([(x, 0), (x, 719)], fill=(224, 220, 210, 255), width=2)
    for y in range(0, 720, 128):
        d.line([(0, y), (1279, y)], fill=(224, 220, 210, 255), width=2)
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)


def frog(c, x, y, scale, phase):
    """A round green frog; phase 0..1 is the height of its hop."""
    body = (96, 186, 70, 255)
    dark = (62, 140, 48, 255)
    s = scale
    hop = math.sin(phase * math.pi) * 10 * s
    stretch = 1 + 0.12 * math.sin(phase * math.pi)
    by = y + 30 * s - hop
    c.ellipse(x + 6 * s, y + 56 * s, 52 * s, 6 * s, (0, 0, 0, int(50 - 30 * math.sin(phase * math.pi))))
    c.ellipse(x + 8 * s, by + 4 * s, 16 * s, 26 * s / stretch, dark)
    c.ellipse(x + 40 * s, by + 4 * s, 16 * s, 26 * s / stretch, dark)
    c.ellipse(x + 10 * s, by - 8 * s * stretch, 44 * s, 34 * s * stretch, body)
    c.ellipse(x + 16 * s, by + 2 * s, 32 * s, 16 * s, (180, 230, 150, 255))
    for ex in (14, 36):
        c.ellipse(x + ex * s, by - 18 * s * stretch, 14 * s, 14 * s, body)
        c.ellipse(x + (ex + 3) * s, by - 15 * s * stretch, 8 * s, 8 * s, WHITE)
        c.ellipse(x + (ex + 5) * s, by - 13 * s * stretch, 4 * s, 4 * s, INK)
    c.line([(x + 26 * s, by + 2 * s), (x + 32 * s, by + 5 * s), (x + 38 * s, by + 2 * s)], INK, 1.6 * s)


def loading_frames():
    for k in range(8):
        c = Canvas(64, 64)
        frog(c, 0, 0, 1.0, k / 8.0)
        c.save(f"ui/loading/frog{k}.png")


def title_logo(rel):
    c = Canvas(640, 218)
    c.rrect(40, 30, 560, 170, 60, (0, 0, 0, 35))
    c.rrect(40, 20, 560, 170, 60, WHITE)
    c.rrect(50, 30, 540, 150, 52, CREAM)
    for k in range(3):
        c.rrect(66 + k * 14, 52 - k * 6, 86, 108, 14, [ORANGE, (255, 150, 70, 255), WHITE][k])
    frog(c, 80, 56, 1.05, 0.6)
    c.text(390, 88, "Tamberlino", 64, ORANGE)
    c.text(390, 142, "Studio", 40, GREEN)
    c.save(rel)


def gallery_art(rel):
    c = Canvas(351, 137)
    c.rrect(0, 0, 351, 137, 24, (255, 255, 255, 60))
    for k, color in enumerate([(255, 150, 70, 255), CREAM, PALE_GREEN]):
        c.rrect(30 + k * 80, 24 + (k % 2) * 8, 70, 88, 12, WHITE)
        c.rrect(36 + k * 80, 30 + (k % 2) * 8, 58, 62, 8, color)
    frog(c, 262, 36, 1.2, 0.3)
    c.save(rel)


def main():
    os.chdir(ROOT)
    badge("ui/icons/ButtonAText.png", "A", ORANGE)
    badge("ui/icons/ButtonBText.png", "B", ORANGE)
    badge("ui/icons/ButtonYText.png", "Y", ORANGE)
    badge("ui/icons/ButtonZLText.png", "ZL", ORANGE)
    # Shown on the red Delete pill: a white disc with red letters stands out from the red body.
    badge("ui/icons/ButtonZRText.png", "ZR", WHITE, (218, 47, 57, 255))
    badge("ui/icons/ButtonAGalleryText.png", "A", GREEN)
    badge("ui/icons/ButtonBGalleryText.png", "B", GREEN)
    badge("ui/icons/ButtonXGalleryText.png", "X", GREEN)
    badge("ui/icons/ButtonYGalleryText.png", "Y", GREEN)
    play("ui/icons/Play.png")
    skip("ui/icons/SkipFirst.png", -1, True, False)
    skip("ui/icons/SkipPrev.png", -1, False, True)
    skip("ui/icons/SkipNext.png", 1, False, False)
    skip("ui/icons/SkipLast.png", 1, True, False)
    gear("ui/icons/CanvasMenu_ConfigToggle.png")
    film("ui/icons/CanvasMenu_FrameToggle.png")
    music("ui/icons/CanvasMenu_MusicToggle.png")
    popout_bg("ui/icons/CanvasMenu_PopoutBg.png")
    coin("ui/icons/Coin.png")
    pencil("ui/icons/Edit.png")
    pen("ui/icons/PenTool.png")
    brush("ui/icons/PaintTool.png")
    eraser("ui/icons/EraserTool_HQ.png")
    frame_new("ui/icons/FrameNew.png")
    frame_erase("ui/icons/FrameErase.png")
    frame_copy("ui/icons/FrameCopy.png")
    frame_paste("ui/icons/FramePaste.png")

    round_button("ui/BackButton.png", 65, ORANGE, arrow_left)
    round_button("ui/BackButton_Gallery.png", 65, GREEN, arrow_left)
    round_button("ui/CanvasMenuButton.png", 64, ORANGE, menu_symbol(False))
    round_button("ui/CanvasMenuButton_Close.png", 64, (218, 47, 57, 255), menu_symbol(True))
    for i, letter in enumerate("ABCD"):
        tile_button(f"ui/CanvasLayerButton{letter}_Active.png", 72, 54, PALE_GREEN, layer_symbol(letter, GREEN))
        tile_button(f"ui/CanvasLayerButton{letter}_Inactive.png", 72, 54, CREAM, layer_symbol(letter, ORANGE))
    for name, mirror in (("Undo", False), ("Redo", True)):
        tile_button(f"ui/Canvas{name}Button_Active.png", 68, 54, CREAM,
                    lambda c, w, h, m=mirror: curved_arrow(c, w, h, m, ORANGE))
        tile_button(f"ui/Canvas{name}Button_Inactive.png", 68, 54, (230, 232, 239, 255),
                    lambda c, w, h, m=mirror: curved_arrow(c, w, h, m, GREY))
    folder("ui/FolderButton_Active.png", False)
    folder("ui/FolderButton_New.png", True)
    seek_bar("ui/SeekBar.png")
    seek_handle("ui/SeekBarHandle.png")
    grid_background("ui/GridBackground.png")
    loading_frames()
    title_logo("art/tamberlinodefault.png")
    gallery_art("art/tamberlino-gallery.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
