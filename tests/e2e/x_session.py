"""A private X server, the program under test on it, the operator's mouse and
keyboard (XTEST; xdotool for the window list) and screenshots, and the waits
the suites share: for a screen to show something, for it to settle, for the
main window to be back.

The X11 requests are written out on a plain socket rather than made through
python3-xlib: its GetImage reply is parsed in Python and took about six times
as long for a full frame (52 ms against 9 ms on a busy machine), too slow to
time a slideshow or to watch a screen settle.

Every process started here is registered and ended by its pid: from the
caller's finally blocks, at interpreter exit and on SIGTERM/SIGINT/SIGHUP.
Children also get SIGTERM from the kernel should the suite itself be killed
outright (a ctest timeout), so no Xvfb outlives a run.
"""

import atexit
import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

from screen_model import MAIN_TITLE, MESSAGE_TITLE, Image


class CheckFailed(Exception):
    """A check saw something other than what it expected."""


class EnvironmentProblem(Exception):
    """The suite could not set up what it needs (no Xvfb, no xdotool, ...)."""


# ---------------------------------------------------------------------------
# Processes

_children = []
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, int(signal.SIGTERM), 0, 0, 0)
    except (OSError, AttributeError):
        pass  # best effort: the atexit and signal paths still apply


def spawn(args, env=None, output=None):
    proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=output or subprocess.DEVNULL,
                            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
    _children.append(proc)
    return proc


def end_process(proc, grace=3.0):
    """Ends one process we started: SIGTERM, then SIGKILL after `grace` s."""
    try:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(grace)
    finally:
        if proc in _children:
            _children.remove(proc)


def end_all():
    for proc in reversed(list(_children)):
        end_process(proc)


def _on_signal(signum, _frame):
    end_all()
    raise SystemExit(128 + signum)


def install_cleanup():
    atexit.register(end_all)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _on_signal)


