// The one message routine of the core, its position state and warning switches.
#include "stvcc/pawn/sc.h"

#include <cstring>
#include <new>

// Filters, formats and delivers numbered diagnostics, and keeps the mask that silences warnings. A
// call to the report routine passes the status and mask tests, is counted, has its packed text
// expanded and its line range settled, then goes to the file named by errfname or to the host's
// pc_error. Line and file overrides set through errorset are spent by the next report. Fatal
// numbers, the 26th error and a nonzero host answer leave by throwing pc_exit, so shared state
// must be consistent before reporting.
int errnum = 0;
int warnnum = 0;
char errflag = 0;
int errstart = -1;
int errline = -1;
int errfile = -1;
// The head node holds the mask in force; saved masks hang from its next pointer. Six bytes give 48
// bits, for warnings 200 to 247.
warnstack_t warndisable = {nullptr, {0, 0, 0, 0, 0, 0}};
char errfname[256] = "";

namespace {

// Place of the previously reported message and the errors counted there; a
// compilation starts afresh (see error_reset_place), so counts never carry over.
int lastline = 0;
short lastfile = -1;
int errorcount = 0;

const char* message_class(int number) {
    if (number < 100)
        return "error";
    if (number < 200)
        return "fatal error";
    return "warning";
}

// Each class has its own table, counted from its base: 213 reads warnmsg[13]. A number past the
// end of its table gives null, and the message then goes out without text.
const unsigned char* message_text(int number) {
    if (number >= 0 && number < 100)
        return number < errmsg_count ? errmsg[number] : nullptr;
    if (number < 200)
        return number - 100 < fatalmsg_count ? fatalmsg[number - 100] : nullptr;
    return number - 200 < warnmsg_count ? warnmsg[number - 200] : nullptr;
}

// pc_error takes a va_list, so this variadic wrapper exists to make one for messages that have no
// arguments.
int host_message(int number, const char* text, const char* file, int first, int last, ...) {
    va_list args;
    va_start(args, last);
    int result = pc_error(number, text, file, first, last, args);
    va_end(args);
    return result;
}

const char* message_file() {
    if (errfile >= 0) {
        const char* name = get_inputfile(errfile);
        return name != nullptr ? name : "(none)";
    }
    if (inpfname != nullptr && inpfname[0] != '\0')
        return inpfname;
    const char* first = get_sourcefile(0);
    if (first != nullptr && first[0] != '\0')
        return first;
    return "(none)";
}

// Clearing outf keeps a later abort from closing the same handle twice.
void close_asm_discarding() {
    if (outf != nullptr) {
        pc_closeasm(outf, 1);
        outf = nullptr;
    }
}

}  // namespace

void error_reset_place() {
    lastline = 0;
    lastfile = -1;
    errorcount = 0;
}

int error(std::int64_t packed, ...) {
    const int number = static_cast<int>(static_cast<std::uint32_t>(packed));
    const int notice = static_cast<int>(packed >> 32);
    const bool fatal = number >= 100 && number < 200;

    // Ordinary messages need sc_status 2 and a clear errflag, so one error silences what follows
    // until errorset(0) clears the flag. Fatal ones pass regardless.
    if (!fatal && (sc_status != 2 || errflag))
        return 0;
    if (number >= 200) {
        int bit = number - 200;
        if (bit < 48 && (warndisable.disable[bit / 8] & (1u << (bit % 8))) != 0) {
            errline = -1;
            errfile = -1;
            return 0;
        }
    }
    if (number < 100) {
        errflag = 1;
        errnum++;
    } else if (fatal) {
        errnum++;
    } else {
        warnnum++;
    }

    char text[sERRMSG_ROOM];
    text[0] = '\0';
    if (const unsigned char* packed_text = message_text(number); packed_text != nullptr)
        strexpand(text, packed_text, sERRMSG_ROOM - 1, errstr_table);
    if (notice > 0 && notice < noticemsg_count) {
        std::size_t used = std::strlen(text);
        // More than three free bytes leave room for the separator and at least one character of
        // the notice.
        if (sERRMSG_ROOM - 1 - static_cast<int>(used) > 3) {
            std::strcat(text, "; ");
            used += 2;
            strexpand(text + used, noticemsg[notice], sERRMSG_ROOM - 1 - static_cast<int>(used), errstr_table);
        }
    }
    // Both expansions stop one byte short of the buffer's end, which is the byte this newline
    // needs.
    std::strcat(text, "\n");

    int last;
    // An explicit line collapses the range to that line. Otherwise the range ends at the current
    // line, and a start beyond it is pulled back.
    if (errline > 0) {
        last = errline;
        errstart = errline;
    } else {
        last = pc_curline;
        errline = last;
        if (errstart > last)
            errstart = last;
    }
    const char* file = message_file();

    va_list args;
    va_start(args, packed);
    if (errfname[0] != '\0') {
        if (FILE* fp = std::fopen(errfname, "a"); fp != nullptr) {
            if (errstart < 0 || errstart == last)
                std::fprintf(fp, "%s(%d) : %s %03d: ", file, last, message_class(number), number);
            else
                std::fprintf(fp, "%s(%d -- %d) : %s %03d: ", file, errstart, last, message_class(number), number);
            std::vfprintf(fp, text, args);
            std::fclose(fp);
        }
    } else {
        int first = errstart == last ? -1 : errstart;
        if (pc_error(number, text, file, first, last, args) != 0) {
            va_end(args);
            close_asm_discarding();
            throw pc_exit{3};
        }
    }
    va_end(args);

    if (fatal || errnum >= 26) {
        if (errfname[0] == '\0')
            host_message(0, "\nCompilation aborted.", nullptr, 0, 0);
        close_asm_discarding();
        throw pc_exit{2};
    }

    errline = -1;
    errfile = -1;
    bool sameplace = lastfile == fcurrent &&
                     (errstart < 0 ? lastline == pc_curline : (lastline >= errstart && lastline <= pc_curline));
    if (!sameplace)
        errorcount = 0;
    lastline = pc_curline;
    lastfile = fcurrent;
    if (number < 200)
        errorcount++;
    if (errorcount >= 3)
        error(107);
    return 0;
}

