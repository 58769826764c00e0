#!/usr/bin/env python3
"""End-to-end checks of the trelvik program: the real binary on a private Xvfb,
driven with the mouse and keyboard the way an operator uses it, judged by what
the screen shows.

    run_e2e.py --binary build/trelvik [--artifacts DIR]

Two launches: the first covers the main window (layout, mirroring, cover
panel, scroll bars, background fill, keys, exit); the second the demo window
(slideshow, switching back, exit from there). Exit status 0 when every case
passes. Screenshots of failures go to the artifacts folder.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time
import traceback

# Run from the source tree: leave no bytecode caches in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import screen_model as sm  # noqa: E402
from screen_model import DEMO_TITLE, MAIN_TITLE, MESSAGE_TITLE, first_difference, pic1, pic2  # noqa: E402
from x_session import (CheckFailed, EnvironmentProblem, Operator, Program, Screen, WindowManager,  # noqa: E402
                       XServer, back_to_main, install_cleanup, still_for, wait_until, watch)

# The area holding both picture boxes and the cover panel.
PICTURES = sm.Rect(sm.PIC1_BOX.x, sm.PIC1_BOX.y, sm.PIC2_BOX.right - sm.PIC1_BOX.x, sm.PIC1_BOX.h)


def pictures(shot):
    return shot.crop(PICTURES.x, PICTURES.y, PICTURES.w, PICTURES.h)


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")[:60]


class Session:
    """One launch of the program on the suite's X server, with the helpers the
    cases share."""

    def __init__(self, xserver, binary, artifacts, name, wm=None):
        self.wm = wm
        self.display = xserver.display
        self.op = Operator(xserver.display)
        self.screen = Screen(xserver.display)
        self.artifacts = artifacts
        self.program = Program(binary, xserver.display, os.path.join(artifacts, f"{name}-program-output.txt"))
        self.case = name
        self.startup = None  # screenshot of the settled startup state

    # -- observing

    def shot(self):
        return self.screen.grab()

    def ensure_running(self):
        if not self.program.running():
            raise CheckFailed(self.program.ended_message())

    def save(self, shot, what):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{slug(self.case)}-{slug(what)}.png")
        shot.save_png(path)
        return path

    def wait_screen(self, problem_of, timeout, what):
        """Takes screenshots until problem_of(shot) returns None; returns that
        shot. After `timeout` s fails with the last problem seen."""
        shot, problem = watch(self.screen, self.program, problem_of, timeout)
        if problem is not None:
            path = self.save(shot, what)
            raise CheckFailed(f"{what}: {problem} (still so after {timeout:g} s; screenshot {path})")
        return shot

    def main_window_visible(self):
        return bool(self.op.visible_windows(MAIN_TITLE))

    # -- states of the main window

    def same_pictures_as(self, reference, what, timeout=5):
        ref = pictures(reference)
        return self.wait_screen(
            lambda s: first_difference(pictures(s), ref, origin=(PICTURES.x, PICTURES.y),
                                       label="pictures area pixel"),
            timeout, what)

    def back_at_startup(self, what, timeout=5):
        return self.same_pictures_as(self.startup, f"{what}: expected the startup pictures", timeout)

    def require_startup(self, case):
        if self.startup is None:
            raise CheckFailed("the startup state was never reached (see the earlier failure)")
        self.back_at_startup(f"before '{case}' (left over from an earlier case?)", timeout=3)

    def turned(self, angle, slide, what, timeout=5):
        """Waits until Pic1 shows the photo turned by `angle` and shifted by
        `slide` and Pic2 is its mirrored right half."""
        def problem(s):
            p1 = pic1(s)
            return (sm.turned_photo_problem(p1, angle, slide, sm.PIC1_FREE_RIGHT_MODE, row_step=2)
                    or sm.mirror_problem(pic2(s), None, p1, "RIGHT"))
        return self.wait_screen(problem, timeout, what)

    def settled(self, what, timeout=5, quiet=0.25):
        """Waits until the pictures have stayed the same for `quiet` s."""
        return self.wait_screen(still_for(quiet, pictures), timeout, what)

    def changed_from(self, before, what, timeout=3):
        ref = pic1(before)
        return self.wait_screen(lambda s: None if pic1(s) != ref else "Pic1 is unchanged", timeout, what)

    def rest_mouse(self):
        # Off every control, so that no hover highlight sits in a screenshot.
        self.op.move(980, 740)

    def recover(self):
        """After a failed case: back to the main window in its startup state as
        far as the controls allow, so that the next case judges its own
        feature rather than this one's leftovers."""
        if not self.program.running():
            return
        self.op.release()
        back_to_main(self.op)
        if self.startup is None:
            return
        shot = self.shot()
        if panel_problem(shot, sm.PANEL_OVER_RIGHT) is None:
            self.op.click(*sm.PANEL_OVER_RIGHT_CLICK)
            wait_until(lambda: True if panel_problem(self.shot(), sm.PANEL_OVER_LEFT) is None else None, 5)
        self.op.click(*sm.RESET_ROTATE.centre)
        self.op.click(*sm.RESET_SLIDE.centre)
        self.rest_mouse()
        reference = pictures(self.startup)
        if wait_until(lambda: True if pictures(self.shot()) == reference else None, 1) is None:
            self.op.click(sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])  # perhaps left ticked
            self.rest_mouse()
            wait_until(lambda: True if pictures(self.shot()) == reference else None, 1)

    def stop(self):
        self.program.stop()
        self.screen.close()
        self.op.close()


def panel_problem(shot, panel):
    """None when the cover panel's grey face stands at `panel` (checked on rows
    above and below its caption)."""
    for y in (panel.y + 30, panel.y + panel.h - 30):
        for x in range(panel.x + sm.PIC_BORDER + 1, panel.right - sm.PIC_BORDER - 1):
            if shot.px(x, y) != sm.BUTTON_FACE:
                return (f"cover panel expected at screen x {panel.x}..{panel.right - 1}: pixel ({x},{y}) "
                        f"should be its grey {sm.BUTTON_FACE}, seen {shot.px(x, y)}")
    return None


