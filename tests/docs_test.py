#!/usr/bin/env python3
"""Every shell block of the documents, run as printed.

  docs_test.py SOURCE_DIR [--list]

The documents are README.md, CONTRIBUTING.md, examples/hdl/README.md,
bench/README.md and the EXAMPLES section of doc/kestro.1. A markdown block
fenced as sh, bash or console is a shell block; a console block and a
manual example are "$ " commands, each followed by what it prints, which
the run must print too. Other fences (make, cmake, verilog, vhdl, a plain
one) are not commands. A block that must not run here carries, on the line
right before its fence (before .EX in the manual), a doc-test mark (see
doc_blocks.py, which finds the blocks): `skip` when no test runs it, `in
TEST` when another test runs it. Anything else fails: a fence of an
unknown kind, a stray or misspelt mark, a manual example with no "$ "
command, a command outside EXAMPLES, a markdown file of the tree with
shell blocks that is not in the list.

It prints a line as each block ends (the run, its status, its time), so
that a log shows how far a run came.

The blocks run in document order in a copy of the tree (its tracked and new
files, as a fresh clone of this work has them), from its top folder; a
user file a command names (tests/docs_fixtures.txt) is made where the
command looks for it, when it is not there yet. Each
markdown block gets a new shell; the manual's examples are one session, as
they build on each other. Every command must succeed, but for a console
command whose printed output it reproduces; a command an earlier block of
the run has already run as printed (the test command that README.md and
CONTRIBUTING.md both give) is not run again. The same sequence runs once as
root and once as the user nobody when run as root (in CI), each in its own
copy, side by side. So that nothing is installed onto the machine:
- `sudo` is dropped: the command runs as the run's user, with DESTDIR
  pointing into a throwaway folder, so `sudo cmake --install --prefix
  /usr/local` installs there; that folder's usr/local/bin comes first in
  PATH, as /usr/local/bin does;
- `apt-get install` runs with --simulate (the names must resolve); a local
  .deb it names is also unpacked with dpkg-deb into a throwaway root, whose
  /usr stands for /usr in the manual's examples and whose usr/bin follows
  usr/local/bin in PATH (without a package, the /usr/local install stands
  in for it, as the manual allows).
A `ctest` whose every test has passed earlier as the same user, in the
same build folder of its copy of the tree (the label runs of CONTRIBUTING.md
after the Quick start's test command, and that command in the other order,
which waits for the first run's), says so and does not run them again:
each test runs once per user. Each block runs in a process group of its
own, ended whole at its timeout, when it ends and when this test is ended
(SIGTERM), after which no block starts.
A block that needs a tool this machine lacks is skipped and says so. The
micro-benchmarks measure for moments only (BENCHMARK_MIN_TIME), as the
figures of a run here are not judged.

The Quick start runs from a fresh copy also in the other order and without
GoogleTest (hidden by a toolchain file given through the environment): its
second line fails and says what to install, then its first line builds and
converts the example, then, with GoogleTest back, the second line builds and
runs the tests. That line leaves this test out (label proof), as it leaves
out the rest of the whole proof; run nested, by the README's command of the
whole proof, this test skips (exit 77), as those do (outer_only.sh).
"""
import concurrent.futures
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import doc_blocks  # noqa: E402  (beside this file)

DOCUMENTS = ["README.md", "CONTRIBUTING.md", "examples/hdl/README.md",
             "bench/README.md", "doc/kestro.1"]
