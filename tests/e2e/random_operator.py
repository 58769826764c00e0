#!/usr/bin/env python3
"""A black-box random operator: the real trelvik program under openbox on a
private Xvfb, given thousands of seeded random actions (clicks, double-clicks
and drags on the bars, tracks, arrows, buttons, the panel and its caption;
BG Fill; the three placeholder keys with their boxes dismissed; Ctrl+F9 back
and forth).

    random_operator.py --binary build/trelvik [--seed N] [--actions 2000]

After each action the screen must settle within 3 s (the program answers);
after every 100 the final result must be mirror-symmetric; at the end the
program's resident memory must have grown by less than 5 MiB. A failure names
the seed and the action, so that the run can be repeated.
"""

import argparse
import os
import random
import sys
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import screen_model as sm  # noqa: E402
from screen_model import MAIN_TITLE, MESSAGE_TITLE  # noqa: E402
from x_session import (CheckFailed, EnvironmentProblem, Operator, Program, Screen, WindowManager,  # noqa: E402
                       XServer, back_to_main, install_cleanup, still_for, wait_until, watch)

QUIET = 0.07          # s the screen stays the same to count as settled
ANSWER_WITHIN = 3.0   # s
RSS_GROWTH_LIMIT = 5 * 1024 * 1024
MAIN_CORNER = (2, 2)

BARS = {"slide": sm.SLIDE_BAR, "rotate": sm.ROTATE_BAR}
BUTTONS = {"Reset slide": sm.RESET_SLIDE, "Reset rotate": sm.RESET_ROTATE}
PIC1_BOX = sm.PIC1_BOX


class Failure(Exception):
    pass


