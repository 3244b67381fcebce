#!/usr/bin/env bash
# Runs, as printed, the shell blocks of a document that hold a given text:
# the HDL commands of README.md and examples/hdl/README.md. They run as
# from the source tree's root, in a scratch folder that has its layout:
# examples/ (the tree's), build/kestro (the kestro under test, also on
# PATH) and prog.s19 (the example program), with bash -e -o pipefail.
# Their marks are read as tests/doc_blocks.py says: a skip mark stops a
# block, an "in hdl" mark gives it to these tests alone.
# Usage: hdl_docs_test.sh SOURCE_DIR KESTRO DOCUMENT TEXT
# Exit status 0: every such block passed; 77: none failed, one was skipped
# (its tool is missing); 1: a block failed or none holds TEXT.
set -euo pipefail
source_dir=$1 kestro=$2 document=$3 text=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/blocks" "$work/root" "$work/root/build"
ln -s "$source_dir/examples" "$work/root/examples"
ln -s "$kestro" "$work/root/build/kestro"
cp "$source_dir/examples/blink.s19" "$work/root/prog.s19"

n=0
while IFS= read -r -d '' block; do
  n=$((n + 1))
  printf '%s' "$block" >"$(printf '%s/blocks/%03d.sh' "$work" "$n")"
done < <(python3 "$source_dir/tests/doc_blocks.py" "$source_dir/$document" --fence sh --fence bash \
  --holding "$text" --for hdl --nul)

status=0 ran=0
for block in "$work"/blocks/*.sh; do
  if [[ ! -e $block ]] || ! grep -qF -- "$text" "$block"; then
    continue
  fi
  ran=$((ran + 1))
  echo "== $document:"
  cat "$block"
  code=0
  (cd "$work/root" && PATH="$work/root/build:$PATH" bash -e -o pipefail "$block") || code=$?
  case $code in
  0) ;;
  77) ((status == 1)) || status=77 ;;
  *)
    echo "FAIL: status $code"
    status=1
    ;;
  esac
done
if ((ran == 0)); then
  echo "FAIL: no shell block of $document holds: $text"
  exit 1
fi
exit "$status"
