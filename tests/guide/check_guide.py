#!/usr/bin/env python3
"""Runs every example of the user guide through the real hv binary.

    check_guide.py HV_BINARY REPO_ROOT [--guide FILE.md] [--show]

The guide's fenced blocks are its examples, of three kinds:

  ```hv            an hv session: the lines after "Enter Command : " are typed,
                   the lines below each one are what hv prints in answer.
                   "```hv continue" goes on with the session of the block
                   before; any other hv block starts a new hv process.
  ```console       shell commands after "$ ", each run by /bin/sh with hv on
                   the PATH, and what they print.
  ```NAME file=F   the file F of examples/guide, shown whole: the block must
                   equal that file.

Any other fenced block is an example that nothing runs, and fails the check.
The sessions run in the order of the guide, in a fresh copy of examples/
(working directory examples/guide), with a fresh HOME and TMPDIR, no
X display, LC_ALL=C and TZ=UTC, so files written by one example are there for
the next, as for a reader who works through the guide.

A command passes when every line the guide shows under it is printed by it,
in that order (lines the guide leaves out are allowed), and every <E> or <SYS>
line it prints is shown. A shown line matches when its text agrees (runs of
blanks aside, "..." stands for any text, a line "..." alone for nothing) and
each number agrees: integers exactly, real numbers within 1e-5 relative or one
unit of their last printed digit. The time in a protocol's name never
matters. README.md must link the guide, and the guide's links must find
their headings and files. Lines after a question of hv that the guide shows with its answer
("Window limits (a pair of numbers) : 71 74") are typed as answers.

--show prints what every command printed, for writing the guide.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROMPT = "Enter Command : "
# Questions hv asks on a file device; the answer follows on the same line.
QUESTIONS = ("Window limits (a pair of numbers) : ",)
NUM = r"[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?"
NUM_RE = re.compile(NUM)
# The name of a kept protocol holds the time the session ended.
PROT_RE = re.compile(r"[A-Z][a-z]{2}\.[A-Z][a-z]{2}\.[.\d]\d\.\d\d\.\d\d\.\d\d\.\d{4}(?:\.\d+)?\.prot")
ESC_RE = re.compile(r"\x1b\[[0-9;]*m")
REL_TOL = 1e-5


class Block:
    def __init__(self, kind, info, line, lines):
        self.kind, self.info, self.line, self.lines = kind, info, line, lines


def parse_blocks(text):
    """The fenced blocks of a Markdown text: (info string, first line, lines)."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^(\s*)(```+|~~~+)(.*)$", lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3).strip()
        body, j = [], i + 1
        while j < len(lines) and not lines[j].strip().startswith(fence):
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j])
            j += 1
        blocks.append((info, i + 1, body))
        i = j + 1
    return blocks


def classify(blocks, failures, guide_name):
    out = []
    for info, line, body in blocks:
        words = info.split()
        fname = next((w[5:] for w in words if w.startswith("file=")), None)
        if fname:
            out.append(Block("file", fname, line, body))
        elif words[:1] == ["hv"]:
            out.append(Block("hv", "continue" if "continue" in words[1:] else "", line, body))
        elif words[:1] == ["console"]:
            out.append(Block("console", "", line, body))
        else:
            failures.append("%s:%d: a fenced block that is neither an hv session, a console "
                            "session nor a file of examples/guide (%r): nothing runs it"
                            % (guide_name, line, info))
    return out


class Step:
    """One command of an example: what is typed, the answers to its
    questions, the lines shown under it and where it stands in the guide."""

    def __init__(self, command, line):
        self.command, self.line, self.answers, self.shown = command, line, [], []


def steps_of_session(block, failures, guide_name):
    steps = []
    for k, text in enumerate(block.lines):
        where = block.line + 1 + k
        if text.startswith(PROMPT):
            steps.append(Step(text[len(PROMPT):], where))
        elif not steps:
            if text.strip():
                failures.append("%s:%d: a session must begin with %r" % (guide_name, where, PROMPT))
        elif any(text.startswith(q.rstrip()) for q in QUESTIONS):
            q = next(q.rstrip() for q in QUESTIONS if text.startswith(q.rstrip()))
            steps[-1].answers.append(text[len(q):].strip())
        else:
            steps[-1].shown.append((text, where))
    return steps