def uncovered_problem(image, columns):
    """None when the Pic1 columns show photo rather than the panel's grey."""
    grey = sum(1 for y in range(0, sm.PIC_H, 4) for x in columns if image.px(x, y) == sm.BUTTON_FACE)
    total = len(range(0, sm.PIC_H, 4)) * len(columns)
    if grey > total * 0.05:
        return (f"Pic1 columns {columns.start}..{columns.stop - 1} (screen x {columns.start + sm.PIC1.x}.."
                f"{columns.stop - 1 + sm.PIC1.x}) should show the photo, but {grey} of {total} sampled pixels "
                f"are the panel's grey")
    return None


def find_thumb(shot, bar):
    """Left and right screen x of a scroll bar's thumb."""
    thumb = sm.find_thumb(shot, bar)
    if thumb is None:
        y = bar.y + bar.h // 2
        raise CheckFailed(f"no scroll-bar thumb found on row {y} between x {bar.x} and {bar.right - 1}")
    return thumb


# ---------------------------------------------------------------------------
# Cases of the first launch: the main window.

def case_window_covers_screen(s):
    ids = s.op.visible_windows(MAIN_TITLE)
    geometry = s.op.window_geometry(ids[0])
    if geometry != (0, 0, sm.SCREEN_W, sm.SCREEN_H):
        raise CheckFailed(f"main window geometry: expected x,y,w,h (0, 0, 1024, 768), seen {geometry}")
    samples = [(5, 5), (1018, 5), (5, 760), (1018, 760), (512, 400), (1000, 400), (700, 700)]

    def problem(shot):
        wrong = [(p, shot.px(*p)) for p in samples if shot.px(*p) != sm.MAIN_BACKGROUND]
        if wrong:
            return f"background expected {sm.MAIN_BACKGROUND}; seen " + ", ".join(f"{c} at {p}" for p, c in wrong)
        return None
    s.wait_screen(problem, 5, "main window background")


def case_startup_and_panel(s):
    # The reference for the cases that follow, even if the checks below fail.
    s.startup = s.settled("startup: waiting for the first pictures")

    def startup_problem(shot):
        p1 = pic1(shot)
        return (panel_problem(shot, sm.PANEL_OVER_LEFT)
                or uncovered_problem(p1, sm.PIC1_FREE_RIGHT_MODE)
                or sm.turned_photo_problem(p1, 0, 0, sm.PIC1_FREE_RIGHT_MODE, row_step=2)
                or sm.mirror_problem(pic2(shot), None, p1, "RIGHT"))
    s.startup = s.wait_screen(startup_problem, 10, "startup: panel over the left half, Pic2 the right half mirrored")

    s.op.click(*sm.PANEL_OVER_LEFT_CLICK)
    right_half = pic1(s.startup)

    def left_problem(shot):
        p1 = pic1(shot)
        return (panel_problem(shot, sm.PANEL_OVER_RIGHT)
                or uncovered_problem(p1, sm.PIC1_FREE_LEFT_MODE)
                or sm.mirror_problem(pic2(shot), p1, right_half, "LEFT"))
    s.wait_screen(left_problem, 10, "after a click on the panel: panel over the right half, Pic2 the left half "
                                    "mirrored")

    s.op.click(*sm.PANEL_OVER_RIGHT_CLICK)
    s.back_at_startup("after a second click on the panel", timeout=10)


