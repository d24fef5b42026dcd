#!/usr/bin/env python3
"""Checks and generated parts of the manual (README.md, HACKING.md, docs/, the
manual pages in dist/). Python's standard library only; no network.

  docs.py links                     every relative link and #anchor of the Markdown
                                    files resolves (GitHub's heading slugs)
  docs.py options MAN [PROGRAM]     the options PROGRAM --help lists are exactly
                                    those the manual page source MAN names; without
                                    PROGRAM (it takes none), MAN names none
  docs.py tables [--check]          writes the tables that have a second copy from
                                    their source; --check fails when a copy is stale
  docs.py examples DIR [--check]    puts each output DIR/NAME.txt into the fenced
                                    block after "<!-- example: NAME -->"; --check
                                    fails when one differs
  docs.py metrics PROM MAN          every metric in the exposition PROM is named in MAN
  docs.py installed DIR             on the doc directory as installed (DIR), every
                                    link of the field guide operations.md[.gz] and
                                    its #anchor resolve there: X.md as X.md or X.md.gz
"""
import difflib
import gzip
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_DIRS = {".git", "node_modules"}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def markdown_files():
    found = []
    for top, dirs, files in os.walk(ROOT):
        # Build trees (build-*) and tool folders are not the manual.
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        found += [os.path.join(top, f) for f in sorted(files) if f.endswith(".md")]
    return found


def rel(path):
    return os.path.relpath(path, ROOT)


# ---- links ----

FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text):
    """(line number, line) outside fenced code blocks, inline code removed."""
    fenced = False
    for n, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield n, re.sub(r"`+[^`]*`+", "", line)


def prose_links(text):
    """(line number, target) of every link outside fenced code blocks, a link
    whose text runs over a line break included."""
    lines = [""] * len(text.split("\n"))
    for n, line in prose_lines(text):
        lines[n - 1] = line
    prose = "\n".join(lines)
    found = [(m.start(), m.group(1)) for m in LINK.finditer(prose)]
    found += [(m.start(), m.group(1)) for m in HREF.finditer(prose)]
    for n, line in enumerate(lines, 1):
        m = REFDEF.match(line)
        if m:
            found.append((len("\n".join(lines[:n - 1])), m.group(1)))
    return sorted((prose.count("\n", 0, at) + 1, t) for at, t in found)


def slug_base(heading):
    """GitHub's anchor for a heading's text: its rendered text in lower case,
    without punctuation but hyphens and underscores, spaces made hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links: their text
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML
    text = text.replace("`", "").replace("*", "")
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(path, text=None):
    seen = {}
    out = set()
    fenced = False
    for line in (read(path) if text is None else text).split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            continue
        m = None if fenced else re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        base = slug_base(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        out.add(base if n == 0 else "%s-%d" % (base, n))
    return out


LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFDEF = re.compile(r"^\s*\[[^\]]+\]:\s*(\S+)")
HREF = re.compile(r"""(?:href|src)\s*=\s*["']([^"']+)["']""")


def cmd_links(args):
    problems = []
    cache = {}
    files = markdown_files()
    for md in files:
        for n, t in prose_links(read(md)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", t, re.I):
                continue  # a URL: no network here
            path, _, anchor = t.partition("#")
            target = os.path.normpath(os.path.join(os.path.dirname(md), path)) if path else md
            where = "%s:%d: %s" % (rel(md), n, t)
            if not os.path.exists(target):
                problems.append(where + ": no such file")
                continue
            if not os.path.realpath(target).startswith(ROOT + os.sep):
                problems.append(where + ": outside the repository")
                continue
            if anchor:
                if not target.endswith(".md"):
                    problems.append(where + ": an anchor into a file that is not Markdown")
                    continue
                if target not in cache:
                    cache[target] = anchors(target)
                if anchor not in cache[target]:
                    problems.append(where + ": no heading with the anchor #" + anchor)
    for p in problems:
        print(p)
    print("%d Markdown files, %d broken links" % (len(files), len(problems)))
    return 1 if problems else 0


# ---- options ----

def option_set(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z0-9]*(?:-[a-z0-9]+)*", text))


def man_text(src):
    """A man page source's words as a reader sees them: escapes and fonts gone."""
    text = re.sub(r"^\.\\\".*$", "", src, flags=re.M)  # comments
    text = text.replace("\\-", "-").replace("\\(em", " ")
    return re.sub(r"\\f[BIRP]", "", text)