def steps_of_console(block, failures, guide_name):
    steps = []
    for k, text in enumerate(block.lines):
        where = block.line + 1 + k
        if text.startswith("$ "):
            steps.append(Step(text[2:], where))
        elif not steps:
            if text.strip():
                failures.append("%s:%d: a console session must begin with \"$ \"" % (guide_name, where))
        else:
            steps[-1].shown.append((text, where))
    return steps


def line_pattern(shown):
    """A regular expression for a shown line, with a group for each number."""
    shown = PROT_RE.sub("PROTOCOL.prot", shown.strip())
    out, nums, i = ["^\\s*"], [], 0
    while i < len(shown):
        if shown.startswith("...", i):
            out.append(".*?")
            i += 3
            continue
        m = NUM_RE.match(shown, i)
        if m and (i == 0 or not (shown[i - 1].isalpha() and m.group(0)[0] not in "+-")):
            out.append("(" + NUM + ")")
            nums.append(m.group(0))
            i = m.end()
            continue
        if shown[i].isspace():
            while i < len(shown) and shown[i].isspace():
                i += 1
            out.append("\\s+")
            continue
        out.append(re.escape(shown[i]))
        i += 1
    out.append("\\s*$")
    return re.compile("".join(out)), nums


def last_digit_unit(text):
    mant, _, exp = text.lower().partition("e")
    frac = mant.split(".", 1)[1] if "." in mant else ""
    return 10.0 ** (int(exp or 0) - len(frac))


def numbers_agree(want, got):
    for a, b in zip(want, got):
        x, y = float(a), float(b)
        integral = not re.search(r"[.eE]", a) and not re.search(r"[.eE]", b)
        if integral:
            if x != y:
                return False
            continue
        tol = max(REL_TOL * max(abs(x), abs(y)), 1.0001 * max(last_digit_unit(a), last_digit_unit(b)))
        if abs(x - y) > tol:
            return False
    return True


def matches(shown, actual):
    pat, want = line_pattern(shown)
    m = pat.match(PROT_RE.sub("PROTOCOL.prot", actual))
    return bool(m) and numbers_agree(want, m.groups())


def check_step(step, printed, guide_name, failures):
    """Compares what one command printed with what the guide shows."""
    lines = [ESC_RE.sub("", l) for l in printed]
    used, pos = set(), 0
    for text, where in step.shown:
        if text.strip() == "...":
            continue
        hit = next((k for k in range(pos, len(lines)) if matches(text, lines[k])), None)
        if hit is None:
            failures.append("%s:%d: `%s` did not print the line the guide shows there:\n"
                            "      %s\n    it printed:\n%s"
                            % (guide_name, where, step.command, text, indent(lines)))
            return
        used.add(hit)
        pos = hit + 1
    for k, l in enumerate(lines):
        if k not in used and re.match(r"^\s*<(E|SYS)>", l):
            failures.append("%s:%d: `%s` printed an error the guide does not show:\n      %s\n"
                            "    it printed:\n%s" % (guide_name, step.line, step.command, l, indent(lines)))
            return


def indent(lines):
    return "\n".join("      | " + l for l in lines) if lines else "      (nothing)"


