#!/usr/bin/env python3
"""The HTML manual against the manual page it was made from.

  html_manual.py HTML MANPAGE

Every example of the page is in the HTML, in order and as man shows it,
but a transcript ("$ " commands, each followed by what it prints): there,
each run of commands is a block of its own without the prompts, like every
other example, and what a command prints a block marked as output. So a
block that is not output holds no "$ " prompt, and copied whole it parses
as shell commands.
"""
import html
import re
import subprocess
import sys

sys.dont_write_bytecode = True
import doc_blocks  # noqa: E402  (beside this file)


def shown_blocks(page):
    """(is output, text as a reader copies it) of each <pre> block."""
    blocks = []
    for attributes, body in re.findall(r"<pre([^>]*)>(.*?)</pre>", page, re.S):
        text = html.unescape(re.sub(r"<[^>]*>", "", body)).strip("\n")
        blocks.append(('class="output"' in attributes, text))
    return blocks


def wanted_blocks(block):
    """What the HTML must show for one example of the page."""
    if not doc_blocks.is_console(block):
        return [(False, block.text().strip("\n"))]
    wanted, commands = [], ""
    for command, printed in doc_blocks.commands_of_console(block.lines):
        commands += command
        if printed:
            wanted += [(False, commands.strip("\n")), (True, "\n".join(printed))]
            commands = ""
    if commands:
        wanted.append((False, commands.strip("\n")))
    return wanted


def main(argv):
    page = open(argv[0], encoding="utf-8").read()
    examples, errors = doc_blocks.read(argv[1])
    if errors:
        sys.exit("\n".join(errors))
    shown = shown_blocks(page)
    wanted = [item for block in examples for item in wanted_blocks(block)]
    failures = []
    if len(shown) != len(wanted):
        failures.append("the HTML holds %d blocks, the page's examples make %d"
                        % (len(shown), len(wanted)))
    for number, (got, want) in enumerate(zip(shown, wanted), 1):
        if got != want:
            failures.append("block %d of the HTML, as text, is %s:\n%s\ninstead of %s:\n%s"
                            % (number, "output" if got[0] else "commands", got[1],
                               "output" if want[0] else "commands", want[1]))
    # A transcript's commands, copied whole, must parse (blocks of data,
    # such as a record's layout, need not).
    for block in examples:
        if not doc_blocks.is_console(block):
            continue
        for output, text in wanted_blocks(block):
            if output:
                continue
            parsed = subprocess.run(["bash", "-n"], input=text + "\n", text=True,
                                    capture_output=True)
            if parsed.returncode:
                failures.append("%s: its commands do not parse:\n%s\n%s"
                                % (block.where(), text, parsed.stderr))
    for number, (output, text) in enumerate(shown, 1):
        if not output and any(line.startswith("$ ") for line in text.split("\n")):
            failures.append("block %d of the HTML holds a \"$ \" prompt:\n%s" % (number, text))
    if failures:
        print("\n".join("FAIL: " + failure for failure in failures))
        return 1
    print("HTML manual: %d blocks, as the page's examples" % len(shown))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
