// The usage text of the compiler core.
#include "stvcc/pawn/sc.h"

// Ends the run by throwing pc_exit with code 3, after printing the command-line help if no error
// file is set. It never returns to its caller, so whatever catches pc_exit takes over from there.
void about() {
    // With an error file named the compile is meant to be quiet, so the text is skipped but the
    // exit still happens.
    if (errfname[0] == '\0') {
        pc_printf("Usage:   scriptcc <filename> [filename...] [options]\n\n");
        pc_printf("Options:\n");
        pc_printf("         -A<num>  alignment in bytes of the data segment and the stack\n");
        pc_printf("         -a       output assembler code\n");
        // pc_cellsize counts bytes while the option takes bits, so 4 bytes are shown as 32.
        pc_printf("         -C<num>  cell size in bits (default=-C%d)\n", 8 * pc_cellsize);
        pc_printf("         -c<name> codepage name or number; e.g. 1252 for Windows Latin-1\n");
        // The defaults shown here and below are read from the live settings, so options already
        // applied before this call change what is printed.
        pc_printf("         -d<num>  debugging level (default=-d%d)\n", sc_debug);
        pc_printf("             0    no symbolic information, no run-time checks\n");
        pc_printf("             1    run-time checks, no symbolic information\n");
        pc_printf("             2    full debug information and dynamic checking\n");
        pc_printf("             3    same as -d2, but implies -O0\n");
        pc_printf("         -e<name> set name of error file (quiet compile)\n");
        pc_printf("         -i<name> path for include files\n");
        pc_printf("         -k<hex>  key for encrypted scripts\n");
        pc_printf("         -l       create list file (preprocess only)\n");
        pc_printf("         -o<name> set base name of (P-code) output file\n");
        pc_printf("         -O<num>  optimization level (default=-O%d)\n", pc_optimize);
        pc_printf("             0    no optimization\n");
        pc_printf("             1    core instruction set (JIT-compatible)\n");
        pc_printf("             2    supplemental instruction set\n");
        pc_printf("             3    full instruction set (packed opcodes)\n");
        pc_printf("         -p<name> set name of the \"prefix\" file\n");
        pc_printf("         -r[name] write cross reference report to console or to specified file\n");
        // The cast makes the argument match %d, whatever integer type the setting has.
        pc_printf("         -S<num>  stack/heap size in cells (default=%d)\n", static_cast<int>(pc_stksize));
        pc_printf("         -s<num>  skip lines from the input file\n");
        pc_printf("         -t<num>  TAB indent size (in character positions, default=%d)\n", pc_tabsize);
        pc_printf("         -T<name> set name of the configuration file to use\n");
        pc_printf("         -V<num>  generate overlay code and instructions; set buffer size\n");
        pc_printf("         -v<num>  verbosity level; 0=quiet, 1=normal, 2=verbose (default=%d)\n", verbosity);
        pc_printf("         -w<num>  disable a specific warning by its number\n");
        pc_printf("         -X<num>  abstract machine size limit in bytes\n");
        pc_printf("         -XD<num> abstract machine data/stack size limit in bytes\n");
        // Each doubled backslash in the source prints as one.
        pc_printf("         -\\       use '\\' for escape characters\n");
        pc_printf("         -^       use '^' for escape characters\n");
        // Shows '+' when semicolons are required, the same sign the user would type after the
        // option to get that setting.
        pc_printf("         -;[+/-]  require a semicolon to end each statement (default=%c)\n", sc_needsemicolon ? '+' : '-');
        // The sign is reversed compared with the semicolon option: optproccall means that
        // parentheses are optional, so a nonzero value shows '-'.
        pc_printf("         -([+/-]  require parantheses for function invocation (default=%c)\n", optproccall ? '-' : '+');
        pc_printf("         sym=val  define constant \"sym\" with value \"val\"\n");
        pc_printf("         sym=     define constant \"sym\" with value 0\n");
        pc_printf("\nOptions with a value may optionally separate the value from the option letter\n");
        pc_printf("with a colon (\":\") or an equal sign (\"=\"). That is, the options \"-d0\", \"-d=0\"\n");
        pc_printf("and \"-d:0\" are all equivalent.\n");
    }
    // Placed outside the condition so that the quiet and the printing path both leave with the
    // same code.
    throw pc_exit{3};
}
