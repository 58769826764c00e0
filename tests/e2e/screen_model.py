"""What the operator should see: where things are on a 1024x768 screen at 96 dpi,
and the picture rules the checks compare the screen against.

Everything here works on screenshots (`Image`); nothing talks to X.
"""

import math
import struct
import zlib

# ---------------------------------------------------------------------------
# Screenshots

WHITE = (255, 255, 255)
MAIN_BACKGROUND = (168, 196, 160)
# The demo window and the cover panel are both painted in the button-face grey.
BUTTON_FACE = (212, 208, 200)

# The titles of the program's windows, as regular expressions for the window
# list.
MAIN_TITLE = "^Trel Vik$"
DEMO_TITLE = "^Trelvik - Demo$"
MESSAGE_TITLE = "^Trelvik$"


def encode(colour):
    """A colour (red, green, blue) as a screenshot stores it."""
    red, green, blue = colour
    return bytes((blue, green, red, 0))


def decode(pixel):
    """The colour (red, green, blue) of a pixel's 4 stored bytes."""
    return (pixel[2], pixel[1], pixel[0])


class Image:
    """A screenshot or a part of one, in the X server's own layout so that no
    frame is converted: rows top to bottom, 4 bytes a pixel (blue, green, red,
    then a pad byte kept 0). Colours come and go as (red, green, blue)."""

    __slots__ = ("width", "height", "data")

    def __init__(self, width, height, data):
        if len(data) != width * height * 4:
            raise ValueError(f"{width}x{height} picture needs {width * height * 4} bytes, got {len(data)}")
        self.width = width
        self.height = height
        self.data = bytes(data)

    def px(self, x, y):
        i = (y * self.width + x) * 4
        return decode(self.data[i:i + 3])

    def row(self, y, x0=0, x1=None):
        """Pixels x0..x1-1 of row y as stored bytes."""
        x1 = self.width if x1 is None else x1
        base = y * self.width * 4
        return self.data[base + x0 * 4:base + x1 * 4]

    def column(self, x, y0=0, y1=None):
        """Pixels y0..y1-1 of column x as stored bytes."""
        y1 = self.height if y1 is None else y1
        stride = self.width * 4
        data = self.data
        return b"".join(data[y * stride + x * 4:y * stride + x * 4 + 4] for y in range(y0, y1))

    def crop(self, x, y, width, height):
        return Image(width, height, b"".join(self.row(yy, x, x + width) for yy in range(y, y + height)))

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.data) == (other.width, other.height,
                                                                                  other.data)

    def __hash__(self):
        return hash((self.width, self.height, self.data))

    def save_png(self, path):
        rgb = bytearray(self.width * self.height * 3)
        rgb[0::3] = self.data[2::4]
        rgb[1::3] = self.data[1::4]
        rgb[2::3] = self.data[0::4]
        stride = self.width * 3
        raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            out.write(chunk(b"IEND", b""))


def first_difference(seen, expected, columns=None, rows=None, origin=(0, 0), label="pixel"):
    """None when the two pictures agree on the given columns and rows; otherwise
    a sentence naming how many pixels differ and the first one, in screen
    coordinates (picture coordinates shifted by `origin`)."""
    columns = range(seen.width) if columns is None else columns
    rows = range(seen.height) if rows is None else rows
    c0, c1 = min(columns), max(columns) + 1
    contiguous = len(columns) == c1 - c0
    count = 0
    first = None
    for y in rows:
        if contiguous and seen.row(y, c0, c1) == expected.row(y, c0, c1):
            continue
        for x in columns:
            if seen.px(x, y) != expected.px(x, y):
                count += 1
                if first is None:
                    first = (x, y)
    if first is None:
        return None
    x, y = first
    return (f"{count} pixel(s) differ; first at {label} ({x},{y}) = screen ({x + origin[0]},{y + origin[1]}): "
            f"expected {expected.px(x, y)}, seen {seen.px(x, y)}")


# ---------------------------------------------------------------------------
# Layout. Controls are placed in twips; an edge at t twips lands on pixel
# floor(t / 15 + 0.5), each edge rounded on its own.

SCREEN_W, SCREEN_H = 1024, 768


def edge(twips):
    return math.floor(twips / 15 + 0.5)


