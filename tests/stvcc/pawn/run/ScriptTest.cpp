// Small scripts compiled and run: what they print is what the language says they compute,
// at -O0 and -O3, each without and with debug information.
#include <gtest/gtest.h>

#include "tests/stvcc/pawn/run/ScriptRun.h"

namespace {

using pawnrun::Script;

// Runs a table of small scripts in the abstract machine and compares what they print with fixed
// text. A row holds a test name, a script with its own main and the expected output, and the
// parameterised test turns it into a test case of its own. That test passes its row to
// expectOutput, which compiles and runs the script afresh for each set of options. Runs share
// nothing, since each has its own directory, image and machine, so a script can rely on its
// globals starting from their initial values.
const Script kScripts[] = {
    {"FlooredDivisionAndRemainder", R"(main() {
    new a = 7, b = -2, c = -7, d = 2;
    printi(a / b);
    printi(a % b);
    printi(c / d);
    printi(c % d);
    printi(c / b);
    printi(c % b);
    printi(-7 / 2);
    printi(-7 % 2);
    printi(7 % -2);
})",
     "-4\n-1\n-4\n1\n3\n-1\n-4\n1\n-1\n"},

    {"ArithmeticShiftsAndBits", R"(main() {
    new a = 7, c = -7, s = 3;
    printi(a * c);
    printi(a - c + 2);
    printi(-a);
    printi(a << s);
    printi(c >> 1);
    printi(c >>> 28);
    printi(c & 0xFF);
    printi(a | 8);
    printi(a ^ 5);
    printi(~a);
    printi(!a);
    printi(!!c);
})",
     "-49\n16\n-7\n56\n-4\n15\n249\n15\n2\n-8\n0\n1\n"},

    {"CompoundAssignmentAndIncrements", R"(main() {
    new a = 7;
    a += 3;
    a *= 2;
    a /= 3;
    printi(a);
    a %= 4;
    a <<= 2;
    a >>= 1;
    a -= 1;
    printi(a);
    a |= 16;
    a &= 0x17;
    a ^= 1;
    a >>>= 1;
    printi(a);
    new x = 5;
    printi(x++);
    printi(x);
    printi(++x);
    printi(x--);
    printi(--x);
    new v[3] = [1, 2, 3];
    new i = 1;
    v[i] += 40;
    v[i]++;
    printi(v[1]);
    printi(v[i]--);
    printi(v[1]);
})",
     "6\n3\n9\n5\n6\n7\n7\n5\n43\n43\n42\n"},

    {"RelationalChains", R"(main() {
    new a = 1, b = 2, c = 3;
    printi(a < b < c);
    printi(a < c < b);
    printi(c > b > a);
    printi(a <= a < b);
    printi(b >= c > a);
    printi(a < b < c < 4);
    printi(a == 1);
    printi(a != b);
    printi(-1 < a);
    if (a < b < c)
        printi(10);
    else
        printi(11);
    printi(1 < 2 < 3);
    printi(3 < 2 < 1);
})",
     "1\n0\n1\n1\n0\n1\n1\n1\n1\n10\n1\n0\n"},

    {"ShortCircuits", R"(new calls;
touch(v) {
    calls++;
    return v;
}
main() {
    printi(touch(0) && touch(1));
    printi(calls);
    printi(touch(1) || touch(0));
    printi(calls);
    printi(touch(1) && touch(2) && touch(0));
    printi(calls);
    printi(touch(0) || touch(0) || touch(3));
    printi(calls);
    new x = 5;
    printi(x > 3 && x < 10);
    printi(x < 3 || x == 5);
    printi(!(x > 3) ? 100 : 200);
    printi(x > 3 ? x * 2 : x);
})",
     "0\n1\n1\n2\n0\n5\n1\n8\n1\n1\n200\n10\n"},

    {"LoopsWithBreakAndContinue", R"(main() {
    new sum = 0;
    for (new i = 0; i < 10; i++) {
        if (i == 7)
            break;
        if (i % 2)
            continue;
        sum += i;
    }
    printi(sum);
    new n = 0;
    while (n < 100) {
        n += 7;
        if (n > 30)
            break;
    }
    printi(n);
    new k = 10, steps = 0;
    do {
        k -= 3;
        steps++;
        if (k == 4)
            continue;
    } while (k > 0);
    printi(k);
    printi(steps);
    new count = 0;
    for (new i = 0; i < 4; i++)
        for (new j = 0; j < 4; j++) {
            new inner = j;
            if (inner > i)
                break;
            count++;
        }
    printi(count);
})",
     "12\n35\n-2\n4\n10\n"},

    {"SwitchWithRanges", R"(classify(v) {
    switch (v) {
        case 0:
            return 100;
        case 1, 2:
            return 200;
        case 3 .. 5:
            return 300;
        case -3 .. -1:
            return 400;
        default:
            return 500;
    }
}
main() {
    for (new v = -4; v <= 7; v++)
        printi(classify(v));
    new s = 0;
    for (new i = 0; i < 6; i++) {
        switch (i) {
            case 0, 5: s += 1;
            case 1 .. 3: s += 10;
            default: s += 100;
        }
    }
    printi(s);
})",
     "500\n400\n400\n400\n100\n200\n200\n300\n300\n300\n500\n500\n132\n"},

    {"ArraysWithProgressiveInitialisers", R"(new g[5] = [1, 2, ...];
new h[6] = [10, 7, ...];
new z[4] = [9, ...];
new m[2][3] = [[1, 2, 3], [4, 5, 6]];
new c[2][2][3] = [[[1, ...], [2, 4, ...]], [[3, 2, ...], [0, ...]]];
main() {
    for (new i = 0; i < sizeof g; i++)
        printi(g[i]);
    printi(h[5]);
    printi(z[3]);
    printi(m[1][2]);
    printi(sizeof m);
    printi(sizeof m[]);
    printi(c[0][1][2]);
    printi(c[1][0][2]);
    printi(c[1][1][1]);
    new local[8] = [3, 6, ...];
    printi(local[7]);
    new same[5] = [7, ...];
    printi(same[4]);
    new sum = 0;
    for (new i = 0; i < 2; i++)
        for (new j = 0; j < 3; j++)
            sum += m[i][j] * (i + 1);
    printi(sum);
    new idx = 1;
    m[idx][idx] = 50;
    printi(m[1][1]);
    c[idx][idx][idx] = 77;
    printi(c[1][1][1]);
    new grid[3][4];
    grid[2][3] = 9;
    printi(grid[2][3] + grid[0][0]);
})",
     "1\n2\n3\n4\n5\n-5\n9\n6\n2\n3\n6\n1\n0\n24\n7\n36\n50\n77\n9\n"},

    {"PackedAndUnpackedStrings", R"(main() {
    new u[] = ''hello'';
    prints(u);
    printi(sizeof u);
    new p{} = "hello";
    prints(p);
    printc(p{1});
    printc(u[4]);
    p{0} = 'J';
    prints(p);
    u[0] = 'y';
    prints(u);
    new n = 0;
    while (p{n})
        n++;
    printi(n);
    new e[] = ''a\tb\x41;c'';
    printi(e[1]);
    printi(e[3]);
    prints(e);
    prints("literal");
    prints(''unpacked literal'');
    new long{} = "abcdefghij";
    printc(long{9});
    new i = 5;
    printc(long{i});
})",
     "hello\n6\nhello\ne\no\nJello\nyello\n5\n9\n65\na\tbAc\nliteral\nunpacked literal\nj\nf\n"},

    {"DefaultNamedAndReferenceArguments", R"(sum3(a, b = 10, c = 100) {
    return a + b + c;
}
swap(&x, &y) {
    new t = x;
    x = y;
    y = t;
}
area(w, h = 2, &out = 0) {
    out = w * h;
    return out;
}
fillarr(arr[], n, value = 7) {
    for (new i = 0; i < n; i++)
        arr[i] = value;
}
count(const a[], n = sizeof a) {
    return n;
}
main() {
    printi(sum3(1));
    printi(sum3(1, 2));
    printi(sum3(1, _, 3));
    printi(sum3(.c = 5, .a = 1));
    printi(sum3(.b = 0, .a = 2, .c = 0));
    new x = 1, y = 2;
    swap(x, y);
    printi(x);
    printi(y);
    new r;
    printi(area(3, .out = r));
    printi(r);
    printi(area(4));
    new a[5];
    fillarr(a, 5);
    printi(a[4]);
    fillarr(a, 2, 3);
    printi(a[0] + a[4]);
    swap(a[0], a[4]);
    printi(a[0]);
    printi(count(a));
})",
     "111\n103\n14\n16\n2\n2\n1\n6\n6\n8\n7\n10\n7\n5\n"},

    {"ArrayResults", R"(make(n) {
    new r[4];
    for (new i = 0; i < 4; i++)
        r[i] = n * i;
    return r;
}
word() {
    new w[6] = ''abcde'';
    return w;
}
main() {
    new v[4];
    v = make(3);
    printi(v[3]);
    v = make(-1);
    printi(v[2]);
    new w[6];
    w = word();
    prints(w);
    prints(word());
})",
     "9\n-2\nabcde\nabcde\n"},

    {"Recursion", R"(fact(n) {
    return n <= 1 ? 1 : n * fact(n - 1);
}
fib(n) {
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}
hanoi(n, from, to, via, &moves) {
    if (n == 0)
        return;
    hanoi(n - 1, from, via, to, moves);
    moves++;
    hanoi(n - 1, via, to, from, moves);
}
main() {
    printi(fact(10));
    printi(fib(15));
    new moves = 0;
    hanoi(6, 1, 3, 2, moves);
    printi(moves);
})",
     "3628800\n610\n63\n"},

    {"UserDefinedOperators", R"(Money:operator+(Money:a, Money:b) {
    return Money:(_:a + _:b + 1);
}
Money:operator*(Money:a, b) {
    return Money:(_:a * b * 10);
}
bool:operator==(Money:a, Money:b) {
    return _:a % 100 == _:b % 100;
}
Money:operator-(Money:a) {
    return Money:(1000 - _:a);
}
Money:operator++(Money:a) {
    return Money:(_:a + 5);
}
main() {
    new Money:x = Money:10, Money:y = Money:20;
    printi(_:(x + y));
    printi(_:(x * 3));
    printi(_:(3 * x));
    printi(x == Money:110);
    printi(x == y);
    printi(_:(-x));
    x++;
    printi(_:x);
    x += y;
    printi(_:x);
    new Money:arr[2] = [Money:1, Money:2];
    arr[1]++;
    printi(_:arr[1]);
})",
     "31\n300\n300\n1\n0\n990\n15\n36\n7\n"},

    {"StatesWithEntryAndExitFunctions", R"(main() {
    state idle;
    tick();
    state busy;
    tick();
    printi(other());
    state idle;
    tick();
    printi(other());
}
tick() <idle> {
    printi(1);
}
tick() <busy> {
    printi(2);
}
entry() <busy> {
    printi(80);
}
entry() <idle> {
    printi(70);
}
exit() <idle> {
    printi(90);
}
other() <busy> {
    return 5;
}
other() <> {
    return 6;
})",
     "70\n1\n90\n80\n2\n5\n70\n1\n6\n"},

    {"StaticLocalsAndGlobals", R"(new total = 100;
counter() {
    static n = 0;
    n++;
    total += n;
    return n;
}
main() {
    counter();
    counter();
    printi(counter());
    printi(total);
})",
     "3\n106\n"},

    // Zero runs are filled into the image in one go: the data after each run must land where it
    // belongs, and the zeroed cells must be the program's own to write.
    {"ZeroFilledArraysReadZeroAndKeepWhatIsWritten", R"(new g[100000];
new after[3] = [7, 8, 9];
main() {
    static s[200000];
    static t[70000] = [1, 2, 3];
    printi(g[0] + g[99999] + s[0] + s[199999] + t[3] + t[69999]);
    printi(after[0] * 100 + after[1] * 10 + after[2]);
    printi(t[0] * 100 + t[1] * 10 + t[2]);
    g[99999] = 5;
    s[199999] = 6;
    t[69999] = 7;
    printi(g[99999] * 100 + s[199999] * 10 + t[69999]);
    printi(g[99998] + s[199998] + t[69998] + after[0]);
})",
     "0\n789\n123\n567\n7\n"},
};

