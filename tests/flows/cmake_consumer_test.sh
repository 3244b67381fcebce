#!/usr/bin/env bash
# kestro_add_rom() in the firmware project tests/flows/consumer, with
# kestro installed into a scratch prefix (MODE installed) or added as a
# subdirectory (MODE subdirectory): the first build makes both ROMs, a
# second does nothing, a touched input or tool runs kestro again, a deleted
# lane comes back, and a failed run fails the build with kestro's message
# and leaves none of the nine files behind; an input a custom command makes
# is taken, a missing one fails at configure. With srec_cat, a third ROM is
# linked at 0x08000000 and made with BASE, which moves it down first; with
# python3 as well, rom.dat is checked against srec_cat's image and the
# window's cases (data outside it, END, srec_cat's options and the remedy
# each rejection names, a window at the top of the 32-bit space, data meant
# for rom.dat alone) run in a project of their own.
# Usage: cmake_consumer_test.sh MODE GENERATOR KESTRO_SOURCE KESTRO_BUILD
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../failures.sh" || exit 1
# The scratch install below must land in its prefix, whatever the caller's
# environment says.
unset DESTDIR
mode=$1 generator=$2 source=$(realpath "$3") build=$(realpath "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

die() {
  echo "FAIL: $*"
  exit 1
}

cp "$source/examples/blink.s19" "$scratch/boot.s19"
cp "$source/examples/blink.s19" "$scratch/app.s19"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
args=(-G "$generator" -DBOOT_INPUT="$scratch/boot.s19" -DAPP_INPUT="$scratch/app.s19"
  -DKESTRO_EXPECTED_VERSION="$version")
case $mode in
installed)
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null || die "cmake --install failed"
  tool=$scratch/prefix/bin/kestro
  args+=(-DCMAKE_PREFIX_PATH="$scratch/prefix")
  ;;
subdirectory)
  tool=$scratch/consumer/kestro/kestro
  args+=(-DKESTRO_SOURCE="$source")
  ;;
*) die "unknown mode $mode" ;;
esac
# fw.s19: the example linked at 0x08000000 (S3 records), so that moved down
# by BASE it is the example again.
linked() { srec_cat "$source/examples/blink.s19" -offset "$1" -o "$scratch/fw.s19"; }
base_rom=()
if command -v srec_cat >/dev/null; then
  linked 0x08000000 || die "srec_cat cannot write fw.s19"
  args+=(-DFW_INPUT="$scratch/fw.s19")
  base_rom=(fw_rom)
fi
consumer=$scratch/consumer
cmake -S "$source/tests/flows/consumer" -B "$consumer" "${args[@]}" >"$scratch/configure.log" 2>&1 || {
  cat "$scratch/configure.log"
  die "the consumer project does not configure"
}

roms=(boot_rom app_rom "${base_rom[@]}")
declare -A folder=([boot_rom]=$consumer/boot_rom [app_rom]=$consumer/roms/app
  [fw_rom]=$consumer/roms/fw [made_rom]=$consumer/made_rom)
declare -A lane_size=([boot_rom]=2828 [app_rom]=11276 [fw_rom]=5644 [made_rom]=2828) # -4 -16 -8 -4
outputs=(rom.dat code{0..7}.hex)

# build STEP EXPECTED_STATUS ROMS_THAT_MUST_RUN...: builds, compares the
# status, and checks from the build log which ROMs kestro ran for.
build() {
  local step=$1 expected=$2 status rom
  shift 2
  cmake --build "$consumer" >"$scratch/build.log" 2>&1
  status=$?
  if { ((expected == 0)) && ((status != 0)); } || { ((expected != 0)) && ((status == 0)); }; then
    fail "$step: build status $status"
    cat "$scratch/build.log"
  fi
  for rom in "${roms[@]}"; do
    if grep -q "kestro: $rom from" "$scratch/build.log"; then
      [[ " $* " == *" $rom "* ]] || fail "$step: kestro ran for $rom"
    else
      [[ " $* " != *" $rom "* ]] || fail "$step: kestro did not run for $rom"
    fi
  done
}

