"""The unity grouping keeps apart the files that could change each other's
meaning in one translation unit, and its check catches an edit that makes a
planned group unsafe."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1)


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def plan(root, names):
    listing = os.path.join(root, "sources.txt")
    with open(listing, "w") as f:
        f.write("".join(f"t\t{os.path.join(root, n)}\n" for n in names))
    out, deps = os.path.join(root, "groups.txt"), os.path.join(root, "deps.txt")
    subprocess.run([sys.executable, SCRIPT, "plan", root, listing, out, deps], check=True)
    groups = {}
    for line in open(out).read().split("\n"):
        if line:
            _, group, path = line.split("\t")
            groups.setdefault(group, set()).add(os.path.basename(path))
    return list(groups.values()), out


HEADER_RULE = "#pragma once\nstruct Rule { int n; };\n"
HEADER_INLINE = "#pragma once\nint Scale(long v);\ninline int Twice(int v) { return Scale(v) * 2; }\n"


class Unity_Groups_Test(unittest.TestCase):
    # (what, files, the two files asked about, together?)
    CASES = [
        ("distinct helpers share a unit",
         {"a.cpp": "static int Step_A(int v) { return v; }\n",
          "b.cpp": "static int Step_B(int v) { return v; }\n"}, True),
        ("a helper the other file calls keeps them apart",
         {"a.cpp": "static int Step(int v) { return v; }\n",
          "b.cpp": "int Step(long v);\nint Use() { return Step(1L); }\n"}, False),
        ("the same local name in both keeps them apart",
         {"a.cpp": "namespace {\nconstexpr int Limit = 3;\n}  // namespace\n",
          "b.cpp": "namespace {\nconstexpr int Limit = 4;\n}  // namespace\n"}, False),
        ("a local name that a header only the other includes declares",
         {"h/rule.h": HEADER_RULE,
          "a.cpp": "constexpr char Rule[] = \"==\";\n",
          "b.cpp": "#include \"h/rule.h\"\nint Size() { return sizeof(int); }\n"}, False),
        ("a local name a header's inline code calls",
         {"h/scale.h": HEADER_INLINE,
          "a.cpp": "static int Scale(int v) { return v; }\n",
          "b.cpp": "#include \"h/scale.h\"\nint Four() { return Twice(2); }\n"}, False),
        ("a name in a comment or a string is not a use",
         {"a.cpp": "static int Step(int v) { return v; }\n",
          "b.cpp": "// Step by step\nconst char* Text() { return \"Step\"; }\n"}, True),
    ]

    def test_pairs(self):
        for what, files, together in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                write(root, files)
                groups, _ = plan(root, ["a.cpp", "b.cpp"])
                self.assertEqual(any({"a.cpp", "b.cpp"} <= g for g in groups), together)

    def test_files_compiled_alone(self):
        alone = {
            "macro.cpp": "#define LEFT 1\nint M() { return LEFT; }\n",
            "before.cpp": "#define ROW(x) x,\n#include \"h/rule.h\"\n#undef ROW\n",
            "using.cpp": "namespace x { int Y(); }\nusing namespace x;\nint Z() { return Y(); }\n",
            "pragma.cpp": "#pragma pack(push, 1)\nstruct P { char c; int i; };\n#pragma pack(pop)\n",
            "operator.cpp": "struct Q { int v; };\nnamespace {\nbool operator==(const Q& a, const Q& b) { return a.v == b.v; }\n}  // namespace\n",
        }
        plain = {f"plain{i}.cpp": f"int Plain_{i}() {{ return {i}; }}\n" for i in range(2)}
        with tempfile.TemporaryDirectory() as root:
            write(root, {"h/rule.h": HEADER_RULE, **alone, **plain})
            groups, _ = plan(root, list(alone) + list(plain))
            grouped = set().union(*groups)
            self.assertEqual(grouped, set(plain))

    def test_check_catches_an_edit_and_asks_for_a_new_plan(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, {"a.cpp": "static int Step(int v) { return v; }\n",
                         "b.cpp": "int Other() { return 2; }\n"})
            groups, out = plan(root, ["a.cpp", "b.cpp"])
            self.assertEqual(groups, [{"a.cpp", "b.cpp"}])
            stamp, touch = os.path.join(root, "stamp"), os.path.join(root, "regroup")
            deps = os.path.join(root, "deps.txt")
            check = [sys.executable, SCRIPT, "check", root, out, deps, "t", stamp, touch]
            self.assertEqual(subprocess.run(check).returncode, 0)
            self.assertTrue(os.path.exists(stamp))
            write(root, {"b.cpp": "int Step(long v);\nint Other() { return Step(2L); }\n"})
            failed = subprocess.run(check, capture_output=True, text=True)
            self.assertNotEqual(failed.returncode, 0)
            self.assertIn("Step", failed.stderr)
            self.assertIn("b.cpp", failed.stderr)
            self.assertTrue(os.path.exists(touch))
            self.assertFalse(os.path.exists(stamp))
            groups, _ = plan(root, ["a.cpp", "b.cpp"])
            self.assertEqual(groups, [])


if __name__ == "__main__":
    unittest.main()
