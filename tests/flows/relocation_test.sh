#!/usr/bin/env bash
# Inputs kestro does not take as they are, made right by the commands the
# README and the manual print: firmware linked above 64 KiB (a Cortex-M
# program built here, a ColdFire S3 file, a banked HCS12X S2 file, a 68k
# file, a program of two 64 KB ROMs, a file with wrong checksums,
# overlapping records and a wrong count line), an Intel HEX and an ELF
# file, and a file with an S6 count line. Every shell block of the two
# documents that names one of these inputs is run as printed, command by
# command, and each kestro run in it is compared byte for byte with
# srec_cat's own image of the input's window: rom.dat, and each lane cut
# from that image by srec_cat -split. Run on an input of the same kind that
# does not fit its window (a ColdFire file larger than its ROM, a Cortex-M
# program that starts below it), each such block must fail, naming the
# addresses outside, with no kestro run succeeding. The README's make
# recipe for moved firmware runs with the Makefile above it; the claims the
# text makes about each tool (objcopy moves every record, -crop drops what
# lies outside the window, srec_cat rejects what its options let through,
# an empty pipe is a valid image) are tried too.
# Run as root, it all runs once more as the user nobody, from a copy of the
# files it reads.
# Usage: relocation_test.sh SOURCE KESTRO
set -uo pipefail
source=$(realpath "$1") && tool=$(realpath "$2") && self=$(realpath "${BASH_SOURCE[0]}") || exit 1
readme=$source/README.md manual=$source/doc/kestro.1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Failures are counted in a file: some checks run in subshells.
fail() {
  echo "FAIL: $*"
  echo >>"$scratch/failures"
}
die() {
  echo "FAIL: $*"
  exit 1
}

# The documents call the tool by its bare name.
mkdir "$scratch/bin" && ln -s "$tool" "$scratch/bin/kestro" || exit 1
export PATH=$scratch/bin:$PATH

# bytes COUNT SEED: COUNT pseudo-random bytes, the same for the same seed.
bytes() {
  LC_ALL=C awk -v n="$1" -v seed="$2" \
    'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%c", int(rand() * 256) }'
}

