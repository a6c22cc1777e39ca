#!/usr/bin/env bash
# stvcc beside `gcc -fsyntax-only` on generated programs and their C twins (one C function per
# chain, one statement per step), and the embedded script compiler beside gcc on a Pawn script
# and its C twin, alone and imported by a program. Each pair runs alternately (ours, then gcc);
# the table gives medians of wall time and peak memory (from /usr/bin/time -v), the median ratio
# of the pairs with their range, and our peak memory per byte of input.
#
#   scripts/build.sh bench && bench/compare.sh [options]
#     --runs N          runs per case (default 5; cases of 50,000 chains or more run 3 times)
#     --chains "A B"    program sizes in chains, for both shapes (default "1000 10000 50000")
#     --shapes "A B"    program shapes: "short" (18 short steps a chain) and "long" (18 steps with
#                       longer expressions, texts and names) (default both)
#     --long "A B"      one chain of this many statements (default "10000 60000")
#     --script-lines N  length of the Pawn script (default 5000)
#     --build DIR       build tree holding stvcc and stvcc_pawn_compile_file (default build/bench)
#     --keep DIR        keep the generated inputs in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
chains="1000 10000 50000"
shapes="short long"
long="10000 60000"
script_lines=5000
build=build/bench
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --chains) chains=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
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

# Writes <name>.twc and <name>.c: `chains` chains of 18 steps each in the given shape, or one
# chain of `statements` steps.
generate_program() {
  python3 - "$@" <<'PY'
import re, sys
name, shape, chains, statements = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
twc = ['program "compare"', 'const limit = 100', '']
c = ['int limit = 100;', 'void send_answer(const char *text, int value);',
     'void diag(const char *text, ...);', 'void delay_ms(int ms);',
     'void set_output(int output, int value);', '']
# The device tables hold 16,384 globals and constants, so large programs share them.
shared = min(chains, 4096)
names = ['v{}'] if shape == 'short' else ['sensor_reading_value_{}', 'secondary_counter_value_{}']
for pattern in names:
    for i in range(shared):
        twc.append(f'int {pattern.format(i)} = {i % 1000}')
        c.append(f'int {pattern.format(i)} = {i % 1000};')
twc.append('')
c.append('')
# Steps are written in TWC; the C twin of a line follows from it.
def to_c(line):
    indent, text = line[:len(line) - len(line.lstrip())], line.strip()
    if text in ('}', '} else {'):
        return line
    if text.startswith('if ') and text.endswith(' {'):
        return f'{indent}if ({text[3:-2]}) {{'
    m = re.fullmatch(r'setOutput\(output: (\d+), value: (\d+)\)', text)
    if m:
        return f'{indent}set_output({m[1]}, {m[2]});'
    return indent + text.replace('delay(', 'delay_ms(') + ';'
def short_body(i, v):
    return [f'  {v} = {v} + {i % 97}', f'  {v} = {v} * 3', f'  if {v} > limit {{',
            f'    send_answer("high", {v})', '    setOutput(output: 1, value: 1)', '  } else {',
            '    delay(1000)', '    setOutput(output: 1, value: 0)', '  }', f'  {v} = {v} - 7',
            f'  if {v} < 10 {{', f'    diag("low", {v})', f'    {v} = {v} + 100', '  }',
            f'  {v} = {v} / 2', f'  send_answer("value", {v})', f'  {v} = {v} + 1',
            f'  diag("done", {v})']
# The same steps with long names, longer texts and more arguments. The texts repeat every 1,000
# chains: each distinct one takes a cell of the device's constant table.
def long_body(i, v, w):
    n = i % 1000
    return [f'  {v} = {v} + {i % 97}', f'  {w} = {v} * 3', f'  if {v} > limit {{',
            f'    send_answer("reading above the limit in chain {n}", {v})', '    setOutput(output: 1, value: 1)',
            '  } else {', '    delay(1000)', '    setOutput(output: 2, value: 0)', '  }', f'  {v} = {w} - 7',
            f'  if {v} < 10 {{', f'    diag("reading below ten in chain {n}", {v}, {w})', f'    {v} = {v} + 100', '  }',
            f'  {v} = {v} / 2', f'  send_answer("value after halving in chain {n}", {v})', f'  {w} = {w} + 1',
            f'  diag("chain {n} is done with its reading", {v}, {w})']
if statements == 0:
    for i in range(chains):
        if shape == 'short':
            t = short_body(i, f'v{i % shared}')
        else:
            t = long_body(i, names[0].format(i % shared), names[1].format(i % shared))
        twc += [f'chain c{i} on incoming_command("cmd{i % shared}") {{'] + t + ['}', '']
        c += [f'void c{i}(void) {{'] + [to_c(line) for line in t] + ['}', '']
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

# Writes <name>.p and <name>.c: a Pawn script of about `lines` lines and its C twin. With
# "imported", also <name>.twc, a program that imports the script (its natives then come from
# <name>.natives.json, not from the script), and <name>.twc.c, the twin of both.
generate_script() {
  python3 - "$@" <<'PY'
import json, sys
name, lines, imported = sys.argv[1], int(sys.argv[2]), sys.argv[3] == 'imported'
natives = ['native Report(channel, value);', 'native ReadSensor(channel);']
p = ([] if imported else natives) + ['', 'new total;', '']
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
if imported:
    base = name.rsplit('/', 1)[-1]
    open(name + '.twc', 'w').write('\n'.join([
        'program "compare"', f'import "{base}.p" as work', 'int count = 0', '',
        'chain run on incoming_command("run") {', '  count = count + 1', '  script(work)', '}', '']))
    open(name + '.natives.json', 'w').write(json.dumps({'natives': [
        {'id': 1, 'name': 'Report', 'params': ['channel', 'value']},
        {'id': 2, 'name': 'ReadSensor', 'params': ['channel']}]}))
    c[1:1] = ['void run_script(void);']
    c += ['int count = 0;', 'void run(void) {', '  count = count + 1;', '  run_script();', '}']
    open(name + '.twc.c', 'w').write('\n'.join(c) + '\n')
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

printf '%-34s %8s %8s %8s %6s %-13s %8s %8s %6s %7s  %s\n' case input_MB ours_s gcc_s time_x range ours_MB \
  gcc_MB mem_x ours_B/B exit
echo "load before: $(uptime)"

# Compares one case: label, our input files (their sizes add up), C file for gcc, runs, our command.
compare() {
  local label=$1 inputs=$2 twin=$3 count=$4
  shift 4
  local ours_t=() ours_m=() gcc_t=() gcc_m=() ratios=() status=0 t m gt gm
  for ((run = 0; run < count; ++run)); do
    read -r t m status < <(measure "$@")
    ours_t+=("$t"); ours_m+=("$m")
    read -r gt gm _ < <(measure gcc -fsyntax-only "$twin")
    gcc_t+=("$gt"); gcc_m+=("$gm")
    ratios+=("$(awk -v a="$t" -v b="$gt" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
  done
  local ot om gtm gmm rt lo hi size
  ot=$(printf '%s\n' "${ours_t[@]}" | median); om=$(printf '%s\n' "${ours_m[@]}" | median)
  gtm=$(printf '%s\n' "${gcc_t[@]}" | median); gmm=$(printf '%s\n' "${gcc_m[@]}" | median)
  rt=$(printf '%s\n' "${ratios[@]}" | median)
  lo=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n1); hi=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n1)
  # shellcheck disable=SC2086 # the input list is split on purpose
  size=$(cat $inputs | wc -c)
  awk -v l="$label" -v s="$size" -v ot="$ot" -v om="$om" -v gt="$gtm" -v gm="$gmm" -v rt="$rt" -v lo="$lo" \
      -v hi="$hi" -v st="$status" 'BEGIN {
    printf "%-34s %8.2f %8.4f %8.4f %6.2f [%.2f..%.2f] %8.1f %8.1f %6.2f %7.1f  %d\n", l, s / 1048576, ot, gt, rt,
      lo, hi, om / 1024, gm / 1024, (gm > 0 ? om / gm : 0), om * 1024 / s, st }'
}

