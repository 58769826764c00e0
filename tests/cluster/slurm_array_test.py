#!/usr/bin/env python3
"""The Slurm job array of docs/cluster.md, submitted to a one-node Slurm of the test's
own.

  slurm_array_test.py --cli BUILD/cli/trelvik-cli --data tests/cli/data
                      --script packaging/cluster/trelvik-array.sbatch

Over 16 photos and a damaged one, in 4 parts, it checks:
  (a) the array's outputs and its merged report equal one run of the same
      command on one machine (outputs byte for byte, records but for the
      page names of their small pictures);
  (b) a task killed midway (scancel on its index) and submitted again
      (the script runs trelvik-cli with --resume) finishes its part without
      an error, and the part is then whole: the photos done before are
      skipped, the others done, and the part's outputs, records and small
      pictures are those of the single run;
  (c) the damaged photo is the one failure on the page merged with
      --from-reports.
The jobs find the build's trelvik-cli on PATH, as the script names it.
Exit status 0 when every check passed, 1 when one failed, 77 (skipped)
when Slurm cannot run here, with the reason.
"""

import argparse
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import batch_files  # noqa: E402
from local_slurm import LocalSlurm, SlurmUnavailable, running  # noqa: E402

SKIPPED = 77
PARTS = 4
KILLED = 2  # the index that is killed midway
MERGE = "trelvik-cli --sheet all.html --from-reports reports/part-*.json"  # as docs/cluster.md gives it


class Checks:
    def __init__(self):
        self.failed = []

    def check(self, name, problems, note=""):
        problems = [p for p in problems if p]
        if problems:
            self.failed.append(name)
            print(f"FAIL {name}" + (f" ({note})" if note else ""))
            for problem in problems:
                print("     " + problem.replace("\n", "\n     "))
        else:
            print(f"PASS {name}" + (f": {note}" if note else ""))
        sys.stdout.flush()
        return not problems


class ClusterRun:
    """The photos, the build's trelvik-cli on PATH, and the runs of the script."""

    def __init__(self, args, scratch, slurm):
        self.script = args.script.resolve()
        self.data = args.data.resolve()
        self.scratch = scratch
        self.slurm = slurm
        self.inputs = []  # as each run's folder has them
        # The build's trelvik-cli, for the jobs that find it on PATH.
        bin_dir = scratch / "bin"
        bin_dir.mkdir()
        (bin_dir / "trelvik-cli").symlink_to(args.cli.resolve())
        self.real_cli = str(args.cli.resolve())
        self.job_env = {"PATH": f"{bin_dir}:{os.environ['PATH']}", "TRELVIK_PARTS": str(PARTS)}

    def folder(self, name):
        folder = self.scratch / name
        self.inputs = batch_files.make_photos(self.data, folder)
        return folder

    def alone(self, folder):
        """The script's command as one part of one, without Slurm."""
        env = {**os.environ, **self.job_env, "TRELVIK_PARTS": "1", "SLURM_ARRAY_TASK_ID": "1",
               "SLURM_CPUS_PER_TASK": "2"}
        return subprocess.run(["sh", str(self.script)], cwd=folder, env=env, capture_output=True, text=True)

    def submit(self, folder, *options):
        return self.slurm.submit(self.script, [f"--chdir={folder}", *options], self.job_env)

    def merge(self, folder):
        """The page of the parts' reports: (exit status, what it printed)."""
        env = dict(os.environ, PATH=self.job_env["PATH"])
        merged = subprocess.run(["sh", "-c", MERGE], cwd=folder, env=env, capture_output=True, text=True)
        return merged.returncode, merged.stderr

    def merge_after(self, folder, job):
        """The page of the parts' reports, made by a job that waits for the array `job` (as
        docs/cluster.md shows); its job id."""
        options = [f"--dependency=afterany:{job}", f"--chdir={folder}", "--wrap", MERGE]
        return self.slurm.submit(None, options, self.job_env)

    def task_log(self, folder, job, k):
        path = folder / f"slurm-{job}_{k}.out"
        return path.read_text(errors="replace") if path.exists() else f"({path.name}: none)"

    def part_process(self, folder, k):
        """The process id of trelvik-cli running part k in folder, or None."""
        for entry in pathlib.Path("/proc").iterdir():
            try:
                if not entry.name.isdigit() or os.readlink(entry / "exe") != self.real_cli:
                    continue
                argv = (entry / "cmdline").read_bytes().split(b"\0")
                if os.readlink(entry / "cwd") == str(folder) and f"{k}/{PARTS}".encode() in argv:
                    return int(entry.name)
            except OSError:
                continue
        return None


def expected_states(inputs, killed=None):
    """What each task should end as: a part with the damaged photo exits 1."""
    states = {}
    for k in range(1, PARTS + 1):
        damaged = any(batch_files.DAMAGED in photo for photo in batch_files.part(inputs, k, PARTS))
        states[k] = ("FAILED", 1) if damaged else ("COMPLETED", 0)
    if killed:
        states[killed] = ("CANCELLED", None)
    return states


