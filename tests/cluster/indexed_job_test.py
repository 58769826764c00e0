#!/usr/bin/env python3
"""The Kubernetes Indexed Job of docs/cluster.md: the fields it relies on, and
its command run for every index with a stand-in trelvik-cli that writes down
what it was asked for.

  indexed_job_test.py packaging/cluster/trelvik-indexed-job.yaml
"""

import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import unittest

import yaml

JOB_FILE = None  # set from the command line

# Records its arguments, one per line, in the file the test names.
STUB = """#!/bin/sh
for arg do printf '%s\\n' "$arg"; done > "$STUB_ARGS"
"""


def load_job():
    with open(JOB_FILE, encoding="utf-8") as file:
        documents = list(yaml.safe_load_all(file))
    if len(documents) != 1:
        raise AssertionError(f"{JOB_FILE}: {len(documents)} documents, not one Job")
    return documents[0]


class IndexedJob(unittest.TestCase):
    def setUp(self):
        self.job = load_job()
        self.job_spec = self.job["spec"]
        self.pod = self.job_spec["template"]["spec"]
        (self.container,) = self.pod["containers"]

    def test_is_an_indexed_job_with_one_pod_per_index(self):
        self.assertEqual((self.job["apiVersion"], self.job["kind"]), ("batch/v1", "Job"))
        self.assertEqual(self.job_spec["completionMode"], "Indexed")
        self.assertIsInstance(self.job_spec["completions"], int)
        self.assertGreater(self.job_spec["completions"], 0)
        self.assertEqual(self.job_spec["parallelism"], self.job_spec["completions"])

    def test_retries_are_counted_per_index(self):
        # backoffLimitPerIndex takes a restart policy of Never, and a FailIndex
        # rule takes backoffLimitPerIndex.
        self.assertEqual(self.pod["restartPolicy"], "Never")
        self.assertIsInstance(self.job_spec.get("backoffLimitPerIndex"), int)
        self.assertGreaterEqual(self.job_spec["backoffLimitPerIndex"], 1)
        rules = self.job_spec.get("podFailurePolicy", {}).get("rules", [])
        for rule in rules:
            self.assertIn(rule["action"], {"Ignore", "FailIndex", "FailJob", "Count"})
            self.assertEqual(("onExitCodes" in rule) + ("onPodConditions" in rule), 1, rule)
            codes = rule.get("onExitCodes")
            if codes:
                self.assertIn(codes.get("containerName", self.container["name"]), [self.container["name"]])
                self.assertIn(codes["operator"], {"In", "NotIn"})
                self.assertNotIn(0, codes["values"], "exit status 0 is success")
        # A usage error (2) would only come again; an input that failed (1) is
        # worth another try, and an interrupted run (143) is one to finish.
        fail_at_once = {code for rule in rules if rule["action"] == "FailIndex"
                        for code in rule.get("onExitCodes", {}).get("values", [])}
        self.assertEqual(fail_at_once, {2})
        ignored = [condition["type"] for rule in rules if rule["action"] == "Ignore"
                   for condition in rule.get("onPodConditions", [])]
        self.assertEqual(ignored, ["DisruptionTarget"])

    def test_each_index_runs_its_own_part_with_resume(self):
        parts = self.job_spec["completions"]
        self.assertEqual(self.container["command"], ["sh", "-c"])
        (script,) = self.container["args"]
        with tempfile.TemporaryDirectory() as scratch:
            scratch = pathlib.Path(scratch)
            (scratch / "bin").mkdir()
            stub = scratch / "bin/trelvik-cli"
            stub.write_text(STUB)
            stub.chmod(0o755)
            for index in range(parts):
                with self.subTest(index=index):
                    work = scratch / f"pod-{index}"
                    work.mkdir()
                    env = {"PATH": f"{scratch / 'bin'}:{os.environ['PATH']}", "JOB_COMPLETION_INDEX": str(index),
                           "STUB_ARGS": str(work / "args")}
                    run = subprocess.run(["sh", "-c", script], cwd=work, env=env, capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    args = (work / "args").read_text().splitlines()
                    k = index + 1
                    self.assertEqual(self.option(args, "--shard"), f"{k}/{parts}", shlex.join(args))
                    self.assertEqual(self.option(args, "--report"), f"reports/part-{k}.json")
                    self.assertEqual(self.option(args, "--sheet"), f"pages/part-{k}.html")
                    self.assertIn("--resume", args)
                    self.assertNotIn("--force", args)
                    self.assertTrue((work / "reports").is_dir() and (work / "pages").is_dir())

    def test_asks_for_the_cpus_its_workers_use(self):
        (script,) = self.container["args"]
        jobs = self.option(shlex.split(script), "-j")
        self.assertEqual(str(self.container["resources"]["requests"]["cpu"]), jobs)

    @staticmethod
    def option(args, name):
        return args[args.index(name) + 1] if name in args else None


if __name__ == "__main__":
    JOB_FILE = sys.argv.pop(1)
    unittest.main(verbosity=2)
