#!/usr/bin/env bash
# Kills shopedit in the middle of replacing a store and says, for each kill,
# whether the next open finds the old store, the new one, or a mix of the
# two. Three writers: `-import` (the demo's LANTERNS, 48 products, replaced
# by 960 products with 2,880 lines), `-import -append` (the same 960 added)
# and the editor's sort and pack (of the 960 in reverse order).
#
#   bench/store_kill_check.sh [SHOPEDIT] [RANDOM_KILLS]
#
# For each writer: a kill before each rename and before each fsync it makes
# (strace's fault injection: the Nth call of the kind gets SIGKILL as it is
# entered), then RANDOM_KILLS (100) kills with kill -9 at a random moment of
# its run. After each kill the store is opened by the editor (which finishes
# a replace left committed) and its two files are compared byte for byte
# with the old store and the new one.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
shopedit=$(realpath "${1:-$here/build/editor/shopedit}")
kills=${2:-100}
command -v strace >/dev/null || {
  echo "strace is needed" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# The CSV of the new products: the demo's twenty times over under new
# references, and the same in reverse order for the sort.
cp "$here/demo/LANTERNS.IDX" "$here/demo/LANTERNS.DAT" .
"$shopedit" -export LANTERNS lanterns.csv >/dev/null || exit 2
rows() {
  for copy in $(seq 10 29); do
    tail -n +2 lanterns.csv |
      awk -F, -v OFS=, -v copy="$copy" '{ $1 = sprintf("N%02d%03d", copy, NR) } 1'
  done
}
{
  head -n 1 lanterns.csv
  rows
} >new.csv
{
  head -n 1 lanterns.csv
  rows | tac
} >reversed.csv
cp LANTERNS.IDX demo.idx
cp LANTERNS.DAT demo.dat
"$shopedit" -import LANTERNS reversed.csv >/dev/null || exit 2
cp LANTERNS.IDX reversed.idx
cp LANTERNS.DAT reversed.dat

form=""
old=""
put_old() {
  rm -f LANTERNS.* .LANTERNS.* ./*.DA\$ ./*.IX\$ Tmp\!\!\!
  cp "$old.idx" LANTERNS.IDX
  cp "$old.dat" LANTERNS.DAT
}
writer() {
  case $form in
  import) "$@" "$shopedit" -import LANTERNS new.csv ;;
  append) "$@" "$shopedit" -import -append LANTERNS new.csv ;;
  sort) PC_KEYS='ESyQQy' PC_DISPLAY=none PC_CLOCK=12:00:00@5000 "$@" "$shopedit" LANTERNS ;;
  esac >/dev/null 2>&1 </dev/null
}
# What the next open finds: old, new or mixed. The editor opens the store
# (and quits).
verdict() {
  PC_KEYS='Qy' PC_DISPLAY=none PC_CLOCK=12:00:00@5000 "$shopedit" LANTERNS >/dev/null 2>&1 </dev/null
  if cmp -s LANTERNS.IDX "$old.idx" && cmp -s LANTERNS.DAT "$old.dat"; then
    echo old
  elif cmp -s LANTERNS.IDX new.idx && cmp -s LANTERNS.DAT new.dat; then
    echo new
  else
    echo mixed
  fi
}

for form in import append sort; do
  case $form in
  import | append) old=demo ;;
  sort) old=reversed ;;
  esac
  put_old
  writer env || {
    echo "$form does not run" >&2
    exit 2
  }
  cp LANTERNS.IDX new.idx
  cp LANTERNS.DAT new.dat
  echo "== $form: old store $(($(stat -c %s "$old.idx") / 82)) products," \
    "$(($(stat -c %s "$old.dat") / 72)) lines; new store $(($(stat -c %s new.idx) / 82))" \
    "products, $(($(stat -c %s new.dat) / 72)) lines"

  declare -A steps=()
  for kind in rename fsync; do
    case $kind in
    rename) calls=rename,renameat,renameat2 ;;
    fsync) calls=fsync,fdatasync ;;
    esac
    for n in $(seq 1 50); do
      put_old
      status=$( (
        writer strace -f -qq -o /dev/null -e inject="$calls":signal=KILL:when="$n"
        echo $?
      ) 2>/dev/null)
      [ "$status" -eq 137 ] || break # it ran to its end before call n
      v=$(verdict)
      echo "kill before $kind $n: $v"
      steps[$v]=$((${steps[$v]:-0} + 1))
    done
  done
  echo "$form, kills before each rename and fsync: ${steps[old]:-0} old, ${steps[new]:-0} new," \
    "${steps[mixed]:-0} mixed"

  # How long one run takes, to spread the random kills over it.
  span=0
  for _ in 1 2 3 4 5; do
    put_old
    start=$(date +%s%N)
    writer env
    span=$((span + ($(date +%s%N) - start) / 5000)) # microseconds per run
  done
  declare -A random=()
  for _ in $(seq 1 "$kills"); do
    put_old
    delay=$(((RANDOM * 32768 + RANDOM) % (span + 1)))
    writer exec & # the shell becomes shopedit, so the kill reaches it
    pid=$!
    sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    v=$(verdict)
    random[$v]=$((${random[$v]:-0} + 1))
  done
  echo "$form, $kills random kills over its ${span} us: ${random[old]:-0} old," \
    "${random[new]:-0} new, ${random[mixed]:-0} mixed"
done