void errorset(int code, int line) {
    switch (code) {
    case 0:
        errflag = 0;
        break;
    case 1:
        errflag = 1;
        break;
    case 2:
        errstart = pc_curline;
        break;
    case 3:
        errstart = -1;
        errline = -1;
        errfile = -1;
        break;
    case 4:
        errstart = -1;
        errline = line;
        break;
    case 5:
        errfile = line;
        break;
    default:
        break;
    }
}

// Mode 0 silences, 1 enables and 2 toggles. Warning 213 is bit 13, so byte 1 with mask 0x20. The
// upper limit 240 stays inside the six mask bytes.
int pc_enablewarning(int number, int mode) {
    if (number < 200 || number > 240)
        return 0;
    int bit = number - 200;
    unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    unsigned char& byte = warndisable.disable[bit / 8];
    switch (mode) {
    case 0:
        byte |= mask;
        break;
    case 1:
        byte &= static_cast<unsigned char>(~mask);
        break;
    case 2:
        byte ^= mask;
        break;
    default:
        break;
    }
    return 1;
}

// Saves a copy below the head; the mask in force stays as it is until changed, and popwarnings
// brings the copy back.
void pushwarnings(void) {
    auto* saved = new (std::nothrow) warnstack_t;
    if (saved == nullptr) {
        error(103);
        return;
    }
    std::memcpy(saved->disable, warndisable.disable, sizeof saved->disable);
    saved->next = warndisable.next;
    warndisable.next = saved;
}

void popwarnings(void) {
    warnstack_t* saved = warndisable.next;
    if (saved == nullptr) {
        error(97);
        return;
    }
    std::memcpy(warndisable.disable, saved->disable, sizeof saved->disable);
    warndisable.next = saved->next;
    delete saved;
}

static void free_warningstack() {
    while (warndisable.next != nullptr) {
        warnstack_t* saved = warndisable.next;
        warndisable.next = saved->next;
        delete saved;
    }
}

void clear_warningstack(void) {
    if (warndisable.next != nullptr) {
        // Free first: error 96 may leave through the fatal path.
        free_warningstack();
        error(96);
    }
    std::memset(warndisable.disable, 0, sizeof warndisable.disable);
}

void error_reset_warnings() {
    free_warningstack();
    std::memset(warndisable.disable, 0, sizeof warndisable.disable);
}

// Bytes from 0x80 up stand for a pair of bytes, which may themselves be pairs. The result is the
// full expanded length including the terminator, even when maxlen cut the output, so it can be
// used to size a buffer.
int strexpand(char* dest, const unsigned char* source, int maxlen, const unsigned char pairtable[128][2]) {
    unsigned char stack[16];
    int top = 0;
    int length = 1;
    while (true) {
        unsigned char c;
        if (top > 0) {
            c = stack[--top];
        } else {
            c = *source;
            if (c == 0)
                break;
            ++source;
        }
        if (c >= 0x80) {
            if (top + 2 > static_cast<int>(sizeof stack))
                continue;   // the stored data never nests this deep
            // The second half goes on first so that the first half is popped, and written, first.
            stack[top++] = pairtable[c - 0x80][1];
            stack[top++] = pairtable[c - 0x80][0];
            continue;
        }
        ++length;
        if (maxlen >= 2) {
            *dest++ = static_cast<char>(c);
            --maxlen;
        }
    }
    if (maxlen >= 1)
        *dest = '\0';
    return length;
}