def run_session(steps, binary, cwd, env):
    """Feeds the commands to one hv process; returns (exit code, the lines
    each command printed, what came before the first prompt)."""
    text = ""
    for s in steps:
        text += s.command + "\n" + "".join(a + "\n" for a in s.answers)
    last = steps[-1].command.strip().lower() if steps else ""
    if not re.match(r"^(exit|quit)\b", last):
        text += "quit\n"
    r = subprocess.run([binary], input=text.encode(), cwd=cwd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    out = r.stdout.decode("utf-8", "replace")
    for q in QUESTIONS:
        out = out.replace(q, "")
    chunks = out.split(PROMPT)
    printed = []
    for c in chunks[1:]:
        echo, _, rest = c.partition("\n")
        body = rest.split("\n")
        if body and body[-1] == "":
            body.pop()
        printed.append((echo, body))
    return r.returncode, printed, chunks[0]


def check_session(steps, binary, cwd, env, guide_name, failures, show):
    rc, printed, head = run_session(steps, binary, cwd, env)
    for k, s in enumerate(steps):
        if k >= len(printed) or printed[k][0].strip() != s.command.strip():
            failures.append("%s:%d: `%s` was not run: hv ended or read it otherwise (exit code "
                            "%d)\n    hv printed:\n%s"
                            % (guide_name, s.line, s.command, rc,
                               indent(head.split("\n") + [PROMPT + e + "\n" + "\n".join(b)
                                                          for e, b in printed])))
            return
        if show:
            print(PROMPT + s.command)
            print("\n".join(printed[k][1]))
        check_step(s, printed[k][1], guide_name, failures)
    status_asked = "/status" in steps[-1].command.lower() if steps else False
    if rc != 0 and not status_asked:
        failures.append("%s:%d: the session ended with exit code %d" % (guide_name, steps[0].line, rc))


def check_console(steps, cwd, env, guide_name, failures, show):
    for s in steps:
        r = subprocess.run(["/bin/sh", "-c", s.command], cwd=cwd, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        lines = r.stdout.decode("utf-8", "replace").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        if show:
            print("$ " + s.command)
            print("\n".join(lines))
        check_step(s, lines, guide_name, failures)


def slug(heading):
    """The anchor GitHub gives a heading."""
    h = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return h.replace(" ", "-")


def check_links(text, guide, guide_name, failures):
    """Links to a heading of the guide must find it, links to a file the
    file."""
    outside = re.sub(r"```.*?```", "", text, flags=re.S)
    anchors = {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", outside, re.M)}
    for m in re.finditer(r"\]\(([^)\s]+)\)", outside):
        target = m.group(1)
        line = text[:m.start()].count("\n") + 1
        if target.startswith("#"):
            if target[1:] not in anchors:
                failures.append("%s:%d: the link %s names no heading" % (guide_name, line, target))
        elif not re.match(r"^[a-z]+:", target):
            path = os.path.join(os.path.dirname(guide), target.split("#")[0])
            if not os.path.exists(path):
                failures.append("%s:%d: the link %s names no file" % (guide_name, line, target))


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    show = "--show" in argv
    binary, repo = os.path.abspath(args[0]), os.path.abspath(args[1])
    guide = os.path.join(repo, "docs", "guide.md")
    for k, a in enumerate(argv):
        if a == "--guide":
            guide = os.path.abspath(argv[k + 1])
    args = [a for a in args if os.path.abspath(a) != guide]
    guide_name = os.path.relpath(guide, repo)
    failures = []
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    blocks = classify(parse_blocks(text), failures, guide_name)

    examples = os.path.join(repo, "examples")
    for b in blocks:
        if b.kind != "file":
            continue
        path = os.path.join(examples, "guide", b.info)
        want = "\n".join(b.lines) + "\n"
        if not os.path.isfile(path):
            failures.append("%s:%d: the file %s of the guide is not in examples/guide"
                            % (guide_name, b.line, b.info))
        else:
            with open(path, encoding="utf-8", errors="replace") as f:
                if f.read() != want:
                    failures.append("%s:%d: the file %s shown in the guide differs from "
                                    "examples/guide/%s" % (guide_name, b.line, b.info, b.info))
    if guide == os.path.join(repo, "docs", "guide.md"):
        with open(os.path.join(repo, "README.md"), encoding="utf-8") as f:
            if "docs/guide.md" not in f.read():
                failures.append("README.md does not link the guide (docs/guide.md)")
    check_links(text, guide, guide_name, failures)
    if not any(b.kind == "hv" for b in blocks):
        failures.append("%s: no hv session found" % guide_name)

    root = tempfile.mkdtemp(prefix="hv-guide-")
    try:
        shutil.copytree(examples, os.path.join(root, "examples"))
        cwd = os.path.join(root, "examples", "guide")
        home, tmp, bindir = (os.path.join(root, d) for d in ("home", "tmp", "bin"))
        for d in (home, tmp, bindir):
            os.mkdir(d)
        os.symlink(binary, os.path.join(bindir, "hv"))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "HVTUT", "HV")}
        env.update(HOME=home, TMPDIR=tmp, LC_ALL="C", TZ="UTC",
                   PATH=bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin"))
        env.setdefault("SHELL", "/bin/sh")

        session = []
        def flush():
            if session:
                check_session(session, binary, cwd, env, guide_name, failures, show)
                session.clear()
        for b in blocks:
            if b.kind == "hv":
                if b.info != "continue":
                    flush()
                session.extend(steps_of_session(b, failures, guide_name))
            elif b.kind == "console":
                flush()
                check_console(steps_of_console(b, failures, guide_name), cwd, env, guide_name,
                              failures, show)
        flush()
    finally:
        if os.environ.get("HV_KEEP_GUIDE"):
            print("kept", root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