def f32(value):
    """`value` rounded to single precision, as the program keeps it."""
    return struct.unpack("f", struct.pack("f", value))[0]


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    @staticmethod
    def from_twips(left, top, width, height, origin=(0, 0)):
        x0, y0 = edge(left), edge(top)
        return Rect(origin[0] + x0, origin[1] + y0, edge(left + width) - x0, edge(top + height) - y0)

    @property
    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    @property
    def right(self):
        return self.x + self.w  # first column past the rectangle

    def __eq__(self, other):
        return isinstance(other, Rect) and (self.x, self.y, self.w, self.h) == (other.x, other.y, other.w, other.h)

    def __repr__(self):
        return f"({self.x},{self.y}) {self.w}x{self.h}"


PIC_W, PIC_H = 371, 468
PIC_BORDER = 2


class Layout:
    """Where the main window's boxes, panel and frame and the demo pictures
    land on a screen of `width` x `height` pixels, from the load's formulas:
    each value worked out in double precision and kept in single precision,
    as the window keeps its positions (Python's round() is nearest with ties
    to even, as the program rounds)."""

    PIC_W_TWIPS = 5625.0
    PIC_H_TWIPS = 7080.0
    FRAME_W, FRAME_H = 7335.0, 1530.0

    def __init__(self, width, height):
        self.width, self.height = width, height
        w, h = f32(width * 15.0), f32(height * 15.0)
        self.pic1_left = f32((w - self.PIC_W_TWIPS - self.PIC_W_TWIPS) / 3)
        self.pic2_left = f32(self.pic1_left + self.pic1_left + self.PIC_W_TWIPS)
        self.pic_top = f32(h * 0.16)
        self.frame_left = f32((self.PIC_W_TWIPS - self.FRAME_W) / 2 + self.pic1_left)
        self.frame_top = f32(h * 0.83)
        self.panel_right_target = round(self.PIC_W_TWIPS / 2 + self.pic1_left)
        self.pic1_box = Rect.from_twips(self.pic1_left, self.pic_top, self.PIC_W_TWIPS, self.PIC_H_TWIPS)
        self.pic2_box = Rect.from_twips(self.pic2_left, self.pic_top, self.PIC_W_TWIPS, self.PIC_H_TWIPS)
        # Inner drawing areas: the source photo's size, inside the sunken border.
        self.pic1 = Rect(self.pic1_box.x + PIC_BORDER, self.pic1_box.y + PIC_BORDER, PIC_W, PIC_H)
        self.pic2 = Rect(self.pic2_box.x + PIC_BORDER, self.pic2_box.y + PIC_BORDER, PIC_W, PIC_H)
        # The cover panel is half as wide as Pic1. It stands at Pic1's left,
        # made whole, after the load, while the right half is in use; at
        # Pic1.Left + Pic1.Width / 2, made whole, while the left half is.
        self.panel_over_left = Rect.from_twips(round(self.pic1_left), self.pic_top, self.PIC_W_TWIPS / 2,
                                               self.PIC_H_TWIPS)
        self.panel_over_right = Rect.from_twips(self.panel_right_target, self.pic_top, self.PIC_W_TWIPS / 2,
                                                self.PIC_H_TWIPS)
        self.frame = Rect.from_twips(self.frame_left, self.frame_top, self.FRAME_W, self.FRAME_H)

    def demo_box(self, size):
        """Screen rectangle of a demo picture centred in twips, clipped to the screen."""
        w, h = size
        left = f32((self.width * 15.0 - w * 15.0) / 2)
        top = f32((self.height * 15.0 - h * 15.0) / 2)
        r = Rect.from_twips(left, top, w * 15, h * 15)
        x0, y0 = max(r.x, 0), max(r.y, 0)
        x1, y1 = min(r.right, self.width), min(r.y + r.h, self.height)
        return Rect(x0, y0, x1 - x0, y1 - y0)