def state_problems(tasks, expected, job, run, folder):
    problems = []
    for k, (state, code) in expected.items():
        got = tasks.get(k)
        if not got or got[0] != state or (code is not None and got[1] != code):
            problems.append(f"task {job}_{k} ended {got}, not {state} {code}:\n{run.task_log(folder, job, k)}")
    return problems


def check_same_as_alone(checks, run, single, folder):
    """(a): outputs, records and small pictures of the parts against the single run."""
    problems = []
    ours, alone = batch_files.tree(folder / "out"), batch_files.tree(single / "out")
    if ours != alone:
        differ = sorted(name for name in set(ours) | set(alone) if ours.get(name) != alone.get(name))
        problems.append(f"outputs differ from the single run: {differ}")
    parts = batch_files.records(folder, [f"reports/part-{k}.json" for k in range(1, PARTS + 1)])
    whole = batch_files.records(single, ["reports/part-1.json"])
    if set(parts) != set(whole) or set(whole) != set(run.inputs):
        problems.append(f"inputs of the reports: parts {sorted(parts)}, single run {sorted(whole)}")
    for photo in sorted(set(parts) & set(whole)):
        if batch_files.without_page_names(parts[photo]) != batch_files.without_page_names(whole[photo]):
            problems.append(f"{photo}: record differs\n  parts:  {parts[photo]}\n  single: {whole[photo]}")
        elif batch_files.thumbnail_bytes(folder, parts[photo]) != batch_files.thumbnail_bytes(single, whole[photo]):
            problems.append(f"{photo}: small pictures differ")
    checks.check("(a) the array's outputs and merged report equal a single-machine run", problems,
                 f"{len(whole)} records, {len(alone)} outputs")


def check_merged_page(checks, name, run, folder, merged):
    """(c): one row per input, the damaged photo the only failure; `merged` is the exit status
    and output of the merge."""
    problems = []
    if merged[0] != 0:
        problems.append(f"{MERGE}: exit status {merged[0]}\n{merged[1]}")
    else:
        rows = batch_files.page_rows(folder / "all.html")
        failed = [row["text"] for row in rows if "failed" in row["classes"]]
        if len(rows) != len(run.inputs):
            problems.append(f"{len(rows)} rows for {len(run.inputs)} inputs")
        damaged = pathlib.PurePath(run.inputs[-1]).name
        if len(failed) != 1 or damaged not in failed[0] or "cannot decode" not in failed[0]:
            problems.append(f"failed rows: {failed}")
    return checks.check(name, problems, f"{MERGE}: the damaged photo is the one failure")


def kill_midway(run, folder, job):
    """Holds part KILLED's trelvik-cli (SIGSTOP) as soon as one of its photos is done, then
    scancel; the photos done when it was held, or a problem."""
    photos = batch_files.part(run.inputs, KILLED, PARTS)
    deadline = time.monotonic() + 60
    while not any(batch_files.done(folder, photo) for photo in photos):
        if time.monotonic() > deadline:
            return None, f"no photo of part {KILLED} done in 60 s:\n{run.task_log(folder, job, KILLED)}"
        time.sleep(0.01)
    # Holding it makes "midway" certain: the part cannot finish before scancel reaches it.
    pid = run.part_process(folder, KILLED)
    try:
        if pid:
            os.kill(pid, signal.SIGSTOP)
    except ProcessLookupError:
        pid = None
    finished = [photo for photo in photos if batch_files.done(folder, photo)]
    run.slurm.client(["scancel", f"{job}_{KILLED}"])
    if not pid or len(finished) == len(photos):
        return finished, (f"part {KILLED} was done before it could be killed ({len(finished)} of {len(photos)} "
                          f"photos); nothing was checked")
    # Gone for good before the part is submitted again (SIGKILL follows KillWait after SIGTERM).
    deadline = time.monotonic() + 15
    while running(pid):
        if time.monotonic() > deadline:
            return finished, f"trelvik-cli of part {KILLED} (pid {pid}) still runs 15 s after scancel"
        time.sleep(0.05)
    return finished, None