class RandomOperator:
    def __init__(self, screen, op, program, rng, artifacts):
        self.screen, self.op, self.program, self.rng = screen, op, program, rng
        self.artifacts = artifacts
        self.counts = {}
        self.kind = None

    # -- observing

    def shot(self):
        return self.screen.grab()

    def corner(self, shot=None):
        return (self.shot() if shot is None else shot).px(*MAIN_CORNER)

    def main_showing(self, shot=None):
        return self.corner(shot) == sm.MAIN_BACKGROUND

    def demo_showing(self, shot=None):
        return self.corner(shot) == sm.BUTTON_FACE

    def settle(self, limit=ANSWER_WITHIN, quiet=QUIET):
        """Waits until the screen has stayed the same for `quiet` s; fails when
        it keeps changing for `limit` s or the program is gone."""
        shot, problem = watch(self.screen, self.program, still_for(quiet), limit, interval=0.01)
        if problem is not None:
            raise Failure(f"the screen did not settle within {limit:g} s")
        return shot

    def panel_over_left(self, shot):
        return shot.px(sm.PANEL_OVER_LEFT.x + 20, sm.PANEL_OVER_LEFT.y + 30) == sm.BUTTON_FACE

    def thumb(self, shot, bar):
        """Where to grab a bar's thumb, or None when none is seen."""
        span = sm.find_thumb(shot, bar)
        return None if span is None else ((span[0] + span[1] + 1) // 2, bar.y + bar.h // 2)

    # -- actions; each returns a description

    def point_in(self, rect, margin=2):
        return (self.rng.randint(rect.x + margin, rect.right - 1 - margin),
                self.rng.randint(rect.y + margin, rect.y + rect.h - 1 - margin))

    def bar_point(self, bar):
        part = self.rng.choice(["left arrow", "right arrow", "track", "anywhere"])
        y = bar.y + self.rng.randint(2, bar.h - 3)
        if part == "left arrow":
            return part, (bar.x + self.rng.randint(2, bar.h - 3), y)
        if part == "right arrow":
            return part, (bar.right - self.rng.randint(3, bar.h - 2), y)
        if part == "track":
            return part, (self.rng.randint(bar.x + bar.h, bar.right - bar.h - 1), y)
        return part, self.point_in(bar)

    def drag(self, start, what):
        self.op.press(*start)
        x, y = start
        for _ in range(self.rng.randint(1, 6)):
            x = max(0, min(self.screen.width - 1, x + self.rng.randint(-40, 40)))
            y = max(0, min(self.screen.height - 1, y + self.rng.randint(-6, 6)))
            self.op.move(x, y)
            time.sleep(self.rng.uniform(0.0, 0.04))
        self.op.release()
        return f"drag {what} from {start} to {(x, y)}"

    def act_main(self, shot):
        kind = self.rng.choices(
            ["bar click", "bar drag", "thumb drag", "button", "bg fill", "panel", "caption", "double-click",
             "placeholder", "to demo", "elsewhere"],
            [18, 7, 10, 8, 7, 7, 3, 8, 4, 3, 2])[0]
        self.counts[kind] = self.counts.get(kind, 0) + 1
        self.kind = kind
        if kind in ("bar click", "bar drag"):
            name = self.rng.choice(list(BARS))
            part, point = self.bar_point(BARS[name])
            if kind == "bar drag":
                return self.drag(point, f"on the {name} bar's {part}")
            self.op.click(*point)
            return f"click the {name} bar's {part} at {point}"
        if kind == "thumb drag":
            name = self.rng.choice(list(BARS))
            grab = self.thumb(shot, BARS[name]) or BARS[name].centre
            return self.drag(grab, f"the {name} thumb")
        if kind == "button":
            name = self.rng.choice(list(BUTTONS))
            point = self.point_in(BUTTONS[name], 4)
            self.op.click(*point)
            return f"click {name} at {point}"
        if kind == "bg fill":
            point = (sm.BG_FILL.x + self.rng.randint(4, 12), sm.BG_FILL.centre[1])
            self.op.click(*point)
            return f"click BG Fill at {point}"
        if kind == "panel":
            point = self.point_in(PIC1_BOX)
            self.op.click(*point)
            return f"click Pic1 or its panel at {point}"
        if kind == "caption":
            panel = sm.PANEL_OVER_LEFT if self.panel_over_left(shot) else sm.PANEL_OVER_RIGHT
            point = (panel.x + self.rng.randint(40, panel.w - 40), panel.y + self.rng.randint(215, 250))
            self.op.click(*point)
            return f"click the panel's caption at {point}"
        if kind == "double-click":
            target = self.rng.choice(["panel", "bar", "button", "bg fill"])
            if target == "panel":
                point = self.point_in(PIC1_BOX)
            elif target == "bar":
                point = self.bar_point(BARS[self.rng.choice(list(BARS))])[1]
            elif target == "button":
                point = self.point_in(BUTTONS[self.rng.choice(list(BUTTONS))], 4)
            else:
                point = (sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])
            self.op.double_click(*point)
            return f"double-click the {target} at {point}"
        if kind == "placeholder":
            combo = self.rng.choice(["ctrl+F1", "ctrl+F4", "ctrl+Return"])
            self.op.key(combo)
            if not wait_until(lambda: self.op.visible_windows(MESSAGE_TITLE) or None, ANSWER_WITHIN):
                raise Failure(f"{combo}: no message box within {ANSWER_WITHIN:g} s")
            self.op.key("Return")
            if wait_until(lambda: None if self.op.visible_windows(MESSAGE_TITLE) else True, ANSWER_WITHIN) is None:
                raise Failure(f"{combo}: the message box was still open {ANSWER_WITHIN:g} s after Return")
            return f"{combo} and dismiss its box"
        if kind == "to demo":
            self.op.key("ctrl+F9")
            if not wait_until(lambda: True if self.demo_showing() else None, ANSWER_WITHIN, 0.01):
                raise Failure(f"Ctrl+F9: no demo window within {ANSWER_WITHIN:g} s")
            return "Ctrl+F9 to the demo window"
        point = (self.rng.randint(0, self.screen.width - 1), self.rng.randint(0, 60))
        self.op.click(*point)
        return f"click the window's background at {point}"

    def act_demo(self):
        kind = self.rng.choices(["back", "click", "key"], [6, 2, 2])[0]
        self.counts["demo " + kind] = self.counts.get("demo " + kind, 0) + 1
        self.kind = "demo " + kind
        if kind == "back":
            self.op.key("ctrl+F9")
            # Keys on the demo window are handled at its next pump, within a second.
            if not wait_until(lambda: True if self.main_showing() else None, ANSWER_WITHIN, 0.01):
                raise Failure(f"Ctrl+F9 on the demo window: the main window was not back within {ANSWER_WITHIN:g} s")
            return "Ctrl+F9 back to the main window"
        if kind == "click":
            point = (self.rng.randint(0, self.screen.width - 1), self.rng.randint(0, self.screen.height - 1))
            self.op.double_click(*point) if self.rng.random() < 0.3 else self.op.click(*point)
            return f"click the demo window at {point}"
        combo = self.rng.choice(["ctrl+F1", "ctrl+F4", "ctrl+Return"])
        self.op.key(combo)
        return f"{combo} on the demo window (does nothing)"

    def act(self):
        shot = self.shot()
        if self.demo_showing(shot):
            return self.act_demo()
        return self.act_main(shot)

    # -- checks

    def back_to_main(self):
        if not back_to_main(self.op, ANSWER_WITHIN):
            raise Failure("the main window did not come back for the check")
        # Longer than a pump of a slideshow pass still finishing behind it.
        self.settle(limit=8, quiet=1.2)

    def symmetric_problem(self):
        return sm.mirror_problem(sm.pic2(self.shot()), None, None, "RIGHT")


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise EnvironmentProblem("no VmRSS for the program")


