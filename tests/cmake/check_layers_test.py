"""The include check against the kit's own layer table, on small trees built per case."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get(
    "ZENT_SOURCE_DIR",
    os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
SCRIPT = os.path.join(SOURCE_DIR, "cmake", "check_layers.py")
TABLE = os.path.join(SOURCE_DIR, "cmake", "layers.txt")


def run_check(root):
    return subprocess.run(
        [sys.executable, SCRIPT, "--root", root, "--layers", TABLE],
        capture_output=True, text=True, check=False)


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


# Headers every case may name; they exist so that includes resolve.
BASE = {
    "platform/win32/windef.h": "#pragma once\n",
    "platform/win32/profile_posix.cpp": "#include <unistd.h>\n#include \"platform/win32/windef.h\"\n",
    "snmplib/coder/snmp_pdu.h": "#pragma once\n#include \"platform/win32/windef.h\"\n",
    "snmplib/engine/snmp_engine.h": "#pragma once\n#include \"snmplib/coder/snmp_pdu.h\"\n",
    "nms/settings/config.h": "#pragma once\n",
    "nms/timer/timer.h": "#pragma once\n#include \"nms/settings/config.h\"\n",
    "dbstore/nmdb.h": "#pragma once\n",
    "include/instlnch.h": "#pragma once\n#include \"dbstore/nmdb.h\"\n",
    "tests/support/temp_prefix.h": "#pragma once\n",
    "tests/tools/zentctl/child_helper.h": "#pragma once\n",
}


class CheckLayersTest(unittest.TestCase):
    def check_case(self, files, expected):
        """expected: None when the tree passes, else the text the report must hold."""
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**BASE, **files})
            result = run_check(root)
        if expected is None:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
        else:
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn(expected, result.stderr)

    def test_includes_against_the_table(self):
        cases = [
            ("a lower layer", {"snmplib/engine/snmp_engine.cpp":
                               '#include "snmplib/engine/snmp_engine.h"\n'
                               '#include "nms/timer/timer.h"\n'}, None),
            ("a layer above", {"snmplib/coder/snmp_pdu.cpp":
                               '#include "snmplib/coder/snmp_pdu.h"\n'
                               '#include "snmplib/engine/snmp_engine.h"\n'},
             "snmplib/coder/snmp_pdu.cpp:2: includes snmplib/engine/snmp_engine.h"),
            ("a piece above in the services", {"nms/settings/config.cpp":
                                               '#include "nms/timer/timer.h"\n'},
             "nms/settings/config.cpp:1: includes nms/timer/timer.h"),
            ("platform reaching up", {"platform/win32/profile.cpp":
                                      '#include "nms/settings/config.h"\n'},
             "platform/win32/profile.cpp:1: includes nms/settings/config.h"),
            ("a header beside the file", {"snmplib/coder/ber.h": "#pragma once\n",
                                          "snmplib/coder/ber.cpp": '#include "ber.h"\n'}, None),
            ("a public header by its bare name", {"tools/zentctl/main.cpp":
                                                  '#include "instlnch.h"\n'}, None),
            ("a header outside the tree", {"dbstore/nmdb.cpp":
                                           '#include "generated_version.h"\n'
                                           '#include <sqlite3.h>\n'}, None),
            ("an include written with spaces", {"dbstore/nmdb.cpp":
                                           '  #  include "snmplib/coder/snmp_pdu.h"\n'},
             "dbstore/nmdb.cpp:1: includes snmplib/coder/snmp_pdu.h"),
            ("a host header above platform", {"dbstore/connection.cpp":
                                              "#include <string>\n#include <sys/stat.h>\n"},
             "dbstore/connection.cpp:2: includes the host header <sys/stat.h>"),
            ("a host header in a test", {"tests/support/child.cpp":
                                         "#include <spawn.h>\n#include <unistd.h>\n"}, None),
            ("a suite and the shared helpers", {"tests/snmplib/engine/engine_test.cpp":
                                                '#include "snmplib/engine/snmp_engine.h"\n'
                                                '#include "tests/support/temp_prefix.h"\n'}, None),
            ("another suite's files", {"tests/instlnch/launchtest/launchtest_test.cpp":
                                       '#include "tests/tools/zentctl/child_helper.h"\n'},
             "tests/instlnch/launchtest/launchtest_test.cpp:1: includes "
             "tests/tools/zentctl/child_helper.h"),
            ("the kit reaching into the tests", {"snmplib/engine/snmp_engine.cpp":
                                                 '#include "tests/support/temp_prefix.h"\n'},
             "snmplib/engine/snmp_engine.cpp:1: includes tests/support/temp_prefix.h"),
            ("a folder the table does not place", {"widgets/widget.cpp": "int x;\n"},
             "widgets/widget.cpp: its folder has no line in the layer table"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.check_case(files, expected)

    def test_every_problem_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**BASE,
                             "snmplib/coder/a.cpp": '#include "snmplib/engine/snmp_engine.h"\n',
                             "nms/settings/b.cpp": '#include "nms/timer/timer.h"\n'})
            result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.strip().splitlines()), 2, result.stderr)

    def test_the_kit_itself_passes(self):
        result = run_check(SOURCE_DIR)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_unreadable_table_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join(root, "layers.txt")
            with open(table, "w", encoding="utf-8") as out:
                out.write("platform platform\n")
            result = subprocess.run(
                [sys.executable, SCRIPT, "--root", root, "--layers", table],
                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("layers.txt:1", result.stderr)


if __name__ == "__main__":
    unittest.main()
