#!/usr/bin/env python3
"""Draws the library's bitmaps: the about-box picture and one palette button per component.

Run once after changing a drawing; the BMP files it writes are kept in the repository and
compiled into the library (resources/CMakeLists.txt). Every bitmap is 8 bits per pixel with one
shared 256-colour palette: a 6x6x6 colour cube followed by 40 greys.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE += [(round(i * 255 / 39),) * 3 for i in range(40)]
assert len(PALETTE) == 256


def nearest(rgb):
    r, g, b = rgb
    return min(range(256), key=lambda i: (PALETTE[i][0] - r) ** 2 + (PALETTE[i][1] - g) ** 2 + (PALETTE[i][2] - b) ** 2)


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive corners, filled
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c), self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c), self.dot(x1, y, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.dot(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    self.dot(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            rows = FONT[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + i * scale, y + j * scale, x + i * scale + scale - 1, y + j * scale + scale - 1, c)
            x += (len(rows[0]) + 1) * scale

    def save(self, name):
        cache = {}
        index_rows = []
        for row in reversed(self.px):  # bottom-up, as bitmap files store rows
            line = bytes(cache.setdefault(c, nearest(c)) for c in row)
            line += b'\0' * ((4 - len(line) % 4) % 4)
            index_rows.append(line)
        pixels = b''.join(index_rows)
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
        offset = 14 + 40 + len(palette)
        header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
        with open(os.path.join(HERE, name + '.bmp'), 'wb') as f:
            f.write(header + info + palette + pixels)


FONT = {
    'K': ['#..#', '#.#.', '##..', '#.#.', '#..#'],
    'E': ['###', '#..', '##.', '#..', '###'],
    'L': ['#..', '#..', '#..', '#..', '###'],
    '?': ['###', '..#', '.##', '...', '.#.'],
    'i': ['#', '.', '#', '#', '#'],
    '*': ['#.#', '.#.', '#.#'],
}

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
FACE, SHADOW, DARK = (204, 204, 204), (153, 153, 153), (51, 51, 51)
NAVY, BLUE, SKY = (0, 0, 153), (0, 102, 204), (102, 204, 255)
YELLOW, GOLD, RED, GREEN = (255, 255, 102), (255, 204, 0), (204, 0, 0), (0, 153, 51)


def window(c, x0, y0, x1, y1):
    """A small dialog window: grey face, blue title bar, dark outline."""
    c.rect(x0, y0, x1, y1, FACE)
    c.frame(x0, y0, x1, y1, DARK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, NAVY)
    c.dot(x1 - 2, y0 + 2, WHITE)


def database(c, x0, y0):
    """A database cylinder, 9 x 10 pixels, at its top left corner."""
    c.rect(x0, y0 + 1, x0 + 8, y0 + 9, GOLD)
    c.hline(x0 + 1, x0 + 7, y0, GOLD)
    c.hline(x0 + 1, x0 + 7, y0 + 10, DARK)
    c.vline(x0 - 1, y0 + 1, y0 + 9, DARK), c.vline(x0 + 9, y0 + 1, y0 + 9, DARK)
    c.hline(x0 + 1, x0 + 7, y0 - 1, DARK)
    c.hline(x0, x0 + 8, y0 + 3, DARK), c.hline(x0, x0 + 8, y0 + 6, DARK)


def icon(draw):
    c = Canvas(24, 24, FACE)
    draw(c)
    return c


def password(c):
    window(c, 1, 3, 22, 20)
    c.rect(4, 10, 19, 15, WHITE), c.frame(4, 10, 19, 15, SHADOW)
    for x in (6, 10, 14):
        c.text(x, 11, '*', BLACK)


def folder_browser(c):
    window(c, 1, 2, 22, 21)
    c.rect(4, 9, 10, 10, GOLD)
    c.rect(4, 10, 19, 18, YELLOW), c.frame(4, 10, 19, 18, DARK)
    c.hline(5, 18, 11, GOLD)


def page_setup(c):
    c.rect(5, 1, 18, 22, WHITE), c.frame(5, 1, 18, 22, DARK)
    c.frame(8, 4, 15, 19, SKY)
    for y in (6, 8, 10, 12, 14):
        c.hline(9, 14, y, SHADOW)


def query_access(c):
    window(c, 1, 3, 22, 20)
    c.text(5, 8, '?', BLUE, 2)
    c.rect(12, 14, 20, 17, WHITE), c.frame(12, 14, 20, 17, SHADOW)


def shell_about(c):
    window(c, 1, 3, 22, 20)
    c.disc(11, 12, 5, BLUE)
    c.text(11, 9, 'i', WHITE)


def tip_tricks(c):
    c.disc(11, 9, 6, YELLOW)
    c.frame(5, 3, 17, 15, FACE)
    for x, y in ((11, 2), (5, 4), (17, 4), (4, 9), (18, 9)):
        c.dot(x, y, DARK)
    c.rect(9, 15, 13, 19, SHADOW), c.hline(9, 13, 17, DARK), c.hline(10, 12, 20, DARK)
    c.vline(11, 8, 13, GOLD)


def text_file_view(c):
    window(c, 1, 2, 22, 21)
    c.hline(3, 20, 6, SHADOW)  # the menu bar
    c.rect(3, 8, 20, 19, WHITE)
    for y, x1 in ((10, 18), (12, 16), (14, 19), (16, 13)):
        c.hline(5, x1, y, BLACK)


def db_image_view(c):
    c.rect(1, 1, 16, 14, WHITE), c.frame(1, 1, 16, 14, DARK)
    c.rect(2, 2, 15, 9, SKY), c.disc(12, 5, 2, YELLOW)
    c.rect(2, 10, 15, 13, GREEN)
    database(c, 13, 12)


def db_memo_view(c):
    c.rect(1, 1, 16, 18, WHITE), c.frame(1, 1, 16, 18, DARK)
    for y, x1 in ((4, 14), (6, 12), (8, 14), (10, 10)):
        c.hline(3, x1, y, BLACK)
    database(c, 13, 12)


def db_password(c):
    window(c, 1, 1, 18, 14)
    c.rect(3, 7, 15, 11, WHITE)
    for x in (4, 8, 12):
        c.text(x, 8, '*', BLACK)
    database(c, 13, 12)


def table(c):
    """The designer's table: a grid of rows and columns on a database."""
    c.rect(1, 2, 18, 15, WHITE), c.frame(1, 2, 18, 15, DARK)
    c.rect(2, 3, 17, 5, NAVY)
    for y in (8, 11):
        c.hline(2, 17, y, SHADOW)
    for x in (7, 12):
        c.vline(x, 6, 14, SHADOW)
    database(c, 13, 12)