for shape in $shapes; do
  for n in $chains; do
    generate_program "$work/$shape$n" "$shape" "$n" 0
    count=$runs; [ "$n" -lt 50000 ] || count=$(( runs < 3 ? runs : 3 ))
    compare "$n chains, $shape steps" "$work/$shape$n.twc" "$work/$shape$n.c" "$count" \
      "$stvcc" "$work/$shape$n.twc" -o "$work/$shape$n.bin"
  done
done
for n in $long; do
  generate_program "$work/l$n" short 1 "$n"
  compare "one chain of $n statements" "$work/l$n.twc" "$work/l$n.c" "$runs" "$stvcc" "$work/l$n.twc" -o "$work/l$n.bin"
done
s=$work/s$script_lines
generate_script "$s" "$script_lines" alone
compare "script of $(wc -l <"$s.p") lines" "$s.p" "$s.c" "$runs" "$pawn" "$s.p"
i=$work/i$script_lines
generate_script "$i" "$script_lines" imported
compare "program importing that script" "$i.twc $i.p" "$i.twc.c" "$runs" \
  "$stvcc" --pawn-natives "$i.natives.json" "$i.twc" -o "$i.bin"

echo "load after: $(uptime)"
echo "time_x: median of ours / gcc over the pairs, range: their smallest and largest; mem_x: ours / gcc;"
echo "ours_B/B: peak bytes of memory per byte of input; exit: our last status"
