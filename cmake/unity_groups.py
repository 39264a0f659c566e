#!/usr/bin/env python3
"""Groups the sources of each library into translation units compiled
together, only where that cannot change what any of them means.

A unity translation unit lets every file see the file-local names of the
files before it. A name two files define is a compile error; worse, a file's
helper can become a better overload for a call in another file, which
compiles and silently calls the wrong function. So two files share a group
only when neither mentions a name the other declares for itself (static
functions and variables, anonymous-namespace members, file-scope types,
aliases and constants, functions none of its headers declares), and
neither defines a name for itself that a header only the other includes
declares or uses. A file that leaves a
macro defined, defines one before an include, opens a namespace with a
using directive at file scope, or sets a pragma is compiled alone.

The project's format puts every namespace-scope declaration at the start of
a line, which is what this reads.

  unity_groups.py plan <root> <list> <out> <deps>  list: lines
      "target<TAB>file"; out: lines "target<TAB>group<TAB>file" (files
      compiled alone are not listed); deps: "target<TAB>header", the project
      headers the grouped files reach
  unity_groups.py check <root> <plan> <deps> <target> <stamp> <touch>
      fails, naming the clash, when an edit since the plan makes one of the
      target's groups unsafe, and touches <touch> so the next build
      configures again and regroups.
"""
import hashlib
import os
import re
import sys

GROUP_SIZE = 8