def data_source(c):
    """The designer's data source: a database linked to a field."""
    database(c, 3, 3)
    c.hline(12, 15, 8, DARK), c.vline(15, 8, 15, DARK)
    c.rect(8, 15, 21, 20, WHITE), c.frame(8, 15, 21, 20, DARK)
    c.hline(10, 17, 17, BLUE), c.hline(10, 14, 18, BLUE)


def main_menu(c):
    """The designer's main menu: a bar with one menu open below it."""
    c.rect(1, 2, 22, 6, FACE), c.frame(1, 2, 22, 6, DARK)
    for x0, x1 in ((3, 6), (9, 12), (15, 18)):
        c.hline(x0, x1, 4, BLACK)
    c.rect(8, 6, 20, 20, WHITE), c.frame(8, 6, 20, 20, DARK)
    c.rect(9, 7, 19, 10, SKY)
    for y in (9, 13, 17):
        c.hline(10, 17, y, BLACK)


def about():
    c = Canvas(150, 200, NAVY)
    for y in range(200):  # a vertical blend from navy to sky blue
        t = y / 199
        c.hline(0, 149, y, tuple(round(a + (b - a) * t) for a, b in zip(NAVY, SKY)))
    window(c, 22, 34, 127, 112)
    c.text(40, 52, 'KEL', NAVY, 6)
    c.rect(32, 90, 66, 103, FACE), c.frame(32, 90, 66, 103, DARK)
    c.rect(83, 90, 117, 103, FACE), c.frame(83, 90, 117, 103, DARK)
    window(c, 50, 126, 141, 186)
    c.rect(56, 140, 135, 150, WHITE), c.frame(56, 140, 135, 150, SHADOW)
    for x in (60, 66, 72, 78):
        c.text(x, 144, '*', BLACK)
    c.rect(96, 164, 132, 178, FACE), c.frame(96, 164, 132, 178, DARK)
    for y in (152, 160, 168, 176):
        c.hline(8, 40, y, WHITE)
    return c


if __name__ == '__main__':
    about().save('TKELDIALOGABOUTRES')
    for name, draw in (('TKELPASSWORDDLG', password), ('TKELFOLDERBROWSER', folder_browser),
                       ('TKELPAGESETUPDIALOG', page_setup), ('TKELQUERYACCESS', query_access),
                       ('TKELSHELLABOUT', shell_about), ('TKELTIPTRICKS', tip_tricks),
                       ('TKELTEXTFILEVIEW', text_file_view), ('TKELDBIMAGEVIEW', db_image_view),
                       ('TKELDBMEMOVIEW', db_memo_view), ('TKELDBPASSWORDDLG', db_password)):
        icon(draw).save(name)
    # The framework's own components on the designer's "Data Access" page.
    for name, draw in (('TTABLE', table), ('TDATASOURCE', data_source), ('TMAINMENU', main_menu)):
        icon(draw).save(name)
