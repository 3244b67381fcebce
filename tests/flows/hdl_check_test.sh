#!/usr/bin/env bash
# How examples/hdl/check.sh fails, without the tools it drives: stand-ins
# on PATH for the ones a case never gets to, and for node and npm a fake
# whose behaviour the case sets (FAKE_NODE, FAKE_NPM). Each case gives the
# exit status and the texts the output must and must not hold.
# Usage: hdl_check_test.sh CHECK_SH KESTRO
set -uo pipefail
check=$1 kestro=$2
unset KESTRO_HDL_NPM KESTRO_HDL_JOBS

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/real-node"
# Never reached by any case, or a step that the case fakes: srec_cat
# copies its input to its output.
for tool in iverilog vvp; do
  printf '#!/bin/sh\nexit 0\n' | tee "$work/real-node/$tool" >"$work/bin/$tool"
done
cat >"$work/bin/srec_cat" <<'FAKE'
#!/bin/sh
in=$1 out=-
while [ $# -gt 1 ]; do
  [ "$1" != -o ] || out=$2
  shift
done
if [ "$out" = - ]; then cat "$in"; else cp "$in" "$out"; fi
FAKE
cp "$work/bin/srec_cat" "$work/real-node/"
chmod +x "$work/real-node"/* "$work/bin/srec_cat"
# A kestro whose outputs differ from the real one's.
cat >"$work/bin/other-kestro" <<FAKE
#!/usr/bin/env bash
"$kestro" "\$@" && sed -i '1s/^./F/' rom.dat code0.hex
FAKE
# node: --share DIR makes an empty cell library; as Yosys (--in DIR NAME
# -p SCRIPT, again for each job) it does for each job what FAKE_NODE says,
# or for job ID (PROGRAM-KB-MODEL) what FAKE_JOB=ID:ACTION says: kill
# (itself, by SIGKILL, as a Yosys killed mid-run, with the jobs after it),
# cells (writes a netlist and the statistics of one cell, FAKE=1, and
# counts its runs in $work/yosys.runs: "PROCESS ID"), none (the same with
# no cells in the statistics), or an exit status. npm: ci makes
# node_modules and counts its runs in $work/npm.runs, or fails as FAKE_NPM
# says.
cat >"$work/bin/node" <<'FAKE'
#!/usr/bin/env bash
if [[ $2 == --share ]]; then
  mkdir -p "$3" && : >"$3/cells_sim.v"
  exit 0
fi
shift
while (($#)); do
  [[ $1 == --in && $4 == -p ]] || exit 9
  dir=$2 name=$3 script=$5 action=$FAKE_NODE
  shift 5
  [[ ${FAKE_JOB:-} != "${name##*/}:"* ]] || action=${FAKE_JOB#*:}
  echo "fake Yosys: $action" >"$name.log"
  [[ $action != kill ]] || kill -KILL $$
  status=0
  case $action in
  cells | none)
    [[ $script =~ (stat_[a-z0-9_]+\.json).*(netlist_[a-z0-9_]+\.v) ]] || exit 9
    if [[ $action == none ]]; then
      echo "{}" >"$dir/${BASH_REMATCH[1]}"
    else
      printf '"num_cells_by_type": {\n"FAKE": 1\n}\n' >"$dir/${BASH_REMATCH[1]}"
    fi
    echo "module rom; endmodule" >"$dir/${BASH_REMATCH[2]}"
    echo "$$ ${name##*/}" >>"${FAKE_RUNS%/*}/yosys.runs"
    ;;
  *) status=$action ;;
  esac
  echo "$status 0" >"$name.status"