def case_scroll_bars(s):
    s.require_startup("scroll bars")
    rotate_thumb = find_thumb(s.startup, sm.ROTATE_BAR)

    track_x = sm.ROTATE_BAR.right - sm.ROTATE_BAR.h
    if track_x <= rotate_thumb[1]:
        raise CheckFailed(f"rotate thumb at x {rotate_thumb} leaves no track to its right before x {track_x}")
    s.op.click(track_x, sm.ROTATE_BAR.centre[1])
    s.rest_mouse()
    shot = s.turned(10, 0, f"after a click on the rotate track at ({track_x},{sm.ROTATE_BAR.centre[1]}), "
                           "expected the photo turned by +10")
    moved = find_thumb(shot, sm.ROTATE_BAR)
    if moved[0] <= rotate_thumb[0]:
        raise CheckFailed(f"rotate thumb should move right at +10: x {rotate_thumb} before, {moved} after")
    s.op.click(*sm.RESET_ROTATE.centre)
    s.back_at_startup("after Reset in the rotate row")

    arrow = (sm.ROTATE_BAR.right - 4, sm.ROTATE_BAR.centre[1])
    s.op.click(*arrow)
    s.turned(1, 0, f"after a click on the rotate bar's right arrow at {arrow}, expected +1")
    s.op.click(*sm.RESET_ROTATE.centre)
    s.back_at_startup("after Reset in the rotate row (from +1)")

    slide_track = (sm.SLIDE_BAR.x + sm.SLIDE_BAR.h, sm.SLIDE_BAR.centre[1])
    s.op.click(*slide_track)
    s.rest_mouse()
    s.turned(0, -10, f"after a click on the slide track left of the thumb at {slide_track}, expected a shift of -10")
    s.op.click(*sm.RESET_SLIDE.centre)
    s.back_at_startup("after Reset in the slide row")

    # Drag the rotate thumb to the right with the button held.
    grab = ((rotate_thumb[0] + rotate_thumb[1]) // 2, sm.ROTATE_BAR.centre[1])
    s.op.press(*grab)
    try:
        for step in range(1, 5):
            s.op.move(grab[0] + 2 * step, grab[1])
        s.changed_from(s.startup, "while dragging the rotate thumb (button still held), Pic1 should follow")
        for step in range(5, 9):
            s.op.move(grab[0] + 2 * step, grab[1])
    finally:
        s.op.release()
    s.rest_mouse()
    dragged = s.settled("after releasing the rotate thumb")
    dragged_thumb = find_thumb(dragged, sm.ROTATE_BAR)
    mirrored = sm.mirror_problem(pic2(dragged), None, pic1(dragged), "RIGHT")
    if mirrored:
        raise CheckFailed(f"after the drag Pic2 is not the mirrored right half of Pic1: {mirrored}")
    angle, _ = sm.best_turn(pic1(dragged), range(1, 91), 0, sm.PIC1_FREE_RIGHT_MODE)
    problem = sm.turned_photo_problem(pic1(dragged), angle, 0, sm.PIC1_FREE_RIGHT_MODE)
    if problem:
        path = s.save(dragged, "after-drag")
        raise CheckFailed(f"after the drag Pic1 is not the photo turned by any angle from 1 to 90; closest "
                          f"{angle}: {problem} (screenshot {path})")

    # The bar's value is what clicks reach: the same picture and the same thumb
    # position must come back by track and arrow clicks from 0.
    s.op.click(*sm.RESET_ROTATE.centre)
    s.back_at_startup("after Reset following the drag")
    value = 0
    previous = s.startup
    while value + 10 <= angle - 3:
        s.op.click(track_x, sm.ROTATE_BAR.centre[1])
        value += 10
        s.rest_mouse()
        previous = s.turned(value, 0, f"after track clicks towards the dragged angle, expected {value}")
    found = None
    while found is None and value < angle + 3:
        s.op.click(*arrow)
        value += 1
        s.rest_mouse()
        previous = s.changed_from(previous, f"after an arrow click to rotate {value}")
        previous = s.settled(f"after an arrow click to rotate {value}")
        if pictures(previous) == pictures(dragged):
            found = value
    if found is None:
        raise CheckFailed(f"the drag left a picture (best fit: turned by {angle}) that no rotate value up to "
                          f"{value} reached by clicks reproduces")
    thumb = find_thumb(previous, sm.ROTATE_BAR)
    if thumb != dragged_thumb:
        raise CheckFailed(f"rotate {found} by clicks shows the dragged picture, but its thumb spans x {thumb}; "
                          f"after the drag it spanned x {dragged_thumb}")
    s.op.click(*sm.RESET_ROTATE.centre)
    s.back_at_startup("after Reset at the end")
    return f"drag ended at rotate {found}"


def case_background_fill(s):
    s.require_startup("BG Fill")
    thumb = find_thumb(s.startup, sm.ROTATE_BAR)
    track = (sm.ROTATE_BAR.right - sm.ROTATE_BAR.h, sm.ROTATE_BAR.centre[1])
    if track[0] <= thumb[1]:
        raise CheckFailed(f"rotate thumb at x {thumb} leaves no track to its right before x {track[0]}")
    s.op.click(*track)
    s.op.click(*track)
    s.rest_mouse()
    turned = s.turned(20, 0, "after two clicks on the rotate track, expected +20")
    unfilled = pic2(turned)
    expected = sm.filled(unfilled)

    box = (sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])
    s.op.click(*box)
    s.rest_mouse()
    shot = s.wait_screen(lambda t: first_difference(pic2(t), expected, origin=(sm.PIC2.x, sm.PIC2.y),
                                                    label="Pic2"),
                         5, "after ticking BG Fill: Pic2 expected with each row's white runs filled")
    white_before, white_after = sm.white_count(unfilled), sm.white_count(pic2(shot))
    if white_after * 4 > white_before:
        raise CheckFailed(f"BG Fill at +20 should remove most white from Pic2 rows 1..467: {white_before} white "
                          f"pixels before, {white_after} after")
    symmetric = sm.mirror_problem(pic2(shot), None, None, "RIGHT")
    if symmetric:
        raise CheckFailed(f"filled Pic2 is no longer symmetric: {symmetric}")
    diff = first_difference(pic1(shot), pic1(turned), origin=(sm.PIC1.x, sm.PIC1.y), label="Pic1")
    if diff:
        raise CheckFailed(f"ticking BG Fill changed Pic1: {diff}")

    s.op.click(*box)
    s.rest_mouse()
    s.wait_screen(lambda t: first_difference(pic2(t), unfilled, origin=(sm.PIC2.x, sm.PIC2.y), label="Pic2"),
                  5, "after unticking BG Fill: Pic2 expected exactly as before the fill")
    s.op.click(*sm.RESET_ROTATE.centre)
    s.back_at_startup("after Reset in the rotate row")
    return f"white pixels {white_before} -> {white_after}"