// The parameter is a whole Script row, which holds only pointers to string literals, so copying it
// into the test framework is cheap and leaves nothing to free. When a test fails, the framework
// prints the parameter through the PrintTo overload beside Script, which it finds by the
// argument's namespace; a row is thus shown by its name and not as raw bytes.
class ScriptTest : public ::testing::TestWithParam<Script> {};

// The text compared comes from ScriptResult::text, which puts the compiler's messages, or the
// description of a run that did not return, where the plain output would be. A script that does
// not compile or is stopped part way therefore fails with its reason in the report. The comparison
// is exact, down to the newline that ends the last line, so a new row needs one "\n" for each
// print call.
TEST_P(ScriptTest, PrintsWhatTheLanguageSays) {
    // The four builds are -O0 and -O3, each with -d0 and -d2, so a result that depends on the
    // optimiser or on debug information shows up as a mismatch in some of them only. The check is
    // an EXPECT: the remaining builds still run after a mismatch, and the failing one is named by
    // its options, for example "-O3 -d2".
    pawnrun::expectOutput(GetParam(), pawnrun::standardBuilds());
}

// scriptName makes the row's name part of the test's name, as in
// Table/ScriptTest.PrintsWhatTheLanguageSays/Recursion, which lets a filter pick out one script.
// GoogleTest accepts only letters, digits and underscores there and wants the names unique, so a
// new row must keep to both.
INSTANTIATE_TEST_SUITE_P(Table, ScriptTest, ::testing::ValuesIn(kScripts), pawnrun::scriptName);

}  // namespace
