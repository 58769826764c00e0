"""A one-node Slurm of a test's own: munged, slurmctld and slurmd.

Everything the daemons keep lives in one folder (key, sockets, state, spool,
logs, pid files), the ports are chosen free when it starts, and nothing
system-wide is read or changed: the daemons get the configuration by -f and
the commands by SLURM_CONF, munged gets its own key and socket. The daemons
run in the foreground as this process's children, so that their process ids
are known from the start; they are stopped by those ids, and the kernel ends
them (PR_SET_PDEATHSIG) should this process die without stopping them.
"""

import ctypes
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import time

# States after which an array task does nothing more.
ENDED = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED", "OUT_OF_MEMORY", "BOOT_FAIL",
         "DEADLINE"}

# The settings below are the ones a single machine (and a container) needs;
# host, ports and folders are filled in at each start.
CONFIG = """\
ClusterName=trelviktest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld_port}
SlurmdPort={slurmd_port}
# Our own munged, by its socket; jobs' credentials are signed through it too.
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={root}/run/munge.socket
# The test runs as root: the daemons run as root too, and no slurm account
# is needed.
SlurmUser=root
SlurmdUser=root
StateSaveLocation={root}/state
SlurmdSpoolDir={root}/spool
SlurmctldPidFile={root}/run/slurmctld.pid
SlurmdPidFile={root}/run/slurmd.pid
SlurmctldLogFile={root}/log/slurmctld.log
SlurmdLogFile={root}/log/slurmd.log
# Else the machine's SPANK plugins would be loaded into our jobs.
PlugStackConfig={root}/plugstack.conf
# The default mail program is missing on most machines; slurmctld checks it.
MailProg=/bin/true
# A job's processes are found by walking /proc: cgroup tracking would need a
# writable cgroup hierarchy (often missing in a container) and would change
# the machine's cgroups. For the same reason no task binding or confinement.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
# No accounting database: the tasks' states and exit codes are read from
# slurmctld, which keeps ended jobs for MinJobAge seconds.
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MinJobAge=600
# CPUs are what jobs are given, memory is not counted (RealMemory is left at
# its default, so that no machine is too small).
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
# Jobs start as soon as they are submitted, not up to 3 s later.
SchedulerParameters=batch_sched_delay=0
# The node offers 4 CPUs whatever the machine has, so that two tasks of
# --cpus-per-task=2 run side by side as on a cluster (the photos are few).
SlurmdParameters=config_overrides
# The node is usable as soon as slurmd registers.
ReturnToService=2
# A cancelled task gets SIGTERM, and SIGKILL 2 s later instead of 30.
KillWait=2
NodeName={host} NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=batch Nodes={host} Default=YES MaxTime=INFINITE State=UP
"""


class SlurmUnavailable(Exception):
    """Slurm cannot run on this machine; the message says why."""


def free_port():
    with socket.socket() as probe:
        probe.bind(("", 0))
        return probe.getsockname()[1]


def _die_with_parent():
    # Runs in the child before exec: SIGTERM when the test process ends.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def running(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def _command(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "?"


def log_tail(path, lines=15):
    try:
        text = pathlib.Path(path).read_text(errors="replace").splitlines()
    except OSError:
        return f"({path}: none)"
    return "\n".join(f"  {line}" for line in text[-lines:]) or f"({path}: empty)"