def cmd_options(args):
    man_path = args[0]
    help_opts = set()
    if len(args) > 1:
        run = subprocess.run([args[1], "--help"], capture_output=True, text=True)
        if run.returncode != 0 or not run.stdout:
            print("%s --help: exit status %d\n%s" % (args[1], run.returncode, run.stderr))
            return 1
        help_opts = option_set(run.stdout)
    man_opts = option_set(man_text(read(man_path)))
    only_help = sorted(help_opts - man_opts)
    only_man = sorted(man_opts - help_opts)
    for o in only_help:
        print("%s: %s is in --help but not in the manual page" % (rel(man_path), o))
    for o in only_man:
        print("%s: %s is in the manual page but not in --help" % (rel(man_path), o))
    print("%d options in --help, %d in %s" % (len(help_opts), len(man_opts), os.path.basename(man_path)))
    return 1 if only_help or only_man else 0


# ---- tables: one source, a generated copy ----

def md_inline_to_roff(text):
    """A Markdown table cell as roff text: code in bold, emphasis in italics."""
    out = []
    for i, part in enumerate(re.split(r"(`[^`]*`)", text.replace("\\|", "|"))):
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append("\\fB" + part[1:-1].replace("\\", "\\e").replace("-", "\\-") + "\\fR")
        else:
            part = part.replace("\\", "\\e")
            part = re.sub(r"\*([^*]+)\*", r"\\fI\1\\fR", part)
            out.append(part)
    return "".join(out)


def md_table(text, heading):
    """The rows of the first table after a heading, as lists of cells."""
    lines = text.split("\n")
    start = next(i for i, l in enumerate(lines) if re.match(r"^#+\s+" + re.escape(heading) + r"\s*$", l))
    rows = []
    for l in lines[start + 1:]:
        if l.startswith("|"):
            cells = [c.strip() for c in re.split(r"(?<!\\)\|", l.strip())[1:-1]]
            rows.append(cells)
        elif rows:
            break
    return rows[2:]  # without the header and its rule


def states_roff():
    rows = md_table(read(os.path.join(ROOT, "docs/status.md")), "The states")
    out = []
    for state, fails, opts in rows:
        out.append(".TP")
        out.append(".B " + state.strip("`"))
        body = md_inline_to_roff(fails) + ". Options: " + md_inline_to_roff(opts) + "."
        # A text line that starts with a dot or a quote would be a request.
        out.append(("\\&" if body[:1] in ".'" else "") + body)
    return out


RUNBOOK = "/usr/share/doc/viduzevazvkr/operations.md#"


def alerts_md():
    """The alert table; every rule must carry a severity and a runbook_url
    into the installed field guide, whose section the table links to, so
    that the links check finds a runbook that names no section."""
    rules = read(os.path.join(ROOT, "dist/prometheus/viduzevazvkr.rules.yml"))
    rows = []
    for block in re.split(r"\n\s*- alert:\s*", rules)[1:]:
        name = block.split("\n", 1)[0].strip()
        expr = re.search(r"\n\s*expr:\s*(.+)", block).group(1).strip()
        dur = re.search(r"\n\s*for:\s*(\S+)", block).group(1)
        sev = re.search(r"\n\s*severity:\s*(\S+)", block)
        runbook = re.search(r'\n\s*runbook_url:\s*"([^"]*)"', block)
        if not sev or not runbook or not runbook.group(1).startswith(RUNBOOK):
            raise SystemExit("%s: a rule needs a severity label and a runbook_url annotation %s..." % (name, RUNBOOK))
        anchor = runbook.group(1)[len(RUNBOOK):]
        rows.append("| `%s` | %s | `%s` | %s | [%s](operations.md#%s) |"
                    % (name, sev.group(1), expr.replace("|", "\\|"), dur, anchor, anchor))
    return ["| alert | severity | fires when | for | runbook |", "|---|---|---|---|---|"] + rows


# (file, marker name, generator, comment syntax)
GENERATED = [
    ("dist/viduzevazVKR-status.1.in", "states", states_roff, ('.\\" ', "")),
    ("docs/monitoring.md", "alerts", alerts_md, ("<!-- ", " -->")),
]


def cmd_tables(args):
    check = "--check" in args
    stale = 0
    for path, name, make, (open_c, close_c) in GENERATED:
        full = os.path.join(ROOT, path)
        text = read(full)
        begin = "%sBEGIN %s: generated by scripts/docs.py tables; edit its source%s" % (open_c, name, close_c)
        end = "%sEND %s%s" % (open_c, name, close_c)
        if begin not in text or end not in text:
            print("%s: no %s block (%s ... %s)" % (path, name, begin, end))
            stale += 1
            continue
        head, rest = text.split(begin, 1)
        old, tail = rest.split(end, 1)
        new = "\n" + "\n".join(make()) + "\n"
        if old == new:
            continue
        if check:
            print("%s: the %s block is stale; run scripts/docs.py tables" % (path, name))
            sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True), "in " + path, "from its source"))
            stale += 1
        else:
            write(full, head + begin + new + end + tail)
            print("%s: %s block written" % (path, name))
    return 1 if stale else 0