def case_keys(s):
    s.require_startup("keys")
    s.rest_mouse()
    commands = [("ctrl+F4", "PrintMe"), ("ctrl+F1", "ResetMe"), ("ctrl+Return", "TakePicture"),
                ("ctrl+KP_Enter", "TakePicture")]
    faces = {}
    for combo, text in commands:
        s.op.key(combo)
        ids = wait_until(lambda: s.op.visible_windows(MESSAGE_TITLE) or None, 3)
        s.ensure_running()
        if not ids:
            path = s.save(s.shot(), combo)
            raise CheckFailed(f"{combo}: expected a message box titled \"Trelvik\" within 3 s, none appeared "
                              f"(screenshot {path})")
        if len(ids) != 1:
            raise CheckFailed(f"{combo}: expected one message box, seen {len(ids)} windows titled \"Trelvik\"")
        name = s.op.window_name(ids[0])
        if name != "Trelvik":
            raise CheckFailed(f"{combo}: message box title expected \"Trelvik\", seen \"{name}\"")
        face = message_face(s, s.op.window_geometry(ids[0]), combo)
        faces.setdefault(text, []).append((combo, face))
        s.op.key("Return")
        if wait_until(lambda: None if s.op.visible_windows(MESSAGE_TITLE) else True, 3) is None:
            raise CheckFailed(f"{combo}: the message box was still open 3 s after Return")
        s.back_at_startup(f"main window after the {combo} message box closed")

    # Each command shows its own text: boxes of different commands differ,
    # the two Enter keys give the same box.
    kinds = list(faces)
    for i, a in enumerate(kinds):
        for b in kinds[i + 1:]:
            if faces[a][0][1] == faces[b][0][1]:
                raise CheckFailed(f"{faces[a][0][0]} and {faces[b][0][0]} showed identical message boxes; "
                                  f"expected the texts \"{a}\" and \"{b}\"")
    (c1, f1), (c2, f2) = faces["TakePicture"]
    if f1 != f2:
        raise CheckFailed(f"{c1} and {c2} should show the same message box (\"TakePicture\"); they differ")

    for combo in ("F4", "ctrl+shift+F4", "ctrl+alt+Return", "F12", "ctrl+shift+F9", "ctrl+alt+F12"):
        s.op.key(combo)
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            if not s.program.running():
                raise CheckFailed(f"{combo} should do nothing, but the program ended "
                                  f"(exit status {s.program.proc.returncode})")
            if s.op.visible_windows(MESSAGE_TITLE):
                s.op.key("Return")  # close it, so that the cases after this one start clean
                raise CheckFailed(f"{combo} should do nothing, but a window titled \"Trelvik\" appeared")
            if not s.main_window_visible():
                raise CheckFailed(f"{combo} should do nothing, but the main window is no longer visible")
            time.sleep(0.05)
        s.back_at_startup(f"after {combo}", timeout=1)


def message_face(s, geometry, combo):
    """The message box as drawn, once it is painted (more than a plain face)
    and has stayed the same for a moment."""
    x, y, w, h = geometry
    last = {"face": None, "since": 0.0}

    def problem(shot):
        face = shot.crop(x, y, w, h)
        if face != last["face"]:
            last["face"], last["since"] = face, time.monotonic()
        colours = {face.data[i:i + 4] for i in range(0, len(face.data), 4 * 7)}
        if len(colours) < 3:
            return f"the message box at {geometry} shows no text"
        return None if time.monotonic() - last["since"] >= 0.1 else "the message box is still being drawn"
    return s.wait_screen(problem, 3, f"message box after {combo}").crop(x, y, w, h)


def case_double_click_on_the_panel(s):
    s.require_startup("double-click")
    s.op.double_click(*sm.PANEL_OVER_LEFT_CLICK)
    s.rest_mouse()
    # One slide: the panel ends over the right half and stays there.
    s.wait_screen(lambda shot: panel_problem(shot, sm.PANEL_OVER_RIGHT), 5,
                  "after a double-click on the panel: expected one slide, the panel over the right half")
    shot = s.settled("after a double-click on the panel", quiet=0.6)
    problem = panel_problem(shot, sm.PANEL_OVER_RIGHT)
    if problem:
        raise CheckFailed(f"a double-click slid the panel more than once: {problem}")
    s.op.click(*sm.PANEL_OVER_RIGHT_CLICK)
    s.back_at_startup("after a click that slides the panel back", timeout=10)


def exit_within(s, limit):
    started = time.monotonic()
    s.op.key("ctrl+F12")
    ended = wait_until(lambda: True if not s.program.running() else None, limit, 0.01)
    took = time.monotonic() - started
    if ended is None:
        raise CheckFailed(f"the program was still running {limit:g} s after Ctrl+F12")
    return f"ended after {took:.2f} s with exit status {s.program.proc.returncode}"


def case_exit_from_main(s):
    s.require_startup("exit")
    return exit_within(s, 1.5)


# ---------------------------------------------------------------------------
# Cases of the second launch: the demo window.

DEMO_CORNERS = [(5, 5), (1018, 5), (5, 760), (1018, 760)]


def demo_showing_problem(s):
    def problem(shot):
        if s.main_window_visible():
            return "the main window is still visible"
        if not s.op.visible_windows(DEMO_TITLE):
            return "no visible window titled \"Trelvik - Demo\""
        wrong = [(p, shot.px(*p)) for p in DEMO_CORNERS if shot.px(*p) != sm.BUTTON_FACE]
        if wrong:
            return (f"demo background {sm.BUTTON_FACE} expected at the screen's corners; seen "
                    + ", ".join(f"{c} at {p}" for p, c in wrong))
        return None
    return problem