# The inputs the documents name, each as its tool writes it.
fixtures=$scratch/fixtures
mkdir "$fixtures" && cd "$fixtures" || exit 1
{
  # Cortex-M: built from source; fw-linked.s19 is its image as linked.
  arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -Os -nostdlib -T "$source/tests/flows/firmware/cortex_m.ld" \
    "$source/tests/flows/firmware/cortex_m.c" -o fw.elf &&
    arm-none-eabi-objcopy -O srec fw.elf fw-linked.s19 &&
    # ColdFire and 68k: objcopy's S3 and S2 records (CR LF, S7 and S8 ends).
    bytes 3000 1 >cf.bin && objcopy -I binary -O srec --change-addresses 0x20000500 cf.bin cf.s19 &&
    bytes 20000 2 >m68k.bin && objcopy -I binary -O srec --change-addresses 0x200000 m68k.bin m68k.s19 &&
    # HCS12X, banked: pages 0x38 and 0x39 in their 16 KB windows at 0x8000,
    # and the fixed page at 0xc000, in S2 records with CR LF.
    bytes 16384 3 >page38.bin && bytes 16384 4 >page39.bin && bytes 16384 5 >fixed.bin &&
    srec_cat page38.bin -binary -offset 0x388000 page39.bin -binary -offset 0x398000 \
      fixed.bin -binary -offset 0xc000 -o bank.s19 -address-length=3 -crlf 2>/dev/null &&
    # One-byte records: 65536 of them, so the count line is an S6.
    bytes 65536 6 >big.bin && srec_cat big.bin -binary -o big.s19 -obs=1 2>/dev/null &&
    printf 'S9030000FC\n' >>big.s19 &&
    # The same inputs grown out of their windows: the ColdFire data past
    # its 8 KB ROM (to 0x2000298B), the Cortex-M program 256 bytes below
    # its flash base.
    bytes 9356 8 >cf-big.bin &&
    objcopy -I binary -O srec --change-addresses 0x20000500 cf-big.bin cf-big.s19 &&
    srec_cat fw-linked.s19 -offset -0x100 -o fw-below.s19 &&
    arm-none-eabi-objcopy -I srec -O elf32-littlearm fw-below.s19 fw-below.elf &&
    # 128 KB at 0x08000000, for two 64 KB ROMs, and the same with 16 bytes
    # more just past them.
    bytes 131072 9 >large.bin && srec_cat large.bin -binary -offset 0x08000000 -o large.s19 &&
    bytes 16 14 >tail.bin &&
    srec_cat large.bin -binary -offset 0x08000000 tail.bin -binary -offset 0x08020000 \
      -o large-more.s19 &&
    # Scattered: a header at 0xFA0000 and the program at 0x1400000, and the
    # same with 16 bytes at 0x2000000.
    bytes 64 12 >header.bin && bytes 10000 13 >program.bin &&
    srec_cat header.bin -binary -offset 0xFA0000 program.bin -binary -offset 0x1400000 \
      -o split.s19 &&
    srec_cat split.s19 tail.bin -binary -offset 0x2000000 -o split-more.s19 &&
    # The Cortex-M program with a wrong checksum (in its first data record),
    # a record over its bytes 8 to 23 (the later bytes win), a count line
    # of one record and, after the end record, one that kestro ignores.
    sed '$d; 2s/..\(\r\{0,1\}\)$/00\1/' fw-linked.s19 >odd.s19 &&
    bytes 16 10 >patch.bin &&
    srec_cat patch.bin -binary -offset 0x08000008 -o - | grep '^S3' >>odd.s19 &&
    printf 'S5030001FB\n' >>odd.s19 && tail -n 1 fw-linked.s19 >>odd.s19 &&
    srec_cat tail.bin -binary -offset 0x08000040 -o - | grep '^S3' >>odd.s19 &&
    # srec_cat's image of what kestro reads: the count line and what follows
    # the end record out, the later bytes on top.
    sed '/^S5/d; /^S[789]/q' odd.s19 >odd-reference.s19 &&
    # 16 bytes at 0x0803F000, well off the flash base.
    bytes 16 11 >edge.bin && srec_cat edge.bin -binary -offset 0x0803F000 -o edge.s19 &&
    # The example program as Intel HEX and as ELF.
    cp "$source/examples/blink.s19" blink.s19 &&
    srec_cat blink.s19 -o prog.hex -intel &&
    objcopy -I srec -O elf32-little blink.s19 prog.elf
} || die "the inputs cannot be made"
grep -q '^S6' big.s19 || die "big.s19 has no S6 line"
[[ $(sed -n 2p fw-linked.s19) == S315080000* ]] ||
  die "fw-linked.s19 does not start with S3 records at 0x08000000"
[[ $(sed -n 2p odd.s19) != "$(sed -n 2p fw-linked.s19)" ]] || die "odd.s19 has no wrong checksum"

# Each name a document's kestro run may read (the input or the file made
# from it), with srec_cat's input for the same data and the address the
# ROM's window starts at.
declare -A oracle=([fw.elf]=fw-linked.s19 [fw0.s19]=fw-linked.s19 [cf.s19]=cf.s19
  [cf0.s19]=cf.s19 [bank.s19]=bank.s19 [m68k.s19]=m68k.s19 [big.s19]="big.bin -binary"
  [prog.hex]=blink.s19 [prog.elf]=blink.s19 [prog.s19]=blink.s19 [large.s19]=large.s19
  [large0.s19]=large.s19 [large1.s19]=large.s19 [edge.s19]=edge.s19
  [split.s19]=split.s19 [header0.s19]=split.s19 [program0.s19]=split.s19 [page38.s19]=bank.s19
  [m68k0.s19]=m68k.s19 [big0.s19]="big.bin -binary"
  [odd.s19]="-multiple odd-reference.s19 -ignore-checksums"
  [odd0.s19]="-multiple odd-reference.s19 -ignore-checksums")