SHELL_FENCES = {"sh", "bash", "shell", "console"}
OTHER_FENCES = {"", "make", "cmake", "verilog", "vhdl", "text"}
NESTED = "KESTRO_DOCS_TEST_NESTED"
# A block using the left-hand text needs the program (or file) on the right.
NEEDS = [
    ("x86_64-w64-mingw32", "x86_64-w64-mingw32-g++-posix"),
    ("KESTRO_DEBIAN", "dpkg-buildflags"),
    ("KESTRO_BENCH", "/usr/include/benchmark/benchmark.h"),
    ("check.sh verilog", "iverilog"),
    ("check.sh vhdl", "ghdl"),
    ("check.sh verilator", "verilator"),
    ("check.sh synth", "yosys"),
    ("check.sh ice40", "nextpnr-ice40"),
    ("srec_cat", "srec_cat"),
    ("objcopy", "objcopy"),
    ("apt-get", "apt-get"),
]
# Words that would make a program write to, or replace, a file it does not
# own; a block holding one fails unrun.
NOT_OWNED = re.compile(r"/dev/(stdout|stderr|fd/)|-o +/dev/")

# Shell functions in front of every block (see the module's doc).
PRELUDE = r'''
sudo() { DESTDIR=$DOCS_DESTDIR "$@"; }
ctest() {
  local listed
  listed=$(command ctest "$@" -N | awk -v tree="$DOCS_TREE/" '
    /^Test project / {
      project = substr($0, 14)
      if (index(project, tree) == 1) project = substr(project, length(tree) + 1)
    }
    /^ *Test +#[0-9]+: / { sub(/^ *Test +#[0-9]+: /, ""); print project ": " $0 }') || return
  if [[ -n $listed ]] && ! grep -qvxF -f "$DOCS_PASSED" <<<"$listed"; then
    echo "doc-test: the $(wc -l <<<"$listed") tests of: ctest $*: passed earlier as this user"
    return 0
  fi
  command ctest "$@" || return
  printf '%s\n' "$listed" >>"$DOCS_PASSED"
}
apt-get() {
  if [[ ${1-} != install ]]; then command apt-get --simulate "$@"; return; fi
  shift
  local word log
  log=$(command apt-get --simulate install "$@" 2>&1) || { printf '%s\n' "$log"; return 1; }
  for word; do
    if [[ $word == *.deb ]]; then dpkg-deb -x "$word" "$DOCS_PACKAGE_ROOT" || return 1; fi
  done
}
'''
CONSOLE_PRELUDE = 'ls() { command ls -C "$@"; }\n'
STARTED = time.monotonic()
PRINTING = threading.Lock()
# The process groups of the blocks running now, ended when this test is;
# once it is, no block starts.
GROUPS = set()
GROUPS_LOCK = threading.Lock()
STOPPING = threading.Event()
RUNS = []