done
FAKE
cat >"$work/bin/npm" <<'FAKE'
#!/usr/bin/env bash
echo run >>"$FAKE_RUNS"
[[ ${FAKE_NPM:-} != offline ]] || {
  echo "npm error code ENOTCACHED"
  exit 1
}
[[ ${FAKE_NPM:-} != broken ]] || {
  echo "npm error code EINTEGRITY"
  exit 1
}
mkdir -p node_modules
FAKE
chmod +x "$work/bin"/*

bin=$work/bin runs=$work
# expect STATUS MUST MUST_NOT -- ENV... -- ARGS...: runs check.sh ARGS with
# ENV and the stand-ins of $bin first on PATH, the fakes counting their
# runs in $runs; MUST and MUST_NOT are extended regular expressions (""
# for none), MUST one a line, each of which the output must hold. A failure
# prints a line that starts with FAIL.
expect() {
  local want=$1 must=$2 must_not=$3 env=() out status pattern missing=""
  shift 3
  [[ $1 == -- ]] && shift
  while [[ $1 != -- ]]; do
    env+=("$1")
    shift
  done
  shift
  out=$(cd "$work" && env PATH="$bin:$PATH" FAKE_RUNS="$runs/npm.runs" "${env[@]}" \
    bash "$check" "$@" 2>&1)
  status=$?
  while IFS= read -r pattern; do
    [[ -z $pattern ]] || grep -qE -- "$pattern" <<<"$out" || missing=1
  done <<<"$must"
  if ((status != want)) || [[ -n $missing ]] ||
    { [[ -n $must_not ]] && grep -qE -- "$must_not" <<<"$out"; }; then
    echo "FAIL: check.sh $*: status $status, want $want; must hold /$must/, not /$must_not/:"
    echo "$out"
  else
    echo "ok: check.sh $* (${env[*]}): status $status"
  fi
}
# apart COMMAND...: runs COMMAND beside the others, its output in a file of
# its own, shown at the end in the order of the calls.
cases=0
apart() {
  cases=$((cases + 1))
  "$@" >"$work/case$cases.out" 2>&1 &
}

modes='verilog, vhdl, verilator, synth, ice40, ecp5, xilinx, gowin or nexus'
# Usage errors: the usage, naming every mode, and status 2.
apart expect 2 "^usage: check.sh MODE \[KESTRO\]$" "FAIL" -- --
apart expect 2 "unknown mode: FOO\$" "" -- -- FOO
apart expect 2 "MODE: $modes\$" "" -- -- FOO
apart expect 2 "unknown arguments: FOO BAR\$" "FAIL" -- -- verilog "$kestro" FOO BAR
apart expect 2 "KESTRO_HDL_JOBS must be a number of jobs from 1 up: 0\$" "FAIL" -- KESTRO_HDL_JOBS=0 -- ecp5 "$kestro"
apart expect 2 "KESTRO_HDL_JOBS must be a number of jobs from 1 up: two\$" "FAIL" -- KESTRO_HDL_JOBS=two -- ecp5 "$kestro"
# A kestro that fails: the command as run and its status in the summary.
apart expect 1 "^verilog: FAIL: /bin/false /[^ ]*/examples/blink.s19 -4 ended with status 1\$" "" -- -- verilog /bin/false
# A Yosys that dies or fails: said so, with the signal or the status, and
# never taken for a netlist of other cells.
apart expect 1 "^ecp5 rom_lanes 64 KB words.s19: Yosys was killed by signal KILL \(status 137\)\$" \
  "not the cells listed|PASS" -- FAKE_NODE=kill -- ecp5 "$kestro"
apart expect 1 "^gowin: FAIL: gowin rom(32|_lanes) [0-9]+ KB (words|blink).s19: Yosys was killed by signal KILL \(status 137\)\$" \
  "" -- FAKE_NODE=kill -- gowin "$kestro"
apart expect 1 "^xilinx rom_lanes 64 KB words.s19: Yosys ended with status 3\$" "not the cells listed|PASS" \
  -- FAKE_NODE=3 -- xilinx "$kestro"
# npm that can get the package from nowhere: a skip that names it, without
# npm's own error and without a FAIL; npm failing otherwise is a failure.
apart expect 77 "^skipped: @yowasp/yosys [0-9.]+ is not installed, and npm can get it neither from its cache nor from the registry" \
  "npm error|FAIL" -- FAKE_NPM=offline -- nexus "$kestro"
