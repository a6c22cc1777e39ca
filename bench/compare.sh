#!/usr/bin/env bash
# stvcc beside `gcc -fsyntax-only` on generated programs and their C twins (one C function per
# chain, one statement per step), and the embedded script compiler beside gcc on a Pawn script
# and its C twin. Each pair runs alternately in the same session; the table gives medians of
# wall time and peak memory (from /usr/bin/time -v) and their ratios.
#
#   scripts/build.sh bench && bench/compare.sh [options]
#     --runs N          runs per case (default 3; cases of 50,000 chains or more run once)
#     --chains "A B"    program sizes in chains (default "1000 10000 50000")
#     --long "A B"      one chain of this many statements (default "10000 100000")
#     --script-lines N  length of the Pawn script (default 5000)
#     --build DIR       build tree holding stvcc and stvcc_pawn_compile_file (default build/bench)
#     --keep DIR        keep the generated inputs in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
chains="1000 10000 50000"
long="10000 100000"
script_lines=5000
build=build/bench
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --chains) chains=$2; shift 2 ;;
    --long) long=$2; shift 2 ;;
    --script-lines) script_lines=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

stvcc=$build/stvcc
pawn=$build/stvcc_pawn_compile_file
for tool in "$stvcc" "$pawn" /usr/bin/time gcc python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/build.sh bench builds the first two)" >&2; exit 1; }
done

work=${keep:-$(mktemp -d)}
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

# Writes <name>.twc and <name>.c: `chains` chains of 18 steps each, or one chain of `statements` steps.
generate_program() {
  python3 - "$@" <<'PY'
import sys
name, chains, statements = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
twc = ['program "compare"', 'const limit = 100', '']
c = ['int limit = 100;', 'void send_answer(const char *text, int value);',
     'void diag(const char *text, int value);', 'void delay_ms(int ms);',
     'void set_output(int output, int value);', '']
# The device tables hold 16,384 globals and constants, so large programs share them.
shared = min(chains, 4096)
for i in range(shared):
    twc.append(f'int v{i} = {i % 1000}')
    c.append(f'int v{i} = {i % 1000};')
twc.append('')
c.append('')
def chain_body(i, v):
    t = [f'  {v} = {v} + {i % 97}', f'  {v} = {v} * 3', f'  if {v} > limit {{',
         f'    send_answer("high", {v})', '    setOutput(output: 1, value: 1)', '  } else {',
         '    delay(1000)', '    setOutput(output: 1, value: 0)', '  }', f'  {v} = {v} - 7',
         f'  if {v} < 10 {{', f'    diag("low", {v})', f'    {v} = {v} + 100', '  }',
         f'  {v} = {v} / 2', f'  send_answer("value", {v})', f'  {v} = {v} + 1',
         f'  diag("done", {v})']
    k = [f'  {v} = {v} + {i % 97};', f'  {v} = {v} * 3;', f'  if ({v} > limit) {{',
         f'    send_answer("high", {v});', '    set_output(1, 1);', '  } else {',
         '    delay_ms(1000);', '    set_output(1, 0);', '  }', f'  {v} = {v} - 7;',
         f'  if ({v} < 10) {{', f'    diag("low", {v});', f'    {v} = {v} + 100;', '  }',
         f'  {v} = {v} / 2;', f'  send_answer("value", {v});', f'  {v} = {v} + 1;',
         f'  diag("done", {v});']
    return t, k
if statements == 0:
    for i in range(chains):
        t, k = chain_body(i, f'v{i % shared}')
        twc += [f'chain c{i} on incoming_command("cmd{i % shared}") {{'] + t + ['}', '']
        c += [f'void c{i}(void) {{'] + k + ['}', '']
else:
    twc += ['chain long on incoming_command("long") {']
    c += ['void long_chain(void) {']
    for s in range(statements):
        twc.append(f'  v0 = v0 + {s % 89 + 1}')
        c.append(f'  v0 = v0 + {s % 89 + 1};')
    twc += ['}', '']
    c += ['}', '']
open(name + '.twc', 'w').write('\n'.join(twc) + '\n')
open(name + '.c', 'w').write('\n'.join(c) + '\n')
PY
}

