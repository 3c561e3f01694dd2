#!/bin/sh
# Writes shop/hot_text.ld, the linker script fragment that puts the code a
# common door session runs side by side at the start of the program's text.
# The kernel maps a program's code 64 KB at a time around each page it first
# touches, so a session's resident code is the number of distinct 64 KB
# windows it touches, not the bytes it runs.
#
#   bench/hot_text.sh [BUILD-DIR]      (default build-bench; needs valgrind)
#
# Runs the benches' sessions with the door under callgrind, and lists every
# function they ran: ours and the C++ library's by their own sections (the
# build uses -ffunction-sections), the C library's by the archive member
# that holds them. A string or memory routine the C library picks for the processor
# (avx2, evex, avx512 forms) is listed in each of its forms, so the order
# holds on other processors than the one profiled.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build-bench}" && pwd)
door=$build/shop/shopwick
valgrind=$(command -v valgrind) || { echo "hot_text.sh: valgrind is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The door under callgrind, for the benches to start: a caller browsing two
# stores (scale_bench, a DOOR32.SYS socket) and the text run, start-ups and
# key echoes of caller_throughput_bench (DOOR.SYS, PC_COM1). That bench
# kills its door once it has what it measures; the kill ends only this
# script, and callgrind's door ends in order as the caller hangs up.
cat >"$work/door" <<EOF
#!/bin/sh
$valgrind -q --tool=callgrind --demangle=no --callgrind-out-file=$work/session.%p.out $door "\$@" &
echo \$! >>$work/running
wait \$!
EOF
chmod +x "$work/door"
# The benches' shops in here too. The throughput bench may find its shop
# still in use as it ends (its doors are still ending): that is no failure.
TMPDIR=$work "$build/bench/scale_bench" 1 "$work/door" >/dev/null
TMPDIR=$work "$build/bench/caller_throughput_bench" "$work/door" >/dev/null 2>&1 || true
for pid in $(cat "$work/running"); do
  waited=0
  while [ -d /proc/$pid ] && ! grep -q '^[^)]*) Z' /proc/$pid/stat 2>/dev/null; do
    waited=$((waited + 1))
    [ $waited -lt 600 ] || { echo "hot_text.sh: callgrind $pid did not end" >&2; exit 1; }
    sleep 0.5
  done
done

# The functions that ran: those with costs of their own (fn= lines).
# Callgrind names a function once in each file, with its number, wherever
# it first meets it (fn= or cfn=); a name may carry a recursion depth ('2).
awk '
  function flush(id) {
    for (id in ran) if (name[id] !~ /[ ()]/) print name[id]
    split("", ran)
    split("", name)
  }
  FNR == 1 { flush() }
  match($0, /^c?fn=\([0-9]+\)/) {
    id = substr($0, index($0, "(") + 1, index($0, ")") - index($0, "(") - 1)
    rest = substr($0, RLENGTH + 2)
    if (rest != "") { sub(/'"'"'[0-9]+$/, "", rest); name[id] = rest }
    if ($0 ~ /^fn=/) ran[id] = 1
  }
  END { flush() }' "$work"/session.*.out >"$work/ran"
# What the machine runs that callgrind's does not show (found with
# `perf record -e page-faults -d` on the text run): the entry point, the C
# library's set-up of the kernel's vDSO (valgrind gives the program none),
# the maths routine it picks for this processor, and the wait for room when
# the caller's socket is full (a door under callgrind never outruns its
# caller).
printf '%s\n' _start frame_dummy _dl_new_object _dl_setup_hash _dl_lookup_symbol_x do_lookup_x \
  _dl_add_to_namespace_list ___pthread_mutex_lock __pthread_mutex_unlock_usercnt __floor \
  _ZN2pc4IdleEv _ZN2pc13SetPollEventsEis _ZN2pc12_GLOBAL__N_111OutputReadyEPvs _ZN2pc6WakeAtEm \
  _ZN2pc14NoteLineChangeEv >>"$work/ran"

# Every input section of the program's code, from the link map: its address,
# size and the pattern that names it in a linker script (the file's base
# name, with the archive for a member).
awk '
  function hex(s,   n, i) {
    n = 0
    s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n
  }
  function note(section, address, size, file,   pattern) {
    if (hex(size) == 0) return
    pattern = file
    sub(/^.*\//, "", pattern)
    if (pattern ~ /\(.*\)$/) { sub(/\(/, ":", pattern); sub(/\)$/, "", pattern) }
    print hex(address), hex(size), "*" pattern "(" section ")"
  }
  /^Linker script and memory map/ { inmap = 1; next }
  !inmap { next }
  pending != "" {
    if ($1 ~ /^0x/ && NF >= 3) note(pending, $1, $2, $3)
    pending = ""
    next
  }
  /^ \.text/ {
    if (NF == 1) pending = $1
    else if ($2 ~ /^0x/ && NF >= 4) note($1, $2, $3, $4)
  }' "$build/shop/shopwick.map" | sort -n >"$work/sections"
nm --defined-only "$door" | awk '$2 ~ /^[tTwWiI]$/ { print $3, $1 }' >"$work/symbols"

# The sections holding the functions that ran, and each other form of a
# string or memory routine the C library picks for the processor (avx2,
# evex and avx512), in address order.
awk -v sections="$work/sections" -v symbols="$work/symbols" '
  function hex(s,   n, i) {
    n = 0
    s = tolower(s)
    for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n
  }
  function holding(address,   lo, hi, mid) {
    lo = 1; hi = count
    while (lo < hi) {
      mid = int((lo + hi + 1) / 2)
      if (start[mid] <= address) lo = mid; else hi = mid - 1
    }
    return (lo >= 1 && address < start[lo] + size[lo]) ? lo : 0
  }
  BEGIN {
    while ((getline line < sections) > 0) {
      split(line, f, " ")
      start[++count] = f[1]; size[count] = f[2]; pattern[count] = f[3]
      member = f[3]
      if (member ~ /^\*libc\.a:[a-z0-9_]+-(avx2|evex|avx512)[a-z0-9_-]*\.o\(/) {
        base = member; sub(/-.*/, "", base)
        if (member !~ /-rtm\.o|-rtm-/) forms[base] = forms[base] " " count
      }
    }
    while ((getline line < symbols) > 0) {
      split(line, f, " ")
      at[f[1]] = at[f[1]] " " hex(f[2])
    }
  }
  function take(k,   base) {
    if (k == 0 || (k in taken)) return
    taken[k] = 1
    base = pattern[k]
    if (base ~ /^\*libc\.a:[a-z0-9_]+-/) {
      sub(/-.*/, "", base)
      if (base in forms) { n = split(forms[base], list, " "); for (j = 1; j <= n; ++j) taken[list[j]] = 1 }
    }
  }
  # A name that more than one file defines for itself (a C library helper
  # such as round_and_return) says nothing about which ran; such helpers
  # run from a function of their own file, which brings that file in.
  $0 in at {
    n = split(at[$0], addresses, " ")
    for (i = 1; i <= n; ++i) {
      k = holding(addresses[i])
      if (n == 1 || (k && pattern[k] !~ /\(\.text\)$/)) take(k)
    }
  }
  END { for (k = 1; k <= count; ++k) if (k in taken) print pattern[k] }' "$work/ran" >"$work/hot"

{
  echo "/* Written by bench/hot_text.sh from door sessions under callgrind; run it"
  echo "   again after changes to the code a session runs. The code a common"
  echo "   session runs, side by side, ahead of the rest of the text. */"
  echo "SECTIONS"
  echo "{"
  echo "  .text.hot_path :"
  echo "  {"
  sed 's/^/    /' "$work/hot"
  echo "  }"
  echo "}"
  echo "INSERT BEFORE .text;"
} >"$source_dir/shop/hot_text.ld"
echo "hot_text.sh: $(wc -l <"$work/hot") sections in shop/hot_text.ld"
