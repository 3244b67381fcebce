#!/usr/bin/env bash
# Runs the ROM models on kestro's outputs the way a hardware flow uses them,
# in a scratch folder, for two programs: examples/blink.s19 and a made-up
# 64 KiB one whose 16384 words all differ, so that a wrong address mapping
# shows. For each, in a folder of its own:
#   1. kestro PROGRAM -4                  rom.dat and code0.hex .. code7.hex
#   2. srec_cat codeN.hex -intel -o laneN.mem -vmem 8
#                                         lanes 0 to 3 for $readmemh
#   3. srec_cat + od                      image.mem: the same program as one
#                                         byte a line, made without kestro,
#                                         for the testbenches to compare with
# Then the tools of the mode:
#   verilog    Icarus Verilog runs tb_rom32 and tb_rom_lanes on both
#   vhdl       GHDL runs tb_rom32.vhd on both
#   verilator  verilator --lint-only -Wall on each model, then the same
#              testbenches built by verilator --binary -Wall, on both
#   synth      Yosys maps the lane ROM and kestro_rom32 of a 4 KB ROM onto
#              iCE40 block RAM (SB_RAM40_4K, nothing else), and Icarus runs
#              each netlist with Yosys's cell models (tb_netlist) on the
#              made-up program
#   ice40      nextpnr-ice40 places kestro_rom32 built with a placeholder
#              image, icebram puts the made-up program's words in its place;
#              the result must be the placed design built from those words,
#              whose netlist tb_netlist checks as in synth, and icepack's
#              bitstream of it must hold the same block RAM contents
#   ecp5, xilinx, gowin, nexus
#              the Yosys of the npm package @yowasp/yosys, at the version of
#              package-lock.json (npm ci), maps both models at every ROM
#              size (-4 .. -64, steps 1 and 2 at each) of the made-up
#              program onto the family's block RAM, and the cells must be
#              the ones the table below lists, exactly; tb_netlist reads
#              every word of the netlists of the smallest and the largest
#              ROM of both programs, with Yosys's models of the family's
#              cells and, for the block RAM, whose models in that Yosys do
#              not simulate, bram_sim.v. A line per netlist as it is done,
#              with its cells and times; the Yosys and Icarus time in all
#              before the verdict
# The testbenches check a few words of blink.s19 by value too; the made-up
# program's runs leave that out (+image_only, IMAGE_ONLY).
# Usage: check.sh MODE [KESTRO]
#   MODE: verilog, vhdl, verilator, synth, ice40, ecp5, xilinx, gowin or
#   nexus; KESTRO defaults to kestro on PATH
# Environment of the family modes: KESTRO_HDL_NPM=DIR keeps the installed
# package in DIR between runs, installed again only when package-lock.json
# or yosys.mjs changes (by default it goes into the scratch folder), and
# the netlists Yosys made: one of the same script, input files and Yosys
# is taken from there, not made again, and checked and read as a new one;
# KESTRO_HDL_JOBS, the syntheses run at once.
# Each mode ends with one line: "MODE: PASS, ..." or "MODE: FAIL", with the
# first command that failed and how it ended.
# Exit status 0: pass; 1: a check failed; 2: a usage error; 77: a tool of
# the mode or srec_cat is not installed, or npm cannot fetch the package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: check.sh MODE [KESTRO]"
  echo "  MODE: verilog, vhdl, verilator, synth, ice40, ecp5, xilinx, gowin or nexus"
  echo "  KESTRO: the kestro to check; kestro on PATH by default"
}
mode=${1:-}
if (($# > 2)); then
  echo "check.sh: unknown arguments: ${*:3}"
  usage
  exit 2
fi
case $mode in
verilog) tools=(iverilog vvp) ;;
vhdl) tools=(ghdl) ;;
verilator) tools=(verilator) ;;
synth) tools=(yosys iverilog vvp) ;;
ice40) tools=(yosys nextpnr-ice40 icebram icepack iceunpack iverilog vvp) ;;
ecp5 | xilinx | gowin | nexus) tools=(node npm flock iverilog vvp) ;;
*)
  [[ -z $mode ]] || echo "check.sh: unknown mode: $mode"
  usage
  exit 2
  ;;