# Writes <name>.p and <name>.c: a Pawn script of about `lines` lines and its C twin.
generate_script() {
  python3 - "$@" <<'PY'
import sys
name, lines = sys.argv[1], int(sys.argv[2])
p = ['native Report(channel, value);', 'native ReadSensor(channel);', '', 'new total;', '']
c = ['void Report(int channel, int value);', 'int ReadSensor(int channel);', '', 'int total;', '']
f = 0
while len(p) < lines - 6:
    p += [f'work{f}(x)', '{', f'    new acc = x + {f};', '    for (new i = 0; i < 4; i++)',
          '        acc += ReadSensor(i);', '    switch (acc & 3)', '    {', '        case 0: acc++;',
          '        case 1, 2: acc--;', '        default: total += acc;', '    }']
    c += [f'int work{f}(int x)', '{', f'    int acc = x + {f};', '    for (int i = 0; i < 4; i++)',
          '        acc += ReadSensor(i);', '    switch (acc & 3)', '    {', '        case 0: acc++; break;',
          '        case 1: case 2: acc--; break;', '        default: total += acc;', '    }']
    if f >= 2:
        p += ['    if (acc > 100)', f'        acc = work{f - 1}(acc) + work{f - 2}(acc);']
        c += ['    if (acc > 100)', f'        acc = work{f - 1}(acc) + work{f - 2}(acc);']
    p += ['    return acc;', '}', '']
    c += ['    return acc;', '}', '']
    f += 1
p += ['main()', '{', f'    Report(0, work{f - 1}(1));', '    Report(1, total);', '}']
c += ['int main(void)', '{', f'    Report(0, work{f - 1}(1));', '    Report(1, total);', '    return 0;', '}']
open(name + '.p', 'w').write('\n'.join(p) + '\n')
open(name + '.c', 'w').write('\n'.join(c) + '\n')
PY
}

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KB> <exit status>". The time is
# taken around it in nanoseconds, finer than time's hundredths.
measure() {
  local report=$work/time.txt status=0 start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
  end=$(date +%s%N)
  awk -v ns="$((end - start))" -v status="$status" '
    /Maximum resident set size/ { kb = $NF }
    END { printf "%.4f %d %d\n", ns / 1e9, kb, status }' "$report"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-32s %9s %9s %9s %7s %9s %9s %7s %8s  %s\n' case input_MB ours_s gcc_s time_x ours_MB gcc_MB mem_x ours_B/B exit
echo "load before: $(uptime)"

# Compares one case: label, input file of ours, command of ours, C file for gcc.
compare() {
  local label=$1 input=$2 twin=$3 count=$4
  shift 4
  local ours_t=() ours_m=() gcc_t=() gcc_m=() status=0 line
  for ((run = 0; run < count; ++run)); do
    read -r t m status < <(measure "$@")
    ours_t+=("$t"); ours_m+=("$m")
    read -r t m _ < <(measure gcc -fsyntax-only "$twin")
    gcc_t+=("$t"); gcc_m+=("$m")
  done
  local ot om gt gm size
  ot=$(printf '%s\n' "${ours_t[@]}" | median); om=$(printf '%s\n' "${ours_m[@]}" | median)
  gt=$(printf '%s\n' "${gcc_t[@]}" | median); gm=$(printf '%s\n' "${gcc_m[@]}" | median)
  size=$(stat -c %s "$input")
  awk -v l="$label" -v s="$size" -v ot="$ot" -v om="$om" -v gt="$gt" -v gm="$gm" -v st="$status" 'BEGIN {
    printf "%-32s %9.2f %9.4f %9.4f %7.2f %9.1f %9.1f %7.2f %8.1f  %d\n", l, s / 1048576, ot, gt,
      (gt > 0 ? ot / gt : 0), om / 1024, gm / 1024, (gm > 0 ? om / gm : 0), om * 1024 / s, st }'
}

for n in $chains; do
  generate_program "$work/p$n" "$n" 0
  count=$runs; [ "$n" -lt 50000 ] || count=1
  compare "$n chains" "$work/p$n.twc" "$work/p$n.c" "$count" "$stvcc" "$work/p$n.twc" -o "$work/p$n.bin"
done
for n in $long; do
  generate_program "$work/l$n" 1 "$n"
  count=$runs; [ "$n" -lt 50000 ] || count=1
  compare "one chain of $n statements" "$work/l$n.twc" "$work/l$n.c" "$count" "$stvcc" "$work/l$n.twc" -o "$work/l$n.bin"
done
generate_script "$work/s$script_lines" "$script_lines"
compare "script of $(wc -l <"$work/s$script_lines.p") lines" "$work/s$script_lines.p" "$work/s$script_lines.c" "$runs" \
  "$pawn" "$work/s$script_lines.p"

echo "load after: $(uptime)"
echo "time_x and mem_x: ours / gcc; ours_B/B: peak bytes of memory per byte of input; exit: our last status"
