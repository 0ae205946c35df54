#!/usr/bin/env python3
"""The velmo-player process as `make run` starts it: the demo's player folder played headless in batch mode
(status 0 and the run report), a folder without player data (status 1 and its message), and bad options
(status 2). Usage: test_player_process.py <velmo-player> <demo player folder>"""

import os
import subprocess
import sys
import tempfile
import unittest

PLAYER = None
DEMO = None


def run(*arguments):
    return subprocess.run([PLAYER, *arguments], capture_output=True, text=True, timeout=120)


class PlayerProcess(unittest.TestCase):
    def test_demo_batch_run_reports_its_frames(self):
        result = run("-batchmode", "-frames", "60", DEMO)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("run report:", result.stdout)
        self.assertIn('scenes loaded: 1 (active: "Main")', result.stdout)
        # The only error a sound run may log is the allocator's notice that the heap lies above 16 GB, which
        # it does under ThreadSanitizer (each allocator may say so, and not every one while the report counts).
        notices = result.stdout.count("Using memoryadresses from more that 16GB of memory")
        errors = [line for line in result.stdout.splitlines() if line.strip().startswith("errors logged:")]
        self.assertEqual(1, len(errors), result.stdout)
        self.assertLessEqual(int(errors[0].split()[2]), notices, result.stdout)
        frames = [line for line in result.stdout.splitlines() if line.strip().startswith("frames:")]
        self.assertEqual(1, len(frames), result.stdout)
        self.assertGreaterEqual(int(frames[0].split()[1].rstrip(",")), 60)

    def test_demo_script_component_runs_with_its_stored_fields(self):
        result = run("-batchmode", "-frames", "60", DEMO)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        out = result.stdout
        prefix = "Spinner 'turntable' on 'Root0': "
        awake = out.find(prefix + "Awake (speed 45 degrees per second)")
        start = out.find(prefix + "Start")
        update = out.find(prefix + "Update, frame 1,")
        self.assertTrue(0 <= awake < start < update, out)
        destroyed = [line for line in out.splitlines() if line.startswith(prefix + "OnDestroy after ")]
        self.assertEqual(1, len(destroyed), out)
        turned = float(destroyed[0].split("turned ")[1].split()[0])
        self.assertGreater(turned, 0.0)
        # The report reads the transform the script turned: the angle of its rotation about the up axis.
        expected = turned % 360.0
        expected = 360.0 - expected if expected > 180.0 else expected
        report = [line.strip() for line in out.splitlines() if line.strip().startswith("script VelmoDemo.Spinner")]
        self.assertEqual(1, len(report), out)
        self.assertIn("on 'Root0'", report[0])
        angle = float(report[0].split("local rotation ")[1].split()[0])
        self.assertAlmostEqual(expected, angle, delta=0.11)

    def test_log_file_receives_the_log(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "player.log")
            result = run("-batchmode", "-frames", "5", "-logFile", log, DEMO)
            self.assertEqual(0, result.returncode, result.stderr)
            with open(log, encoding="utf-8", errors="replace") as f:
                self.assertIn("Initialize engine version:", f.read())

    def test_missing_player_data_ends_with_status_one(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run("-batchmode", folder)
            self.assertEqual(1, result.returncode)
            self.assertIn("no player data in", result.stderr)

    def test_unreadable_player_data_fails_start_up_with_its_line(self):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "Data"))
            result = run("-batchmode", folder)
            self.assertEqual(1, result.returncode)
            self.assertIn("   engine intialization failed\n", result.stdout)

    def test_bad_option_values_are_refused(self):
        for arguments in (["-frames", "many"], ["-screen-width", "0"], ["-screen-height", "x"]):
            with self.subTest(arguments=arguments):
                result = run("-batchmode", *arguments, DEMO)
                self.assertEqual(2, result.returncode, result.stderr)


if __name__ == "__main__":
    PLAYER, DEMO = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