apart expect 1 "EINTEGRITY" "skipped" -- FAKE_NPM=broken -- nexus "$kestro"
# The same with the real npm, offline and with an empty cache.
if command -v node >/dev/null && command -v npm >/dev/null; then
  bin=$work/real-node
  apart expect 77 "^skipped: @yowasp/yosys [0-9.]+ is not installed, and npm can get it neither from its cache nor from the registry \(ENOTCACHED\)\$" \
    "npm error|FAIL" -- npm_config_offline=true npm_config_cache="$work/empty-cache" -- ecp5 "$kestro"
  bin=$work/bin
else
  echo "not run: the offline case with the real npm (node or npm is not installed)"
fi
# A netlist of other cells: both lists named, and the summary says so; a
# netlist without cells.
cells='^ecp5 rom32 32 KB words.s19: FAKE=1, not the cells listed: DP16KD=15 L6MUX21=32 LUT4=128 PFUMX=64 TRELLIS_FF=2$'
apart expect 1 "^ecp5: FAIL: ecp5 rom(32|_lanes) [0-9]+ KB (words|blink).s19: not the cells listed\$" "" \
  -- FAKE_NODE=cells KESTRO_HDL_JOBS=1 -- ecp5 "$kestro"
apart expect 1 "^gowin rom32 4 KB blink.s19: no cells in Yosys's statistics" "PASS" -- FAKE_NODE=none -- gowin "$kestro"

# One install for every run that names the same folder, again after a
# change of the lock (a stale mark of another lock in it).
one_install() {
  local runs=$work/one-install count
  mkdir "$runs"
  for family in ecp5 gowin; do
    expect 1 "Yosys ended with status 1" "" -- FAKE_NODE=1 KESTRO_HDL_NPM=npm -- $family "$kestro"
  done
  echo "{}" >"$work/npm/package-lock.json"
  expect 1 "Yosys ended with status 1" "" -- FAKE_NODE=1 KESTRO_HDL_NPM="$work/npm" -- nexus "$kestro"
  count=$(wc -l <"$runs/npm.runs")
  ((count == 2)) || echo "FAIL: npm ran $count times for three runs and one change of the lock, want 2"
}
apart one_install

# The netlists of a run of ecp5: those its table lists, and 4 of blink.s19.
netlists=$(grep -cE '^rom(32|_lanes) ' <(sed -n '/^family_cells\[ecp5\]=/,/"$/p' "$check"))
netlists=$((netlists + 4))

# in_one ACTION: ecp5 with one job, and so one process for all the
# netlists, whose Yosys of the 32 KB rom32 of the made-up program does
# ACTION. Each netlist gets one line: those whose Yosys ran, their cells;
# the others, that their Yosys failed or was killed, as WANT says; with
# "kill", the Yosys after the killed one in the same process too. Nothing
# on standard error, not even the shell's word of the killed node.
in_one() {
  local runs=$work/in-one-$1 want=$2 out lines ran=0 failed=0 name program kb model
  mkdir "$runs"
  out=$(cd "$work" && env PATH="$bin:$PATH" FAKE_RUNS="$runs/npm.runs" FAKE_NODE=cells \
    FAKE_JOB="words-32-rom32:$1" KESTRO_HDL_JOBS=1 bash "$check" ecp5 "$kestro" 2>"$runs/stderr")
  [[ ! -s $runs/stderr ]] || echo "FAIL: on standard error: $(<"$runs/stderr")"
  touch "$runs/yosys.runs"
  lines=$(grep -E '^ecp5 rom(32|_lanes) [0-9]+ KB (words|blink)\.s19: ' <<<"$out")
  [[ $(cut -d : -f 1 <<<"$lines" | sort -u | wc -l) == "$netlists" && $(wc -l <<<"$lines") == "$netlists" ]] ||
    echo "FAIL: not one line for each of the $netlists netlists"
  while read -r _ model kb _ program; do
    program=${program%.s19}
    name="ecp5 $model $kb KB $program.s19"
    if grep -q " $program-$kb-$model\$" "$runs/yosys.runs"; then
      grep -qE "^$name: FAKE=1(;|, not the cells listed)" <<<"$lines" || echo "FAIL: no cells of $name, whose Yosys ran"
      ran=$((ran + 1))
    else
      grep -qE "^$name: Yosys $want\$" <<<"$lines" || echo "FAIL: no \"$name: Yosys $want\""
      failed=$((failed + 1))
    fi
  done < <(cut -d : -f 1 <<<"$lines")
  if [[ $1 == kill ]]; then
    ((failed > 1 && ran + failed == netlists)) || echo "FAIL: $failed netlists killed, $ran finished, want more than 1 killed"
  else
    ((failed == 1 && ran == netlists - 1)) || echo "FAIL: $failed netlists failed, $ran finished, want 1 failed"
  fi
  grep -q PASS <<<"$out" && echo "FAIL: PASS"
  echo "ok: in_one $1"
}
apart in_one 3 "ended with status 3"
apart in_one kill "was killed by signal KILL \(status 137\)"

