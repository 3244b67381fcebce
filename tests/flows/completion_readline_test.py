#!/usr/bin/env python3
"""kestro's bash completion through readline itself: an interactive bash on
a pseudo-terminal is sent command lines with TAB keys in them, and a shell
function named kestro prints the arguments the completed line ran with.

Usage: completion_readline_test.py COMPLETION_FILE
       completion_readline_test.py --data-dir DIR
The second form loads the completion the way an installed one is found:
bash-completion's loader looks for it in DIR/bash-completion/completions.
"""
import os
import pty
import re
import select
import sys
import tempfile
import time

# Keys typed, then the arguments the completed line must run kestro with.
CASES = [
    ("kestro bl\t-1\t", ["blink.s19", "-16"]),
    ("kestro b\\ \t-6\t", ["b c.s19", "-64"]),
    ("kestro su\tx\t", ["sub/x.s19"]),
    ("kestro blink.s19 -3\t", ["blink.s19", "-32"]),
    ("kestro blink.s19 -4 \t", ["blink.s19", "-4"]),
    # Two TABs list every size option; the line then runs as typed.
    ("kestro blink.s19 -\t\t", ["blink.s19", "-"]),
]
# The listing the two TABs print: the sizes in numeric order, not as text
# sorts them (-16 -32 -4 -64 -8).
SIZES = ["-4", "-8", "-16", "-32", "-64"]


def main():
    if sys.argv[1] == "--data-dir":
        loader = "/usr/share/bash-completion/bash_completion"
        setup = "XDG_DATA_DIRS='%s'\nsource %s\n" % (os.path.realpath(sys.argv[2]), loader)
    else:
        setup = "source '%s'\n" % os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        for name in ("blink.s19", "b c.s19", "sub/x.s19"):
            os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
            open(os.path.join(scratch, name), "w").close()
        inputrc = os.path.join(scratch, "inputrc")
        with open(inputrc, "w") as f:
            f.write("set bell-style none\nset enable-bracketed-paste off\n")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "INPUTRC": inputrc, "TERM": "dumb", "PS1": "$ "}

        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(scratch)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)

        # The quotes split the marker, so the echo of this line never shows it.
        keys = "kestro() { printf 'ARG''S:'; printf '[%s]' \"$@\"; echo; }\n"
        keys += setup
        keys += "".join(typed + "\n" for typed, _ in CASES) + "exit\n"
        os.write(fd, keys.encode())

        output = b""
        deadline = time.monotonic() + 30  # turns a hang into a failure
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 1)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the shell has exited
                break
            if not chunk:
                break
            output += chunk
        os.waitpid(pid, 0)

    runs = [re.findall(r"\[([^\]]*)\]", line)
            for line in output.decode(errors="replace").splitlines()
            if line.startswith("ARGS:")]
    failures = 0
    for index, (typed, expected) in enumerate(CASES):
        got = runs[index] if index < len(runs) else None
        if got != expected:
            print("FAIL: %r ran kestro with %r, expected %r" % (typed, got, expected))
            failures += 1
    listings = [line.split() for line in output.decode(errors="replace").splitlines()
                if re.fullmatch(r"\s*-\d+(\s+-\d+)+\s*", line)]
    if listings != [SIZES]:
        print("FAIL: the size options were listed as %r, expected %r" % (listings, [SIZES]))
        failures += 1
    if failures:
        print("terminal output:\n" + output.decode(errors="replace"))
        return 1
    print("completion through readline: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
