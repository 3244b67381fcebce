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
#              package-lock.json (npm ci into the scratch folder), maps both
#              models at every ROM size (-4 .. -64, steps 1 and 2 at each)
#              of the made-up program onto the family's block RAM, and the
#              cells must be the ones the table below lists, exactly; then
#              tb_netlist reads every word of the netlists of the smallest
#              and the largest ROM of both programs, with Yosys's models of
#              the family's cells and, for the block RAM, whose models in
#              that Yosys do not simulate, bram_sim.v
# The testbenches check a few words of blink.s19 by value too; the made-up
# program's runs leave that out (+image_only, IMAGE_ONLY).
# Usage: check.sh MODE [KESTRO]
#   MODE: verilog, vhdl, verilator, synth, ice40, ecp5, xilinx, gowin or
#   nexus; KESTRO defaults to kestro on PATH
# Each mode ends with one line: "MODE: PASS, ..." or the failure.
# Exit status 0: pass; 77: a tool of the mode or srec_cat is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
case $mode in
verilog) tools=(iverilog vvp) ;;
vhdl) tools=(ghdl) ;;
verilator) tools=(verilator) ;;
synth) tools=(yosys iverilog vvp) ;;
ice40) tools=(yosys nextpnr-ice40 icebram icepack iceunpack iverilog vvp) ;;
ecp5 | xilinx | gowin | nexus) tools=(node npm iverilog vvp) ;;
*)
  echo "usage: check.sh verilog|vhdl|verilator|synth|ice40|ecp5|xilinx|gowin|nexus [KESTRO]"
  exit 1
  ;;
