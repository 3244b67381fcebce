#!/usr/bin/env bash
# Runs the self-checking testbenches of the ROM models on the example
# program, the way a hardware flow uses kestro's outputs:
#   1. kestro examples/blink.s19 -4       rom.dat and code0.hex .. code7.hex
#   2. srec_cat codeN.hex -intel -o laneN.mem -vmem 8
#                                         lanes 0 to 3 for $readmemh
#   3. srec_cat + od                      image.mem: the same program as one
#                                         byte a line, made without kestro,
#                                         for the testbenches to compare with
#   4. the simulator: Icarus Verilog (verilog) or GHDL (vhdl)
# Usage: check.sh verilog|vhdl [KESTRO]   (KESTRO defaults to kestro on PATH)
# Exit status 0: pass; 77: the simulator or srec_cat is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
language=$1
kestro=$(command -v "${2:-kestro}") || {
  echo "kestro not found"
  exit 1
}
case $language in
verilog) tools=(iverilog vvp) ;;
vhdl) tools=(ghdl) ;;
*)
  echo "usage: check.sh verilog|vhdl [KESTRO]"
  exit 1
  ;;
esac
for tool in "${tools[@]}" srec_cat; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed"
    exit 77
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$kestro" "$here/../blink.s19" -4
for q in 0 1 2 3; do
  srec_cat "code$q.hex" -intel -o "lane$q.mem" -vmem 8
done
srec_cat "$here/../blink.s19" -fill 0 0 0x10000 -o - -binary | od -An -v -tx1 -w1 |
  tr -d ' ' >image.mem

case $language in
verilog)
  for bench in rom32 rom_lanes; do
    iverilog -g2005 -Wall -o "tb_$bench" "$here/$bench.v" "$here/tb_$bench.v"
    vvp -n "tb_$bench"
  done
  ;;
vhdl)
  ghdl -a --std=08 "$here/rom32.vhd" "$here/tb_rom32.vhd"
  ghdl -e --std=08 tb_rom32
  ghdl -r --std=08 tb_rom32
  ;;
esac