def case_demo(s):
    s.startup = s.wait_screen(lambda shot: sm.mirror_problem(pic2(shot), None, pic1(shot), "RIGHT"), 10,
                              "startup: Pic2 the right half of Pic1 mirrored")
    # A state other than the startup one, which the return must bring back.
    track = (sm.ROTATE_BAR.right - sm.ROTATE_BAR.h, sm.ROTATE_BAR.centre[1])
    s.op.click(*track)
    s.rest_mouse()
    turned = s.turned(10, 0, "after a click on the rotate track, expected +10")
    s.op.click(sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])
    s.rest_mouse()
    expected = sm.filled(pic2(turned))
    before = s.wait_screen(lambda t: first_difference(pic2(t), expected, origin=(sm.PIC2.x, sm.PIC2.y),
                                                      label="Pic2"),
                           5, "after ticking BG Fill")

    s.op.key("ctrl+F9")
    s.wait_screen(demo_showing_problem(s), 3, "after Ctrl+F9 on the main window: the demo window")

    # Watch the slideshow: one run of screenshots per picture shown.
    runs = []  # [index, first time, last time]
    odd = []
    deadline = time.monotonic() + 9
    while time.monotonic() < deadline:
        s.ensure_running()
        t0 = time.monotonic()
        shot = s.screen.grab()
        t = (t0 + time.monotonic()) / 2
        index = demo_index(shot)
        if index is None:
            box = sm.bounding_box(shot, sm.BUTTON_FACE)
            odd.append((t, box))
            # A frame caught mid-repaint passes; the same odd sight for a
            # quarter of a second does not.
            same = [o for o in odd if o[1] == box and t - o[0] <= 0.25]
            if len(same) >= 3 and t - same[0][0] >= 0.2:
                path = s.save(s.shot(), "unknown-demo-picture")
                seen = "no picture at all" if box is None else f"something at {box} of no demo picture's size"
                raise CheckFailed(f"the demo window shows {seen}; expected one of the pictures sized "
                                  f"{sm.DEMO_PICTURES}, centred and clipped to the screen (screenshot {path})")
            continue
        if runs and runs[-1][0] == index:
            runs[-1][2] = t
            continue
        box = sm.bounding_box(shot, sm.BUTTON_FACE)
        margins = (box.x, sm.SCREEN_W - box.right, box.y, sm.SCREEN_H - (box.y + box.h))
        if abs(margins[0] - margins[1]) > 1 or abs(margins[2] - margins[3]) > 1:
            path = s.save(s.shot(), f"demo-picture-{index}")
            raise CheckFailed(f"demo picture {index} ({sm.DEMO_PICTURES[index][0]}x{sm.DEMO_PICTURES[index][1]}) "
                              f"is not centred: bounding box {box}, margins left/right {margins[0]}/{margins[1]}, "
                              f"top/bottom {margins[2]}/{margins[3]} (screenshot {path})")
        runs.append([index, t, t])
        if len(runs) == 7:
            break
    # What the window showed before its first picture (its look before the
    # slideshow's first step) is not part of the order.
    while runs and runs[0][0] != 0:
        runs.pop(0)
    order = [r[0] for r in runs]
    if order[:6] != [0, 1, 2, 3, 4, 0]:
        raise CheckFailed(f"slideshow order: expected pictures 0,1,2,3,4,0 (by their sizes), seen {order}")
    changes = [(runs[i][2] + runs[i + 1][1]) / 2 for i in range(5)]
    intervals = [b - a for a, b in zip(changes, changes[1:])]
    bad = [(i + 1, round(v, 2)) for i, v in enumerate(intervals) if not 0.6 <= v <= 1.4]
    if bad:
        raise CheckFailed(f"each picture should stay 1 s (+-0.4 s); picture, seconds shown: {bad} "
                          f"(all: {[round(v, 2) for v in intervals]})")

    started = time.monotonic()
    s.op.key("ctrl+F9")
    back = wait_until(lambda: True if s.main_window_visible() else None, 3, 0.01)
    took = time.monotonic() - started
    if back is None:
        raise CheckFailed("the main window did not come back within 3 s of Ctrl+F9 on the demo window")
    if took > 1.6:
        raise CheckFailed(f"Ctrl+F9 on the demo window took {took:.2f} s to bring back the main window "
                          f"(keys there are handled within about a second)")
    s.same_pictures_as(before, "the main window after the return from the demo window: expected the "
                               "pictures it showed before the switch", timeout=4)
    return f"intervals {', '.join(f'{v:.2f}' for v in intervals)} s; back after {took:.2f} s"


def demo_index(shot):
    extent = sm.centred_extent(shot, sm.BUTTON_FACE)
    if extent is None:
        return None
    for i, size in enumerate(sm.DEMO_PICTURES):
        want = sm.demo_box(size)
        if abs(extent[0] - want.w) <= 1 and abs(extent[1] - want.h) <= 1:
            return i
    return None


def case_demo_timing(s):
    """The first picture at once, the others a second apart, and the main
    window back with its pictures within a pump."""
    s.startup = s.wait_screen(lambda shot: sm.mirror_problem(pic2(shot), None, pic1(shot), "RIGHT"), 10,
                              "startup: Pic2 the right half of Pic1 mirrored")
    track = (sm.ROTATE_BAR.right - sm.ROTATE_BAR.h, sm.ROTATE_BAR.centre[1])
    s.op.click(*track)
    s.rest_mouse()
    turned = s.turned(10, 0, "after a click on the rotate track, expected +10")
    s.op.click(sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])
    s.rest_mouse()
    expected = sm.filled(pic2(turned))
    s.wait_screen(lambda t: first_difference(pic2(t), expected, origin=(sm.PIC2.x, sm.PIC2.y), label="Pic2"),
                  5, "after ticking BG Fill")
    s.settled("before Ctrl+F9", quiet=0.3)
    area = (PICTURES.x, PICTURES.y, PICTURES.w, PICTURES.h)
    before = s.screen.grab(*area)

    s.op.key("ctrl+F9")
    pressed = time.monotonic()
    changes = []  # (index, seconds after the key)
    while time.monotonic() - pressed < 6.5 and len([c for c in changes if c[0] == 0]) < 2:
        s.ensure_running()
        shot = s.screen.grab()
        t = time.monotonic() - pressed
        index = demo_index(shot)
        if index is not None and (not changes or changes[-1][0] != index):
            changes.append((index, t))
    # The window may flash its look from before the slideshow's first step
    # (the pictures as the last pass left them) as it is put on the screen.
    stale = [round(t, 3) for i, t in changes[:next((k for k, c in enumerate(changes) if c[0] == 0), 0)]]
    changes = changes[len(stale):]
    order = [i for i, _ in changes]
    if order[:6] != [0, 1, 2, 3, 4, 0]:
        s.save(s.shot(), "slideshow-order")
        raise CheckFailed(f"slideshow order: expected pictures 0,1,2,3,4,0 (by their sizes), seen {order} "
                          f"at {[round(t, 2) for _, t in changes]} s")
    first = changes[0][1]
    if first > 0.3:
        raise CheckFailed(f"DemoPic(0) appeared {first:.3f} s after Ctrl+F9; expected within 0.3 s")
    steps = [b[1] - a[1] for a, b in zip(changes, changes[1:])]
    bad = [(changes[i + 1][0], round(v, 3)) for i, v in enumerate(steps) if not 0.85 <= v <= 1.2]
    drift = changes[5][1] - first - 5.0
    if bad or not -0.15 <= drift <= 0.3:
        raise CheckFailed(f"each later picture should follow 1 s after the one before; picture, seconds after "
                          f"its predecessor: {bad or [round(v, 3) for v in steps]}; five steps took "
                          f"{changes[5][1] - first:.3f} s")

    s.op.key("ctrl+F9")
    pressed = time.monotonic()
    took = None
    while time.monotonic() - pressed < 3:
        s.ensure_running()
        if s.screen.grab(*area) == before:
            took = time.monotonic() - pressed
            break
    if took is None or took > 1.3:
        path = s.save(s.shot(), "return-to-main")
        seen = "not within 3 s" if took is None else f"after {took:.3f} s"
        raise CheckFailed(f"the main window with the pictures it had before the switch came back {seen} of "
                          f"Ctrl+F9 on the demo window; expected within 1.3 s (screenshot {path})")
    s.timings = {"first picture": first, "return": took}
    return (f"DemoPic(0) after {first:.3f} s{f' (before it the earlier look at {stale} s)' if stale else ''}; steps {', '.join(f'{v:.3f}' for v in steps)} s; "
            f"main window with its pictures back after {took:.3f} s")