esac
kestro=$(command -v "${2:-kestro}") || {
  echo "kestro not found: ${2:-kestro}"
  exit 1
}
# A relative path names kestro from the caller's folder, not the scratch one.
[[ $kestro == /* ]] || kestro=$PWD/$kestro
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
# A failure's summary line, after whatever the failing step printed.
trap 'status=$?; rm -rf "$work"; ((status == 0)) || echo "$mode: FAIL"; exit $status' EXIT
cd "$work"

# Yosys writes its command history into HOME: the scratch folder takes it.
yosys() { HOME=$work command yosys "$@"; }

# Runs a command with its output kept in a log, shown only if it fails.
quiet() {
  "$@" >log 2>&1 || {
    cat log
    return 1
  }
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
for program in "$here/../blink.s19" "$work/words.s19"; do
  folder=$(basename "$program" .s19)
  mkdir "$folder"
  (
    cd "$folder"
    "$kestro" "$program" -4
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
declare -A program=([blink]=$here/../blink.s19 [words]=$work/words.s19)

# prepare PROGRAM KB: steps 1 and 2 for a ROM of KB in PROGRAM/KB, with
# rom.dat's first lines, as many as the ROM has words, as romKBk.dat.
prepare() {
  mkdir "$1/$2"
  (
    cd "$1/$2"
    "$kestro" "${program[$1]}" "-$2"
    for q in 0 1 2 3; do
      srec_cat "code$q.hex" -intel -o "lane$q.mem" -vmem 8
    done
    head -n $(($2 * 256)) rom.dat >"rom$2k.dat"
    cp "$here/rom32.v" "$here/rom_lanes.v" .
    ln -s ../image.mem .
  )
}

# family_synthesise FAMILY PROGRAM KB MODEL [CELLS...]: the Yosys of the npm
# package maps MODEL of a KB ROM onto FAMILY in PROGRAM/KB, writes the
# netlist, as module rom, to MODEL.v and, given the cells, fails unless the
# netlist has those and no others and its block RAM holds the ROM's bits.
family_synthesise() {
  local family=$1 kb=$3 model=$4 set check="" cell count total=0 capacity=0
  set="-set ADDR_BITS ${size_bits[$kb]} -set LITTLE_ENDIAN ${order[$model]}"
  [[ $model == rom32 ]] && set+=" -set INIT_FILE \"rom${kb}k.dat\""
  for cell in "${@:5}"; do
    count=${cell#*=} cell=${cell%=*}
    check+="select -assert-count $count t:$cell; "
    total=$((total + count))
    for entry in ${family_bram[$family]}; do
      [[ ${entry%=*} == "$cell" ]] && capacity=$((capacity + count * ${entry#*=}))
    done
  done
  if (($# > 4)); then
    check+="select -assert-count $total t:*"
    ((capacity >= kb * 8192)) || {
      echo "$family $model $kb KB: the listed block RAM holds $capacity bits, not $((kb * 8192))"
      return 1
    }
  fi
  (
    cd "$2/$kb"
    quiet node "$work/npm/yosys.mjs" -p "read_verilog $model.v; chparam $set kestro_$model;
      ${family_synth[$family]} -top kestro_$model; rename kestro_$model rom; stat; $check;
      write_verilog -noattr $model.v.netlist" || {
      echo "$family: $model of a $kb KB ROM of $2.s19: not the cells listed"
      return 1
    }
    mv "$model.v.netlist" "netlist_$model.v"
  )
}

# family_simulate FAMILY PROGRAM KB MODEL: tb_netlist reads every word of
# the netlist of family_synthesise under Icarus.
family_simulate() {
  (
    cd "$2/$3"
    quiet iverilog -g2012 -s tb_netlist -o "tb_$4" -I"$work/cells/$1" -Ptb_netlist.ADDR_BITS="${size_bits[$3]}" \
      -Ptb_netlist.LITTLE_ENDIAN="${order[$4]}" -Ptb_netlist.NAME=\""$1 $4 $3 KB $2.s19"\" \
      "netlist_$4.v" "$here/tb_netlist.v" "$here/bram_sim.v" "$work/cells/$1/cells_sim.v" ||
      return 1
    vvp -n "tb_$4"
  )
}

# in_parallel: runs each line of standard input as a command, several at
# once, and shows their output in the order of the lines; fails if any of
# them failed. A synthesis under Node.js holds hundreds of MB, and the
# families' checks may run side by side: half the cores at most, and no
# more than one per 3 GiB of available memory (KESTRO_HDL_JOBS overrides).
in_parallel() {
  local n=0 line status=0 cores memory limit
  cores=$(nproc)
  memory=$(awk '/^MemAvailable:/ {print int($2 / 3145728)}' /proc/meminfo 2>/dev/null || echo 1)
  limit=$((cores / 2 < memory ? cores / 2 : memory))
  limit=${KESTRO_HDL_JOBS:-$((limit < 1 ? 1 : limit))}
  while IFS= read -r line; do
    n=$((n + 1))
    (eval "$line") >"$work/job$n.out" 2>&1 || echo "$n" >>"$work/job$n.failed" &
    while (($(jobs -rp | wc -l) >= limit)); do wait -n || true; done
  done
  wait
  for ((i = 1; i <= n; i++)); do
    cat "$work/job$i.out"
    [[ ! -e $work/job$i.failed ]] || status=1
  done
  rm -f "$work"/job*.out "$work"/job*.failed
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
  mkdir npm cells
  cp "$here/package.json" "$here/package-lock.json" "$here/yosys.mjs" npm/
  (cd npm && quiet npm ci --no-audit --no-fund --no-update-notifier)
  # Yosys's models of the family's cells, less those of its block RAM
  # (shells without behaviour: bram_sim.v models them); Icarus 11 takes no
  # $error in a generate block, an initial $fatal does the same.
  (cd cells && node ../npm/yosys.mjs --share "$family")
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
  # bits that are the same in every word, which blink.s19 has many of.
  netlists=0
  while read -r model kb cells; do
    [[ -n $model ]] || continue
    echo "family_synthesise $family words $kb $model $cells"
    netlists=$((netlists + 1))
  done <<<"${family_cells[$family]}" >synthesis.jobs
  for kb in 4 64; do
    for model in rom_lanes rom32; do echo "family_synthesise $family blink $kb $model"; done
  done >>synthesis.jobs
  in_parallel <synthesis.jobs
  echo "$family: the cells of $netlists netlists as listed"
  for folder in blink words; do
    for kb in 4 64; do
      for model in rom_lanes rom32; do echo "family_simulate $family $folder $kb $model"; done
    done
  done | in_parallel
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