# The 1024 x 768 screen most cases run on.
AT_1024 = Layout(SCREEN_W, SCREEN_H)
PIC1_BOX, PIC2_BOX = AT_1024.pic1_box, AT_1024.pic2_box
PIC1, PIC2 = AT_1024.pic1, AT_1024.pic2
PANEL_OVER_LEFT, PANEL_OVER_RIGHT = AT_1024.panel_over_left, AT_1024.panel_over_right
# Pic1 columns the panel leaves free in each state (its border included in
# what it hides).
PIC1_FREE_RIGHT_MODE = range(PANEL_OVER_LEFT.right - PIC1.x, PIC_W)
PIC1_FREE_LEFT_MODE = range(0, PANEL_OVER_RIGHT.x - PIC1.x)
# A point on each panel position above its caption (a click on the caption
# selects nothing).
PANEL_OVER_LEFT_CLICK = (PANEL_OVER_LEFT.centre[0], PANEL_OVER_LEFT.y + 40)
PANEL_OVER_RIGHT_CLICK = (PANEL_OVER_RIGHT.centre[0], PANEL_OVER_RIGHT.y + 40)

FRAME = AT_1024.frame
_in_frame = (FRAME.x, FRAME.y)
SLIDE_BAR = Rect.from_twips(1200, 360, 2790, 375, _in_frame)
ROTATE_BAR = Rect.from_twips(1200, 840, 2790, 375, _in_frame)
RESET_SLIDE = Rect.from_twips(4200, 360, 855, 375, _in_frame)
RESET_ROTATE = Rect.from_twips(4200, 840, 855, 375, _in_frame)
BG_FILL = Rect.from_twips(6120, 360, 855, 375, _in_frame)


def pic1(shot):
    return shot.crop(PIC1.x, PIC1.y, PIC_W, PIC_H)


def pic2(shot):
    return shot.crop(PIC2.x, PIC2.y, PIC_W, PIC_H)


# ---------------------------------------------------------------------------
# The turned and shifted photo in Pic1.

def photo_corners(angle, slide):
    """Upper-left, upper-right and lower-left corner of the drawn photo in Pic1
    pixels. Single-precision values where the drawing keeps them, everything
    else in double precision; Python's round() is nearest with ties to even."""
    half_w = f32(PIC_W / 2.0)
    half_h = f32(PIC_H / 2.0)
    rad = f32((angle / f32(180.0)) * f32(3.14159))
    ux = round(math.cos(rad) * half_w)
    uy = round(math.sin(rad) * half_w)
    turned = rad + f32(1.570795)
    vx = round(math.cos(turned) * half_h)
    vy = round(math.sin(turned) * half_h)
    upper_left = (round(half_w + slide - ux - vx), round(half_h - uy - vy))
    upper_right = (round(half_w + slide - vx + ux), round(half_h - vy + uy))
    lower_left = (round(half_w + slide - ux + vx), round(half_h - uy + vy))
    return upper_left, upper_right, lower_left


class Parallelogram:
    """Where the drawn photo lies. Pixels are judged by their centres; those
    within `margin` pixels of an edge are left undecided, since which edge
    pixels a blit fills is its own business."""

    def __init__(self, angle, slide):
        self.angle, self.slide = angle, slide
        ul, ur, ll = photo_corners(angle, slide)
        lr = (ur[0] + ll[0] - ul[0], ur[1] + ll[1] - ul[1])
        self.corners = (ul, ur, lr, ll)
        pts = self.corners
        area2 = sum(pts[i][0] * pts[(i + 1) % 4][1] - pts[(i + 1) % 4][0] * pts[i][1] for i in range(4))
        sign = 1.0 if area2 > 0 else -1.0
        # Per edge a, b, c with a*x + b*y + c the signed distance, positive inside.
        self.edges = []
        for i in range(4):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % 4]
            length = math.hypot(x1 - x0, y1 - y0)
            a, b = -(y1 - y0) / length * sign, (x1 - x0) / length * sign
            self.edges.append((a, b, -(a * x0 + b * y0)))

    def depth(self, x, y):
        cx, cy = x + 0.5, y + 0.5
        return min(a * cx + b * cy + c for a, b, c in self.edges)


