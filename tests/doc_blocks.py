#!/usr/bin/env python3
"""The blocks of the project's documents, for every test that runs or reads
one: the fenced blocks of a markdown file and the .EX blocks of a manual
page (roff escapes undone, as man shows them), each with its line, its kind
(the fence's word; "EX" in a manual), its section and its mark.

A mark, on the line right before the fence (before .EX in a manual), says
which test runs the block as printed:

  <!-- doc-test: skip: REASON -->       .\\" doc-test: skip: REASON
      no test runs it;
  <!-- doc-test: in TEST: REASON -->    .\\" doc-test: in TEST: REASON
      the test TEST (relocation, or hdl for the HDL checks) runs it, the
      documents' test does not.

A block without a mark is run by the documents' test (tests/docs_test.py)
and by any other test that picks it.

  doc_blocks.py DOCUMENT [--fence KIND]... [--after LINE] [--holding TEXT]
                [--for TEST] [--first | --limit N] [--nul | --commands]

prints the blocks of DOCUMENT: of those kinds (--fence), after the first
line that begins with LINE (--after), that hold TEXT (--holding), that
TEST runs (--for: no skip mark and no mark for another test), the first N
of them (--limit; --first is --limit 1). It prints each block's lines; with
--nul, each block followed by a NUL byte; with --commands, each command of
each block followed by a NUL byte and the record "#end" after each block
(a command is what bash parses as one, of several lines where it goes on;
in a block of "$ " prompts, the commands behind them; a block bash cannot
parse has none).
"""
import argparse
import re
import subprocess
import sys

# The tests besides the documents' test that run blocks a mark gives them.
RUNNERS = ("relocation", "hdl")
MARKDOWN_MARK = re.compile(r"^<!-- doc-test: (skip|in ([\w-]+)): (.*\S) -->$")
ROFF_MARK = re.compile(r'^\.\\" doc-test: (skip|in ([\w-]+)): (.*\S)$')


class Block:
    def __init__(self, document, line, kind, lines, section, mark):
        self.document, self.line, self.kind = document, line, kind
        self.lines, self.section = lines, section
        # None, or ("skip", None, REASON) or ("in", TEST, REASON).
        self.mark = mark

    def where(self):
        return "%s:%d" % (self.document, self.line)

    def text(self):
        return "".join(line + "\n" for line in self.lines)

    def runs_in(self, test):
        """Whether TEST runs this block (the documents' test is "docs")."""
        return self.mark is None or self.mark[1] == test


def mark_of(match):
    return (match.group(1).split()[0], match.group(2), match.group(3))


def check_mark(document, number, mark, errors):
    if mark[0] == "in" and mark[1] not in RUNNERS:
        errors.append("%s:%d: a doc-test mark for %s, which is none of %s"
                      % (document, number, mark[1], ", ".join(RUNNERS)))


def markdown_blocks(document, text, errors):
    blocks, lines = [], text.split("\n")
    section, index = "", 0
    while index < len(lines):
        line = lines[index]
        if line.startswith("#"):
            section = line.lstrip("#").strip()
        mark = MARKDOWN_MARK.match(line)
        if line.startswith("<!--") and "doc-test" in line and not mark:
            errors.append("%s:%d: a doc-test mark not spelt <!-- doc-test: skip: REASON -->"
                          " or <!-- doc-test: in TEST: REASON -->" % (document, index + 1))
        if mark:
            check_mark(document, index + 1, mark_of(mark), errors)
            if not (index + 1 < len(lines) and lines[index + 1].startswith("```")):
                errors.append("%s:%d: a doc-test mark not right before a fence"
                              % (document, index + 1))
        fence = re.match(r"^```(.*)$", line)
        if not fence:
            index += 1
            continue
        end = index + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        if end == len(lines):
            errors.append("%s:%d: a fence that is never closed" % (document, index + 1))
            break
        mark = MARKDOWN_MARK.match(lines[index - 1]) if index else None
        blocks.append(Block(document, index + 1, fence.group(1).strip(),
                            lines[index + 1:end], section, mark and mark_of(mark)))
        index = end + 1
    return blocks


def unroff(line):
    # Font changes show as nothing, \(aq as the apostrophe it is.
    line = re.sub(r"\\f[BIRP]", "", line)
    return (line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
            .replace("\\(aq", "'"))


