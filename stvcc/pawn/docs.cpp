// Documentation comments: attaching them to declarations during the first pass, the
// XML report of option -r, and the run of the state-graph tool on that report.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "stvcc/pawn/sc.h"

// Collects documentation text while declarations are parsed and later writes it, with the global
// symbol table, as an XML report. Text moves from the docstring table to a symbol, or waits in
// pc_recentdoc until a later call gives it to a declaration or to pc_globaldoc. write_docreport()
// runs a ReportWriter over the finished symbol table, closes the file, and starts the graph tool
// only if some reported function has an automaton. The waiting and global texts are heap strings
// owned here, and docs_cleanup() returns them to their empty state.
char* pc_recentdoc;
char* pc_globaldoc;
// While nonzero, calls without a declaration leave the docstring table alone; the next call with a
// declaration clears it.
int pc_docstring_suspended;
// Becomes part of the stylesheet reference at the head of the report.
char sc_rootpath[256];

namespace {

// Runs a program with an empty environment and blocks until it ends. The path is used as given,
// without a PATH search. The result is a spawn or wait error number, or else the undecoded wait
// status, so it is not a plain exit code.
int spawnAndWait(const char* path, char* const argv[]) {
    char* const noenv[] = {nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path, nullptr, nullptr, argv, noenv);
    if (rc != 0) return rc;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so only other errors end the
        // loop.
        if (errno != EINTR) return errno;
    }
    return status;
}

// Appends `text` to an owned documentation text, after "<p/>" when it holds some.
void appendBlock(char** target, const char* text) {
    // The joined text is complete before the old one is freed, because it is built from that old
    // text.
    std::string joined = *target != nullptr ? std::string(*target) + "<p/>" + text : std::string(text);
    char* copy = duplicatestring(joined.c_str());
    if (copy == nullptr) return;   // out of memory: keep what was there
    std::free(*target);
    *target = copy;
}

// A piece starting with byte 0x01 ends one documentation block, so that one call to
// sc_attachdocumentation() takes no more than one block.
bool isSeparator(const char* piece) {
    return piece != nullptr && static_cast<unsigned char>(piece[0]) == 0x01;
}

}  // namespace

// posix_spawnl() starts programs through this pointer, so replacing it changes how they are run.
pc_spawner_t pc_spawner = spawnAndWait;

// The arguments must end with a null pointer. The array holds the path, up to nine arguments and
// the closing null; further arguments are dropped.
int posix_spawnl(const char* path, const char* arg, ...) {
    char* argv[11] = {};
    argv[0] = const_cast<char*>(path);
    int argc = 1;
    va_list args;
    va_start(args, arg);
    for (const char* next = arg; next != nullptr && argc < 10; next = va_arg(args, const char*))
        argv[argc++] = const_cast<char*>(next);
    va_end(args);
    argv[argc] = nullptr;
    return pc_spawner(path, argv);
}

