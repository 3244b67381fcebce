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
# The testbenches check a few words of blink.s19 by value too; the made-up
# program's runs leave that out (+image_only, IMAGE_ONLY).
# Usage: check.sh verilog|vhdl|verilator|synth|ice40 [KESTRO]
#   (KESTRO defaults to kestro on PATH)
# Exit status 0: pass; 77: a tool of the mode or srec_cat is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
kestro=$(command -v "${2:-kestro}") || {
  echo "kestro not found"
  exit 1
}
# A relative path names kestro from the caller's folder, not the scratch one.
[[ $kestro == /* ]] || kestro=$PWD/$kestro
case $mode in
verilog) tools=(iverilog vvp) ;;
vhdl) tools=(ghdl) ;;
verilator) tools=(verilator) ;;
synth) tools=(yosys iverilog vvp) ;;
ice40) tools=(yosys nextpnr-ice40 icebram icepack iceunpack iverilog vvp) ;;
*)
  echo "usage: check.sh verilog|vhdl|verilator|synth|ice40 [KESTRO]"
  exit 1
  ;;
esac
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
trap 'rm -rf "$work"' EXIT
cd "$work"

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
    datdir=$(dirname "$(command -v yosys)")/../share/yosys
  # Icarus takes no default values of ports; the models then leave them out.
  iverilog -g2012 -DNO_ICE40_DEFAULT_ASSIGNMENTS -o "tb_$1" \
    -Ptb_netlist.ADDR_BITS=$addr_bits -Ptb_netlist.LITTLE_ENDIAN="$2" \
    "$1.v" "$here/tb_netlist.v" "$datdir/ice40/cells_sim.v"
  vvp -n "tb_$1"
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
  ;;
vhdl)
  ghdl -a --std=08 "$here/rom32.vhd" "$here/tb_rom32.vhd"
  ghdl -e --std=08 tb_rom32
  within blink ghdl -r --std=08 --workdir=.. tb_rom32
  within words ghdl -r --std=08 --workdir=.. tb_rom32 -gIMAGE_ONLY=true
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
  ;;
synth)
  cd words
  head -n $words rom.dat >rom4k.dat
  synthesise rom_lanes 0 lanes
  simulate lanes 0
  synthesise rom32 1 rom32 rom4k.dat
  simulate rom32 1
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
  echo "ice40: icebram's design is the one placed from kestro's words"
  ;;
esac