def manual_blocks(document, text, errors):
    blocks, lines = [], text.split("\n")
    section = ""
    for index, line in enumerate(lines):
        if line.startswith(".SH"):
            section = " ".join(line.split(None, 1)[1:])
        mark = ROFF_MARK.match(line)
        if line.startswith('.\\"') and "doc-test" in line and not mark:
            errors.append('%s:%d: a doc-test mark not spelt .\\" doc-test: skip: REASON'
                          ' or .\\" doc-test: in TEST: REASON' % (document, index + 1))
        if mark:
            check_mark(document, index + 1, mark_of(mark), errors)
            if not (index + 1 < len(lines) and lines[index + 1] == ".EX"):
                errors.append("%s:%d: a doc-test mark not right before .EX"
                              % (document, index + 1))
        if line != ".EX":
            continue
        end = index + 1
        while end < len(lines) and lines[end] != ".EE":
            end += 1
        if end == len(lines):
            errors.append("%s:%d: an .EX that is never ended" % (document, index + 1))
            break
        mark = ROFF_MARK.match(lines[index - 1]) if index else None
        blocks.append(Block(document, index + 1, "EX",
                            [unroff(item) for item in lines[index + 1:end]],
                            section, mark and mark_of(mark)))
    return blocks


def read(path, name=None):
    """(blocks, errors) of the document at PATH, called NAME in messages."""
    name = name or path
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    errors = []
    if path.endswith(".1"):
        return manual_blocks(name, text, errors), errors
    return markdown_blocks(name, text, errors), errors


# ---- commands ---------------------------------------------------------------


def complete(text):
    """Whether `text` is a whole shell command (bash parses it to its end)."""
    if text.rstrip("\n").endswith("\\"):
        return False
    return subprocess.run(["bash", "-n", "-c", text], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def commands_of_script(lines):
    """The top-level commands of a script block, each possibly several lines."""
    commands, pending = [], ""
    for line in lines:
        pending += line + "\n"
        if complete(pending):
            # Blank and comment lines alone are no command.
            if re.sub(r"(?m)^\s*#.*$", "", pending).strip():
                commands.append(pending)
            pending = ""
    if pending.strip():
        raise ValueError("the block ends inside a command: %r" % pending)
    return commands


def commands_of_console(lines):
    """(command, printed lines) pairs of a block of "$ " lines."""
    pairs = []
    for line in lines:
        if line.startswith("$ "):
            pairs.append([line[2:] + "\n", []])
        elif not pairs:
            raise ValueError("a line before the first \"$ \" command: %r" % line)
        elif not complete(pairs[-1][0]) and not pairs[-1][1]:
            pairs[-1][0] += line + "\n"
        else:
            pairs[-1][1].append(line)
    for command, _ in pairs:
        if not complete(command):
            raise ValueError("an incomplete command: %r" % command)
    return pairs


def is_console(block):
    """A console fence, or a manual example of "$ " prompts."""
    return block.kind == "console" or (
        block.kind == "EX" and any(line.startswith("$ ") for line in block.lines))


def commands(block):
    """The commands of BLOCK; ValueError when it does not parse."""
    if is_console(block):
        return [command for command, _ in commands_of_console(block.lines)]
    return commands_of_script(block.lines)


# ---- the command line ---------------------------------------------------------


def select(blocks, path, fences, after, holding, test):
    if after is not None:
        with open(path, encoding="utf-8") as handle:
            starts = [number for number, line in enumerate(handle, 1)
                      if line.startswith(after)]
        if not starts:
            return []
        blocks = [block for block in blocks if block.line > starts[0]]
    return [block for block in blocks
            if (not fences or block.kind in fences)
            and (holding is None or holding in block.text())
            and (test is None or block.runs_in(test))]


def main(argv):
    parser = argparse.ArgumentParser(prog="doc_blocks.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("document")
    parser.add_argument("--fence", action="append", default=[])
    parser.add_argument("--after")
    parser.add_argument("--holding")
    parser.add_argument("--for", dest="test")
    parser.add_argument("--first", action="store_const", const=1, dest="limit")
    parser.add_argument("--limit", type=int)
    parser.add_argument("--nul", action="store_true")
    parser.add_argument("--commands", action="store_true")
    args = parser.parse_args(argv)
    try:
        blocks, _ = read(args.document)
    except OSError as error:
        sys.stderr.write("doc_blocks.py: %s\n" % error)
        return 2
    chosen = select(blocks, args.document, args.fence, args.after, args.holding, args.test)
    if args.limit is not None:
        chosen = chosen[:args.limit]
    out = sys.stdout
    for block in chosen:
        if args.commands:
            try:
                for command in commands(block):
                    out.write(command.rstrip("\n") + "\0")
            except ValueError:
                pass  # not a script: no commands
            out.write("#end\0")
        else:
            out.write(block.text() + ("\0" if args.nul else ""))
    return 0


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))