KEYWORDS = set("""
if for while switch return sizeof alignof alignas decltype static_assert void bool
char short int long unsigned signed float double auto const constexpr consteval
constinit static inline extern namespace template typename operator using struct
class union enum typedef virtual explicit friend thread_local volatile mutable
noexcept override final public private protected new delete true false nullptr this
do else case default break continue goto try catch throw register char8_t char16_t
char32_t wchar_t concept requires co_await co_yield co_return export module import
""".split())

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def strip_code(text):
    """The text with comments, string and character literals blanked out,
    line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j) or " ")
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s"\\]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A digit separator (1'000) is not a character literal.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


class Project:
    """The project's headers as the sources reach them: each header's
    identifiers and the project headers it includes, read once."""

    def __init__(self, root):
        self.root = root
        self.headers = {}

    def resolve(self, name, beside):
        for base in (self.root, beside):
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def header(self, path):
        if path not in self.headers:
            self.headers[path] = None  # an include cycle ends here
            with open(path, encoding="utf-8", errors="replace") as f:
                raw = f.read()
            beside = os.path.dirname(path)
            includes = [p for p in (self.resolve(n, beside) for n in INCLUDE.findall(raw)) if p]
            self.headers[path] = (set(IDENT.findall(strip_code(raw))), includes)
        return self.headers[path]

    def reach(self, includes):
        """The headers reached from <includes>, and their identifiers."""
        seen, tokens, todo = set(), set(), list(includes)
        while todo:
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            entry = self.header(path)
            if entry:
                tokens |= entry[0]
                todo += entry[1]
        return seen, tokens


class Source:
    def __init__(self, path, project):
        self.path = path
        self.alone = ""
        self.local = set()
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        text = strip_code(raw)
        self.tokens = set(IDENT.findall(text))
        beside = os.path.dirname(path)
        includes = [p for p in (project.resolve(n, beside) for n in INCLUDE.findall(raw)) if p]
        # What the file's headers declare or use: a name the file defines for
        # itself must not meet these when another file brought the header in
        # first (a header's inline code would then see the file's name).
        self.headers, self.header_tokens = project.reach(includes)
        self._read(text, self.header_tokens)

    def _read(self, text, header_names):
        macros = set()
        # The namespaces open, each with the brace depth inside it: "-"
        # anonymous, "n" named, "c" extern "C".
        namespaces = []
        depth = 0
        defined_before_include = None
        # Preprocessor lines joined with their continuations first.
        text = text.replace("\\\n", " ")
        for line in text.split("\n"):
            at_scope = depth == (namespaces[-1][1] if namespaces else 0)
            opened = None
            if line.startswith("#"):
                m = re.match(r"#\s*(\w+)\s*(\w*)", line)
                word, name = (m.group(1), m.group(2)) if m else ("", "")
                if word == "define":
                    macros.add(name)
                    if defined_before_include is None:
                        defined_before_include = name
                elif word == "undef":
                    macros.discard(name)
                elif word == "include":
                    # A macro may change what a header (or an X-macro table
                    # included again) gives; in a group the header may
                    # already have been read without it.
                    if defined_before_include:
                        self.alone = f"defines {defined_before_include} before an include"
                elif word == "pragma" and name != "once":
                    self.alone = f"sets #pragma {name}"
                continue
            if at_scope and line and (line[0].isalpha() or line[0] == "_"):
                m = re.match(r"(inline\s+)?namespace\s*([\w:]*)\s*{", line)
                if m:
                    opened = "n" if m.group(2) else "-"
                elif re.match(r'extern\s*""\s*{', line):
                    opened = "c"
                elif line.startswith("namespace"):
                    pass
                else:
                    m = re.match(r"using\s+namespace\s+([\w:]+)", line)
                    if m:
                        if not any(k == "n" for k, _ in namespaces) and \
                                not re.match(r"std::(\w+_)?literals$", m.group(1)):
                            self.alone = f"opens 'using namespace {m.group(1)}' at file scope"
                    else:
                        self._declaration(line, [k for k, _ in namespaces], header_names)
            before = depth
            depth += line.count("{") - line.count("}")
            if opened and depth > before:
                namespaces.append((opened, depth))
            while namespaces and depth < namespaces[-1][1]:
                namespaces.pop()
        left = sorted(macros)
        if left and not self.alone:
            self.alone = f"leaves the macro {left[0]} defined"

    def _declaration(self, line, namespaces, header_names):
        decl = re.sub(r"^template\s*<.*?>\s*", "", line)
        decl = re.sub(r"\[\[[^\]]*\]\]\s*", "", decl)
        anonymous = "-" in namespaces
        if re.search(r"\boperator\b", decl) and "::operator" not in decl:
            # An operator of the file's own can become the better match for
            # an expression in another file of the unit, unseen by name.
            if anonymous or re.match(r"(static|inline)\b", decl):
                self.alone = "defines an operator of its own"
            return
        if re.match(r"(extern\b|friend\b)", decl):
            return
        # Aliases, using declarations and typedefs name one thing each.
        for alias in (r"using\s+(\w+)\s*=", r"using\s+[\w:]*::(\w+)\s*;", r"typedef\b.*?(\w+)\s*;"):
            m = re.match(alias, decl)
            if m:
                self.local.add(m.group(1))
                return
        m = re.match(r"(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)(\s+final)?\s*(:[^:]|{|$)", decl)
        if m:
            self.local.add(m.group(1))
            if decl.startswith("enum"):
                # The enumerators of an unscoped enum are file-scope names too.
                body = decl[decl.find("{") + 1:] if "{" in decl else ""
                if not re.match(r"enum\s+(class|struct)", decl):
                    self.local.update(re.findall(r"(\w+)\s*(?:=[^,}]*)?[,}]", body))
            return
        if re.match(r"(class|struct|union|enum)\b", decl):
            return  # a forward declaration
        previous = None
        while previous != decl:
            previous = decl
            decl = re.sub(r"<[^<>]*>", "", decl)
        m = re.match(r"([^(={\[;]*)[(={\[;]", decl)
        if not m:
            return
        head = m.group(1).rstrip()
        # Out-of-line members belong to their class; a name alone at the start
        # of a line is a macro's use.
        if re.search(r"::[ *&]*\w+$", head):
            return
        m2 = re.search(r"[\w>*&]\s+[*&]*(\w+)$", head)
        if not m2:
            return
        name = m2.group(1)
        if name in KEYWORDS:
            return
        words = head.split()
        internal = anonymous or "static" in words or (
            ("const" in words or "constexpr" in words) and "(" not in decl[:len(head) + 1])
        if internal or name not in header_names:
            self.local.add(name)
        # Further names of one declaration: constexpr int W = 8, H = 8;
        if re.match(r"(static\s+)?(constexpr|const)\s.*=.*;$", decl):
            for more in re.findall(r",\s*(\w+)\s*=", decl):
                self.local.add(more)

    def clashes_with(self, other):
        """The names by which one file could change what the other means when
        they share a unit: a file-local name the other mentions, or one that
        a header only the other includes declares or uses."""
        return ((self.local & (other.tokens | other.header_tokens)) - self.header_tokens) | \
            (self.local & other.tokens) | \
            ((other.local & (self.tokens | self.header_tokens)) - other.header_tokens) | \
            (other.local & self.tokens)


def fingerprint(paths):
    """One digest of the files' contents, in the order given."""
    digest = hashlib.md5()
    for path in paths:
        digest.update(path.encode() + b"\0")
        try:
            with open(path, "rb") as f:
                digest.update(f.read())
        except OSError:
            digest.update(b"\1missing")
    return digest.hexdigest()