# ---- examples: what the tools print ----

EXAMPLE = re.compile(r"^<!-- example: ([a-z0-9-]+) -->\s*$")


def cmd_examples(args):
    outdir = args[0]
    check = "--check" in args[1:]
    outputs = {f[:-4]: read(os.path.join(outdir, f)) for f in os.listdir(outdir) if f.endswith(".txt")}
    used = set()
    bad = 0
    for md in markdown_files():
        lines = read(md).split("\n")
        changed = False
        i = 0
        while i < len(lines):
            m = EXAMPLE.match(lines[i])
            i += 1
            if not m:
                continue
            name = m.group(1)
            if name not in outputs:
                print("%s:%d: no output named %s" % (rel(md), i, name))
                bad += 1
                continue
            used.add(name)
            if i >= len(lines) or not FENCE.match(lines[i]):
                print("%s:%d: example %s: no fenced block on the next line" % (rel(md), i, name))
                bad += 1
                continue
            fence = FENCE.match(lines[i]).group(1)
            j = i + 1
            while j < len(lines) and lines[j].strip() != fence:
                j += 1
            old = lines[i + 1:j]
            new = outputs[name].rstrip("\n").split("\n")
            if old != new:
                if check:
                    print("%s:%d: example %s differs from what the tool prints:" % (rel(md), i + 1, name))
                    for d in difflib.unified_diff(old, new, "in the manual", "printed", lineterm=""):
                        print(d)
                    bad += 1
                else:
                    lines[i + 1:j] = new
                    j = i + 1 + len(new)
                    changed = True
            i = j + 1
        if changed:
            write(md, "\n".join(lines))
            print("%s: examples written" % rel(md))
    for name in sorted(set(outputs) - used):
        print("output %s is shown nowhere" % name)
        bad += 1
    print("%d examples checked, %d problems" % (len(used), bad))
    return 1 if bad else 0


def cmd_metrics(args):
    prom, man = args
    names = set(re.findall(r"^(vkr_[a-z0-9_]+)", read(prom), re.M))
    text = man_text(read(man))
    missing = sorted(n for n in names if not re.search(r"(?<![\w])" + re.escape(n) + r"(?![\w])", text))
    for n in missing:
        print("%s: metric %s is written but not in the manual page" % (rel(man), n))
    return 1 if missing else 0


# ---- the field guide as installed on a board ----

def installed_text(path):
    """A Markdown file of the installed doc directory, as it is or gzipped
    (Debian compresses what it installs); None when neither is there."""
    for p in (path, path + ".gz"):
        if os.path.isfile(p):
            if p.endswith(".gz"):
                with gzip.open(p, "rt", encoding="utf-8") as f:
                    return f.read()
            return read(p)
    return None


def cmd_installed(args):
    """A technician on the board follows the guide's links with the files the
    package installed: each must be there, and never outside its directory."""
    docdir = os.path.realpath(args[0])
    guide = installed_text(os.path.join(docdir, "operations.md"))
    if guide is None:
        print("%s: no operations.md or operations.md.gz" % docdir)
        return 1
    problems = []
    cache = {}
    for n, t in prose_links(guide):
        if re.match(r"^[a-z][a-z0-9+.-]*:", t, re.I):
            continue  # a URL
        path, _, anchor = t.partition("#")
        target = os.path.normpath(os.path.join(docdir, path)) if path else os.path.join(docdir, "operations.md")
        where = "operations.md:%d: %s" % (n, t)
        if not target.startswith(docdir + os.sep):
            problems.append(where + ": outside the installed doc directory")
            continue
        if target not in cache:
            text = installed_text(target)
            cache[target] = None if text is None else (anchors(target, text) if target.endswith(".md") else set())
        if cache[target] is None:
            problems.append(where + ": not installed")
        elif anchor and anchor not in cache[target]:
            problems.append(where + ": no heading with the anchor #" + anchor)
    for p in problems:
        print(p)
    print("%s: the field guide's links, %d broken" % (docdir, len(problems)))
    return 1 if problems else 0


COMMANDS = {"links": cmd_links, "options": cmd_options, "tables": cmd_tables,
            "examples": cmd_examples, "metrics": cmd_metrics, "installed": cmd_installed}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    sys.exit(COMMANDS[sys.argv[1]](sys.argv[2:]))