class LocalSlurm:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.host = socket.gethostname().split(".")[0]
        self.conf = self.root / "slurm.conf"
        self.daemons = []  # (name, Popen), in the order they were started
        self.env = dict(os.environ, SLURM_CONF=str(self.conf))

    @staticmethod
    def missing():
        """Why this machine cannot run the daemons, or None."""
        if os.geteuid() != 0:
            return "not root: slurmd starts each job as its user, which takes root"
        needed = ["munged", "munge", "slurmctld", "slurmd", "sbatch", "scontrol", "scancel", "squeue", "sinfo"]
        absent = [name for name in needed if not shutil.which(name, path=os.environ["PATH"] + ":/usr/sbin:/sbin")]
        if absent:
            return f"not installed: {' '.join(absent)} (Debian packages slurm-wlm and munge)"
        return None

    # ---- starting

    def start(self, timeout=40):
        """Starts munged, slurmctld and slurmd and waits until the node is idle."""
        for folder, mode in (("munge", 0o700), ("run", 0o755), ("state", 0o755), ("spool", 0o755),
                             ("log", 0o755)):
            (self.root / folder).mkdir(mode=mode, parents=True, exist_ok=True)
        # munged refuses a socket in a folder that others cannot enter, up the
        # tree: the caller opens the folders above.
        os.chmod(self.root, 0o755)
        key = self.root / "munge/munge.key"
        key.write_bytes(os.urandom(128))
        os.chmod(key, 0o600)
        (self.root / "plugstack.conf").write_text("")
        deadline = time.monotonic() + timeout

        self._spawn("munged", [
            self._sbin("munged"), "--foreground", f"--socket={self.root}/run/munge.socket",
            f"--key-file={key}", f"--pid-file={self.root}/run/munged.pid",
            f"--seed-file={self.root}/munge/munged.seed", f"--log-file={self.root}/log/munged.log"])
        self._wait_until("munged", self._munge_works, deadline)

        # A port chosen free can be taken before slurmctld binds it: then again.
        for attempt in range(3):
            self.conf.write_text(CONFIG.format(host=self.host, root=self.root, ctld_port=free_port(),
                                               slurmd_port=free_port()))
            self._spawn("slurmctld", [self._sbin("slurmctld"), "-D", "-f", str(self.conf)])
            self._spawn("slurmd", [self._sbin("slurmd"), "-D", "-f", str(self.conf), "-N", self.host])
            try:
                self._wait_until("slurmctld and slurmd", self._node_idle, deadline)
                self._run_a_trivial_job(deadline)
                return
            except SlurmUnavailable:
                taken = "Address already in use" in log_tail(self.root / "log/slurmctld.log", 200) + log_tail(
                    self.root / "log/slurmd.log", 200)
                self._stop_daemon("slurmd")
                self._stop_daemon("slurmctld")
                if not taken or attempt == 2:
                    raise

    def _run_a_trivial_job(self, deadline):
        # Where the node cannot start a job at all (slurmstepd refused), that is
        # this machine's limit, not the test's finding.
        job = self.submit(None, [f"--chdir={self.root}/log", "--output=/dev/null", "--wrap", "true"])
        try:
            state = self.wait(job, max(1.0, deadline - time.monotonic()))[0]
        except TimeoutError:
            state = self.tasks(job).get(0)
        if state != ("COMPLETED", 0, 0):
            raise SlurmUnavailable(f"a job of just `true` ends {state}:\n{self.logs('slurmd')}")

    def _sbin(self, name):
        return shutil.which(name, path=os.environ["PATH"] + ":/usr/sbin:/sbin")

    def _spawn(self, name, argv):
        with open(self.root / f"log/{name}.stderr", "ab") as err:
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=err, stderr=err, env=self.env,
                                       start_new_session=True, preexec_fn=_die_with_parent)
        self.daemons.append((name, process))

    def _munge_works(self):
        sock = f"--socket={self.root}/run/munge.socket"
        made = subprocess.run(["munge", sock, "--no-input"], capture_output=True)
        if made.returncode != 0:
            return False
        return subprocess.run(["unmunge", sock], input=made.stdout, capture_output=True).returncode == 0

    def _node_idle(self):
        ping = self.client(["scontrol", "ping"], check=False)
        if "is UP" not in ping.stdout:
            return False
        state = self.client(["sinfo", "-h", "-N", "-o", "%t"], check=False).stdout.strip()
        return state == "idle"

    def _wait_until(self, what, ready, deadline):
        while time.monotonic() < deadline:
            for name, process in self.daemons:
                if process.poll() is not None:
                    raise SlurmUnavailable(
                        f"{name} ended at start (exit status {process.returncode}):\n{self.logs(name)}")
            if ready():
                return
            time.sleep(0.2)
        raise SlurmUnavailable(f"{what} did not come up in time:\n{self.logs()}")

    def logs(self, *names):
        names = names or [name for name, _ in self.daemons]
        parts = []
        for name in dict.fromkeys(names):
            for path in (self.root / f"log/{name}.stderr", self.root / f"log/{name}.log"):
                if path.exists():
                    parts.append(f"{path}:\n{log_tail(path)}")
        return "\n".join(parts)

    # ---- using it

    def client(self, argv, check=True, env=None, cwd=None):
        run = subprocess.run(argv, capture_output=True, text=True, env=env or self.env, cwd=cwd, timeout=60)
        if check and run.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)}: exit status {run.returncode}: {run.stderr.strip()}")
        return run

    def submit(self, script, options, extra_env=None):
        """The job id of sbatch OPTIONS [SCRIPT], run with this environment plus extra_env."""
        env = dict(self.env, **(extra_env or {}))
        argv = ["sbatch", "--parsable", *options] + ([str(script)] if script else [])
        return self.client(argv, env=env).stdout.strip().split(";")[0]

    def tasks(self, job):
        """{array index: (state, exit status, signal)} of a job array (index 0 for a job that is
        no array); indexes not yet started are 'PENDING'."""
        text = self.client(["scontrol", "show", "job", "-o", job]).stdout
        tasks = {}
        for line in text.splitlines():
            index = re.search(r"\bArrayTaskId=(\S+)", line)
            state = re.search(r"\bJobState=(\S+)", line)
            code = re.search(r"\bExitCode=(\d+):(\d+)", line)
            if not (state and code):
                continue
            for part in (index.group(1) if index else "0").split("%")[0].split(","):
                span, _, step = part.partition(":")
                first, _, last = span.partition("-")
                for k in range(int(first), int(last or first) + 1, int(step or 1)):
                    tasks[k] = (state.group(1), int(code.group(1)), int(code.group(2)))
        return tasks

    def wait(self, job, timeout):
        """The tasks of `job` once every one has ended."""
        deadline = time.monotonic() + timeout
        while True:
            tasks = self.tasks(job)
            if tasks and all(state in ENDED for state, _, _ in tasks.values()):
                return tasks
            if time.monotonic() > deadline:
                raise TimeoutError(f"job {job} not ended after {timeout} s: {tasks}\n{self.logs()}")
            time.sleep(0.2)

    # ---- stopping

    def stop(self):
        """Stops the jobs and the daemons; what was left running (stopped by now), as text lines."""
        if any(name == "slurmctld" and process.poll() is None for name, process in self.daemons):
            self._cancel_all_jobs()
        # Ours, and the daemons' own word for their process ids.
        started = {process.pid for _, process in self.daemons}
        for pid_file in (self.root / "run").glob("*.pid"):
            try:
                started.add(int(pid_file.read_text().split()[0]))
            except (OSError, ValueError, IndexError):
                pass
        for name in ("slurmd", "slurmctld", "munged"):
            self._stop_daemon(name)
        leftovers = [(pid, command) for pid, command in self._processes_in_root() if pid not in started]
        leftovers += [(pid, _command(pid)) for pid in sorted(started) if running(pid)]
        for pid, command in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return [f"pid {pid}: {command}" for pid, command in leftovers]

    def _cancel_all_jobs(self):
        # Every job of this slurmctld is this test's.
        jobs = self.client(["squeue", "-h", "-o", "%A"], check=False).stdout.split()
        if not jobs:
            return
        self.client(["scancel", *sorted(set(jobs))], check=False)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and self.client(["squeue", "-h", "-o", "%A"], check=False).stdout.strip():
            time.sleep(0.2)

    def _stop_daemon(self, name):
        for daemon, process in self.daemons:
            if daemon != name or process.poll() is not None:
                continue
            process.terminate()
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.daemons = [(daemon, process) for daemon, process in self.daemons if daemon != name]

    def _processes_in_root(self):
        """Processes other than this one that run from, or hold files in, the folder."""
        root = str(self.root)
        found = []
        for entry in pathlib.Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace").strip()
                links = [os.readlink(entry / "cwd")]
                links += [os.readlink(fd) for fd in (entry / "fd").iterdir()]
            except OSError:  # ended meanwhile, or a kernel thread
                continue
            if root in command or any(link == root or link.startswith(root + "/") for link in links):
                found.append((int(entry.name), command))
        return found