esac
if [[ -n ${KESTRO_HDL_JOBS:-} && ! $KESTRO_HDL_JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "check.sh: KESTRO_HDL_JOBS must be a number of jobs from 1 up: $KESTRO_HDL_JOBS"
  exit 2
fi
kestro=$(command -v "${2:-kestro}") || {
  echo "kestro not found: ${2:-kestro}"
  exit 1
}
# A relative path names kestro from the caller's folder, not the scratch one.
[[ $kestro == /* ]] || kestro=$PWD/$kestro
npm_dir=${KESTRO_HDL_NPM:-}
[[ -z $npm_dir || $npm_dir == /* ]] || npm_dir=$PWD/$npm_dir
for tool in "${tools[@]}" srec_cat; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed"
    exit 77
  }
done

# --binary and --timing came with Verilator 5.
if [[ $mode == verilator ]]; then
  version=$(verilator --version)
  if ! [[ $version =~ ^Verilator\ ([0-9]+) ]] || ((BASH_REMATCH[1] < 5)); then
    echo "skipped: $version is older than Verilator 5"
    exit 77
  fi
fi

work=$(mktemp -d)
# The first command that fails, for the summary line: the trap runs in
# subshells too (-E), and the first one to fail leaves the only note.
set -E
trap 'note_failure "line $LINENO: $BASH_COMMAND" $?' ERR
trap 'status=$?; summary; rm -rf "$work"; exit $status' EXIT
summary() {
  ((status == 0 || status == 77)) && return
  if [[ -s $work/failed ]]; then
    echo "$mode: FAIL: $(<"$work/failed")"
  else
    echo "$mode: FAIL"
  fi
}
# how STATUS: how a command ended, by the signal that ended it if one did.
how() {
  local name
  if (($1 > 128)) && name=$(kill -l $(($1 - 128)) 2>/dev/null); then
    echo "was killed by signal $name (status $1)"
  else
    echo "ended with status $1"
  fi
}
# note_failure COMMAND [STATUS]: keeps "COMMAND ... how it ended" (or what
# failed, without a status) unless a failure was noted before; a long
# command (a Yosys script) cut short.
note_failure() {
  local command=${1//$'\n'/ }
  ((${#command} <= 200)) || command="${command:0:200} ..."
  [[ -e $work/failed ]] || echo "$command${2:+ $(how "$2")}" >"$work/failed"
}
cd "$work"

# run_kestro ARGS...: kestro, whose failure is noted with the command as run.
run_kestro() {
  "$kestro" "$@" || {
    local status=$?
    note_failure "$kestro $*" $status
    return $status
  }
}

# Yosys writes its command history into HOME: the scratch folder takes it.
yosys() { HOME=$work command yosys "$@"; }

# Runs a command with its output kept in a log, shown only if it fails:
# its end, where the error is (the log of a synthesis runs to thousands of
# lines). The failure is noted as the command.
quiet() {
  local log status
  log=$(mktemp "$work/log.XXXXXX")
  "$@" >"$log" 2>&1 || {
    status=$?
    log_end "$log"
    note_failure "$*" $status
    return $status
  }
}
# log_end LOG: the end of a command's output, where its error is.
log_end() {
  local lines
  lines=$(wc -l <"$1")
  ((lines <= 40)) || echo "[the last 40 of $lines lines of its output]"
  tail -n 40 "$1"
}

# S1 records of 32 bytes over the whole 64 KiB, from the full-period
# generator x = (75x + 74) mod 65537: no two of the 16384 words are alike.
awk 'BEGIN {
  print "S00600004844521B"
  x = 1
  for (a = 0; a < 65536; a += 32) {
    line = sprintf("S123%04X", a)
    sum = 35 + int(a / 256) + a % 256
    for (i = 0; i < 32; i++) {
      x = (75 * x + 74) % 65537
      line = line sprintf("%02X", x % 256)
      sum += x % 256
    }
    printf "%s%02X\n", line, 255 - sum % 256
  }
  print "S9030000FC"
}' >words.s19

# Steps 1 to 3 for blink.s19 in blink/ and for words.s19 in words/.
examples=$(cd "$here/.." && pwd)
for program in "$examples/blink.s19" "$work/words.s19"; do
  folder=$(basename "$program" .s19)
  mkdir "$folder"
  (
    cd "$folder"
    run_kestro "$program" -4
    for q in 0 1 2 3; do
      srec_cat "code$q.hex" -intel -o "lane$q.mem" -vmem 8
    done
    srec_cat "$program" -fill 0 0 0x10000 -o - -binary | od -An -v -tx1 -w1 |
      tr -d ' ' >image.mem
  )
done

# synthesise MODEL LITTLE_ENDIAN NAME [INIT_FILE]: Yosys maps the model
# (rom32 or rom_lanes) of a 4 KB ROM onto iCE40 block RAM, fails unless it
# takes exactly the SB_RAM40_4K blocks that 32 Kbit need and no other cell,
# and writes the netlist, as module rom, to NAME.v and NAME.json.
addr_bits=10
words=$((1 << addr_bits))
blocks=$((words * 32 / 4096))
synthesise() {
  local top=kestro_$1 set="-set ADDR_BITS $addr_bits -set LITTLE_ENDIAN $2"
  [[ -n ${4:-} ]] && set+=" -set INIT_FILE \"$4\""
  quiet yosys -p "read_verilog $here/$1.v; chparam $set $top;
    synth_ice40 -top $top; rename $top rom; stat;
    select -assert-count $blocks t:SB_RAM40_4K; select -assert-count $blocks t:*;
    write_verilog -noattr $3.v; write_json $3.json"
}

# simulate NAME LITTLE_ENDIAN: tb_netlist reads every word of the netlist
# NAME.v under Icarus, with Yosys's simulation models of the iCE40 cells.
simulate() {
  local datdir
  datdir=$(yosys-config --datdir 2>/dev/null) ||
    datdir=$(dirname "$(type -P yosys)")/../share/yosys
  # Icarus takes no default values of ports; the models then leave them out.
  iverilog -g2012 -DNO_ICE40_DEFAULT_ASSIGNMENTS -o "tb_$1" \
    -Ptb_netlist.ADDR_BITS=$addr_bits -Ptb_netlist.LITTLE_ENDIAN="$2" -Ptb_netlist.NAME=\""$1"\" \
    "$1.v" "$here/tb_netlist.v" "$datdir/ice40/cells_sim.v"
  vvp -n "tb_$1"
}

# The FPGA families of @yowasp/yosys: the synthesis command (no I/O buffers
# or clock buffers: the ROM is a part of a design), the block RAM cells with
# the bits each holds, and the cells that each netlist of the made-up
# program must have, exactly: "MODEL KB TYPE=COUNT...", every cell type
# listed. Beside the block RAM there are constant drivers (GND, VCC, VHI,
# VLO) and, where Yosys fits a rom32 of 32 or 64 KB into fewer blocks by
# their ninth bits, the read mux over the blocks (LUTs, muxes, and the
# flip-flops that keep the address bits steering it for the clocked read).
declare -A family_synth family_bram family_cells
family_synth[ecp5]="synth_ecp5"
family_bram[ecp5]="DP16KD=18432"
family_cells[ecp5]="
rom_lanes 4 DP16KD=4
rom_lanes 8 DP16KD=4
rom_lanes 16 DP16KD=8
rom_lanes 32 DP16KD=16
rom_lanes 64 DP16KD=32
rom32 4 DP16KD=2
rom32 8 DP16KD=4
rom32 16 DP16KD=8
rom32 32 DP16KD=15 LUT4=128 PFUMX=64 L6MUX21=32 TRELLIS_FF=2
rom32 64 DP16KD=29 LUT4=192 PFUMX=32 TRELLIS_FF=3"
family_synth[xilinx]="synth_xilinx -noiopad -noclkbuf"
family_bram[xilinx]="RAMB18E1=18432 RAMB36E1=36864"
family_cells[xilinx]="
rom_lanes 4 RAMB18E1=4
rom_lanes 8 RAMB18E1=4
rom_lanes 16 RAMB36E1=4
rom_lanes 32 RAMB36E1=8
rom_lanes 64 RAMB36E1=16
rom32 4 RAMB36E1=1
rom32 8 RAMB36E1=2
rom32 16 RAMB36E1=4
rom32 32 RAMB18E1=15 LUT6=32 FDRE=2
rom32 64 RAMB18E1=29 LUT6=64 LUT3=32 FDRE=3"
family_synth[gowin]="synth_gowin -noiopads"
family_bram[gowin]="SP=16384 SPX9=18432"
family_cells[gowin]="
rom_lanes 4 SPX9=4 GND=1 VCC=1
rom_lanes 8 SPX9=4 GND=1 VCC=1
rom_lanes 16 SP=8 GND=1 VCC=1
rom_lanes 32 SP=16 GND=1 VCC=1
rom_lanes 64 SP=32 GND=1 VCC=1
rom32 4 SPX9=2 GND=1 VCC=1
rom32 8 SPX9=4 GND=1 VCC=1
rom32 16 SP=8 GND=1 VCC=1
rom32 32 SPX9=15 LUT1=128 MUX2_LUT5=64 MUX2_LUT6=32 DFF=2 GND=1 VCC=1
rom32 64 SPX9=29 LUT1=448 LUT3=32 LUT4=64 MUX2_LUT5=256 MUX2_LUT6=128 MUX2_LUT7=64 DFF=3 GND=1 VCC=1"
family_synth[nexus]="synth_nexus -noiopad"
family_bram[nexus]="PDPSC16K=18432"
family_cells[nexus]="
rom_lanes 4 PDPSC16K=4 VHI=1 VLO=1
rom_lanes 8 PDPSC16K=4 VHI=1 VLO=1
rom_lanes 16 PDPSC16K=8 VHI=1 VLO=1
rom_lanes 32 PDPSC16K=16 VHI=1 VLO=1
rom_lanes 64 PDPSC16K=32 VHI=1 VLO=1
rom32 4 PDPSC16K=2 VHI=1 VLO=1
rom32 8 PDPSC16K=4 VHI=1 VLO=1
rom32 16 PDPSC16K=8 VHI=1 VLO=1
rom32 32 PDPSC16K=15 LUT4=32 WIDEFN9=32 FD1P3IX=2 VHI=1 VLO=1
rom32 64 PDPSC16K=29 LUT4=128 WIDEFN9=32 FD1P3IX=3 VHI=1 VLO=1"

# The ROM sizes kestro writes: KB and log2 of the words; the byte order
# each model is synthesised with (the other modes run both orders).
sizes=(4 8 16 32 64)
declare -A size_bits=([4]=10 [8]=11 [16]=12 [32]=13 [64]=14)
declare -A order=([rom_lanes]=0 [rom32]=1)
declare -A program=([blink]=$examples/blink.s19 [words]=$work/words.s19)

# prepare PROGRAM KB: steps 1 and 2 for a ROM of KB in PROGRAM/KB, with
# rom.dat's first lines, as many as the ROM has words, as romKBk.dat.
prepare() {
  mkdir "$1/$2"
  (
    cd "$1/$2"
    run_kestro "${program[$1]}" "-$2"
    for q in 0 1 2 3; do
      srec_cat "code$q.hex" -intel -o "lane$q.mem" -vmem 8
    done
    head -n $(($2 * 256)) rom.dat >"rom$2k.dat"
    cp "$here/rom32.v" "$here/rom_lanes.v" .
    ln -s ../image.mem .
  )
}

# install_yosys: npm ci of package-lock.json into $npm_dir, with yosys.mjs
# beside it, unless the folder holds that install already (its copies of
# both files and the mark left when npm ci passed). Runs side by side take
# turns: the first installs, the others find its install. Where npm has
# the package neither in its cache nor from the registry, the mode is
# skipped: the package is a tool it cannot get.
install_yosys() {
  local lock version code
  mkdir -p "$npm_dir"
  exec {lock}>"$npm_dir/lock"
  flock "$lock"
  if [[ ! -e $npm_dir/installed ]] || ! cmp -s "$here/package-lock.json" "$npm_dir/package-lock.json" ||
    ! cmp -s "$here/yosys.mjs" "$npm_dir/yosys.mjs"; then
    rm -f "$npm_dir/installed"
    cp "$here/package.json" "$here/package-lock.json" "$here/yosys.mjs" "$npm_dir/"
    if ! (cd "$npm_dir" && npm ci --no-audit --no-fund --no-update-notifier) >"$work/npm.log" 2>&1; then
      code=$(grep -oE '\b(ENOTCACHED|ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH)\b' \
        "$work/npm.log" | head -n 1) || true
      if [[ -n $code ]]; then
        version=$(sed -n 's/.*"@yowasp\/yosys": "\(.*\)".*/\1/p' "$here/package.json")
        echo "skipped: @yowasp/yosys $version is not installed, and npm can get it neither from its cache nor from the registry ($code)"
        exit 77
      fi
      cat "$work/npm.log"
      note_failure "npm ci in $npm_dir" 1
      return 1
    fi
    : >"$npm_dir/installed"
  fi
  exec {lock}>&-
}

# microseconds: now, in microseconds (EPOCHREALTIME, whatever the locale's
# decimal sign).
microseconds() { echo $((10#${EPOCHREALTIME//[^0-9]/})); }
# seconds MICROSECONDS: in seconds, one decimal.
seconds() { printf '%d.%d s' $(($1 / 1000000)) $(($1 / 100000 % 10)); }

# yosys_script FAMILY KB MODEL: the Yosys script that maps MODEL of a KB ROM
# onto FAMILY and writes the netlist, as module rom, to netlist_MODEL.v.
yosys_script() {
  local set="-set ADDR_BITS ${size_bits[$2]} -set LITTLE_ENDIAN ${order[$3]}"
  [[ $3 != rom32 ]] || set+=" -set INIT_FILE \"rom${2}k.dat\""
  echo "read_verilog $3.v; chparam $set kestro_$3;
    ${family_synth[$1]} -top kestro_$3; rename kestro_$3 rom;
    tee -q -o stat_$3.json stat -json; write_verilog -noattr netlist_$3.v"
}

# kept_folder KB MODEL SCRIPT: where a kept install keeps the netlist of
# SCRIPT on the files of the current folder. Yosys gives the same netlist
# for the same script, files and Yosys.
kept_folder() {
  echo "$npm_dir/netlists/$(cat <(echo "$3") "$npm_dir/package-lock.json" "$npm_dir/yosys.mjs" \
    "$2.v" rom.dat "rom${1}k.dat" lane?.mem | sha256sum | cut -d ' ' -f 1)"
}

# synthesise_all: for each line "netlist FAMILY PROGRAM KB MODEL ..." of
# standard input whose netlist is not kept, a job of one of the $limit
# node processes that then run Yosys (yosys.mjs --in) one job after the
# other. The compiled code of the package is then made once a process, not
# once a netlist. The lines come largest ROM first, a model after the other
# at each size, and are dealt to the processes there and back (0 1 1 0 0
# ...), so that both the largest and each model spread over them: the
# model that takes longest differs by family. Job ID's Yosys leaves
# yosys/ID.log and yosys/ID.status ("STATUS MICROSECONDS"), and process K
# yosys/batchK.status when it ends; batch_of[ID] is K. With a kept
# install, kept_of[ID] is the job's folder there.
declare -A batch_of kept_of
batch_pids=()
synthesise_all() {
  local family program kb model script n=0 k args=()
  mkdir "$work/yosys"
  while read -r _ family program kb model _; do
    script=$(yosys_script "$family" "$kb" "$model")
    if [[ -n $keep ]]; then
      kept_of[$program-$kb-$model]=$(cd "$program/$kb" && kept_folder "$kb" "$model" "$script")
      [[ ! -e ${kept_of[$program-$kb-$model]}/stat.json ]] || continue
    fi
    k=$((n++ % (2 * limit)))
    ((k < limit)) || k=$((2 * limit - 1 - k))
    batch_of[$program-$kb-$model]=$k
    printf '%s\0' --in "$program/$kb" "$work/yosys/$program-$kb-$model" -p "$script" >>"$work/yosys/batch$k.args"
  done
  for ((k = 0; k < (n < limit ? n : limit); k++)); do
    mapfile -d '' -t args <"$work/yosys/batch$k.args"
    # The shell's own word of a node killed goes into the log too.
    {
      status=0
      node "$yosys" "${args[@]}" || status=$?
      echo "$status" >"$work/yosys/batch$k.ending" && mv "$work/yosys/batch$k.ending" "$work/yosys/batch$k.status"
    } >"$work/yosys/batch$k.log" 2>&1 &
    batch_pids+=($!)
  done
}

# netlist FAMILY PROGRAM KB MODEL SIMULATE [CELLS...]: the netlist of MODEL
# of a KB ROM on FAMILY in PROGRAM/KB, from its job of synthesise_all or,
# without one, as kept; given the cells, fails unless the netlist has those
# and no others and its block RAM holds the ROM's bits. With SIMULATE 1,
# tb_netlist then reads every word of it under Icarus. Prints a line with
# the cells, and tb_netlist's verdict.
netlist() {
  local family=$1 kb=$3 model=$4 name="$1 $4 $3 KB $2.s19" cell count capacity=0 start
  local status listed="" found synthesis="" simulation="" keeping
  local job=$work/yosys/$2-$3-$4 batch=${batch_of[$2-$3-$4]:-} kept=${kept_of[$2-$3-$4]:-}
  for cell in "${@:6}"; do
    count=${cell#*=}
    for entry in ${family_bram[$family]}; do
      [[ ${entry%=*} != "${cell%=*}" ]] || capacity=$((capacity + count * ${entry#*=}))
    done
  done
  if (($# > 5)); then
    listed=$(printf '%s\n' "${@:6}" | sort | paste -sd ' ')
    ((capacity >= kb * 8192)) || {
      echo "$name: the listed block RAM holds $capacity bits, not $((kb * 8192))"
      return 1
    }
  fi
  cd "$2/$kb" || return 1
  if [[ -z $batch ]]; then
    cp "$kept/netlist.v" "netlist_$model.v"
    cp "$kept/stat.json" "stat_$model.json"
    echo "kept 0" >>"$work/times"
    synthesis="the netlist of an earlier run of the same inputs"
  else
    # Its process ends after its job: one that ended before is a node
    # killed or failed mid-run, with this job not run or not finished (and
    # failed even where node's status says nothing of it).
    until [[ -e $job.status || -e $work/yosys/batch$batch.status ]]; do
      sleep 0.05
    done
    if [[ -e $job.status ]]; then
      read -r status synthesis <"$job.status"
    else
      status=$(<"$work/yosys/batch$batch.status")
      ((status)) || status=1
    fi
    if ((status)); then
      # The output of the job, and of node itself where it ended the job.
      [[ ! -e $job.log ]] || log_end "$job.log"
      [[ -e $job.status || ! -e $job.log ]] || log_end "$work/yosys/batch$batch.log"
      echo "$name: Yosys $(how "$status")"
      note_failure "$name: Yosys" "$status"
      return 1
    fi
    echo "synthesis $synthesis" >>"$work/times"
    synthesis="Yosys $(seconds "$synthesis")"
    if [[ -n $keep ]]; then
      mkdir -p "$npm_dir/netlists"
      keeping=$(mktemp -d "$npm_dir/netlists/new.XXXXXX")
      cp "netlist_$model.v" "$keeping/netlist.v"
      cp "stat_$model.json" "$keeping/stat.json"
      mv -T "$keeping" "$kept" 2>/dev/null || rm -rf "$keeping"
    fi
  fi
  # The cells by type of the one module, from stat's JSON.
  found=$(awk '/"num_cells_by_type"/ { inside = 1; next }
    inside && /}/ { exit }
    inside { gsub(/[",:]/, " "); print $1 "=" $2 }' "stat_$model.json" | sort | paste -sd ' ')
  if [[ -z $found ]]; then
    echo "$name: no cells in Yosys's statistics (stat_$model.json)"
    note_failure "$name: no cells in Yosys's statistics"
    return 1
  fi
  if [[ -n $listed && $found != "$listed" ]]; then
    echo "$name: $found, not the cells listed: $listed"
    note_failure "$name: not the cells listed"
    return 1
  fi
  if (($5)); then
    start=$(microseconds)
    quiet iverilog -g2012 -s tb_netlist -o "tb_$model" -I"$work/cells/$family" \
      -Ptb_netlist.ADDR_BITS="${size_bits[$kb]}" -Ptb_netlist.LITTLE_ENDIAN="${order[$model]}" \
      -Ptb_netlist.NAME=\""$name"\" "netlist_$model.v" "$here/tb_netlist.v" "$here/bram_sim.v" \
      "$work/cells/$family/cells_sim.v" || return 1
    vvp -n "tb_$model" >"tb_$model.out" 2>&1 || {
      status=$?
      cat "tb_$model.out"
      note_failure "vvp -n tb_$model ($name)" $status
      return 1
    }
    simulation=$(($(microseconds) - start))
    echo "simulation $simulation" >>"$work/times"
    simulation=", every word read in $(seconds $simulation)"
  fi
  echo "$name: $found${listed:+, as listed}; $synthesis$simulation"
  cat "tb_$model.out" 2>/dev/null || true
}

# job_limit: how many jobs run at once. A synthesis holds a few hundred MB
# under Node.js, and the families' checks may run side by side: a job a
# core, and one per 2 GiB of available memory (KESTRO_HDL_JOBS overrides).
job_limit() {
  local cores memory limit
  cores=$(nproc)
  memory=$(awk '/^MemAvailable:/ {print int($2 / 2097152)}' /proc/meminfo 2>/dev/null || echo 1)
  limit=$((cores < memory ? cores : memory))
  echo "${KESTRO_HDL_JOBS:-$((limit < 1 ? 1 : limit))}"
}

# in_parallel: runs each line of standard input as a command, $limit at
# once, and shows the output of each as a whole when it ends; fails if any
# of them failed.
in_parallel() {
  local n=0 line status=0 i
  local -a pending=()
  # Shows the output of the jobs that ended, in the order they ended.
  show_ended() {
    local left=() i
    for i in "${pending[@]}"; do
      if [[ -e $work/job$i.status ]]; then
        cat "$work/job$i.out"
        [[ $(<"$work/job$i.status") == 0 ]] || status=1
        rm -f "$work/job$i.out" "$work/job$i.status"
      else
        left+=("$i")
      fi
    done
    pending=(${left[@]+"${left[@]}"})
  }
  : >"$work/job.lines"
  while IFS= read -r line; do
    n=$((n + 1))
    echo "$line" >>"$work/job.lines"
    {
      i=0
      (eval "$line") >"$work/job$n.out" 2>&1 || i=$?
      echo "$i" >"$work/job$n.ending" && mv "$work/job$n.ending" "$work/job$n.status"
    } &
    pending+=("$n")
    while (($(jobs -rp | wc -l) >= limit)); do
      wait -n || true
      show_ended
    done
  done
  while ((${#pending[@]})); do
    wait -n || true
    show_ended
    # A job that ended without its status (killed): a failure, not a wait.
    [[ -z $(jobs -rp) ]] || continue
    show_ended
    if ((${#pending[@]})); then
      for i in "${pending[@]}"; do
        cat "$work/job$i.out"
        echo "killed before its end: $(sed -n "${i}p" "$work/job.lines")"
      done
      return 1
    fi
  done
  return $status
}

# bram_data ASC: the block RAM contents of a textual bitstream, one line of
# 256 bits a row: "X Y ROW BITS", sorted, rows of zeros left out (iceunpack
# writes the unused blocks too, nextpnr-ice40 does not).
bram_data() {
  awk '/^\.ram_data/ { x = $2; y = $3; row = 0; inside = 1; next }
    /^\./ { inside = 0 }
    inside && NF { if ($0 !~ /^0*$/) printf "%s %s %02d %s\n", x, y, row, $0; row++ }' "$1" |
    sort
}

# within FOLDER COMMAND...: runs COMMAND in FOLDER, after its program's name.
within() {
  echo "$1.s19:"
  (cd "$1" && "${@:2}")
}

case $mode in
verilog)
  for bench in rom32 rom_lanes; do
    iverilog -g2005 -Wall -o "tb_$bench" "$here/$bench.v" "$here/tb_$bench.v"
    within blink vvp -n "../tb_$bench"
    within words vvp -n "../tb_$bench" +image_only
  done
  echo "verilog: PASS, both Verilog models read every word of both programs in both byte orders"
  ;;
vhdl)
  ghdl -a --std=08 "$here/rom32.vhd" "$here/tb_rom32.vhd"
  ghdl -e --std=08 tb_rom32
  within blink ghdl -r --std=08 --workdir=.. tb_rom32
  within words ghdl -r --std=08 --workdir=.. tb_rom32 -gIMAGE_ONLY=true
  echo "vhdl: PASS, rom32.vhd reads every word of both programs in both byte orders"
  ;;
verilator)
  # Each model alone as its default and with the other byte order at
  # another size; the testbenches elaborate both byte orders.
  for model in rom32 rom_lanes; do
    verilator --lint-only -Wall "$here/$model.v"
    verilator --lint-only -Wall -GLITTLE_ENDIAN=1 -GADDR_BITS=12 "$here/$model.v"
    echo "$model.v: verilator -Wall clean"
  done
  for bench in rom32 rom_lanes; do
    quiet verilator --binary --timing -Wall -j 2 -Mdir "obj_$bench" --top-module "tb_$bench" \
      "$here/$bench.v" "$here/tb_$bench.v"
    within blink "../obj_$bench/Vtb_$bench"
    within words "../obj_$bench/Vtb_$bench" +image_only
  done
  echo "verilator: PASS, both models lint clean and read every word of both programs"
  ;;
synth)
  cd words
  head -n $words rom.dat >rom4k.dat
  synthesise rom_lanes 0 lanes
  simulate lanes 0
  synthesise rom32 1 rom32 rom4k.dat
  simulate rom32 1
  echo "synth: PASS, both models of a 4 KB ROM are $blocks SB_RAM40_4K alone and read every word"
  ;;
ecp5 | xilinx | gowin | nexus)
  family=$mode
  start=$(microseconds)
  keep=$npm_dir
  npm_dir=${npm_dir:-$work/npm}
  yosys=$npm_dir/yosys.mjs
  install_yosys
  # Yosys's models of the family's cells, less those of its block RAM
  # (shells without behaviour: bram_sim.v models them); Icarus 11 takes no
  # $error in a generate block, an initial $fatal does the same.
  mkdir cells
  (cd cells && quiet node "$yosys" --share "$family")
  models=" "
  for entry in ${family_bram[$family]}; do models+="${entry%=*} "; done
  # shellcheck disable=SC2016 # $error and $fatal are Verilog's
  awk -v names="$models" '
    /^module / { name = $2; sub(/[^A-Za-z0-9_].*/, "", name); if (index(names, " " name " ")) skip = 1 }
    !skip { print }
    skip && /^endmodule/ { skip = 0 }' "cells/$family/cells_sim.v" |
    sed 's/^\([[:space:]]*\)\$error(/\1initial $fatal(1, /' >cells/cells_sim.v
  mv cells/cells_sim.v "cells/$family/cells_sim.v"
  for folder in blink words; do
    for kb in "${sizes[@]}"; do prepare $folder "$kb"; done
  done
  # Every size of the made-up program with its cells checked; the example's
  # smallest and largest ROM for the simulation alone: Yosys leaves out the
  # bits that are the same in every word, which blink.s19 has many of. Each
  # netlist is read as soon as it is made; the largest go first, so that the
  # last to end is a short one.
  : >"$work/times"
  while read -r model kb cells; do
    [[ -n $model ]] || continue
    simulate=0
    [[ $kb != "${sizes[0]}" && $kb != "${sizes[-1]}" ]] || simulate=1
    echo "$kb netlist $family words $kb $model $simulate $cells"
  done <<<"${family_cells[$family]}" >netlist.jobs
  for kb in "${sizes[0]}" "${sizes[-1]}"; do
    for model in rom_lanes rom32; do echo "$kb netlist $family blink $kb $model 1"; done
  done >>netlist.jobs
  sort -s -k1,1nr netlist.jobs | cut -d ' ' -f 2- >netlist.order
  limit=$(job_limit)
  synthesise_all <netlist.order
  status=0
  # In a subshell: its waits are for its own jobs, not the Yosys processes.
  (in_parallel) <netlist.order || status=$?
  wait ${batch_pids[@]+"${batch_pids[@]}"} || true
  ((status == 0)) || {
    echo "$family: $(grep -c . netlist.jobs) netlists, not all as listed and read"
    exit 1
  }
  awk -v jobs="$limit" -v wall=$(($(microseconds) - start)) -v family="$family" '
    { time[$1] += $2; count[$1]++ }
    END {
      printf "%s: Yosys %.1f s for %d netlists (%d more kept from earlier runs), Icarus %.1f s for %d, %.1f s in all with %d jobs at once\n",
        family, time["synthesis"] / 1e6, count["synthesis"], count["kept"], time["simulation"] / 1e6,
        count["simulation"], wall / 1e6, jobs
    }' "$work/times"
  echo "$family: PASS, the cells of both models at every ROM size as listed, every word read at 4 and 64 KB"
  ;;
ice40)
  cd words
  # The placeholder: random words of icebram's own, from a fixed seed.
  icebram -g -s 1 32 $words >placeholder.hex
  head -n $words rom.dat >rom4k.dat
  synthesise rom32 0 placeholder placeholder.hex
  synthesise rom32 0 kestro rom4k.dat
  for name in placeholder kestro; do
    quiet nextpnr-ice40 --hx1k --package tq144 --seed 1 --json $name.json --asc $name.asc
  done
  simulate kestro 0
  icebram placeholder.hex rom4k.dat <placeholder.asc >swapped.asc
  if cmp -s placeholder.asc swapped.asc; then
    echo "icebram changed nothing"
    exit 1
  fi
  cmp swapped.asc kestro.asc
  # The bitstream that a board loads: iceunpack finds in it the same block
  # RAM contents, every row of the blocks used (the made-up words make none
  # of them zero) at the same place.
  icepack swapped.asc swapped.bin
  iceunpack swapped.bin unpacked.asc
  bram_data swapped.asc >swapped.ram
  bram_data unpacked.asc >unpacked.ram
  [[ $(wc -l <swapped.ram) -eq $((blocks * 16)) ]] || {
    echo "swapped.asc: not the $blocks blocks of kestro's words"
    exit 1
  }
  cmp swapped.ram unpacked.ram
  echo "ice40: PASS, icebram's design is the one placed from kestro's words"
  ;;
esac