declare -A base=([fw.elf]=0x08000000 [fw0.s19]=0x08000000 [cf.s19]=0x20000000
  [cf0.s19]=0x20000000 [bank.s19]=0x388000 [m68k.s19]=0x200000 [big.s19]=0
  [prog.hex]=0 [prog.elf]=0 [prog.s19]=0 [large.s19]=0x08000000 [large0.s19]=0x08000000
  [large1.s19]=0x08010000 [edge.s19]=0x0803C000 [odd.s19]=0x08000000 [odd0.s19]=0x08000000
  [split.s19]=0xFA0000 [header0.s19]=0xFA0000 [program0.s19]=0x1400000 [page38.s19]=0x388000
  [m68k0.s19]=0x200000 [big0.s19]=0)
# An input of the same kind that its window cannot hold, in place of the
# input: a block that names the input must fail on it, naming the
# addresses outside.
declare -A outgrown=([cf.s19]=cf-big.s19 [fw.elf]=fw-below.elf [large.s19]=large-more.s19
  [split.s19]=split-more.s19)

# Before any recipe: kestro itself rejects every one of them.
for input in fw-linked.s19:range cf.s19:range bank.s19:range m68k.s19:range big.s19:syntax \
  prog.hex:syntax prog.elf:syntax; do
  file=${input%:*}
  case ${input#*:} in
  range) message='ERROR:rom address out of range.' ;;
  syntax) message='ERROR:syntax error in object file.' ;;
  esac
  out=$(mkdir -p "$scratch/plain" && cd "$scratch/plain" && kestro "$fixtures/$file" -64)
  status=$?
  [[ $status == 2 && $out == "$message" ]] || fail "kestro $file: status $status, '$out', not $message"
done

# same_as_window DIR NAME SIZE: the nine files in DIR are what kestro must
# make of NAME's data, moved down by its base, for a SIZE KB ROM.
same_as_window() {
  local dir=$1 name=$2 rom=$(($3 * 1024)) low=$((${base[$2]})) length q first=0
  local -a input
  read -ra input <<<"${oracle[$name]}"
  [[ ${input[0]} != -* ]] || first=1
  input[first]=$fixtures/${input[first]}
  srec_cat "${input[@]}" -crop "$low" $((low + 0x10000)) -offset -"$low" -fill 0 0 0x10000 \
    -o "$scratch/window.bin" -binary 2>/dev/null || {
    fail "srec_cat cannot cut the window of ${oracle[$name]}"
    return
  }
  python3 "$source/tests/srecords.py" rom.dat <"$scratch/window.bin" | cmp -s - "$dir/rom.dat" ||
    fail "$name: rom.dat differs from srec_cat's image of the window"
  length=$((rom / 4))
  for q in 0 1 2 3 4 5 6 7; do
    [[ $(stat -c %s "$dir/code$q.hex" 2>/dev/null) == $((length / 16 * 44 + 12)) ]] ||
      fail "$name: code$q.hex is not the lane file of a $3 KB ROM"
    if ((q < 4)); then
      srec_cat "$scratch/window.bin" -binary -crop 0 "$rom" -split 4 "$q" 1 \
        -o "$scratch/want.bin" -binary
    else # lanes 4-7 are lanes 0-3 one word further on; past the image, 0
      srec_cat "$scratch/window.bin" -binary -crop 4 $((rom + 4)) -offset -4 \
        -split 4 $((q - 4)) 1 -fill 0 0 "$length" -o "$scratch/want.bin" -binary
    fi
    srec_cat "$dir/code$q.hex" -intel -fill 0xA5 0 "$length" -o "$scratch/got.bin" -binary \
      2>/dev/null && cmp -s "$scratch/want.bin" "$scratch/got.bin" ||
      fail "$name: code$q.hex differs from srec_cat's lane $q of the window"
  done
}