def turned_photo_problem(image, angle, slide, columns, margin=2.0, row_step=1, white_inside_limit=0.002):
    """None when Pic1 (`image`) shows white outside the drawn photo and photo
    inside it, on the given columns; otherwise what is wrong and where."""
    shape = Parallelogram(angle, slide)
    outside = outside_bad = inside = inside_white = 0
    first_bad = None
    for y in range(0, PIC_H, row_step):
        for x in columns:
            d = shape.depth(x, y)
            if -margin < d < margin:
                continue
            white = image.px(x, y) == WHITE
            if d <= -margin:
                outside += 1
                if not white:
                    outside_bad += 1
                    if first_bad is None:
                        first_bad = (x, y, "outside the photo, expected white")
            else:
                inside += 1
                if white:
                    inside_white += 1
                    if first_bad is None:
                        first_bad = (x, y, "inside the photo, expected photo (not pure white)")
    if outside_bad == 0 and inside_white <= white_inside_limit * max(inside, 1):
        return None
    x, y, why = first_bad
    return (f"at rotate {angle}, slide {slide} (photo corners UL,UR,LR,LL {shape.corners}): "
            f"{outside_bad} of {outside} pixels outside the photo are not white, {inside_white} of {inside} "
            f"inside are white; first: Pic1 ({x},{y}) = screen ({x + PIC1.x},{y + PIC1.y}) {why}, "
            f"seen {image.px(x, y)}")


def outside_pixel_count(angle, slide, columns, margin=2.0):
    shape = Parallelogram(angle, slide)
    return sum(1 for y in range(PIC_H) for x in columns if shape.depth(x, y) <= -margin)


def best_turn(image, angles, slide, columns, step=4):
    """The angle among `angles` whose drawn photo agrees best with Pic1, judged
    on a coarse grid, and the number of disagreeing grid pixels."""
    best = None
    grid = [(x, y, image.px(x, y) == WHITE) for y in range(0, PIC_H, step) for x in columns[::step]]
    for angle in angles:
        shape = Parallelogram(angle, slide)
        bad = 0
        for x, y, white in grid:
            d = shape.depth(x, y)
            if (d <= -2.0 and not white) or (d >= 2.0 and white):
                bad += 1
        if best is None or bad < best[1]:
            best = (angle, bad)
    return best


# ---------------------------------------------------------------------------
# The result in Pic2: one half of Pic1 copied and mirrored.

