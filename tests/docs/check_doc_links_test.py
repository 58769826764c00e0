#!/usr/bin/env python3
"""The link check itself: anchors spelt as GitHub spells them, and each kind
of broken link found (so that a green docs_links means the links hold)."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_doc_links  # noqa: E402


class Slugs(unittest.TestCase):
    CASES = [
        ("Set-up commands", "set-up-commands"),
        ("The review page (`--sheet`)", "the-review-page---sheet"),
        ("Batches over many machines (`--shard K/N`)", "batches-over-many-machines---shard-kn"),
        ("A part can be run again (`--resume`)", "a-part-can-be-run-again---resume"),
        ("Tests, benchmarks, fuzzing", "tests-benchmarks-fuzzing"),
        ("The examples: a Kubernetes Indexed Job and a Slurm job array",
         "the-examples-a-kubernetes-indexed-job-and-a-slurm-job-array"),
        ("Model files and their licences", "model-files-and-their-licences"),
        ("Faces at −40°, 1.5 px", "faces-at-40-15-px"),
        ("[Linked](other.md) heading", "linked-heading"),
    ]

    def test_headings_make_githubs_anchors(self):
        for title, expected in self.CASES:
            with self.subTest(title=title):
                self.assertEqual(check_doc_links.slug(title), expected)

    def test_a_repeated_heading_is_numbered(self):
        text = "# Tests\n\n## Tests\n\n### Tests\n"
        self.assertEqual(check_doc_links.anchors(text), {"tests", "tests-1", "tests-2"})

    def test_a_heading_inside_a_code_block_makes_no_anchor(self):
        text = "# Shown\n\n```sh\n# not a heading\n```\n"
        self.assertEqual(check_doc_links.anchors(text), {"shown"})


class Links(unittest.TestCase):
    """A page with one link per case, in a small tree: docs/page.md beside docs/other.md."""

    CASES = [
        # (link target written in docs/page.md, broken?)
        ("other.md", False),
        ("other.md#second-part", False),
        ("other.md#no-such-part", True),
        ("#top", False),
        ("#missing", True),
        ("../README.md", False),
        ("../README.md#front", False),
        ("missing.md", True),
        ("../docs", False),
        ("picture.png", False),
        ("picture.png#top", True),
        ("lost%20picture.png", True),
        ("https://example.invalid/nowhere.md", False),
        ("mailto:someone@example.invalid", False),
    ]

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(self.folder.name)
        (root / "docs").mkdir()
        (root / "README.md").write_text("# Front\n", encoding="utf-8")
        (root / "docs" / "other.md").write_text("# Other\n\n## Second part\n", encoding="utf-8")
        (root / "docs" / "picture.png").write_bytes(b"\x89PNG")
        self.page = root / "docs" / "page.md"

    def tearDown(self):
        self.folder.cleanup()

    def problems(self, body):
        self.page.write_text("# Top\n\n" + body + "\n", encoding="utf-8")
        return check_doc_links.broken_links(self.page)

    def test_each_kind_of_link(self):
        for target, broken in self.CASES:
            for written in (f"[a link]({target})", f"![a picture]({target})", f'[titled]({target} "title")'):
                with self.subTest(link=written):
                    problems = self.problems(f"Text before {written} and after.")
                    self.assertEqual(len(problems), 1 if broken else 0, problems)

    def test_the_broken_link_is_named_with_its_line(self):
        problems = self.problems("fine\n\nsee [the options](missing.md#options)")
        self.assertEqual(len(problems), 1)
        self.assertIn("page.md:5: missing.md#options", problems[0])

    def test_code_is_not_read_for_links(self):
        body = "`[not](missing.md)` and\n\n```md\n[not](missing.md)\n```\n\n~~~\n[nor](missing.md)\n~~~"
        self.assertEqual(self.problems(body), [])

    def test_several_links_on_a_line(self):
        problems = self.problems("[one](other.md), [two](gone.md) and [three](#gone)")
        self.assertEqual([problem.split(": ")[1] for problem in problems], ["gone.md", "#gone"])

    def test_a_root_folder_means_readme_and_the_docs_pages(self):
        self.page.write_text("# Page\n", encoding="utf-8")
        names = [path.name for path in check_doc_links.pages([self.folder.name])]
        self.assertEqual(names, ["README.md", "other.md", "page.md"])


if __name__ == "__main__":
    unittest.main()