def end_group(group):
    try:
        os.killpg(group, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def on_terminate(number, _frame):
    STOPPING.set()
    for run in RUNS:
        run.quick_start_done.set()
    with GROUPS_LOCK:
        for group in GROUPS:
            end_group(group)
    sys.exit(128 + number)


def progress(text):
    """A line of the log, at once: the runs go on side by side."""
    with PRINTING:
        print("docs: %4d s  %s" % (time.monotonic() - STARTED, text), flush=True)


def shell_blocks(document, path, errors):
    """The blocks of DOCUMENT this test runs or checks, with their commands
    to come (see doc_blocks.py for how they are found)."""
    found, read_errors = doc_blocks.read(path, document)
    errors += read_errors
    blocks = []
    for block in found:
        block.skip = None
        if block.mark:
            block.skip = block.mark[2] if block.mark[0] == "skip" else (
                "the %s test runs it: %s" % (block.mark[1], block.mark[2]))
        if block.kind == "EX":
            has_command = any(item.startswith("$ ") for item in block.lines)
            if block.section != "EXAMPLES":
                if has_command:
                    errors.append("%s: a command outside EXAMPLES, which no test runs"
                                  % block.where())
                continue
            if not has_command and not block.mark:
                errors.append("%s: an example with no \"$ \" command and no doc-test mark"
                              % block.where())
                continue
            block.kind = "console"
            blocks.append(block)
        elif block.kind in SHELL_FENCES:
            block.kind = "console" if block.kind == "console" else "script"
            blocks.append(block)
        elif block.kind not in OTHER_FENCES:
            errors.append("%s: a fence of unknown kind %r: neither a shell block "
                          "nor one of %s" % (block.where(), block.kind,
                                             ", ".join(sorted(OTHER_FENCES - {""}))))
        elif block.mark:
            errors.append("%s: a doc-test mark on a block that is not a shell block"
                          % block.where())
    return blocks


def read_blocks(source):
    errors, blocks = [], []
    for document in DOCUMENTS:
        path = os.path.join(source, document)
        if not os.path.isfile(path):
            errors.append("%s: missing" % document)
            continue
        blocks += shell_blocks(document, path, errors)
    # A markdown file of the tree with shell blocks must be in the list.
    for name in tracked_files(source):
        if name.endswith(".md") and name not in DOCUMENTS:
            if shell_blocks(name, os.path.join(source, name), []):
                errors.append("%s: has shell blocks, but is not one of the "
                              "documents this test runs" % name)
    for block in blocks:
        block.commands = []
        if block.skip:
            continue
        try:
            if block.kind == "console":
                block.commands = doc_blocks.commands_of_console(block.lines)
            else:
                block.commands = [(command, None)
                                  for command in doc_blocks.commands_of_script(block.lines)]
        except ValueError as error:
            errors.append("%s: %s" % (block.where(), error))
            block.commands = []
    return blocks, errors


def tracked_files(source):
    """The files a fresh clone of this work has: tracked and new ones."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True)
    if listed.returncode == 0:
        names = sorted({name for name in listed.stdout.decode().split("\0") if name})
        return [name for name in names if os.path.lexists(os.path.join(source, name))]
    names = []
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = [d for d in subfolders
                         if not d.startswith((".git", "build"))]
        names += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    return sorted(names)


def copy_tree(source, target):
    for name in tracked_files(source):
        origin, copy = os.path.join(source, name), os.path.join(target, name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        if os.path.islink(origin):
            os.symlink(os.readlink(origin), copy)
        else:
            shutil.copy2(origin, copy)


def has_user(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def missing_need(block):
    text = "".join(command for command, _ in block.commands)
    for word, need in NEEDS:
        if word in text:
            if need.startswith("/"):
                if not os.path.exists(need):
                    return need
            elif not shutil.which(need):
                return need
    return None


class Run:
    """One sequence of blocks in a copy of the tree, as one user."""

    def __init__(self, name, source, scratch, user, passed=None):
        self.name, self.user = name, user
        self.top = os.path.join(scratch, name)
        self.tree = os.path.join(self.top, "tree")
        self.destdir = os.path.join(self.top, "destdir")
        self.package_root = os.path.join(self.top, "package-root")
        self.home = os.path.join(self.top, "home")
        self.logs = os.path.join(self.top, "logs")
        for folder in (self.tree, self.destdir, self.package_root, self.home, self.logs):
            os.makedirs(folder)
        copy_tree(source, self.tree)
        # The tests that passed as this user, in this copy or one before it.
        self.passed = passed or os.path.join(self.top, "passed-tests")
        if not passed:
            open(self.passed, "w").close()
        # Set once this run's Quick start block has ended.
        self.quick_start_done = threading.Event()
        if user is not None:
            entry = pwd.getpwnam(user)
            for folder, subfolders, files in os.walk(self.top):
                for name in [folder] + [os.path.join(folder, f) for f in subfolders + files]:
                    os.lchown(name, entry.pw_uid, entry.pw_gid)
        self.env = {
            "PATH": "%s/usr/local/bin:%s/usr/bin:%s" % (self.destdir, self.package_root,
                                                       os.environ.get("PATH", "/usr/bin:/bin")),
            "HOME": self.home, "LC_ALL": "C.UTF-8", "COLUMNS": "80", "TERM": "dumb",
            "DOCS_DESTDIR": self.destdir, "DOCS_PACKAGE_ROOT": self.package_root, NESTED: "1",
            "DOCS_PASSED": self.passed, "DOCS_TREE": self.tree,
            # Google Benchmark's flag from the environment: a micro-benchmark
            # run as printed shows it works; its figures are not judged here.
            "BENCHMARK_MIN_TIME": "0.01",
        }
        for name in ("OMP_NUM_THREADS", "TMPDIR"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.counter = 0
        self.failures = []
        self.ran = {}
        self.read_fixtures(source)

    def label(self):
        if self.user:
            return self.user
        return "root" if os.geteuid() == 0 else "this user"

    def shell(self, script, timeout=1800):
        """Runs a bash script in the tree; returns (status, output)."""
        if STOPPING.is_set():
            return 143, "(not run: the test was ended)"
        self.counter += 1
        path = os.path.join(self.logs, "%03d.sh" % self.counter)
        with open(path, "w") as handle:
            handle.write(script)
        command = ["bash", path]
        if self.user is not None:
            command = ["setpriv", "--reuid", self.user, "--regid",
                       str(pwd.getpwnam(self.user).pw_gid), "--clear-groups", "--"] + command
        # A process group of its own, ended whole: a program the block left
        # running would hold the pipe, and this test, open.
        with subprocess.Popen(command, cwd=self.tree, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              start_new_session=True) as child:
            with GROUPS_LOCK:
                GROUPS.add(child.pid)
                if STOPPING.is_set():
                    end_group(child.pid)
            try:
                output, _ = child.communicate(timeout=timeout)
                status = child.returncode
            except subprocess.TimeoutExpired:
                end_group(child.pid)
                output, _ = child.communicate()
                output += b"\n(timed out)"
                status = 124
            finally:
                end_group(child.pid)
                with GROUPS_LOCK:
                    GROUPS.discard(child.pid)
        return status, output.decode(errors="replace")

    def read_fixtures(self, source):
        """A shell function that makes each fixture: docs_fixture NAME."""
        self.fixtures = {}
        with open(os.path.join(source, "tests", "docs_fixtures.txt")) as handle:
            for line in handle:
                if line.strip() and not line.startswith("#"):
                    name, command = line.split(None, 1)
                    self.fixtures[name] = command.strip()
        cases = "".join("  %s) ( %s ) ;;\n" % (re.escape(name), command)
                        for name, command in self.fixtures.items())
        self.fixture_function = ('docs_fixture() {\n  local example=%s/examples/blink.s19\n'
                                 '  case $1 in\n%s  esac || { echo "fixture $1 failed"; return 1; }\n}\n'
                                 % (self.tree, cases))

    def with_fixtures(self, command):
        """The command, preceded by making the fixtures it names where it runs."""
        made = []
        for name in self.fixtures:
            pattern = r"(?<![\w.-])((?:[\w.~-]*/)*)%s(?![\w.-])" % re.escape(name)
            for folder in sorted({match.group(1) or "./" for match in re.finditer(pattern, command)}):
                made.append('[[ -e %s%s ]] || (cd %s && docs_fixture %s)\n'
                            % (folder, name, folder, name))
        return "".join(made) + command

    def run_script_block(self, block):
        """A markdown sh block: each command in turn, each must succeed."""
        script = [PRELUDE, self.fixture_function]
        for number, (command, _) in enumerate(block.commands, 1):
            if command in self.ran:
                script.append(": the same command as in %s, run there\n" % self.ran[command])
                continue
            self.ran[command] = block.where()
            script.append(self.with_fixtures(command))
            script.append('status=$?; if ((status)); then echo "doc-test: command %d of the '
                          'block failed with status $status"; exit 1; fi\n' % number)
        return self.shell("".join(script))

    def run_console(self, block_commands, rewrite):
        """"$ " commands in one shell; returns (ok, report)."""
        out = os.path.join(self.logs, "console-%03d" % (self.counter + 1))
        os.makedirs(out)
        if self.user is not None:
            entry = pwd.getpwnam(self.user)
            os.chown(out, entry.pw_uid, entry.pw_gid)
        script = [PRELUDE, CONSOLE_PRELUDE, self.fixture_function]
        for number, (command, _) in enumerate(block_commands):
            script.append("{ %s} >%s/%d.out 2>&1\necho $? >%s/%d.status\n"
                          % (self.with_fixtures(rewrite(command)), out, number, out, number))
        status, output = self.shell("".join(script))
        report, ok = [], status == 0
        for number, (command, shown) in enumerate(block_commands):
            try:
                with open("%s/%d.out" % (out, number), errors="replace") as handle:
                    printed = handle.read()
                with open("%s/%d.status" % (out, number)) as handle:
                    code = int(handle.read())
            except (OSError, ValueError):
                report.append("$ %s  did not run" % command.strip())
                ok = False
                break
            want = "".join(line + "\n" for line in shown)
            if printed != want:
                ok = False
                report.append("$ %s  printed:\n%s  instead of:\n%s"
                              % (command.strip(), printed, want))
            elif code != 0 and not shown:
                ok = False
                report.append("$ %s  exited with %d" % (command.strip(), code))
        if status:
            report.append(output)
        return ok, "\n".join(report)

    def package_root_or_install(self):
        """The manual's /usr: the unpacked package, else the /usr/local install."""
        usr = os.path.join(self.package_root, "usr")
        if not os.path.exists(usr) and os.path.isdir(os.path.join(self.destdir, "usr", "local")):
            os.symlink(os.path.join(self.destdir, "usr", "local"), usr)
        return self.package_root


def run_sequence(run, blocks):
    """All blocks in order, each reported as it ends."""
    try:
        run_blocks(run, blocks)
    finally:
        run.quick_start_done.set()


def run_blocks(run, blocks):
    manual = [block for block in blocks if block.document.endswith(".1")]
    for block in blocks:
        if STOPPING.is_set():
            return
        if block.document.endswith(".1"):
            continue
        if block.skip:
            continue
        began = time.monotonic()
        if block.kind == "console":
            ok, text = run.run_console(block.commands, lambda command: command)
            status = 0 if ok else 1
        else:
            status, text = run.run_script_block(block)
        if status:
            run.failures.append("%s (%s):\n%s" % (block.where(), run.label(), text))
        if block.document == "README.md" and block.section == "Quick start":
            run.quick_start_done.set()
        progress("%s as %s: %s, %.0f s" % (block.where(), run.label(),
                                           "FAILED" if status else "ran",
                                           time.monotonic() - began))
    # The manual's examples: one session, on the package's files.
    commands = []
    for block in manual:
        if not block.skip:
            commands += block.commands
    if commands and not STOPPING.is_set():
        began = time.monotonic()
        root = run.package_root_or_install()
        ok, text = run.run_console(
            commands, lambda command: command.replace("/usr/", root + "/usr/"))
        if not ok:
            run.failures.append("doc/kestro.1 EXAMPLES (%s):\n%s" % (run.label(), text))
        progress("doc/kestro.1 EXAMPLES as %s: %d commands %s, %.0f s"
                 % (run.label(), len(commands), "FAILED" if not ok else "ran",
                    time.monotonic() - began))


def quick_start_orders(run, blocks, before):
    """The Quick start's lines without GoogleTest, then with it, the tests
    once the run BEFORE, of the same user, has run its Quick start."""
    quick = [block for block in blocks
             if block.document == "README.md" and block.section == "Quick start"]
    if not quick or len(quick[0].commands) != 2:
        run.failures.append("README.md: the Quick start's first block is not two commands")
        return
    tool_only, tests = [command for command, _ in quick[0].commands]
    hide = os.path.join(run.top, "hide-gtest.cmake")
    with open(hide, "w") as handle:
        handle.write("if(DEFINED ENV{DOCS_HIDE_GTEST})\n"
                     "  set(CMAKE_DISABLE_FIND_PACKAGE_GTest TRUE)\n"
                     "endif()\n")
    steps = [("the second line without GoogleTest", "1", tests, False),
             ("the first line after it", "1", tool_only, True),
             ("the second line with GoogleTest back", None, tests, True)]
    for what, hidden, command, must_pass in steps:
        if not hidden:
            before.quick_start_done.wait()
        if STOPPING.is_set():
            return
        began = time.monotonic()
        run.env["CMAKE_TOOLCHAIN_FILE"] = hide
        if hidden:
            run.env["DOCS_HIDE_GTEST"] = hidden
        else:
            run.env.pop("DOCS_HIDE_GTEST", None)
        status, output = run.shell(PRELUDE + command)
        if must_pass and status:
            run.failures.append("Quick start, %s: status %d\n%s" % (what, status, output))
        elif not must_pass and (status == 0 or "libgtest-dev" not in output):
            run.failures.append("Quick start, %s: status %d, without saying what to "
                                "install:\n%s" % (what, status, output))
        elif command is tool_only and "rom.dat" not in output:
            run.failures.append("Quick start, %s: no listing of the outputs:\n%s"
                                % (what, output))
        else:
            progress("README.md Quick start, %s: as expected, %.0f s"
                     % (what, time.monotonic() - began))
            continue
        progress("README.md Quick start, %s: FAILED, %.0f s" % (what, time.monotonic() - began))


def main(argv):
    if os.environ.get(NESTED):
        print("skipped: this is the suite a documented command runs inside the docs test")
        return 77
    source = os.path.realpath(argv[0])
    blocks, errors = read_blocks(source)
    for block in blocks:
        for command, _ in block.commands:
            if NOT_OWNED.search(command) and not block.skip:
                errors.append("%s: names a file it does not own as a program's output: %s"
                              % (block.where(), command.strip()))
    if "--list" in argv:
        for block in blocks:
            print("%s %s %s" % (block.where(), block.kind,
                                "skip: " + block.skip if block.skip else
                                "%d commands" % len(block.commands)))
        print("\n".join(errors))
        return 1 if errors else 0
    if errors:
        print("\n".join("FAIL: " + error for error in errors))
        return 1

    for block in blocks:
        if block.skip:
            progress("%s: skipped: %s" % (block.where(), block.skip))
        else:
            need = missing_need(block)
            if need:
                progress("%s: skipped: needs %s, which is not installed" % (block.where(), need))
                block.skip = "needs " + need

    signal.signal(signal.SIGTERM, on_terminate)
    scratch = tempfile.mkdtemp(prefix="kestro-docs-")
    os.chmod(scratch, 0o755)
    try:
        users = [None]
        if os.geteuid() != 0:
            progress("not run as root: the commands run as this user only")
        elif not shutil.which("setpriv") or not has_user("nobody"):
            progress("no setpriv or no user nobody: the commands run as root only")
        else:
            users = [None, "nobody"]
        runs = [Run("as-" + (user or ("root" if os.geteuid() == 0 else "user")), source,
                    scratch, user) for user in users]
        orders = Run("quick-start-orders", source, scratch, None, runs[0].passed)
        RUNS.extend(runs)
        progress("%d blocks to run as %s, side by side, and the Quick start in the other order"
                 % (sum(1 for block in blocks if not block.skip),
                    " and as ".join(run.label() for run in runs)))
        with concurrent.futures.ThreadPoolExecutor(len(runs) + 1) as pool:
            done = [pool.submit(run_sequence, run, blocks) for run in runs]
            done.append(pool.submit(quick_start_orders, orders, blocks, runs[0]))
            for each in done:
                each.result()
        failures = [failure for run in runs + [orders] for failure in run.failures]
        if failures:
            print("\n".join("FAIL: " + failure for failure in failures))
            return 1
        print("docs: every shell block ran as printed")
        return 0
    finally:
        if os.environ.get("KESTRO_DOCS_KEEP"):
            print("kept " + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
