"""A private X server, the program under test on it, the operator's mouse and
keyboard (xdotool) and screenshots.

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

from screen_model import Image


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


# ---------------------------------------------------------------------------
# X server

class XServer:
    def __init__(self, first_display=90, last_display=189):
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
            proc = spawn(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-dpi", "96", "-nolisten", "tcp",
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


class Screen:
    """Screenshots straight from the X server over its local socket (GetImage
    on the root window, a few milliseconds a frame, fast enough to time a
    slideshow)."""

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
        offset = 32 + ((vendor_len + 3) & ~3)
        bits = {body[offset + 8 * i]: body[offset + 8 * i + 1] for i in range(formats)}
        offset += 8 * formats
        self.root = struct.unpack("<I", body[offset:offset + 4])[0]
        self.width, self.height = struct.unpack("<HH", body[offset + 20:offset + 24])
        depth = body[offset + 38]
        if depth != 24 or bits.get(24) != 32 or byte_order != 0:
            raise EnvironmentProblem(f"unexpected X pixel format: depth {depth}, {bits.get(depth)} bits a pixel, "
                                     f"byte order {byte_order}")

    def _read(self, n):
        chunks = bytearray()
        while len(chunks) < n:
            part = self.sock.recv(n - len(chunks))
            if not part:
                raise EnvironmentProblem("the X server closed the connection")
            chunks += part
        return bytes(chunks)

    def grab(self):
        w, h = self.width, self.height
        self.sock.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, self.root, 0, 0, w, h, 0xFFFFFFFF))
        reply = self._read(32)
        # Some events reach every client whatever it selected (MappingNotify
        # when xdotool remaps a key for a keysym it types); skip them.
        while reply[0] >= 2:
            reply = self._read(32)
        if reply[0] != 1:
            raise EnvironmentProblem(f"GetImage failed with X error {reply[1]}")
        data = self._read(struct.unpack("<I", reply[4:8])[0] * 4)
        rgb = bytearray(w * h * 3)
        rgb[0::3] = data[2::4]
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return Image(w, h, rgb)

    def close(self):
        self.sock.close()


# ---------------------------------------------------------------------------
# The operator

class Operator:
    """Mouse and keyboard on the X server, and the window list, via xdotool."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *args, check=True):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=10)
        if check and done.returncode != 0:
            raise EnvironmentProblem(f"xdotool {' '.join(map(str, args))} failed: {done.stderr.strip()}")
        return done

    def key(self, combo):
        self.run("key", combo)

    def move(self, x, y):
        self.run("mousemove", x, y)

    def click(self, x, y):
        self.run("mousemove", x, y, "click", 1)

    def press(self, x, y):
        self.run("mousemove", x, y, "mousedown", 1)

    def release(self):
        self.run("mouseup", 1)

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