def run(binary, seed, actions, artifacts):
    rng = random.Random(seed)
    xserver = XServer().start()
    wm = program = screen = op = None
    try:
        wm = WindowManager(xserver.display).start()
        screen = Screen(xserver.display)
        op = Operator(xserver.display)
        program = Program(binary, xserver.display, os.path.join(artifacts, "random-operator-program-output.txt"))
        program.launch()
        if not wait_until(lambda: (op.visible_windows(MAIN_TITLE) or None) if program.running() else False, 30, 0.05):
            raise Failure("no main window within 30 s of the launch")
        operator = RandomOperator(screen, op, program, rng, artifacts)
        operator.settle(limit=10, quiet=0.5)
        # Every kind of action once before the baseline, so that what the
        # toolkit keeps for good (a message box's, the demo window's first
        # paint) is not counted as growth.
        op.key("ctrl+F1")
        wait_until(lambda: op.visible_windows(MESSAGE_TITLE) or None, ANSWER_WITHIN)
        op.key("Return")
        wait_until(lambda: None if op.visible_windows(MESSAGE_TITLE) else True, ANSWER_WITHIN)
        op.click(*sm.PANEL_OVER_LEFT_CLICK)
        op.click(sm.BG_FILL.x + 8, sm.BG_FILL.centre[1])
        op.key("ctrl+F9")
        wait_until(lambda: True if operator.demo_showing() else None, ANSWER_WITHIN, 0.01)
        operator.back_to_main()
        baseline = rss_bytes(program.proc.pid)
        print(f"seed {seed}; {actions} actions; resident memory at the start {baseline / 2**20:.1f} MiB", flush=True)

        started = time.monotonic()
        spent = {}
        for i in range(1, actions + 1):
            description = "?"
            try:
                t0 = time.monotonic()
                description = operator.act()
                operator.settle()
                spent[operator.kind] = spent.get(operator.kind, 0.0) + time.monotonic() - t0
                if i % 100 == 0:
                    operator.back_to_main()
                    problem = operator.symmetric_problem()
                    if problem:  # the screenshot is saved below
                        raise Failure(f"the final result is not mirror-symmetric: {problem}")
                    rate = i / (time.monotonic() - started)
                    print(f"  {i} actions, {rate:.1f} a second, resident memory "
                          f"{rss_bytes(program.proc.pid) / 2**20:.1f} MiB", flush=True)
            except (Failure, CheckFailed) as failure:
                try:
                    path = os.path.join(artifacts, f"random-operator-seed{seed}-action{i}.png")
                    screen.grab().save_png(path)
                except Exception:  # the screen may be gone with the program
                    path = "(none)"
                raise Failure(f"seed {seed}, action {i} ({description}): {failure} (screenshot {path})") from None
        grown = rss_bytes(program.proc.pid) - baseline
        took = time.monotonic() - started
        print("actions by kind (count, seconds): " + ", ".join(
            f"{k} {n} {spent.get(k, 0.0):.0f}" for k, n in sorted(operator.counts.items())))
        if grown >= RSS_GROWTH_LIMIT:
            raise Failure(f"seed {seed}: resident memory grew by {grown / 2**20:.2f} MiB over {actions} actions; "
                          f"expected less than 5 MiB")
        op.key("ctrl+F12")
        if not wait_until(lambda: True if not program.running() else None, 3):
            raise Failure(f"seed {seed}: Ctrl+F12 after the run did not end the program")
        return took, grown
    finally:
        if program is not None:
            program.stop()
        if op is not None:
            op.close()
        if screen is not None:
            screen.close()
        if wm is not None:
            wm.stop()
        xserver.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True, help="the trelvik program to test")
    parser.add_argument("--seed", type=int, default=int(os.environ.get("TRELVIK_RANDOM_SEED", "13")))
    parser.add_argument("--actions", type=int, default=2000)
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "e2e-artifacts"))
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print(f"error: {binary} is not an executable file", file=sys.stderr)
        return 2
    os.makedirs(args.artifacts, exist_ok=True)
    install_cleanup()
    try:
        took, grown = run(binary, args.seed, args.actions, args.artifacts)
    except (Failure, CheckFailed) as failure:
        print(f"FAIL: {failure}", flush=True)
        return 1
    except EnvironmentProblem as problem:
        print(f"error: {problem}", file=sys.stderr)
        return 2
    except Exception:
        traceback.print_exc()
        return 2
    print(f"PASS: seed {args.seed}, {args.actions} actions in {took:.0f} s, resident memory grew by "
          f"{grown / 2**20:.2f} MiB", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