def case_exit_from_demo(s):
    s.op.key("ctrl+F9")
    s.wait_screen(demo_showing_problem(s), 4, "after Ctrl+F9 on the main window again: the demo window")
    return exit_within(s, 1.5)


# ---------------------------------------------------------------------------
# Cases under a window manager (openbox).

def frame_extents(s, window):
    """The frame the window manager drew around a window (left, right, top,
    bottom), or None when it set none."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=s.op.env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, timeout=5).stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def full_screen_borderless(s, title, background, what):
    ids = wait_until(lambda: s.op.visible_windows(title) or None, 5)
    if not ids:
        raise CheckFailed(f"{what}: no visible window titled {title}")
    geometry = s.op.window_geometry(ids[0])
    if geometry != (0, 0, s.screen.width, s.screen.height):
        raise CheckFailed(f"{what}: window geometry expected (0, 0, {s.screen.width}, {s.screen.height}), "
                          f"seen {geometry}")
    extents = frame_extents(s, ids[0])
    if extents not in (None, (0, 0, 0, 0)):
        raise CheckFailed(f"{what}: the window manager framed the window: _NET_FRAME_EXTENTS {extents}")
    corners = [(2, 2), (s.screen.width - 3, 2), (2, s.screen.height - 3), (s.screen.width - 3, s.screen.height - 3)]

    def problem(shot):
        wrong = [(p, shot.px(*p)) for p in corners if shot.px(*p) != background]
        return None if not wrong else f"corners should show {background}; seen {wrong}"
    s.wait_screen(problem, 5, what)


def case_wm_windows_full_screen_and_borderless(s):
    full_screen_borderless(s, MAIN_TITLE, sm.MAIN_BACKGROUND, "main window under openbox")
    s.startup = s.wait_screen(lambda shot: sm.mirror_problem(pic2(shot), None, pic1(shot), "RIGHT"), 10,
                              "startup under openbox: Pic2 the right half of Pic1 mirrored")
    s.op.key("ctrl+F9")
    full_screen_borderless(s, DEMO_TITLE, sm.BUTTON_FACE, "demo window under openbox")
    s.op.key("ctrl+F9")
    s.back_at_startup("back on the main window under openbox", timeout=3)


def close_ends_the_program(s, title):
    started = time.monotonic()
    s.wm.close_window(title.strip("^$"))
    ended = wait_until(lambda: True if not s.program.running() else None, 3, 0.01)
    took = time.monotonic() - started
    if ended is None:
        raise CheckFailed(f"the program was still running 3 s after the window manager closed {title}")
    status = s.program.proc.returncode
    if status != 0 or took > 1.5:
        raise CheckFailed(f"closing {title} ended the program with status {status} after {took:.2f} s; "
                          f"expected status 0 within 1.5 s")
    s.timings = {"exit after close": took}
    return f"ended after {took:.3f} s with exit status 0"


def case_wm_close_demo(s):
    s.op.key("ctrl+F9")
    s.wait_screen(demo_showing_problem(s), 4, "the demo window under openbox")
    return close_ends_the_program(s, DEMO_TITLE)


def case_wm_close_main(s):
    s.wait_screen(lambda shot: sm.mirror_problem(pic2(shot), None, pic1(shot), "RIGHT"), 10,
                  "startup under openbox")
    return close_ends_the_program(s, MAIN_TITLE)


# ---------------------------------------------------------------------------
# Layout at other screen sizes.

def scan(shot, x, y, dx, dy, stop):
    """The last pixel before `stop` (or the screen's edge) from (x, y) on."""
    while 0 <= x + dx < shot.width and 0 <= y + dy < shot.height and shot.px(x + dx, y + dy) != stop:
        x, y = x + dx, y + dy
    return x, y


def grey_run(shot, row, x0, x1):
    """The first run of the panel's grey on a row between x0 and x1, as
    (first, last), or None (the photo may hold a stray grey pixel further on)."""
    xs = range(x0, x1)
    first = next((x for x in xs if shot.px(x, row) == sm.BUTTON_FACE), None)
    if first is None:
        return None
    last = first
    while last + 1 < x1 and shot.px(last + 1, row) == sm.BUTTON_FACE:
        last += 1
    return first, last


def near(seen, want, what, problems, figures=None):
    if figures is not None:
        figures.append(f"{what} {seen}")
    if abs(seen - want) > 1:
        problems.append(f"{what}: expected {want} (+-1), seen {seen}")


def case_layout(s):
    L = sm.Layout(s.screen.width, s.screen.height)
    W, H = s.screen.width, s.screen.height
    bg = sm.MAIN_BACKGROUND
    problems = []
    figures = []  # measured edges, in screen pixels
    shot = s.settled("startup", quiet=0.4, timeout=10)
    # Pic2: nothing lies over its upper part.
    y = L.pic2_box.y + 40
    cx = L.pic2_box.x + L.pic2_box.w // 2
    near(scan(shot, cx, y, -1, 0, bg)[0], L.pic2_box.x, "Pic2 left", problems, figures)
    near(scan(shot, cx, y, 1, 0, bg)[0], L.pic2_box.right - 1, "Pic2 right", problems, figures)
    col = L.pic2_box.right - 20
    near(scan(shot, col, L.pic2_box.y + 40, 0, -1, bg)[1], L.pic2_box.y, "Pic2 top", problems, figures)
    frame_over = L.frame.x <= col < L.frame.right and L.frame.y < L.pic2_box.y + L.pic2_box.h
    if not frame_over:
        near(scan(shot, col, L.pic2_box.y + 40, 0, 1, bg)[1], L.pic2_box.y + L.pic2_box.h - 1, "Pic2 bottom",
             problems, figures)
    # Pic1 and the panel over its left half.
    near(scan(shot, L.pic1_box.right - 20, y, 1, 0, bg)[0], L.pic1_box.right - 1, "Pic1 right", problems, figures)
    near(scan(shot, L.panel_over_left.x + 20, y, -1, 0, bg)[0], L.pic1_box.x, "Pic1 and panel left", problems, figures)
    near(scan(shot, L.pic1_box.right - 20, L.pic1_box.y + 40, 0, -1, bg)[1], L.pic1_box.y, "Pic1 top", problems, figures)
    grey = grey_run(shot, L.pic1_box.y + 30, L.pic1_box.x, L.pic1_box.right)
    if not grey:
        problems.append("no cover panel over Pic1")
    else:
        near(grey[0] - sm.PIC_BORDER, L.panel_over_left.x, "panel left", problems, figures)
        near(grey[-1] + sm.PIC_BORDER, L.panel_over_left.right - 1, "panel right", problems, figures)
    # The frame: its lowest rows hold no control; its top is read where no box lies above it.
    fy = L.frame.y + L.frame.h - 8
    fx = max(L.frame.x, 0) + L.frame.w // 2
    near(scan(shot, fx, fy, -1, 0, bg)[0], max(L.frame.x, 0), "frame left", problems, figures)
    near(scan(shot, fx, fy, 1, 0, bg)[0], min(L.frame.right, W) - 1, "frame right", problems, figures)
    boxes = (L.pic1_box, L.pic2_box)
    free = [x for x in range(max(L.frame.x + 100, 0), min(L.frame.right - 5, W))
            if all(not (b.x - 2 <= x < b.right + 2) or b.y + b.h < L.frame.y for b in boxes)]
    if free:
        near(scan(shot, free[0], L.frame.y + 18, 0, -1, bg)[1], L.frame.y, f"frame top (column {free[0]})", problems, figures)
    near(scan(shot, fx, fy, 0, 1, bg)[1], min(L.frame.y + L.frame.h, H) - 1, "frame bottom", problems, figures)
    # The result on the rows no frame covers.
    visible = min(sm.PIC_H, L.frame.y - L.pic2.y) if L.frame.y < L.pic2.y + sm.PIC_H else sm.PIC_H
    p1 = shot.crop(L.pic1.x, L.pic1.y, sm.PIC_W, visible)
    p2 = shot.crop(L.pic2.x, L.pic2.y, sm.PIC_W, visible)
    mirrored = sm.mirror_problem(p2, None, p1, "RIGHT")
    if mirrored:
        problems.append(f"at startup: {mirrored}")
    if problems:
        path = s.save(shot, "layout")
        raise CheckFailed("; ".join(problems) + f" (screenshot {path})")

    # The first click sends the panel to Pic1.Left + Pic1.Width / 2, made whole.
    s.op.click(L.panel_over_left.centre[0], L.panel_over_left.y + 40)
    s.rest_mouse()

    def moved(shot):
        row = L.pic1_box.y + 30
        grey = grey_run(shot, row, L.pic1_box.x, L.pic1_box.right) or ()
        if not grey or abs(grey[0] - sm.PIC_BORDER - L.panel_over_right.x) > 1 \
                or abs(grey[-1] + sm.PIC_BORDER - (L.panel_over_right.right - 1)) > 1:
            return (f"panel expected at x {L.panel_over_right.x}..{L.panel_over_right.right - 1} (+-1), grey seen "
                    f"at {grey}")
        return None
    shot = s.wait_screen(moved, 10, "after the first click on the panel")
    clicked = grey_run(shot, L.pic1_box.y + 30, L.pic1_box.x, L.pic1_box.right)
    figures.append(f"panel after the click {clicked[0] - sm.PIC_BORDER}..{clicked[1] + sm.PIC_BORDER}")
    shot = s.settled("after the first click on the panel", quiet=0.3)
    p1 = shot.crop(L.pic1.x, L.pic1.y, sm.PIC_W, visible)
    p2 = shot.crop(L.pic2.x, L.pic2.y, sm.PIC_W, visible)
    mirrored = sm.mirror_problem(p2, p1, None, "LEFT")
    if mirrored:
        raise CheckFailed(f"after the first click: {mirrored}")

    # The demo pictures, centred to the half twip and clipped.
    s.op.key("ctrl+F9")
    seen = {}
    deadline = time.monotonic() + 8
    while len(seen) < 5 and time.monotonic() < deadline:
        s.ensure_running()
        box = sm.bounding_box(s.screen.grab(), sm.BUTTON_FACE)
        if box is None:
            continue
        for i, size in enumerate(sm.DEMO_PICTURES):
            want = L.demo_box(size)
            if abs(box.w - want.w) <= 1 and abs(box.h - want.h) <= 1:
                if abs(box.x - want.x) > 1 or abs(box.y - want.y) > 1:
                    raise CheckFailed(f"demo picture {i}: expected at {want} (+-1), seen at {box}")
                seen[i] = box
    if len(seen) < 5:
        raise CheckFailed(f"demo pictures seen in place: {sorted(seen)}; expected all five within 8 s")
    s.op.key("ctrl+F12")
    return "; ".join(figures) + "; demo pictures " + ", ".join(f"{i}: {seen[i]}" for i in range(5))


# ---------------------------------------------------------------------------

# (name, screen size, under a window manager, cases)
LAUNCHES = [
    ("main", (1024, 768), False, [
        ("main window covers the screen in its background colour", case_window_covers_screen),
        ("startup mirrors the right half; the cover panel switches halves", case_startup_and_panel),
        ("a double-click on the panel slides it once", case_double_click_on_the_panel),
        ("scroll bars turn and shift the photo; Reset restores it", case_scroll_bars),
        ("BG Fill fills the gaps of the turned result and unticks cleanly", case_background_fill),
        ("placeholder commands show their message; other keys do nothing", case_keys),
        ("Ctrl+F12 ends the program from the main window", case_exit_from_main),
    ]),
    ("demo", (1024, 768), False, [
        ("Ctrl+F9 shows the centred slideshow and returns to the unchanged main window", case_demo),
        ("Ctrl+F12 ends the program from the demo window", case_exit_from_demo),
    ]),
    ("demo-timing", (1024, 768), False, [
        ("the first demo picture at once, the next ones a second apart, the main window back within a pump",
         case_demo_timing),
    ]),
    ("openbox-demo", (1024, 768), True, [
        ("under openbox both windows are full screen and borderless", case_wm_windows_full_screen_and_borderless),
        ("closing the demo window from openbox ends the program", case_wm_close_demo),
    ]),
    ("openbox-main", (1024, 768), True, [
        ("closing the main window from openbox ends the program", case_wm_close_main),
    ]),
    ("layout-800x600", (800, 600), False, [("layout at 800x600", case_layout)]),
    ("layout-1280x1024", (1280, 1024), False, [("layout at 1280x1024", case_layout)]),
    ("layout-1920x1080", (1920, 1080), False, [("layout at 1920x1080", case_layout)]),
]


def run(binary, artifacts, only=None):
    results = []
    servers = {}
    wm = None
    try:
        for launch, size, managed, cases in LAUNCHES:
            if only and not any(o in launch for o in only):
                continue
            if size not in servers:
                servers[size] = XServer(size).start()
                print(f"Xvfb {size[0]}x{size[1]} on {servers[size].display} (pid {servers[size].proc.pid})",
                      flush=True)
            xserver = servers[size]
            if managed and wm is None:
                wm = WindowManager(xserver.display).start()
                print(f"openbox on {xserver.display} (pid {wm.proc.pid})", flush=True)
            session = Session(xserver, binary, artifacts, launch, wm if managed else None)
            try:
                session.program.launch()
                print(f"launch '{launch}': {binary} (pid {session.program.proc.pid})", flush=True)
                window = wait_until(lambda: (session.op.visible_windows(MAIN_TITLE) or None)
                                    if session.program.running() else False, 30, 0.05)
                startup_error = None
                if not window:
                    startup_error = (session.program.ended_message() if not session.program.running()
                                     else "no visible window titled \"Trel Vik\" within 30 s of the launch")
                for name, case in cases:
                    session.case = name
                    started = time.monotonic()
                    try:
                        if startup_error:
                            raise CheckFailed(startup_error)
                        note = case(session)
                        status, detail = "PASS", note or ""
                    except CheckFailed as failure:
                        status, detail = "FAIL", str(failure)
                    except Exception as error:  # a fault of the suite or its tools: report it, go on
                        traceback.print_exc()
                        status, detail = "FAIL", f"internal error: {type(error).__name__}: {error}"
                    took = time.monotonic() - started
                    if status == "FAIL" and not startup_error:
                        session.recover()
                    results.append((name, status))
                    print(f"{status} [{took:5.1f} s] {name}" + (f": {detail}" if detail else ""), flush=True)
            finally:
                session.stop()
            if managed is False and wm is not None:
                wm.stop()
                wm = None
    finally:
        if wm is not None:
            wm.stop()
        for xserver in servers.values():
            xserver.stop()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True, help="the trelvik program to test")
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "e2e-artifacts"),
                        help="folder for screenshots of failures and the program's output")
    parser.add_argument("--deadline", type=int, default=400, help="seconds before the suite gives up")
    parser.add_argument("--only", action="append", help="run only the launches whose name contains this")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print(f"error: {binary} is not an executable file", file=sys.stderr)
        return 2
    os.makedirs(args.artifacts, exist_ok=True)

    install_cleanup()

    def out_of_time(_signum, _frame):
        raise SystemExit(f"error: the suite did not finish within {args.deadline} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(args.deadline)

    started = time.monotonic()
    try:
        results = run(binary, args.artifacts, args.only)
    except EnvironmentProblem as problem:
        print(f"error: {problem}", file=sys.stderr)
        return 2
    except Exception:
        traceback.print_exc()
        return 2
    failed = [name for name, status in results if status != "PASS"]
    print(f"{len(results) - len(failed)} of {len(results)} cases passed in {time.monotonic() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