// Called with a symbol at a declaration, or without one elsewhere. Waiting text is settled first:
// it goes to the symbol, or to the general text if there is none. Then the next block in the
// docstring table is joined and either attached directly or made the new waiting text.
void sc_attachdocumentation(symbol_t* sym, int declaration) {
    // Outside the pass that gathers documentation the table is emptied, so comments do not pile up
    // or get attached twice.
    if (!sc_makereport || sc_status != 1 || sc_parsenum != 0) {
        delete_docstringtable();
        return;
    }
    bool considered = declaration && sym != nullptr;
    if (pc_recentdoc != nullptr) {
        appendBlock(considered ? &sym->doc : &pc_globaldoc, pc_recentdoc);
        std::free(pc_recentdoc);
        pc_recentdoc = nullptr;
        // The symbol has received the waiting text, so the block now in the table is kept for a
        // later call instead of being added to this symbol too.
        considered = false;
    }
    if (declaration) pc_docstring_suspended = 0;
    else if (pc_docstring_suspended) return;

    std::string joined;
    int pieces = 0;
    for (const char* piece = get_docstring(0); piece != nullptr && !isSeparator(piece); piece = get_docstring(++pieces)) {
        // Pieces are joined with a space, except before one that opens with markup.
        if (!joined.empty() && piece[0] != '<') joined += ' ';
        joined += piece;
    }
    if (joined.empty()) {
        // An empty block still uses up its separator; otherwise the following call would stop at
        // the same place.
        if (isSeparator(get_docstring(0))) delete_docstring(0);
        return;
    }
    const char* first = get_docstring(0);
    std::string text = joined;
    if (considered && sym->doc != nullptr) {
        std::size_t oldlen = std::strlen(sym->doc);
        // When the old text ends with markup and the new one starts with it, they are joined
        // directly; otherwise a paragraph break goes between them.
        bool glue = oldlen > 0 && sym->doc[oldlen - 1] == '>' && (first[0] == '<' || isSeparator(first));
        text = std::string(sym->doc) + (glue ? "" : "<p/>") + joined;
    }
    char* copy = duplicatestring(text.c_str());
    if (copy == nullptr) return;
    // Pieces are deleted only once the copy exists, so a failed allocation leaves them in the
    // table. Index 0 is right throughout because the rest move up after a deletion.
    for (int i = 0; i < pieces; ++i) delete_docstring(0);
    if (isSeparator(get_docstring(0))) delete_docstring(0);
    if (considered) {
        std::free(sym->doc);
        sym->doc = copy;
    } else {
        std::free(pc_recentdoc);
        pc_recentdoc = copy;
    }
}

// Resetting the pointers makes repeated calls harmless, also after write_docreport() has already
// freed the general text.
void docs_cleanup(void) {
    std::free(pc_globaldoc);
    pc_globaldoc = nullptr;
    std::free(pc_recentdoc);
    pc_recentdoc = nullptr;
    pc_docstring_suspended = 0;
}

namespace {

// Writes one report to a file it does not own; the caller opens and closes it. Names pass through
// escape() in many places, but documentation text is written as it is because it may contain
// markup of its own.
class ReportWriter {
public:
    explicit ReportWriter(std::FILE* file) : file_(file) {}

    void put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), file_); }

    void run() {
        const char* source = get_sourcefile(0) != nullptr ? get_sourcefile(0) : "";
        const char* base = std::strrchr(source, '/');
        base = base != nullptr ? base + 1 : source;
        put("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        put(std::string("<?xml-stylesheet href=\"file:///") + sc_rootpath + "/xml/scriptdoc.xsl\" type=\"text/xsl\"?>\n");
        put(std::string("<doc source=\"") + source + "\">\n");
        put(std::string("\t<assembly>\n\t\t<name>") + base + "</name>\n\t</assembly>\n");
        if (pc_globaldoc != nullptr) {
            std::string general = pc_globaldoc;
            // Byte 0x01 is not a legal character in XML 1.0, so separators left inside the text
            // become spaces.
            for (char& c : general)
                if (static_cast<unsigned char>(c) == 0x01) c = ' ';
            put("\n\t<!-- general -->\n");
            put("\t<general>\n\t\t" + general + "\n\t</general>\n\n");
        }
        put("\t<members>\n");
        enumerations();
        constants();
        variables();
        bool stateful = functions();
        put("\n\t</members>\n");
        put("</doc>\n");
        stateful_ = stateful;
    }

    // Meaningful only after run(), which stores the result of functions() at its end.
    bool stateful() const { return stateful_; }