# complete ROM: the nine files, lanes of the ROM's size, the srec_cat image.
complete() {
  local rom=$1 dir=${folder[$1]} file
  for file in "${outputs[@]}"; do
    [[ -f $dir/$file ]] || {
      fail "$rom: $file is missing"
      continue
    }
    [[ $file == rom.dat || $(stat -c %s "$dir/$file") == "${lane_size[$rom]}" ]] ||
      fail "$rom: $file has $(stat -c %s "$dir/$file") bytes"
  done
  if [[ -s $scratch/blink.dat ]]; then
    cmp -s "$scratch/blink.dat" "$dir/rom.dat" || fail "$rom: rom.dat differs from the srec_cat image"
  fi
}
# srec_cat's image of the example as rom.dat, which every ROM here holds.
if command -v srec_cat >/dev/null && command -v python3 >/dev/null; then
  srec_cat "$source/examples/blink.s19" -fill 0 0 0x10000 -o - -binary |
    python3 "$source/tests/srecords.py" rom.dat >"$scratch/blink.dat" && [[ -s $scratch/blink.dat ]] ||
    die "srec_cat and srecords.py cannot make the example's rom.dat"
fi

# none ROM: a failed run left none of the nine files.
none() {
  local file left=()
  for file in "${outputs[@]}"; do
    [[ -e ${folder[$1]}/$file || -L ${folder[$1]}/$file ]] && left+=("$file")
  done
  ((${#left[@]} == 0)) || fail "$1: a failed run left ${left[*]}"
}

# The folders and files the targets name.
expected=""
for rom in "${roms[@]}"; do
  expected+="$rom ${folder[$rom]}: ${outputs[*]/#/${folder[$rom]}/}"$'\n'
done
[[ $(<"$consumer/outputs.txt")$'\n' == "$expected" ]] ||
  fail "KESTRO_OUTPUT_DIR and KESTRO_OUTPUTS:"$'\n'"$(<"$consumer/outputs.txt")"$'\n'"expected:"$'\n'"$expected"

build "first build" 0 "${roms[@]}"
for rom in "${roms[@]}"; do complete "$rom"; done
[[ -e $consumer/spare_rom ]] && fail "the EXCLUDE_FROM_ALL ROM was built"
build "build with nothing changed" 0
if ! cmake --build "$consumer" --target spare_rom >"$scratch/build.log" 2>&1 ||
  [[ ! -f $consumer/spare_rom/rom.dat || $(stat -c %s "$consumer/spare_rom/code0.hex") != 45068 ]]; then
  fail "the EXCLUDE_FROM_ALL ROM is not built by its target"
fi
# An input made by a custom command defined after the call is no mistake.
cmake --build "$consumer" --target made_rom >"$scratch/build.log" 2>&1 ||
  fail "the ROM of a made input is not built: $(cat "$scratch/build.log")"
complete made_rom

touch "$scratch/boot.s19"
build "input touched" 0 boot_rom
complete boot_rom

touch "$tool"
build "tool touched" 0 "${roms[@]}"

rm "${folder[boot_rom]}/code5.hex"
build "lane deleted" 0 boot_rom
complete boot_rom
build "build after the lane came back" 0

# Status 2: kestro writes nothing, the old files would stay.
printf 'S1XX\n' >"$scratch/boot.s19"
build "bad input" 1 boot_rom
grep -qx 'ERROR:syntax error in object file\.' "$scratch/build.log" ||
  fail "the failed build does not show kestro's message"
none boot_rom
build "bad input again" 1 boot_rom
cp "$source/examples/blink.s19" "$scratch/boot.s19"
build "input repaired" 0 boot_rom
complete boot_rom

# Status 4 at the last lane: the other eight files are new and complete.
if [[ -w /dev/full ]]; then
  ln -sf /dev/full "${folder[app_rom]}/code7.hex"
  touch "$scratch/app.s19"
  build "last lane unwritable" 1 app_rom
  grep -qx 'ERROR:file close error\.' "$scratch/build.log" ||
    fail "the failed build does not show kestro's message"
  none app_rom
  build "after the unwritable lane" 0 app_rom
  complete app_rom
fi

# As a subdirectory, kestro installs nothing with the firmware project
# unless KESTRO_INSTALL asks for it.
if [[ $mode == subdirectory ]]; then
  cmake --install "$consumer" --prefix "$scratch/consumer-prefix" >/dev/null 2>&1 ||
    fail "cmake --install of the consumer failed"
  [[ -z $(find "$scratch/consumer-prefix" -type f 2>/dev/null) ]] ||
    fail "the consumer's install holds kestro's files: $(find "$scratch/consumer-prefix" -type f)"
  cmake -S "$source/tests/flows/consumer" -B "$consumer" -DKESTRO_INSTALL=ON >/dev/null 2>&1 &&
    cmake --build "$consumer" >/dev/null 2>&1 &&
    cmake --install "$consumer" --prefix "$scratch/consumer-prefix" >/dev/null 2>&1 ||
    fail "cmake --install of the consumer with KESTRO_INSTALL=ON failed"
  for file in bin/kestro share/man/man1/kestro.1 share/cmake/kestro/kestroConfig.cmake; do
    [[ -f $scratch/consumer-prefix/$file ]] || fail "KESTRO_INSTALL=ON did not install $file"
  done
fi

# Mistakes in the call fail at configure time (the function is the same
# file in both modes: checked once).
# Each mistake, and what its message must say.
declare -A mistake=([same-folder]="already holds another ROM" [bad-size]="SIZE must be"
  [missing-input]="INPUT $source/tests/flows/consumer/missing.s19 does not exist, and no custom command")
[[ $mode == installed ]] && for error in "${!mistake[@]}"; do
  cmake -S "$source/tests/flows/consumer" -B "$scratch/error-$error" "${args[@]}" \
    -DCONSUMER_ERROR="$error" >"$scratch/error.log" 2>&1 &&
    fail "the consumer configures with the mistake $error"
  [[ $(tr -s ' \n' ' ' <"$scratch/error.log") == *"kestro_add_rom(other_rom): "*"${mistake[$error]}"* ]] ||
    fail "no kestro_add_rom message for $error: $(cat "$scratch/error.log")"
done

# BASE: data outside the ROM's window fails the step before kestro, with
# the addresses srec_cmp lists; an input srec_cat cannot read fails before
# kestro. Neither leaves the nine files nor the moved copy.
# said TEXT: the build log holds TEXT, which CMake may have broken across lines.
said() { [[ $(tr -s ' \n' ' ' <"$scratch/build.log") == *"$1"* ]]; }
# bare_fw: a failed BASE run left nothing in the ROM's folder.
bare_fw() {
  none fw_rom
  [[ -z $(ls -A "${folder[fw_rom]}") ]] || fail "$1 left $(ls -A "${folder[fw_rom]}")"
}
if [[ " ${roms[*]} " == *" fw_rom "* ]]; then
  linked 0x08010000 && build "BASE, data above the window" 1 fw_rom
  said 'outside the 8 KB ROM from 0x08000000, which srec_cmp lists: (0x8010000 - ' ||
    fail "data above the BASE window: no message naming it: $(cat "$scratch/build.log")"
  bare_fw "data above the BASE window"
  linked 0x07FFFFFC && build "BASE, data below the window" 1 fw_rom
  said 'srec_cmp lists: 0x7fffffc - 0x7ffffff;' ||
    fail "data below the BASE window: no message naming it: $(cat "$scratch/build.log")"
  bare_fw "data below the BASE window"
  linked 0x08000000 && build "BASE, the input repaired" 0 fw_rom
  complete fw_rom
  printf 'S3XX\n' >"$scratch/fw.s19"
  build "BASE, an input srec_cat rejects" 1 fw_rom
  grep -q 'srec_cmp could not read' "$scratch/build.log" ||
    fail "an input srec_cat rejects: the build does not say srecord failed"
  bare_fw "an input srec_cat rejects"
fi

# The window and srec_cat's options, one ROM per case in a project of its
# own (the function is the same file in both modes: checked once). Each
# case: its call's words after SIZE, its input, and the text its failed
# build shows, or "ok" when it must succeed with srec_cat's image of the
# window in rom.dat.
if [[ $mode == installed ]] && command -v srec_cat >/dev/null && command -v python3 >/dev/null; then
  cases=$scratch/cases
  mkdir "$cases" && cd "$cases" || exit 1
  # records KIND ADDRESS HEXBYTES...: the project's S-record writer.
  records() { python3 "$source/tests/srecords.py" records "$@"; }
  {
    # Blink with two bytes at 0x3000: above an 8 KB ROM, in rom.dat.
    srec_cat "$source/examples/blink.s19" -generate 0x3000 0x3002 -constant 0x5A -o high.s19 &&
      # ColdFire-shaped: 9356 bytes at 0x20000500, past an 8 KB ROM at 0x20000000.
      srec_cat "$source/examples/blink.s19" -fill 0xC3 0x100 0x258C -offset 0x20000400 -o cf.s19 &&
      # Banked: pages 0x38 and 0x39, 16 KB each, in S2 records.
      srec_cat "$source/examples/blink.s19" -fill 0x38 0 0x4000 -offset 0x388000 \
        "$source/examples/blink.s19" -fill 0x39 0 0x4000 -offset 0x398000 \
        -o bank.s19 -address-length=3 &&
      # A wrong checksum in the first data record.
      srec_cat "$source/examples/blink.s19" -offset 0x08000000 -o fw.s19 &&
      sed '2s/..$/00/' fw.s19 >sum.s19 && ! cmp -s fw.s19 sum.s19 &&
      # Records that overlap: the later one wins.
      { records 3 0x08000100 0102030405060708 && records 3 0x08000104 AABBCCDD; } >overlap.s19 &&
      # A count line that does not match the records.
      { sed '/^S5/d;$d' fw.s19 && echo S5030009F3 && tail -n 1 fw.s19; } >count.s19 &&
      # The window at the top of the 32-bit space, data in its last bytes;
      # and the same with 8 bytes below it.
      srec_cat "$source/examples/blink.s19" -offset 0xFFFFF000 \
        "$source/examples/blink.s19" -crop 0x100 0x110 -offset 0xFFFFFEF0 -o top.s19 &&
      srec_cat top.s19 "$source/examples/blink.s19" -crop 0 8 -offset 0xFFFFE000 -o below.s19
  } 2>/dev/null || die "the inputs of the window cases cannot be made"
  declare -A call=(
    [high_plain]="8 INPUT high.s19"
    [high_kept]="8 INPUT high.s19 ABOVE_SIZE_IN_ROM_DAT"
    [cf_too_big]="8 INPUT cf.s19 BASE 0x20000000"
    [cf_kept]="8 INPUT cf.s19 BASE 0x20000000 ABOVE_SIZE_IN_ROM_DAT"
    [cf_cropped]="8 INPUT cf.s19 BASE 0x20000000 END 0x20002000"
    [bank_whole]="16 INPUT bank.s19 BASE 0x388000"
    [bank_page]="16 INPUT bank.s19 BASE 0x398000 END 0x39C000"
    [spelt]="8 INPUT fw.s19 BASE 0x07FF0000"
    [sum_plain]="8 INPUT sum.s19 BASE 0x08000000"
    [sum_ignored]="8 INPUT sum.s19 BASE 0x08000000 SREC_CAT_OPTIONS -ignore-checksums"
    [overlap_plain]="4 INPUT overlap.s19 BASE 0x08000000"
    [overlap_multiple]="4 INPUT overlap.s19 BASE 0x08000000 SREC_CAT_OPTIONS -multiple -ignore-checksums"
    [count_wrong]="8 INPUT count.s19 BASE 0x08000000"
    [top]="4 INPUT top.s19 BASE 0xFFFFF000"
    [top_below]="4 INPUT below.s19 BASE 0xFFFFF000"
  )
  declare -A want=(
    [high_plain]="holds data from 0x3000 to 0x3001, at or above the 8 KB ROM size"
    [high_kept]=ok
    [cf_too_big]="outside the 8 KB ROM from 0x20000000, which srec_cmp lists: 0x20002000 - 0x2000298b;"
    [cf_kept]=ok [cf_cropped]=ok
    [bank_whole]="srec_cmp lists: 0x398000 - 0x39bfff;"
    [bank_page]=ok
    [spelt]="outside the 8 KB ROM from 0x07FF0000, which"
    [sum_plain]="kestro does not check checksums: to take the file as it is, give the call SREC_CAT_OPTIONS -ignore-checksums;"
    [sum_ignored]=ok
    [overlap_plain]="give the call SREC_CAT_OPTIONS -multiple;" [overlap_multiple]=ok
    [count_wrong]="kestro skips an S5 count line and rejects an S6 one; srecord has no option for a wrong one: leave it out of the input, as sed '/^S[56]/d' does"
    [top]=ok
    [top_below]="outside the 4 KB ROM from 0xFFFFF000, which srec_info lists: FFFFE000 - FFFFE007;"
  )
  # The srec_cat image of each good case's window, as rom.dat has it.
  declare -A image=(
    [high_kept]="high.s19 -crop 0 0x10000"
    [cf_kept]="cf.s19 -crop 0x20000000 0x20010000 -offset -0x20000000"
    [cf_cropped]="cf.s19 -crop 0x20000000 0x20002000 -offset -0x20000000"
    [bank_page]="bank.s19 -crop 0x398000 0x39C000 -offset -0x398000"
    [sum_ignored]="sum.s19 -ignore-checksums -crop 0x08000000 0x08002000 -offset -0x08000000"
    [overlap_multiple]="-multiple overlap.s19 -offset -0x08000000"
    [top]="top.s19 -offset -0xFFFFF000"
  )
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(kestro_windows LANGUAGES NONE)'
    echo 'find_package(kestro REQUIRED)'
    for name in "${!call[@]}"; do
      read -r size rest <<<"${call[$name]}"
      echo "kestro_add_rom($name SIZE $size ${rest/INPUT /INPUT $cases/} EXCLUDE_FROM_ALL)"
    done
  } >CMakeLists.txt
  cmake -S . -B build -G "$generator" -DCMAKE_PREFIX_PATH="$scratch/prefix" >configure.log 2>&1 ||
    die "the window cases do not configure: $(cat configure.log)"
  for name in "${!call[@]}"; do
    cmake --build build --target "$name" >"$name.log" 2>&1
    status=$?
    log=$(tr -s ' \n' ' ' <"$name.log")
    if [[ ${want[$name]} == ok ]]; then
      ((status == 0)) || {
        fail "$name (${call[$name]}): build status $status: $(cat "$name.log")"
        continue
      }
      read -ra window <<<"${image[$name]}"
      srec_cat "${window[@]}" -fill 0 0 0x10000 -crop 0 0x10000 -o - -binary 2>/dev/null |
        python3 "$source/tests/srecords.py" rom.dat | cmp -s - "build/$name/rom.dat" ||
        fail "$name: rom.dat differs from srec_cat's image of the window"
      [[ $(ls "build/$name") == "$(printf '%s\n' "${outputs[@]}" | sort)" ]] ||
        fail "$name: the folder holds $(ls "build/$name")"
    else
      ((status != 0)) || fail "$name (${call[$name]}): the build succeeds"
      [[ $log == *"${want[$name]}"* ]] ||
        fail "$name (${call[$name]}): the build does not say '${want[$name]}': $(cat "$name.log")"
      [[ -z $(ls -A "build/$name" 2>/dev/null) ]] || fail "$name: left $(ls -A "build/$name")"
    fi
  done
  cd "$scratch" || exit 1
fi

# Mistakes in BASE fail at configure time too.
[[ $mode == installed ]] && for error in bad-base base-above-32-bits base-without-value; do
  cmake -S "$source/tests/flows/consumer" -B "$scratch/error-$error" "${args[@]}" \
    -DCONSUMER_ERROR="$error" >"$scratch/error.log" 2>&1 &&
    fail "the consumer configures with the mistake $error"
  grep -q "kestro_add_rom(other_rom): BASE" "$scratch/error.log" ||
    fail "no kestro_add_rom message on BASE for $error: $(cat "$scratch/error.log")"
done
# BASE without srec_cat: the folders that hold one are ignored by the search
# (and so the build tool is given, should it live there too).
if [[ $mode == installed && " ${roms[*]} " == *" fw_rom "* ]]; then
  ignore=()
  for dir in ${PATH//:/ } /usr/bin /bin /usr/local/bin; do
    [[ -x $dir/srec_cat ]] && ignore+=("$dir")
  done
  maker=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$consumer/CMakeCache.txt")
  cmake -S "$source/tests/flows/consumer" -B "$scratch/error-no-srec-cat" "${args[@]}" \
    -DCMAKE_IGNORE_PATH="$(IFS=';' && echo "${ignore[*]}")" -DCMAKE_MAKE_PROGRAM="$maker" \
    >"$scratch/error.log" 2>&1 &&
    fail "the consumer configures with BASE and no srec_cat"
  grep -q "kestro_add_rom(fw_rom): BASE needs srec_cat" "$scratch/error.log" ||
    fail "no message for BASE without srec_cat: $(cat "$scratch/error.log")"
fi

finish "kestro_add_rom ($mode, $generator): ok"