def planned_files(plan_file, deps_file, target):
    """The target's grouped files and the headers they reached, as planned."""
    files = []
    for name in (plan_file, deps_file):
        with open(name) as f:
            files += [line.split("\t")[-1] for line in f.read().split("\n")
                      if line and line.split("\t")[0] == target]
    return files


def plan(root, list_file, out_file, deps_file):
    project = Project(root)
    targets = {}
    with open(list_file) as f:
        for line in f.read().split("\n"):
            if line:
                target, path = line.split("\t")
                targets.setdefault(target, []).append(path)
    rows, deps = [], []
    for target, paths in targets.items():
        groups = []
        for path in sorted(paths):
            src = Source(path, project)
            if src.alone:
                continue
            for group in groups:
                if len(group) < GROUP_SIZE and not any(src.clashes_with(g) for g in group):
                    group.append(src)
                    break
            else:
                groups.append([src])
        number = 0
        reached = set()
        for group in groups:
            if len(group) > 1:
                rows += [f"{target}\tu{number}\t{s.path}" for s in group]
                number += 1
                for s in group:
                    reached |= s.headers
        deps += [f"{target}\t{h}" for h in sorted(reached)]
    # What each target's grouped files and headers were when planned: the
    # check has nothing to look at again while they are the same.
    prints = []
    for target in targets:
        if any(r.startswith(target + "\t") for r in rows):
            files = [r.split("\t")[-1] for r in rows if r.split("\t")[0] == target]
            files += [d.split("\t")[-1] for d in deps if d.split("\t")[0] == target]
            prints.append(f"{target}\t{fingerprint(files)}")
    for name, lines in ((out_file, rows), (deps_file, deps), (out_file + ".prints", prints)):
        text = "\n".join(lines) + "\n"
        if not os.path.exists(name) or open(name).read() != text:
            with open(name, "w") as f:
                f.write(text)


def check(root, plan_file, deps_file, target, stamp, touch):
    with open(plan_file + ".prints") as f:
        prints = dict(line.split("\t") for line in f.read().split("\n") if line)
    if prints.get(target) == fingerprint(planned_files(plan_file, deps_file, target)):
        with open(stamp, "w"):
            pass
        return 0
    project = Project(root)
    groups = {}
    with open(plan_file) as f:
        for line in f.read().split("\n"):
            if line and line.split("\t")[0] == target:
                _, group, path = line.split("\t")
                groups.setdefault(group, []).append(Source(path, project))
    problems = []
    for members in groups.values():
        for i, a in enumerate(members):
            if a.alone:
                problems.append(f"{a.path} {a.alone}")
            for b in members[i + 1:]:
                shared = sorted(a.clashes_with(b))
                if shared:
                    problems.append(f"{a.path} and {b.path} are compiled together but meet on "
                                    f"{', '.join(shared[:5])}")
    if problems:
        with open(touch, "a"):
            os.utime(touch)
        sys.stderr.write("\n".join(problems) + f"\nThe sources of {target} changed since they were grouped; "
                         "the next build configures again and groups them anew.\n")
        if os.path.exists(stamp):
            os.remove(stamp)
        return 1
    with open(stamp, "w"):
        pass
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "plan":
        plan(*sys.argv[2:])
    elif len(sys.argv) == 8 and sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:]))
    else:
        sys.exit(__doc__)