private:
    std::FILE* file_;
    bool stateful_ = false;

    // Builds a new string instead of replacing in place, so the ampersand of an entity just
    // written is not escaped again.
    static std::string escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out += c;
        }
        return out;
    }

    static std::string display(const symbol_t* sym) {
        char name[2 * sNAMEMAX + 16];
        // The result is copied into the returned string before the local buffer goes out of scope.
        return funcdisplayname(name, sym->name);
    }

    static std::string location(const symbol_t* sym, const char* indent) {
        const char* file = get_inputfile(sym->file);
        return std::string(indent) + "<location file=\"" + (file != nullptr ? file : "") + "\" line=\"" +
               std::to_string(sym->line) + "\"/>\n";
    }

    void referrers(const symbol_t* sym, const char* indent) {
        for (int i = 0; i < sym->referrer_count; ++i)
            if (sym->referrers[i] != nullptr)
                put(std::string(indent) + "<referrer name=\"" + escape(display(sym->referrers[i])) + "\"/>\n");
    }

    // A positive count is not enough, because slots in the referrer array can be null.
    static bool hasReferrer(const symbol_t* sym) {
        for (int i = 0; i < sym->referrer_count; ++i)
            if (sym->referrers[i] != nullptr) return true;
        return false;
    }

    static bool blank(char c) {
        return static_cast<signed char>(c) <= ' ';
    }

    // A member's documentation: a summary sentence and the rest, or markup written whole.
    void documentation(const char* doc) {
        if (doc == nullptr) return;
        while (*doc != '\0' && blank(*doc)) ++doc;
        if (*doc == '\0') return;
        if (*doc == '<') {
            put(std::string("\t\t\t") + doc + "\n");
            return;
        }
        // The summary runs through the first full stop, or up to the first markup. "Opens it.
        // Returns a handle." gives the summary "Opens it." and a separate line "Returns a handle."
        const char* end = doc;
        while (*end != '\0' && *end != '.' && *end != '<') ++end;
        if (*end == '.') ++end;
        put("\t\t\t<summary>" + std::string(doc, static_cast<std::size_t>(end - doc)) + "</summary>\n");
        while (*end != '\0' && blank(*end)) ++end;
        if (*end != '\0') put(std::string("\t\t\t") + end + "\n");
    }

    // Brackets of one array level: field names with their distances, or the length.
    static std::string brackets(const symbol_t* level) {
        if (level->dim_names != nullptr && level->dim_names->next != nullptr) {
            std::string out = "[";
            for (const constval_t* field = level->dim_names->next; field != nullptr; field = field->next) {
                if (field != level->dim_names->next) out += ", ";
                out += std::string(".") + field->name;
                // A field's size is the distance to the next field, and for the last one to the
                // end of the array. With x at 0, name at 1 and length 5 the result is "[.x,
                // .name[4]]"; a size of 1 is left out.
                cell next = field->next != nullptr ? field->next->value : level->dim_or_args;
                if (next - field->value > 1) out += "[" + std::to_string(next - field->value) + "]";
            }
            return out + "]";
        }
        return "[" + std::to_string(level->dim_or_args) + "]";
    }

    // Does the same for a parameter, with one list of names and one length per dimension. A length
    // of 0 means no fixed size and prints as empty brackets.
    static std::string argBrackets(const arginfo_t& arg) {
        std::string out;
        for (int i = 0; i < arg.numdim; ++i) {
            if (arg.dimnames[i] != nullptr && arg.dimnames[i]->next != nullptr) {
                out += "[";
                for (const constval_t* field = arg.dimnames[i]->next; field != nullptr; field = field->next) {
                    if (field != arg.dimnames[i]->next) out += ", ";
                    out += std::string(".") + field->name;
                    cell next = field->next != nullptr ? field->next->value : arg.dim[i];
                    if (next - field->value > 1) out += "[" + std::to_string(next - field->value) + "]";
                }
                out += "]";
            } else if (arg.dim[i] != 0) {
                out += "[" + std::to_string(arg.dim[i]) + "]";
            } else {
                out += "[]";
            }
        }
        return out;
    }

    void enumerations() {
        put("\n\t\t<!-- enumerated constants -->\n");
        // Local and empty groups take numbers too, so the global ones may have gaps.
        std::set<std::int64_t> groups;
        for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next)
            if (sym->kind == K_CONSTEXPR && sym->info > 0) groups.insert(sym->info);
        // The set yields the groups in ascending order and without repeats. Each group then scans
        // the symbol table twice, first to judge it as a whole and then to write its members.
        for (std::int64_t group : groups) {
            bool read = false;
            bool sametag = true;
            int tag = -1;
            for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
                if (sym->kind != K_CONSTEXPR || sym->info != group) continue;
                if ((sym->usage & U_READ) != 0) read = true;
                if (tag == -1) tag = sym->tag;
                else if (tag != sym->tag) sametag = false;
            }
            // One constant that is read brings out the whole group, including members that are not
            // used.
            if (!read) continue;
            // The group is named after a tag only if all its constants share a nonzero one. With
            // tags 3 and 3 it takes that tag; with 3 and 0 it is anonymous and the constant tagged
            // 3 names its own tag below.
            int grouptag = sametag && tag > 0 ? tag : 0;
            put(grouptag != 0 ? std::string("\t\t<member name=\"T:") + tag_name(grouptag) + "\">\n"
                              : std::string("\t\t<member name=\"T:anonymous\">\n"));
            bool firstconst = true;
            for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
                if (sym->kind != K_CONSTEXPR || sym->info != group) continue;
                // The position of the first constant in table order stands for the whole group.
                if (firstconst) put(location(sym, "\t\t\t"));
                firstconst = false;
                put("\t\t\t<member name=\"C:" + display(sym) + "\" value=\"" + std::to_string(sym->address) + "\">\n");
                if (sym->tag != 0 && sym->tag != grouptag)
                    put(std::string("\t\t\t\t<tagname value=\"") + tag_name(sym->tag) + "\"/>\n");
                referrers(sym, "\t\t\t\t");
                documentation(sym->doc);
                put("\t\t\t</member>\n");
            }
            put("\t\t</member>\n");
        }
    }

    void constants() {
        put("\n\t\t<!-- constants -->\n");
        for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            // Constants with a positive group number were written by enumerations(), so only those
            // with number 0 are taken here, and only if they are both read and referred to.
            if (sym->kind != K_CONSTEXPR || sym->info != 0 || (sym->usage & U_READ) == 0 || !hasReferrer(sym)) continue;
            put("\t\t<member name=\"C:" + display(sym) + "\" value=\"" + std::to_string(sym->address) + "\">\n");
            if (sym->tag != 0) put(std::string("\t\t\t<tagname value=\"") + tag_name(sym->tag) + "\"/>\n");
            if (sym->file > 0 || sym->line > 0) put(location(sym, "\t\t\t"));
            referrers(sym, "\t\t\t");
            documentation(sym->doc);
            put("\t\t</member>\n");
        }
    }

    void variables() {
        put("\n\t\t<!-- variables -->\n");
        for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            // Symbols with a parent are the inner levels of an array; they appear in the syntax of
            // their outermost level, which follows them through finddepend().
            if ((sym->kind != K_VARIABLE && sym->kind != K_ARRAY) || sym->parent != nullptr) continue;
            std::string syntax = display(sym);
            if (sym->kind == K_ARRAY)
                for (const symbol_t* level = sym; level != nullptr; level = finddepend(level)) syntax += brackets(level);
            put("\t\t<member name=\"F:" + display(sym) + "\" syntax=\"" + syntax + "\">\n");
            if (sym->tag != 0) put(std::string("\t\t\t<tagname value=\"") + tag_name(sym->tag) + "\"/>\n");
            put(location(sym, "\t\t\t"));
            if ((sym->usage & U_PUBLIC) != 0) put("\t\t\t<attribute name=\"public\"/>\n");
            referrers(sym, "\t\t\t");
            documentation(sym->doc);
            put("\t\t</member>\n");
        }
    }

    // Cuts the <param name="..."> element of a parameter out of `doc`; returns its content.
    static std::string takeParam(std::string& doc, const char* name) {
        std::size_t at = 0;
        while ((at = doc.find('<', at)) != std::string::npos) {
            std::size_t p = at + 1;
            while (p < doc.size() && doc[p] == ' ') ++p;
            if (doc.compare(p, 5, "param") != 0) {
                ++at;
                continue;
            }
            p += 5;
            std::size_t close = doc.find('>', p);
            if (close == std::string::npos) break;
            std::string attrs = doc.substr(p, close - p);
            std::size_t key = attrs.find("name");
            bool match = false;
            if (key != std::string::npos) {
                std::size_t v = key + 4;
                while (v < attrs.size() && attrs[v] == ' ') ++v;
                if (v < attrs.size() && attrs[v] == '=') {
                    ++v;
                    while (v < attrs.size() && attrs[v] == ' ') ++v;
                    // The value may stand in either kind of quotes or in none; an unquoted one
                    // ends at a space or a slash.
                    char quote = v < attrs.size() && (attrs[v] == '"' || attrs[v] == '\'') ? attrs[v] : 0;
                    if (quote != 0) ++v;
                    std::size_t e = v;
                    while (e < attrs.size() && (quote != 0 ? attrs[e] != quote : attrs[e] != ' ' && attrs[e] != '/')) ++e;
                    match = attrs.substr(v, e - v) == name;
                }
            }
            if (!match) {
                // The search resumes after this element's opening tag, and its text stays in place
                // for a later parameter or for documentation().
                at = close;
                continue;
            }
            // Without a closing tag the description runs to the end of the documentation.
            std::size_t endtag = doc.find("</param>", close);
            std::size_t stop = endtag != std::string::npos ? endtag : doc.size();
            std::string content = doc.substr(close + 1, stop - close - 1);
            // The closing tag is 8 characters long, so the cut ends just behind it.
            doc.erase(at, (endtag != std::string::npos ? endtag + 8 : doc.size()) - at);
            std::size_t lead = content.find_first_not_of(' ');
            return lead == std::string::npos ? std::string() : content.substr(lead);
        }
        return std::string();
    }

    // Writes one entry per reported function and returns whether one of them has an automaton,
    // which decides if the graph tool is run.
    bool functions() {
        bool stateful = false;
        put("\n\t\t<!-- functions -->\n");
        for (const symbol_t* sym = glbtab.next; sym != nullptr; sym = sym->next) {
            if (sym->kind != K_FUNCTN || sym->parent != nullptr) continue;
            // Natives that are not used and public functions that are declared but not defined are
            // left out.
            if ((sym->usage & U_NATIVE) != 0 && (sym->usage & U_READ) == 0) continue;
            if ((sym->usage & U_PUBLIC) != 0 && (sym->usage & U_DEFINED) == 0) continue;
            const arginfo_t* args = symbol_args(sym);
            std::string params;
            // The argument list ends at an entry of kind 0, and the list itself may be null.
            for (const arginfo_t* arg = args; arg != nullptr && arg->kind != 0; ++arg) {
                if (arg != args) params += ", ";
                if (arg->kind == K_VARIABLE) params += arg->name;
                else if (arg->kind == K_REFERENCE) params += std::string("&amp;") + arg->name;
                else if (arg->kind == K_REFARRAY) {
                    params += arg->name;
                    for (int i = 0; i < arg->numdim; ++i) params += "[]";
                } else if (arg->kind == K_VARARGS) params += "...";
            }
            std::string name = escape(display(sym));
            put("\t\t<member name=\"M:" + name + "\" syntax=\"" + name + "(" + params + ")\">\n");
            if (sym->tag != 0) put(std::string("\t\t\t<tagname value=\"") + tag_name(sym->tag) + "\"/>\n");
            if ((sym->usage & U_NATIVE) != 0) put("\t\t\t<attribute name=\"native\"/>\n");
            if ((sym->usage & U_PUBLIC) != 0) put("\t\t\t<attribute name=\"public\"/>\n");
            // These three exclude one another: a start function is marked as init even if its name
            // is "entry" or "exit".
            if ((sym->flags & SF_STARTFUNC) != 0) put("\t\t\t<attribute name=\"init\"/>\n");
            else if (std::strcmp(sym->name, "entry") == 0) put("\t\t\t<attribute name=\"entry\"/>\n");
            else if (std::strcmp(sym->name, "exit") == 0) put("\t\t\t<attribute name=\"exit\"/>\n");
            if ((sym->usage & U_NATIVE) == 0) put("\t\t\t<stacksize value=\"" + std::to_string(sym->info) + "\"/>\n");
            if (sym->states != nullptr) {
                for (const statelist_t* impl = sym->states->next; impl != nullptr; impl = impl->next) {
                    // Implementations without a state list are passed over; the first one whose
                    // automaton is found names it for the function.
                    if (impl->list <= 0) continue;
                    const constval_t* fsa = automaton_findid(state_getfsa(impl->list));
                    if (fsa == nullptr) continue;
                    put(std::string("\t\t\t<automaton name=\"") + (fsa->name[0] != '\0' ? fsa->name : "(anonymous)") +
                        "\"/>\n");
                    stateful = true;
                    break;
                }
            }
            put(location(sym, "\t\t\t"));
            referrers(sym, "\t\t\t");
            // Dependencies are the reverse of referrers: a symbol is listed if this function is
            // among its referrers. The inner break lists it once even if the function appears
            // there repeatedly.
            for (const symbol_t* other = glbtab.next; other != nullptr; other = other->next) {
                if (other == sym) continue;
                for (int i = 0; i < other->referrer_count; ++i) {
                    if (other->referrers[i] == sym) {
                        put("\t\t\t<dependency name=\"" + escape(display(other)) + "\"/>\n");
                        break;
                    }
                }
            }
            // takeParam() cuts pieces out of this copy, so sym->doc stays whole. What is left
            // after the last parameter is written by documentation() below.
            std::string doc = sym->doc != nullptr ? sym->doc : "";
            for (const arginfo_t* arg = args; arg != nullptr && arg->kind != 0; ++arg) {
                put(arg->kind == K_VARARGS ? std::string("\t\t\t<param name=\"...\">\n")
                                           : std::string("\t\t\t<param name=\"") + arg->name + "\">\n");
                // A plain value with no tag or only tag 0 needs no extra information; references
                // and arrays get it even when untagged.
                if (arg->numtags > 1 || (arg->numtags == 1 && arg->tags[0] != 0) || arg->kind == K_REFERENCE ||
                    arg->kind == K_REFARRAY) {
                    std::string info = "\t\t\t\t<paraminfo>";
                    if (arg->numtags > 1) {
                        info += " {";
                        for (int i = 0; i < arg->numtags; ++i) {
                            if (i > 0) info += ",";
                            info += tag_name(arg->tags[i]);
                        }
                        info += "}";
                    } else if (arg->numtags == 1) {
                        info += tag_name(arg->tags[0]);
                    }
                    if (arg->kind == K_REFARRAY) info += " " + argBrackets(*arg);
                    if (arg->kind == K_REFERENCE) info += " &amp;";
                    put(info + " </paraminfo>\n");
                }
                std::string description = takeParam(doc, arg->kind == K_VARARGS ? "..." : arg->name);
                if (!description.empty()) put("\t\t\t\t" + description + "\n");
                put("\t\t\t</param>\n");
            }
            documentation(doc.c_str());
            put("\t\t</member>\n");
        }
        return stateful;
    }
};

}  // namespace

void write_docreport(const char* reportname) {
    if (reportname == nullptr || reportname[0] == '\0') return;
    std::FILE* file = std::fopen(reportname, "wb");
    if (file == nullptr) return;
    ReportWriter writer(file);
    writer.run();
    // Closed before the tool starts, so buffered output has been written out when the tool reads
    // the report.
    std::fclose(file);
    if (writer.stateful()) {
        std::string graph = reportname;
        std::size_t dot = graph.rfind('.');
        std::size_t slash = graph.rfind('/');
        // Only a dot after the last slash starts an extension: "out/game.xml" becomes
        // "out/game.dot", while "out.d/game" keeps its directory and becomes "out.d/game.dot".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) graph.erase(dot);
        graph += ".dot";
        char tool[300];
        std::snprintf(tool, sizeof tool, "%s%cstategraph", sc_binpath, '/');
        posix_spawnl(tool, reportname, graph.c_str(), nullptr);
    }
    std::free(pc_globaldoc);
    pc_globaldoc = nullptr;
}