def wait_until(probe, timeout, interval=0.02):
    """Calls probe() until it returns something other than None, or until
    `timeout` s have passed; returns that value, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value is not None:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def watch(screen, program, problem_of, timeout, interval=0.02):
    """Takes screenshots until problem_of(shot) returns None and returns
    (shot, None); after `timeout` s returns the last shot and its problem.
    Fails at once when the program has ended."""
    deadline = time.monotonic() + timeout
    while True:
        if not program.running():
            raise CheckFailed(program.ended_message())
        shot = screen.grab()
        problem = problem_of(shot)
        if problem is None or time.monotonic() >= deadline:
            return shot, problem
        time.sleep(interval)


def still_for(quiet, part=None):
    """A problem_of for watch(): None once the screenshot, or part(shot), has
    stayed the same for `quiet` s."""
    last = {"seen": None, "since": 0.0}

    def problem(shot):
        seen = shot if part is None else part(shot)
        now = time.monotonic()
        if seen != last["seen"]:
            last["seen"], last["since"] = seen, now
        return None if now - last["since"] >= quiet else "the screen is still changing"
    return problem


def back_to_main(op, timeout=3.0):
    """Brings the main window back from wherever the operator left the
    program: an open message box closed with Return, the demo window left with
    Ctrl+F9. True once the main window is visible."""
    if op.visible_windows(MESSAGE_TITLE):
        op.key("Return")
    if op.visible_windows(MAIN_TITLE):
        return True
    op.key("ctrl+F9")
    return wait_until(lambda: True if op.visible_windows(MAIN_TITLE) else None, timeout) is not None


# ---------------------------------------------------------------------------
# X server

class XServer:
    def __init__(self, size=(1024, 768), first_display=90, last_display=189):
        self.size = size
        self.first, self.last = first_display, last_display
        self.display = None
        self.proc = None
        self._log = None

    def start(self):
        for required in ("Xvfb", "xdpyinfo", "xdotool"):
            if shutil.which(required) is None:
                raise EnvironmentProblem(f"{required} is not installed (Debian packages xvfb, x11-utils, xdotool)")
        for n in range(self.first, self.last + 1):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            self._log = tempfile.TemporaryFile()
            # -noreset: the server would otherwise reset whenever its last
            # client leaves, between two launches, and drop whoever connects then.
            proc = spawn(["Xvfb", f":{n}", "-screen", "0", f"{self.size[0]}x{self.size[1]}x24", "-dpi", "96", "-nolisten", "tcp",
                          "-noreset"], output=self._log)

            def answers():
                if proc.poll() is not None:
                    return False  # lost the display number to someone else, or failed
                done = subprocess.run(["xdpyinfo", "-display", f":{n}"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, timeout=5)
                return True if done.returncode == 0 else None

            if wait_until(answers, 10, 0.05):
                self.proc, self.display = proc, f":{n}"
                return self
            end_process(proc)
        raise EnvironmentProblem(f"no Xvfb could be started on displays :{self.first} to :{self.last}")

    def stop(self):
        if self.proc is not None:
            end_process(self.proc)
            self.proc = None


class _Connection:
    """A plain X11 connection over the server's local socket, enough for the
    few requests the suite makes itself."""

    def __init__(self, display):
        n = int(display.lstrip(":"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(f"/tmp/.X11-unix/X{n}")
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        body = self._read(struct.unpack("<H", head[6:8])[0] * 4)
        if head[0] != 1:
            raise EnvironmentProblem(f"X server {display} refused the connection: {body[:head[1]]!r}")
        vendor_len, _max_req, _screens, formats, byte_order = struct.unpack("<HHBBB", body[16:23])
        self.min_keycode, self.max_keycode = body[26], body[27]
        offset = 32 + ((vendor_len + 3) & ~3)
        bits = {body[offset + 8 * i]: body[offset + 8 * i + 1] for i in range(formats)}
        offset += 8 * formats
        self.root = struct.unpack("<I", body[offset:offset + 4])[0]
        self.width, self.height = struct.unpack("<HH", body[offset + 20:offset + 24])
        depth = body[offset + 38]
        if depth != 24 or bits.get(24) != 32 or byte_order != 0:
            raise EnvironmentProblem(f"unexpected X pixel format: depth {depth}, {bits.get(depth)} bits a pixel, "
                                     f"byte order {byte_order}")

    def _read_into(self, view):
        got = 0
        while got < len(view):
            n = self.sock.recv_into(view[got:])
            if n == 0:
                raise EnvironmentProblem("the X server closed the connection")
            got += n

    def _read(self, n):
        buf = bytearray(n)
        self._read_into(memoryview(buf))
        return bytes(buf)

    def _reply(self):
        """The next reply's 32-byte head; events that reach every client
        whatever it selected (MappingNotify when a key is remapped) are skipped,
        an error is raised."""
        head = self._read(32)
        while head[0] >= 2:
            head = self._read(32)
        if head[0] == 0:
            raise EnvironmentProblem(f"X error {head[1]} on request {head[10]}")
        return head

    def round_trip(self):
        """Returns once the server has handled everything sent before."""
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self._reply()

    def close(self):
        self.sock.close()


class Screen(_Connection):
    """Screenshots straight from the X server (GetImage on the root window, in
    bands requested at once: a millisecond or two a frame, fast enough to time
    a slideshow and to watch a screen settle)."""

    BAND = 96

    def grab(self, x=0, y=0, w=None, h=None):
        """The screen, or the given part of it, as the server keeps it."""
        w = self.width - x if w is None else w
        h = self.height - y if h is None else h
        bands = range(y, y + h, self.BAND)
        self.sock.sendall(b"".join(struct.pack("<BBHIhhHHI", 73, 2, 5, self.root, x, top, w,
                                               min(self.BAND, y + h - top), 0xFFFFFFFF) for top in bands))
        data = bytearray(w * h * 4)
        view = memoryview(data)
        for top in bands:
            head = self._reply()
            n = struct.unpack("<I", head[4:8])[0] * 4
            start = (top - y) * w * 4
            self._read_into(view[start:start + n])
        data[3::4] = bytes(w * h)  # the pad byte is the server's business
        return Image(w, h, data)


class Input(_Connection):
    """Keyboard and mouse through the XTEST extension, on a connection of the
    suite's own: no process per key or click, and each call returns once the
    server has taken the input, so a time taken after it is the input's."""

    KEYSYMS = {"ctrl": 0xFFE3, "shift": 0xFFE1, "alt": 0xFFE9, "Return": 0xFF0D, "KP_Enter": 0xFF8D,
               "F1": 0xFFBE, "F4": 0xFFC1, "F9": 0xFFC6, "F12": 0xFFC9}

    def __init__(self, display):
        super().__init__(display)
        name = b"XTEST"
        self.sock.sendall(struct.pack("<BxHHxx", 98, 2 + (len(name) + 3) // 4, len(name)) + name.ljust(8, b"\0"))
        head = self._reply()
        if not head[8]:
            raise EnvironmentProblem("the X server has no XTEST extension")
        self.opcode = head[9]
        count = self.max_keycode - self.min_keycode + 1
        self.sock.sendall(struct.pack("<BxHBBxx", 101, 2, self.min_keycode, count))  # GetKeyboardMapping
        head = self._reply()
        per = head[1]
        syms = struct.unpack(f"<{count * per}I", self._read(struct.unpack("<I", head[4:8])[0] * 4))
        self.keycodes = {}
        for i in range(count):
            for sym in syms[i * per:(i + 1) * per]:
                self.keycodes.setdefault(sym, self.min_keycode + i)

    def _fake(self, kind, detail, x=0, y=0):
        self.sock.sendall(struct.pack("<BBHBBxxIIxxxxxxxxhhxxxxxxxx", self.opcode, 2, 9, kind, detail, 0,
                                      self.root if kind == 6 else 0, x, y))

    def key(self, combo):
        """Presses and releases a combination such as "ctrl+F9"."""
        codes = []
        for part in combo.split("+"):
            sym = self.KEYSYMS.get(part)
            if sym is None or sym not in self.keycodes:
                raise EnvironmentProblem(f"no key code for {part!r}")
            codes.append(self.keycodes[sym])
        for code in codes:
            self._fake(2, code)
        for code in reversed(codes):
            self._fake(3, code)
        self.round_trip()

    def move(self, x, y):
        self._fake(6, 0, x, y)
        self.round_trip()

    def press(self, x, y):
        self._fake(6, 0, x, y)
        self._fake(4, 1)
        self.round_trip()

    def release(self):
        self._fake(5, 1)
        self.round_trip()

    def click(self, x, y):
        self._fake(6, 0, x, y)
        self._fake(4, 1)
        self._fake(5, 1)
        self.round_trip()

    def double_click(self, x, y, gap=0.08):
        self.click(x, y)
        time.sleep(gap)
        self.click(x, y)


# ---------------------------------------------------------------------------
# The operator

class Operator:
    """Mouse and keyboard on the X server (XTEST), and the window list (xdotool)."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.input = Input(display)

    def run(self, *args, check=True):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=10)
        if check and done.returncode != 0:
            raise EnvironmentProblem(f"xdotool {' '.join(map(str, args))} failed: {done.stderr.strip()}")
        return done

    def key(self, combo):
        self.input.key(combo)

    def move(self, x, y):
        self.input.move(x, y)

    def click(self, x, y):
        self.input.click(x, y)

    def double_click(self, x, y):
        self.input.double_click(x, y)

    def press(self, x, y):
        self.input.press(x, y)

    def release(self):
        self.input.release()

    def close(self):
        self.input.close()

    def visible_windows(self, pattern):
        """Ids of the mapped windows whose title matches the regular expression."""
        done = self.run("search", "--onlyvisible", "--name", pattern, check=False)
        return [int(line) for line in done.stdout.split()]

    def window_name(self, window):
        return self.run("getwindowname", window).stdout.rstrip("\n")

    def window_geometry(self, window):
        fields = dict(line.split("=", 1) for line in self.run("getwindowgeometry", "--shell", window).stdout.split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])


# ---------------------------------------------------------------------------
# A window manager

class WindowManager:
    """openbox on the suite's X server, started and ended by its pid."""

    def __init__(self, display):
        self.display = display
        self.proc = None

    def start(self):
        for required in ("openbox", "wmctrl"):
            if shutil.which(required) is None:
                raise EnvironmentProblem(f"{required} is not installed (Debian packages openbox, wmctrl)")
        env = dict(os.environ, DISPLAY=self.display)
        self.proc = spawn(["openbox", "--sm-disable"], env=env)

        def managing():
            if self.proc.poll() is not None:
                raise EnvironmentProblem(f"openbox ended at once (exit status {self.proc.returncode})")
            done = subprocess.run(["wmctrl", "-m"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, timeout=5)
            return True if done.returncode == 0 and "openbox" in done.stdout.lower() else None
        if not wait_until(managing, 10, 0.05):
            raise EnvironmentProblem("openbox did not take over the X server within 10 s")
        return self

    def close_window(self, title):
        """Asks the window manager to close the window with exactly this title."""
        env = dict(os.environ, DISPLAY=self.display)
        done = subprocess.run(["wmctrl", "-F", "-c", title], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=5)
        if done.returncode != 0:
            raise CheckFailed(f"wmctrl found no window titled {title!r} to close: {done.stderr.strip()}")

    def stop(self):
        if self.proc is not None:
            end_process(self.proc)
            self.proc = None


# ---------------------------------------------------------------------------
# The program

class Program:
    def __init__(self, binary, display, log_path):
        self.binary = binary
        self.display = display
        self.log_path = log_path
        self.proc = None
        self._runtime_dir = None

    def launch(self):
        self._runtime_dir = tempfile.mkdtemp(prefix="trelvik-e2e-xdg.")
        os.chmod(self._runtime_dir, 0o700)
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self._runtime_dir)
        env.pop("WAYLAND_DISPLAY", None)
        self._log = open(self.log_path, "wb")
        self.proc = spawn([self.binary], env=env, output=self._log)
        self.started = time.monotonic()
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def output(self):
        try:
            with open(self.log_path, "rb") as f:
                text = f.read().decode(errors="replace").strip()
        except OSError:
            return ""
        return text[-1500:]

    def ended_message(self):
        return (f"the program ended unexpectedly (exit status {self.proc.returncode}); "
                f"its output: {self.output() or '(none)'}")

    def stop(self):
        if self.proc is not None:
            end_process(self.proc)
        if self._runtime_dir:
            shutil.rmtree(self._runtime_dir, ignore_errors=True)
            self._runtime_dir = None
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None