# commands FILE: the shell blocks of FILE this test runs, a README (fenced
# sh blocks) or a manual page (.EX blocks, roff escapes undone), one command
# a record, each block ended by a record "#end"; the records end in NUL. A
# manual block with "$ " prompts holds commands behind them and their output
# on the other lines; one without is all commands (tests/doc_blocks.py).
commands() {
  local fences=()
  [[ $1 == *.md ]] && fences=(--fence sh)
  python3 "$source/tests/doc_blocks.py" "$1" "${fences[@]}" --for relocation --commands
}

# run_block WHERE MISSING COMMAND...: runs the commands as a script of
# their own, with bash's default options, in a fresh copy of the inputs (in
# block_dir after the run; with AGAIN set, in the folder AGAIN names, left
# as the block's last run left it), and checks every kestro run among them.
# The script's status goes to block_status, its output to block_log. With
# MISSING, that input is removed first (or, given as NAME=OTHER, replaced
# by the input OTHER), and each run of its data must fail: an empty input
# is a valid image, so a recipe whose first step fails must not leave
# kestro an empty pipe, nor the files an earlier run left.
run_block() {
  local where=$1 missing=$2 dir runs command n name named candidate before first without input size
  local -a commands=()
  shift 2
  commands=("$@")
  if [[ -n ${AGAIN-} ]]; then
    dir=$AGAIN
  else
    dir=$(mktemp -d "$scratch/block.XXXX") && cp -r "$fixtures/." "$dir/" || return
  fi
  block_dir=$dir
  runs=$(mktemp -d "$scratch/runs.XXXX") && echo 0 >"$runs/count" || return
  without="without $missing"
  if [[ $missing == *=* ]]; then
    without="on ${missing#*=} for ${missing%%=*}"
    cp "$fixtures/${missing#*=}" "$dir/${missing%%=*}" && missing=${missing%%=*} || return
  elif [[ -n $missing ]]; then
    rm "$dir/$missing"
  fi
  {
    # Each kestro run, wherever the block runs it (a subshell, a pipe, one
    # of several in a command), puts aside its arguments, its status, the
    # command it belongs to and the files it wrote.
    printf 'runs=%q\n' "$runs"
    echo 'kestro() { command kestro "$@"; local status=$? n; n=$(($(<"$runs/count") + 1)); echo "$n" >"$runs/count"; mkdir "$runs/run$n"; printf "%s\n" "$status" >"$runs/run$n/status"; printf "%s\n" "$in_command" "$1" "${2#-}" >"$runs/run$n/args"; cp rom.dat code?.hex "$runs/run$n/" 2>/dev/null; return "$status"; }'
    for ((n = 0; n < ${#commands[@]}; n++)); do
      echo "in_command=$n"
      printf '%s\n' "${commands[n]}"
    done
  } >"$runs/block.sh"
  (cd "$dir" && BASH_ENV='' bash "$runs/block.sh" >"$runs/block.log" 2>&1)
  block_status=$?
  block_log=$(<"$runs/block.log")
  for ((n = 1; n <= $(<"$runs/count"); n++)); do
    { read -r command && read -r input && read -r size; } <"$runs/run$n/args"
    command=${commands[command]}
    # The input by its name, or, read through a pipe, the known name the
    # command names first, which is also the input the block converts.
    named='' first=${#command}
    for candidate in "${!oracle[@]}"; do
      before=${command%%"$candidate"*}
      ((${#before} < first)) && first=${#before} named=$candidate
    done
    name=$named
    [[ -z ${oracle[${input##*/}]-} ]] || name=${input##*/}
    if [[ -z $name ]]; then
      fail "$where: kestro reads an input this test does not know: $command"
    elif [[ -n $missing ]]; then
      [[ ${oracle[$name]} != "${oracle[$missing]}" || $(<"$runs/run$n/status") != 0 ]] ||
        fail "$where: succeeds $without: $command"
    elif [[ $(<"$runs/run$n/status") != 0 ]]; then
      fail "$where: kestro did not succeed in: $command"$'\n'"$block_log"
    else
      same_as_window "$runs/run$n" "$name" "$size"
      printf '%s\n' "$where $name" "$where $named" >>"$scratch/converted"
    fi
  done
}

# Every block of both documents that names an input of this test, as
# printed; each must succeed, and again in the folder of its first run.
# Without one of its inputs each must fail; on an input grown out of its
# window it must fail naming the data outside, in a fresh copy and in the
# folder of its good runs, whose files must not serve for the new input.
for document in "$readme" "$manual"; do
  block=()
  while IFS= read -r -d '' command; do
    if [[ $command != "#end" ]]; then
      block+=("$command")
      continue
    fi
    inputs=()
    for name in "${!oracle[@]}"; do
      [[ " ${block[*]} " == *"$name"* && -e $fixtures/$name ]] && inputs+=("$name")
    done
    if ((${#inputs[@]})); then
      where=${document##*/}
      run_block "$where" "" "${block[@]}"
      ((block_status == 0)) ||
        fail "$where: the block ends in status $block_status:"$'\n'"$(printf '%s\n' "${block[@]}")"$'\n'"$block_log"
      used=$block_dir
      AGAIN=$used run_block "$where" "" "${block[@]}"
      ((block_status == 0)) ||
        fail "$where: run again in the same folder, the block ends in status $block_status:"$'\n'"$(printf '%s\n' "${block[@]}")"$'\n'"$block_log"
      for name in "${inputs[@]}"; do
        run_block "$where" "$name" "${block[@]}"
        [[ -n ${outgrown[$name]-} ]] || continue
        for again in "" "$used"; do
          AGAIN=$again run_block "$where" "$name=${outgrown[$name]}" "${block[@]}"
          ((block_status != 0)) && [[ $block_log == *"Left only:"* ]] ||
            fail "$where: on ${outgrown[$name]} for $name${again:+, in the folder of a good run}, the block does not fail naming the data outside: status $block_status:"$'\n'"$block_log"
        done
        echo "$where ${outgrown[$name]}" >>"$scratch/converted"
      done
    fi
    block=()
  done < <(commands "$document")
done

# Each case keeps its recipe in the documents.
for want in "README.md fw.elf" "README.md fw-below.elf" "README.md prog.hex" "README.md prog.s19" \
  "kestro.1 fw.elf" "kestro.1 fw-below.elf" "kestro.1 cf.s19" "kestro.1 cf-big.s19" \
  "kestro.1 bank.s19" "kestro.1 m68k.s19" "kestro.1 big.s19" "kestro.1 large0.s19" "kestro.1 large1.s19" \
  "kestro.1 odd.s19" "kestro.1 prog.hex" "kestro.1 prog.s19" "kestro.1 large-more.s19" \
  "kestro.1 header0.s19" "kestro.1 program0.s19" "kestro.1 split-more.s19"; do
  grep -qxF "$want" "$scratch/converted" 2>/dev/null || fail "${want% *} has no block that converts ${want#* }"
done

# What the text says of each tool, tried with its general forms.
# claim WHAT STATUS MESSAGE SCRIPT: SCRIPT, run by bash in a fresh copy of
# the inputs (left in claim_dir), ends with STATUS and prints MESSAGE.
claim() {
  local out status
  claim_dir=$(mktemp -d "$scratch/claim.XXXX") && cp -r "$fixtures/." "$claim_dir/" || return
  out=$(cd "$claim_dir" && BASH_ENV='' bash -c "$4" 2>/dev/null)
  status=$?
  [[ $status == "$2" && $out == "$3" ]] || fail "$1: status $status and '$out', not $2 and '$3'"
}
range='ERROR:rom address out of range.'
# The Cortex-M program grown past its window: data 64 KiB above it.
bytes 256 7 >"$fixtures/more.bin" &&
  srec_cat "$fixtures/fw-linked.s19" "$fixtures/more.bin" -binary -offset 0x08010000 \
    -o "$fixtures/grown.s19" 2>/dev/null || die "grown.s19 cannot be made"
claim "objcopy moves the other pages of a banked file out of range" 2 "$range" \
  'objcopy -I srec -O srec --change-addresses -0x388000 bank.s19 moved.s19 && kestro moved.s19 -16'
claim "srec_cat without -crop moves every record too" 2 "$range" \
  'srec_cat bank.s19 -offset -0x388000 -o moved.s19 && kestro moved.s19 -16'
claim "objcopy leaves data 64 KiB above the window for kestro to reject" 2 "$range" \
  'objcopy -I srec -O srec --change-addresses -0x08000000 grown.s19 moved.s19 && kestro moved.s19 -16'
# A region that starts below the window and reaches into it: objcopy wraps
# it round into the window (its S1 addresses cut to 16 bits), from the ELF
# file and from S-records alike; srec_cat -offset leaves it to kestro.
claim "the toolchain's objcopy wraps a region that starts below the window" 0 "" \
  'arm-none-eabi-objcopy -O srec --change-addresses -0x08000100 fw.elf moved.s19 && kestro moved.s19 -16'
[[ $(sed -n 2p "$claim_dir/moved.s19") == S1* ]] || fail "objcopy's wrapped file is not in S1 records"
claim "objcopy wraps a region of S-records that starts below the window" 0 "" \
  'objcopy -I srec -O srec --change-addresses -0x08000100 fw-linked.s19 moved.s19 && kestro moved.s19 -16'
claim "srec_cat -offset leaves data below the window for kestro to reject" 2 "$range" \
  'srec_cat fw-linked.s19 -offset -0x08000100 -o moved.s19 && kestro moved.s19 -16'
claim "srec_cat -offset leaves data above the window for kestro to reject" 2 "$range" \
  'srec_cat grown.s19 -offset -0x08000000 -o moved.s19 && kestro moved.s19 -16'
claim "srec_cat -crop drops data outside the window without a word" 0 "" \
  'srec_cat grown.s19 -crop 0x08000000 0x08004000 -offset -0x08000000 -o moved.s19 2>&1 &&
   kestro moved.s19 -16'
same_as_window "$claim_dir" fw.elf 16
# The window of data well off the flash base, chosen as the manual says.
claim "srec_info shows where the data lies" 0 "Data:   0803F000 - 0803F00F" \
  'srec_info edge.s19 2>/dev/null | grep "^Data:"'
claim "the window of data at 0x0803F000 starts at 0x0803C000 for a 16 KB ROM" 0 "" \
  'srec_cmp edge.s19 edge.s19 -crop 0x0803C000 0x08040000 -v 2>/dev/null &&
   srec_cat edge.s19 -offset -0x0803C000 -o moved.s19 && kestro moved.s19 -16'
same_as_window "$claim_dir" edge.s19 16
# What srec_cat rejects in odd.s19 unless told otherwise: each of its
# three faults alone.
claim "srec_cat rejects a wrong checksum without -ignore-checksums" 1 "" \
  'sed "/^S5/d" odd.s19 | srec_cat -multiple - -o out.s19'
claim "srec_cat rejects overlapping records without -multiple" 1 "" \
  'sed "/^S5/d" odd.s19 | srec_cat - -ignore-checksums -o out.s19'
claim "srec_cat rejects a wrong count line" 1 "" \
  'srec_cat -multiple odd.s19 -ignore-checksums -o out.s19'
claim "srec_info rejects the same faults unless told otherwise" 1 "" \
  'sed "/^S5/d" odd.s19 | srec_info - >/dev/null'
claim "srec_info lists the ranges with the same options" 0 "Data:   08000000 - 08000163" \
  'sed "/^S5/d" odd.s19 | srec_info -multiple - -ignore-checksums 2>/dev/null | grep "^Data:"'
claim "srec_cat keeps the data of a record after the end record" 0 "S1050010AABB85" \
  'printf "S10500000102F7\nS9030000FC\nS1050010AABB85\n" >after.s19 &&
   srec_cat after.s19 -o - 2>/dev/null | grep "^S1050010"'
claim "kestro ignores a record after the end record" 0 "00000000" \
  'printf "S10500000102F7\nS9030000FC\nS1050010AABB85\n" >after.s19 &&
   kestro after.s19 -4 && sed -n 5p rom.dat'
claim "an empty input is a valid image of zeros" 0 "" ': >empty.s19 && kestro empty.s19 -4'
[[ $(sort -u "$claim_dir/rom.dat") == 00000000 ]] || fail "the empty input's rom.dat is not all zero"
claim "an S6 line after the end record is ignored" 0 "" \
  'printf "S10500000102F7\nS9030000FC\nS604000001FA\n" >late.s19 && kestro late.s19 -4'

# The README's make recipe for moved firmware, after the Makefile it adds
# to: the moved file and the ROM are made, made again when the ELF file
# changes, and a program grown past the window fails the build with
# kestro's message.
version=$(make --version 2>/dev/null | sed -n '1s/^GNU Make \([0-9]*\.[0-9]*\).*/\1/p')
if [[ -n $version ]] && printf '4.3\n%s\n' "$version" | sort -V -C; then
  work=$scratch/make
  mkdir "$work" && cp "$fixtures/fw.elf" "$fixtures/blink.s19" "$work/" && cd "$work" || exit 1
  cp blink.s19 boot.s19 && cp blink.s19 app.s19
  python3 "$source/tests/doc_blocks.py" "$readme" --fence make --limit 2 >Makefile
  grep -q 'fw0.s19' Makefile || fail "the README's second make block does not make fw0.s19"
  make -j4 >make.log 2>&1 || fail "make failed: $(cat make.log)"
  same_as_window fw fw.elf 16
  [[ -s boot/rom.dat && -s app/rom.dat ]] || fail "make did not make the Makefile's other ROMs"
  sleep 1.1 # a new input must be newer than the outputs at any time stamp granularity
  arm-none-eabi-objcopy -I srec -O elf32-littlearm "$fixtures/grown.s19" fw.elf ||
    die "the grown fw.elf cannot be made"
  make >make.log 2>&1 && fail "make succeeded on a program grown past its window"
  grep -q '^Left only: *0x8010000 - 0x80100ff$' make.log ||
    fail "make does not name the data outside the window: $(cat make.log)"
  make -q fw/rom.dat && fail "after the failed run make takes fw/rom.dat as up to date"
  cp "$fixtures/fw.elf" fw.elf
  make >make.log 2>&1 || fail "make failed after the ELF file came back: $(cat make.log)"
  same_as_window fw fw.elf 16
else
  fail "GNU make 4.3 or later is needed for the README's make recipe"
fi

if ((EUID == 0)) && [[ -z ${KESTRO_RELOCATION_USER-} ]] && id nobody >/dev/null 2>&1; then
  copy=$(mktemp -d) && chmod 755 "$copy" || exit 1
  trap 'rm -rf "$scratch" "$copy"' EXIT
  mkdir -p "$copy/doc" "$copy/examples" "$copy/tests/flows" "$copy/tmp" &&
    cp "$readme" "$copy/" && cp "$manual" "$copy/doc/" && cp "$source/examples/blink.s19" "$copy/examples/" &&
    cp -r "$source/tests/flows/firmware" "$copy/tests/flows/" && cp "$tool" "$copy/kestro" &&
    cp "$source/tests/doc_blocks.py" "$source/tests/srecords.py" "$copy/tests/" &&
    cp "$self" "$copy/relocation_test.sh" && chmod -R a+rX "$copy" &&
    chown nobody "$copy/tmp" || die "no copy for the user nobody"
  cd "$copy" || exit 1
  TMPDIR=$copy/tmp HOME=$copy/tmp KESTRO_RELOCATION_USER=1 \
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    bash relocation_test.sh "$copy" "$copy/kestro" | sed 's/^/as nobody: /'
  ((PIPESTATUS[0] == 0)) || fail "the test fails as the user nobody"
fi

[[ ! -e $scratch/failures ]] && echo "relocation recipes: ok"
[[ ! -e $scratch/failures ]]