def mirror_problem(result, photo_left, photo_right, side):
    """None when Pic2 (`result`) is the mirrored half of Pic1 for `side`.

    photo_left / photo_right: Pic1 pictures whose left columns (0..185) and
    right columns (186..370) respectively were visible when taken; Pic1 is the
    same in both halves' states, so each supplies the half the panel left free.
    Either may be None when that half is not needed.
    """
    height = result.height  # rows hidden under something else are left out by the caller
    rows = range(1, height)
    inner = (1, height)

    def pic1_col(x):
        source = photo_left if x in PIC1_FREE_LEFT_MODE else photo_right
        return None if source is None else source.column(x, *inner)

    def describe(x, got, want, what):
        for i in range(0, len(got), 4):
            if got[i:i + 4] != want[i:i + 4]:
                y = rows[i // 4]
                return (f"Pic2 column {x} {what}: first at Pic2 ({x},{y}) = screen ({x + PIC2.x},{y + PIC2.y}): "
                        f"expected {decode(want[i:i + 4])}, seen {decode(got[i:i + 4])}")
        return f"Pic2 column {x} {what}"

    white_row = encode(WHITE) * PIC_W
    if result.row(0) != white_row:
        x = next(x for x in range(PIC_W) if result.px(x, 0) != WHITE)
        return f"row 0 of Pic2 should stay white; Pic2 ({x},0) = screen ({x + PIC2.x},{PIC2.y}) is {result.px(x, 0)}"
    column0 = result.column(0)
    if column0 != encode(WHITE) * height:
        y = next(y for y in range(height) if result.px(0, y) != WHITE)
        return f"column 0 of Pic2 should be white; Pic2 (0,{y}) = screen ({PIC2.x},{y + PIC2.y}) is {result.px(0, y)}"

    cols = [result.column(x, *inner) for x in range(PIC_W)]
    for x in range(1, PIC_W):
        if cols[x] != cols[PIC_W - x]:
            return describe(x, cols[x], cols[PIC_W - x], f"should equal its mirror column {PIC_W - x} (not symmetric)")

    centre = pic1_col(186)
    if side == "RIGHT":
        copied = range(187, PIC_W)
    else:
        copied = range(1, 185)
    for x in copied:
        want = pic1_col(x)
        if want is not None and cols[x] != want:
            return describe(x, cols[x], want, f"should equal Pic1 column {x} ({side} half in use)")
    if centre is not None:
        for x in (185, 186):
            if cols[x] != centre:
                return describe(x, cols[x], centre, "should equal Pic1 column 186 (the centre column)")
    return None


def white_count(image, rows=range(1, PIC_H)):
    white = encode(WHITE)
    count = 0
    for y in rows:
        row = image.row(y)
        count += sum(1 for i in range(0, len(row), 4) if row[i:i + 4] == white)
    return count


def filled(result):
    """Pic2 after the background fill, worked out from the unfilled Pic2 by the
    fill's row rule: per row, the white run from the left edge and the white
    run left of the centre take the colour that bounds them, each pixel
    written together with its mirror column. A scan that runs off the picture
    writes nothing visible."""
    w = PIC_W
    half = w / 2
    centre_start = round(half + 1)
    centre_end = round(half)
    rows = []
    for y in range(PIC_H):
        px = [result.row(y)[i:i + 4] for i in range(0, w * 4, 4)]
        white = encode(WHITE)

        def put(k, colour):
            for c in (k, w - k):
                if 0 <= c < w:
                    px[c] = colour

        x = -1
        colour = white
        found = False
        while x <= half and not found:
            x += 1
            colour = px[x] if x < w else None
            found = colour != white
        if colour is not None:
            for k in range(1, x + 1):
                put(k, colour)
        x = centre_start
        found = False
        while x >= 0 and not found:
            x -= 1
            colour = px[x] if x >= 0 else None
            found = colour != white
        if colour is not None:
            for k in range(x + 1, centre_end + 1):
                put(k, colour)
        rows.append(b"".join(px))
    return Image(w, PIC_H, b"".join(rows))


# ---------------------------------------------------------------------------
# The demo window.

DEMO_PICTURES = [(480, 640), (975, 1200), (217, 240), (662, 772), (354, 423)]


def demo_box(size):
    """Screen rectangle of a demo picture on the 1024 x 768 screen."""
    return AT_1024.demo_box(size)


def bounding_box(shot, background):
    """Smallest rectangle holding every pixel that differs from `background`,
    or None when the whole screenshot is background."""
    width = shot.width
    blank = encode(background) * width
    top = bottom = None
    left, right = width, -1
    for y in range(shot.height):
        row = shot.row(y)
        if row == blank:
            continue
        if top is None:
            top = y
        bottom = y
        # Longest blank prefix and suffix, by bisection on whole pixels.
        lo, hi = 0, width
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if row[:mid * 4] == blank[:mid * 4]:
                lo = mid
            else:
                hi = mid - 1
        left = min(left, lo)
        lo, hi = 0, width
        while lo < hi:
            mid = (lo + hi) // 2
            if row[mid * 4:] == blank[mid * 4:]:
                hi = mid
            else:
                lo = mid + 1
        right = max(right, lo - 1)
    if top is None:
        return None
    return Rect(left, top, right - left + 1, bottom - top + 1)


def centred_extent(shot, background):
    """Width and height of what differs from `background` along the middle
    row and the middle column: the size of a picture centred on the screen,
    cheaply."""
    bg = encode(background)
    row = shot.row(shot.height // 2)
    xs = [x for x in range(shot.width) if row[x * 4:x * 4 + 4] != bg]
    column = shot.column(shot.width // 2)
    ys = [y for y in range(shot.height) if column[y * 4:y * 4 + 4] != bg]
    if not xs or not ys:
        return None
    return (xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1)


# ---------------------------------------------------------------------------
# The scroll bars.

def find_thumb(shot, bar):
    """Left and right screen x of a scroll bar's thumb: the longest run along
    the bar's middle row that differs from the groove's colour (the commonest
    one), at least 5 pixels long; None when there is none."""
    y = bar.y + bar.h // 2
    xs = range(bar.x + bar.h * 3 // 5, bar.right - bar.h * 3 // 5)
    colours = [shot.px(x, y) for x in xs]
    groove = max(set(colours), key=colours.count)
    best, start = None, None
    for i, c in enumerate(colours + [groove]):
        if c != groove and start is None:
            start = i
        elif c == groove and start is not None:
            if best is None or i - start > best[1] - best[0]:
                best = (start, i)
            start = None
    if best is None or best[1] - best[0] < 5:
        return None
    return xs.start + best[0], xs.start + best[1] - 1
