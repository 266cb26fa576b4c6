"""What tests/fixtures/ui/smoke.UI shows, in the object "bg"'s pixels: the
places and colours the picture checks rely on. Kept beside the fixture's
readers so a change of the fixture shows up as one edit here."""
import os

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "ui", "smoke.UI")

BG_SIZE = (320, 200)
BG = (0x20, 0x30, 0x40)
RED = (0xE0, 0x20, 0x20)
GREEN = (0x20, 0xC0, 0x40)
YELLOW = (0xF0, 0xF0, 0x20)
WHITE = (0xFF, 0xFF, 0xFF)
BLUE = (0x40, 0xA0, 0xFF)

# Boxes as (left, top, right, bottom), right and bottom exclusive.
RED_BOX = (20, 20, 80, 60)
ROUNDED_BOX = (100, 20, 180, 80)      # 4-wide yellow outline, corner radius 16
ROUNDED_STROKE = 4
HOVER_BOX = (200, 20, 300, 100)       # white; fades to opacity 0.25 in 0.2 s while hovered
HOVER_OPACITY = 0.25
CAPTION_BOX = (20, 120, 300, 180)     # four Chinese characters, centred, blue

# Points (x, y) with the one colour a plain drawing must give them.
SOLID_POINTS = [
    ((5, 5), BG),
    ((319, 199), BG),
    ((20, 20), RED),
    ((79, 59), RED),
    ((50, 40), RED),
    ((19, 40), BG),
    ((80, 40), BG),
    ((50, 60), BG),
    ((140, 50), GREEN),
    ((140, 21), YELLOW),
    ((140, 78), YELLOW),
    ((101, 50), YELLOW),
    ((178, 50), YELLOW),
    ((140, 24), GREEN),
    ((140, 19), BG),
    ((100, 20), BG),                  # outside the rounded corner
    ((101, 21), BG),
    ((179, 79), BG),
    ((250, 60), WHITE),
    ((200, 20), WHITE),
    ((299, 99), WHITE),
    ((300, 60), BG),
    ((20, 110), BG),
]


def blend(top, under, alpha):
    """top drawn with the given opacity over an opaque colour."""
    return tuple(round(t * alpha + u * (1 - alpha)) for t, u in zip(top, under))


def near(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))
