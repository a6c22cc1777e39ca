// Renders the persisted-handles comment block of main.p and replaces an existing one in place.
#include "qorcc/domain/HandlesCheatSheet.h"

namespace qorcc::domain {

namespace {

// Only a reservation: the string grows past it when the block is longer, so the value limits
// nothing.
constexpr std::size_t kBlockCapacity = 391;

// A line (without its line feed) of the block: a comment after optional blanks and tabs.
bool isBlockLine(std::string_view line) {
    // An empty or all-blank line leaves nothing after the skip and is no block line. Under CRLF
    // the blank line arrives as a lone "\r" and ends the block too.
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return line.substr(at).starts_with("//");
}

}  // namespace

// Writes the heading, then a section for each name that is not empty. Sections are parted by a
// bare "//" line, because replaceCheatSheetBlock() would take an empty line for the end of the
// block.
std::string renderHandlesCheatSheet(std::string_view configName, std::string_view archiveName,
                                    std::string_view liveDataName, LineEnding ending) {
    if (configName.empty() && archiveName.empty() && liveDataName.empty()) return {};
    const std::string_view br = lineBreak(ending);
    std::string out;
    out.reserve(kBlockCapacity);
    const auto line = [&](std::string_view text) {
        out += text;
        out += br;
    };
    // Must begin with kCheatSheetMarker, or replaceCheatSheetBlock() cannot find the block again.
    line("// ---- Persisted handles (use GetVar in any callback) ----");
    line("// init() сохраняет дескрипторы \u2014 AMX стартует с чистого листа на");
    line("// каждый public entry, локальные/глобальные переменные обнуляются.");
    if (!configName.empty()) {
        line("//");
        line("// Конфигурация \u2014 пример чтения параметра (раскомментировать");
        line("// и подставить имя поля из tw_project.json \u2192 configFields):");
        line("//   new value;");
        line("//   ConfigGet(\"<configFieldName>\", value);");
    }
    if (!archiveName.empty()) {
        line("//");
        line("// Архив \u2014 готовый блок для tick() или своего обработчика");
        line("// (clientId восстанавливается из persisted SetVar):");
        // The name becomes part of the variable's key: "log" gives GetVar("_arch_log_id"). The
        // joined string is a temporary that lives until line() has copied it.
        line("//   new clientId = GetVar(\"_arch_" + std::string(archiveName) + "_id\");");
        line("//   ArchiveWriteData(clientId, \"<archiveFieldName>\", value);");
    }
    if (!liveDataName.empty()) {
        line("//");
        line("// LiveData \u2014 callback ниже вызывается прошивкой автоматически,");
        line("// поля пишутся через WriteLiveData(\"name\", value).");
    }
    return out;
}

std::optional<std::string> replaceCheatSheetBlock(std::string_view text, std::string_view block) {
    const std::size_t marker = text.find(kCheatSheetMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    // Going back to the line start takes blanks before the marker into the replaced range. With no
    // earlier line feed the block starts at offset 0.
    const std::size_t lineFeed = text.rfind('\n', marker);
    const std::size_t start = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
    std::size_t end = start;
    // `end` sits on a line start or on the end of the text. With "a\n", the 25-byte marker line,
    // "// x\n" and an empty line, start is 2 and end moves to 28, then 33, where the empty line
    // stops it.
    while (end < text.size()) {
        const std::size_t next = text.find('\n', end);
        const std::size_t lineEnd = next == std::string_view::npos ? text.size() : next;
        if (!isBlockLine(text.substr(end, lineEnd - end))) break;
        end = next == std::string_view::npos ? text.size() : next + 1;
    }
    std::string out;
    out.reserve(start + block.size() + (text.size() - end));
    out += text.substr(0, start);
    // The rendered block ends with its own line break, so the kept text goes on at the start of a
    // line.
    out += block;
    out += text.substr(end);
    return out;
}

}  // namespace qorcc::domain