# With two jobs: two processes, with 64 KB ROMs of each model in both.
two_processes() {
  local runs=$work/two model
  mkdir "$runs"
  expect 1 "not the cells listed" "PASS" -- FAKE_NODE=cells KESTRO_HDL_JOBS=2 -- ecp5 "$kestro"
  [[ $(cut -d ' ' -f 1 "$runs/yosys.runs" | sort -u | wc -l) == 2 ]] ||
    echo "FAIL: not two processes: $(paste -sd ' ' "$runs/yosys.runs")"
  for model in rom_lanes rom32; do
    [[ $(grep -e "-64-$model\$" "$runs/yosys.runs" | cut -d ' ' -f 1 | sort -u | wc -l) == 2 ]] ||
      echo "FAIL: the 64 KB $model not in both processes: $(paste -sd ' ' "$runs/yosys.runs")"
  done
}
apart two_processes

# The netlists Yosys made are kept with the install, taken again for the
# same inputs (and checked again) without a Yosys, made again when they are
# lost or kestro's outputs differ.
kept_netlists() {
  local runs=$work/kept
  mkdir "$runs"
  # yosys_runs WANT WHEN: a failure unless Yosys ran WANT times so far.
  yosys_runs() {
    local count
    touch "$runs/yosys.runs"
    count=$(wc -l <"$runs/yosys.runs")
    ((count == $1)) || echo "FAIL: Yosys ran $count times $2, want $1"
  }
  expect 1 "$cells" "PASS" -- FAKE_NODE=cells KESTRO_HDL_NPM=kept -- ecp5 "$kestro"
  yosys_runs "$netlists" "for the $netlists netlists of a run"
  expect 1 "$cells"$'\n'"the netlist of an earlier run of the same inputs" "PASS|Yosys [0-9]" \
    -- FAKE_NODE=cells KESTRO_HDL_NPM=kept -- ecp5 "$kestro"
  yosys_runs "$netlists" "for another run of the same inputs"
  # One of them lost: its Yosys alone runs again.
  rm -r "$(find "$runs/netlists" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  expect 1 "$cells" "PASS" -- FAKE_NODE=cells KESTRO_HDL_NPM=kept -- ecp5 "$kestro"
  yosys_runs $((netlists + 1)) "for a run of the same inputs with one netlist lost"
  expect 1 "$cells" "earlier run" -- FAKE_NODE=cells KESTRO_HDL_NPM=kept -- ecp5 "$work/bin/other-kestro"
  yosys_runs $((2 * netlists + 1)) "once more for another kestro's outputs"
}
apart kept_netlists

wait
failures=0
for ((i = 1; i <= cases; i++)); do
  cat "$work/case$i.out"
  failures=$((failures + $(grep -c '^FAIL' "$work/case$i.out")))
done
if ((failures)); then
  echo "FAIL: $failures cases"
  exit 1
fi
echo "PASS"