def check_rerun(checks, run, single, folder):
    """(b): the array with task KILLED cancelled midway, and that task submitted again."""
    name = f"(b) task {KILLED} killed midway and submitted again finishes its part without an error"
    # One CPU per task: each part does one photo at a time, so that it is midway for
    # several photos' time.
    options = ["--cpus-per-task=1"]
    job = run.submit(folder, f"--array=1-{PARTS}", *options)
    finished, problem = kill_midway(run, folder, job)
    tasks = run.slurm.wait(job, 90)
    if problem:
        checks.check(name, [problem])
        return
    problems = state_problems(tasks, expected_states(run.inputs, killed=KILLED), job, run, folder)
    photos = batch_files.part(run.inputs, KILLED, PARTS)
    # Told, not checked: a part stopped by SIGTERM writes its report before SIGKILL follows; the
    # rerun takes the skipped photos' records from it, or makes them again when there is none.
    left = "its report" if (folder / f"reports/part-{KILLED}.json").exists() else "no report"
    note = f"killed with {len(finished)} of {len(photos)} photos done, leaving {left}"

    again = run.submit(folder, f"--array={KILLED}", *options)
    state, code, _ = run.slurm.wait(again, 60)[KILLED]
    log = run.task_log(folder, again, KILLED)
    if (state, code) != ("COMPLETED", 0) or "error:" in log or "trelvik-cli:" in log:
        problems.append(f"the task submitted again ended {state} with exit status {code}:\n{log}")
    else:
        for photo in photos:
            for output in batch_files.outputs_of(folder, photo):
                if output.read_bytes() != (single / output.relative_to(folder)).read_bytes():
                    problems.append(f"{output.relative_to(folder)} differs from the single run")
        records = batch_files.records(folder, [f"reports/part-{KILLED}.json"])
        if sorted(records) != photos:
            problems.append(f"part {KILLED}'s report holds {sorted(records)}, not {photos}")
        whole = batch_files.records(single, ["reports/part-1.json"])
        for photo, record in sorted(records.items()):
            skipped = "outputs exist" if photo in finished else None
            if record.get("error") is not None or record.get("skipped") != skipped:
                problems.append(f"{photo}: error {record.get('error')!r}, skipped {record.get('skipped')!r}, "
                                f"expected skipped {skipped!r}")
            # Skipped or done again, the record and small pictures are those of a run straight through.
            alike = batch_files.without_page_names({k: v for k, v in record.items() if k != "skipped"})
            if alike != batch_files.without_page_names(whole[photo]):
                problems.append(f"{photo}: record differs\n  resumed: {record}\n  single:  {whole[photo]}")
            elif batch_files.thumbnail_bytes(folder, record) != batch_files.thumbnail_bytes(single, whole[photo]):
                problems.append(f"{photo}: small pictures differ")
    if checks.check(name, problems, note):
        check_merged_page(checks, "(b) ... and the page merged after it holds every input", run, folder,
                          run.merge(folder))


def exercise(args, scratch, slurm, checks):
    run = ClusterRun(args, scratch, slurm)
    single = run.folder("single")
    alone = run.alone(single)
    if alone.returncode != 1 or not (single / "reports/part-1.json").exists():
        checks.check("single-machine run of the script's command", [f"exit status {alone.returncode}\n{alone.stderr}"])
        return

    folder = run.folder("array")
    job = run.submit(folder, f"--array=1-{PARTS}")
    merge_job = run.merge_after(folder, job)
    tasks = slurm.wait(job, 90)
    problems = state_problems(tasks, expected_states(run.inputs), job, run, folder)
    if checks.check(f"the array of {PARTS} tasks ends as its parts should", problems,
                    ", ".join(f"{k}: {tasks[k][0]} {tasks[k][1]}" for k in sorted(tasks))):
        check_same_as_alone(checks, run, single, folder)
        state, code, _ = slurm.wait(merge_job, 30)[0]
        log = folder / f"slurm-{merge_job}.out"
        check_merged_page(checks, "(c) the damaged photo shows as a failure on the page merged by a job after the "
                          "array", run, folder, (code if state == "COMPLETED" else state, log.read_text()))

    check_rerun(checks, run, single, run.folder("rerun"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", type=pathlib.Path, required=True)
    parser.add_argument("--data", type=pathlib.Path, required=True)
    parser.add_argument("--script", type=pathlib.Path, required=True)
    args = parser.parse_args()
    started = time.monotonic()

    reason = LocalSlurm.missing()
    if reason:
        print(f"SKIP: Slurm cannot run here: {reason}")
        return SKIPPED

    # ctest's timeout and Ctrl+C end the test through the clean-up below.
    def stop(signum, _frame):
        raise SystemExit(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    checks = Checks()
    status = 0
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="trelvik-cluster."))
    os.chmod(scratch, 0o755)  # munged wants every folder above its socket open to all
    slurm = LocalSlurm(scratch / "slurm")
    try:
        try:
            slurm.start()
        except SlurmUnavailable as error:
            print(f"SKIP: Slurm cannot run here: {error}")
            status = SKIPPED
        else:
            version = slurm.client(["sbatch", "--version"]).stdout.strip()
            print(f"{version}, one node ({slurm.host}, 4 CPUs) up after {time.monotonic() - started:.1f} s in {scratch}")
            exercise(args, scratch, slurm, checks)
    except Exception:  # noqa: BLE001 - told as a failure, after which the daemons are stopped all the same
        checks.check("the test runs to its end", [traceback.format_exc()])
    finally:
        left = slurm.stop()
        checks.check("the test's Slurm and its jobs are stopped and nothing is left running", left)
        if checks.failed:
            print(f"logs of the daemons:\n{slurm.logs('munged', 'slurmctld', 'slurmd')}")
        if os.environ.get("TRELVIK_KEEP_SCRATCH") != "1":
            subprocess.run(["rm", "-rf", str(scratch)])
    print(f"took {time.monotonic() - started:.1f} s")
    if checks.failed:
        print(f"{len(checks.failed)} failed: " + "; ".join(checks.failed))
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
