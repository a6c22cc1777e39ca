// The adapter over the embedded script compiler core: settings, natives, sources and its messages.
#include "stvcc/scripts/PawnCompilerAdapter.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "stvcc/scripts/PawnSourceOverlay.h"
#include "stvcc/scripts/PawnSourceTransformer.h"
#include "stvcc/scripts/WorkingFiles.h"
#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters {

namespace fs = std::filesystem;

namespace {

// The same name is spelled out in the include directive of `kScriptHead`; the two must agree, or
// the script would ask for a file that `runCompiler` did not write.
constexpr std::string_view kIncludeFileName = "tessar.inc";
constexpr std::string_view kScriptFileName = "script.p";
constexpr std::string_view kEstimateLabel = "estimated max.";
// The device include file, then a line directive that numbers the script's first line 1: the
// compiler's messages, the line numbers inside their texts and the debug lines are the author's.
constexpr std::string_view kScriptHead = "#include \"tessar.inc\"\n#line 0\n";

// Why the size report could give no estimate: its text after "unknown, due to ", or empty.
std::string unknownEstimateReason(const std::string& log) {
    // From "estimated max. use: unknown, due to recursion" this returns "recursion", ending at the
    // line feed or at the end of the log.
    constexpr std::string_view marker = "estimated max. use: unknown, due to ";
    const std::size_t at = log.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + marker.size();
    const std::size_t end = log.find('\n', start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The folder the compiler core takes for its own system include folder. It must exist inside the
// working directory: when it is missing the core looks in the working directory's parent, which
// other users may write to.
void makeSystemIncludeFolder(const std::string& dir) {
    // Runs before every compilation, so an existing folder is the normal case from the second run
    // on in the same directory.
    const std::string folder = (fs::path(dir) / "include").string();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw fs::filesystem_error("cannot create the compiler's include folder", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    // EEXIST is also reported when a plain file has that name, so the kind is checked separately.
    // A failed check returns false and throws as well.
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw fs::filesystem_error("cannot create the compiler's include folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

}  // namespace

// A natives file that does not load does not stop construction: the caller has to look at
// `nativesError`. The include text is still made, from whatever `m_natives` then holds.
PawnCompilerAdapter::PawnCompilerAdapter(const std::string& nativesPath, PawnCompileOptions options)
    : m_options(std::move(options)) {
    auto loaded = loadNatives(nativesPath);
    if (!loaded.isOk()) {
        m_nativesError = std::move(loaded.error());
    }
}

PawnCompilerAdapter::~PawnCompilerAdapter() {
    // Only a directory this object made is removed, never one named in the options. The error is
    // swallowed because an exception leaving a destructor would end the program.
    if (m_madeWorkDir && !m_workDir.empty() && !m_keep) {
        std::error_code ignored;
        fs::remove_all(m_workDir, ignored);
    }
}

Result<std::size_t, std::string> PawnCompilerAdapter::loadNatives(const std::string& path) {
    auto loaded = loadNativesFile(path, m_natives);
    // Made again after every load, failed or not, so the text matches `m_natives`. Loading a
    // second file appends to the first one's entries.
    m_includeText = generateIncludeText(m_natives);
    return loaded;
}


// Accepts "estimated max. use = 120 cells" and returns 120. The form "estimated max. use: unknown"
// has no "=" and is passed over, which is how `compile` notices that there is no estimate. After a
// partial match the search goes on with the next label.
int PawnCompilerAdapter::parseEstimatedStackSize(const std::string& log) {
    for (std::size_t at = log.find(kEstimateLabel); at != std::string::npos; at = log.find(kEstimateLabel, at + 1)) {
        std::size_t pos = at + kEstimateLabel.size();
        auto spaces = [&] { pos = text::pawn_scan::skipSpaces(log, pos); };
        spaces();
        if (log.compare(pos, 3, "use") != 0) continue;
        pos += 3;
        spaces();
        if (pos >= log.size() || log[pos] != '=') continue;
        ++pos;
        spaces();
        const std::size_t digits = pos;
        while (pos < log.size() && log[pos] >= '0' && log[pos] <= '9') ++pos;
        if (pos == digits) continue;
        long long value = 0;
        // The wide type lets 3000000000 be read and then recognised as too large, while more
        // digits than it can hold set `error`. Both give 2147483615, which leaves room to add 32
        // without overflow.
        const auto [end, error] = std::from_chars(log.data() + digits, log.data() + pos, value);
        // An estimate no int holds still asks for the largest stack the second run can be given.
        if (error != std::errc() || value > INT_MAX - 32) return INT_MAX - 32;
        return static_cast<int>(value);
    }
    return -1;
}

// A directory from the options wins and is returned without being created here; otherwise the
// first call makes one and later calls return the same. It is const for its callers, hence the
// mutable members.
std::string PawnCompilerAdapter::getTempDir() const {
    if (!m_options.tempDir.empty()) {
        return m_options.tempDir;
    }
    if (!m_workDir.empty()) {
        return m_workDir;
    }
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    // Without a usable system temporary folder, the private directory is made under the current
    // one.
    if (error) {
        base = ".";
    }
    std::string made = createPrivateDirectory(base.string(), "stvcc_pawn_");
    if (made.empty()) {
        throw fs::filesystem_error("cannot create a private working directory for the script compiler", base,
                                   std::make_error_code(std::errc::file_exists));
    }
    // Set only after success, so a failed attempt leaves nothing for the destructor to remove and
    // the next call tries again.
    m_workDir = std::move(made);
    m_madeWorkDir = true;
    return m_workDir;
}

std::string PawnCompilerAdapter::keepIntermediateFiles(const std::string& message) const {
    // Nothing resets this flag: after one failure the directory stays, even if later compilations
    // succeed.
    m_keep = true;
    // `m_workDir` stays empty when the options name the directory, so the message is then returned
    // without a note.
    if (m_workDir.empty()) {
        return message;
    }
    return message + "\nIntermediate PAWN source kept for analysis: " + m_workDir;
}

// Does not create the directory. Without one in the options, the path is usable only after
// `getTempDir` or a compilation has made it.
std::string PawnCompilerAdapter::mainScriptPath() const {
    const std::string& dir = m_options.tempDir.empty() ? m_workDir : m_options.tempDir;
    return dir + "/" + std::string(kScriptFileName);
}

std::vector<std::string> PawnCompilerAdapter::compilerArguments(const std::string& dir, int stackCells) const {
    std::vector<std::string> arguments{dir + "/scriptcc", dir + "/" + std::string(kScriptFileName),
                                       "-S=" + std::to_string(stackCells), "-O3"};
    if (variableSyntax() == PawnVariableSyntax::Historical) {
        arguments.push_back("-p");
    }
    // Levels 0 and 1 both leave the option out.
    if (m_options.debugLevel >= 2) {
        arguments.push_back("-d" + std::to_string(m_options.debugLevel));
    }
    // The working directory goes ahead of the configured include paths, whose order is kept.
    arguments.push_back("-i" + dir);
    for (const std::string& path : m_options.includePaths) {
        arguments.push_back("-i" + path);
    }
    return arguments;
}

Result<PawnCompilerAdapter::Image, std::string> PawnCompilerAdapter::compile(const std::string& source) {
    m_lastStackNote.clear();
    const int stack = m_options.stackSize;
    // With automatic sizing the core sizes the stack from its own estimate: the image, log and
    // messages of a second compilation with the estimate plus 32 cells, from one compilation.
    auto result = runCompiler(source, m_includeText, stack, m_options.autoStack);
    // An image was made but the log holds no number. A note is written only if the log also gives
    // a reason; otherwise it stays empty.
    if (m_options.autoStack && result.isOk() && parseEstimatedStackSize(m_lastLog) < 0) {
        if (const std::string reason = unknownEstimateReason(m_lastLog); !reason.empty()) {
            m_lastStackNote = "its stack use cannot be estimated (due to " + reason + "), so it keeps a stack of " +
                              std::to_string(stack) + " cells, which may be too small on the device";
        }
    }
    return result;
}

// Runs with exactly the stack it is given, as `stackFromEstimate` defaults to false, and leaves
// `lastStackNote` from the last `compile` as it was.
Result<PawnCompilerAdapter::Image, std::string> PawnCompilerAdapter::compileWithStack(const std::string& source,
                                                                                       int stackCells) {
    return runCompiler(source, m_includeText, stackCells);
}

Result<PawnCompilerAdapter::Image, std::string> PawnCompilerAdapter::runCompiler(const std::string& source,
                                                                                 const std::string& includeText,
                                                                                 int stackCells,
                                                                                 bool stackFromEstimate) {
    using R = Result<Image, std::string>;
    const std::string dir = getTempDir();
    // A directory named in the options may not exist yet; for the private one this does nothing.
    fs::create_directories(dir);
    makeSystemIncludeFolder(dir);

    const std::string includePath = dir + "/" + std::string(kIncludeFileName);
    const std::string scriptPath = dir + "/" + std::string(kScriptFileName);
    for (const auto& [path, content] :
         {std::pair{includePath, includeText},
          std::pair{scriptPath, std::string(kScriptHead) + PawnSourceTransformer::encodeForCompiler(source)}}) {
        if (std::string failed = writeWorkingFile(path, content); !failed.empty()) {
            // Cleared so that the log and messages of an earlier compilation are not taken for
            // those of this one, which never reached the compiler.
            m_lastLog.clear();
            m_lastErrors.clear();
            return R::fail(keepIntermediateFiles(failed));
        }
    }

    pawn::CompileJob job;
    job.arguments = compilerArguments(dir, stackCells);
    job.observer = m_observer;
    job.stackFromEstimate = stackFromEstimate;
    // The debug information names the working files by their names alone: two compilations of
    // one program give the same image whatever folder they were written to.
    job.debugFolder = dir;
    // Declared outside the condition so that it outlives the run: the job uses its rewrite
    // function, and its write errors are read afterwards. It stays null unless variable numbers
    // are lent and the syntax is Accessors.
    std::unique_ptr<PawnSourceOverlay> overlay;
    if (m_indices != nullptr && variableSyntax() == PawnVariableSyntax::Accessors) {
        overlay = std::make_unique<PawnSourceOverlay>(dir, PawnSourceTransformOptions{m_options.includePaths, true},
                                                      *m_indices);
        overlay->addExcludedPath(includePath);
        overlay->addExcludedPath(scriptPath);
        job.rewrite = overlay->getRewriteFunction();
    }
    pawn::CompileRun run = pawn::runCompileJob(job);
    // Stored before the outcome is judged, so `lastLog` and `lastErrors` are available after a
    // failed run too.
    m_lastLog = std::move(run.log);
    m_lastErrors = std::move(run.messages);

    // Checked before the status: an image is not returned when a rewritten source could not be
    // written, even if the compiler reported success.
    if (overlay && !overlay->writeErrors().empty()) {
        std::string message;
        for (const std::string& failed : overlay->writeErrors()) {
            message += (message.empty() ? "" : "\n") + failed;
        }
        return R::fail(keepIntermediateFiles(message));
    }
    if (run.status == 0 && !run.image.empty()) {
        return R::ok(std::move(run.image));
    }
    if (run.status == 0) {
        return R::fail(keepIntermediateFiles("PAWN compilation produced no output"));
    }
    // The compiler's own messages come first; the status number is used only when there are none.
    const std::string message =
        !m_lastErrors.empty() ? m_lastErrors : "PAWN compilation failed with code " + std::to_string(run.status);
    return R::fail(keepIntermediateFiles(message));
}

}  // namespace stvcc::adapters
