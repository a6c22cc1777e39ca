// The configuration section's descriptor: its parameters, the schema's hash and the stored archive.
#include "stvcc/scripts/ConfigDescriptor.h"

#include <algorithm>
#include <utility>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ValueRules.h"
#include "stvcc/container/StoredZip.h"
#include "stvcc/io/Sha256.h"
#include "stvcc/scripts/ConfigValueText.h"
#include "stvcc/scripts/SchemaCanonicalText.h"

namespace stvcc::config {

namespace {

using ast::ParamDecl;
using ast::ParamType;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Builds what a configured program ships beside its image: a JSON manifest, an XML settings file
// and the ZIP holding both. describe drives the work in a needed order. It takes the script id,
// hashes the section's canonical text and cuts the tag from the hash, because both text builders
// write those fields into their output. The archive comes last, from the finished texts. Sizes are
// not judged along the way; descriptorLimitError measures a finished descriptor.
std::string xmlText(const std::string& value) {
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        // Tab, line feed and carriage return are written as character references because an XML
        // parser turns the raw characters into spaces when it normalizes an attribute value.
        switch (c) {
            case '\t': text += "&#9;"; break;
            case '\n': text += "&#10;"; break;
            case '\r': text += "&#13;"; break;
            case '"': text += "&quot;"; break;
            case '&': text += "&amp;"; break;
            case '\'': text += "&apos;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            default: text += c;
        }
    }
    return text;
}

// Attribute values arrive as XML text already.
std::string xmlLine(int indent, const std::string& element, const Attributes& attributes, const char* ending) {
    std::string line(static_cast<std::size_t>(indent), ' ');
    line += "<" + element;
    for (const auto& [name, value] : attributes) line += " " + name + "=\"" + value + "\"";
    // The ending decides what the line is: ">" opens an element that the caller must close, "/>"
    // closes it at once, and "?>" ends the XML declaration.
    return line + ending + "\n";
}

// Only an absent label falls back to the symbol; a label given as empty text stays empty.
std::string labelOf(const ParamDecl& param) { return param.label ? *param.label : param.symbol; }

// Parameters without a group gather under the program's name, together with any whose group is
// spelled the same.
std::string groupOf(const ParamDecl& param, const ast::Program& program) {
    return param.group ? *param.group : program.name;
}

// For tag 1a2b3c4d and parameter 7 the command ends in " 1a2b3c4d,7". Since the tag comes from the
// hash, a change to the canonical text normally changes every command.
std::string commandOf(const ParamDecl& param, const ConfigDescriptor& descriptor) {
    return "STVCFG_" + descriptor.scriptIdHex + " " + descriptor.schemaTag + "," + std::to_string(param.id);
}

// The JSON form brings its own quotes, while the XML form has none because xmlLine puts them round
// each value. Numbers read the same in both.
std::string defaultText(const ParamDecl& param, bool forXml) {
    if (const auto* string = std::get_if<std::string>(&param.defaultValue)) {
        return forXml ? xmlText(*string) : jsonText(*string);
    }
    return numberText(param.defaultValue, param.type);
}

// The keys come by value, so sorting leaves the caller's list alone. Keys 12 and 3 give [3,12]
// when sorted and [12,3] otherwise.
std::string joinedKeys(std::vector<std::uint8_t> keys, bool sorted) {
    if (sorted) std::sort(keys.begin(), keys.end());
    std::string text = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? "," : "") + std::to_string(keys[i]);
    return text + "]";
}

std::string manifestParam(const ParamDecl& param) {
    std::string text = "{\"paramId\":" + std::to_string(param.id) + ",\"symbol\":" + jsonText(param.symbol) +
                       ",\"type\":\"" + wireTypeName(param.type) + "\",\"size\":" + std::to_string(romSize(param)) +
                       ",\"romKey\":" + std::to_string(param.rom) + ",\"default\":" + defaultText(param, false);
    // The pairs hold pointers to the optionals, so the first star reaches the optional and the
    // second its value. An absent limit leaves its key out entirely instead of writing null.
    for (const auto& [name, limit] : {std::pair{"min", &param.min}, {"max", &param.max}, {"step", &param.step}}) {
        if (*limit) text += std::string(",\"") + name + "\":" + numberText(**limit, param.type);
    }
    for (const auto& [name, field] : {std::pair{"label", &param.label},
                                      {"hint", &param.hint},
                                      {"group", &param.group},
                                      {"unit", &param.unit},
                                      {"widget", &param.widget}}) {
        if (*field) text += std::string(",\"") + name + "\":" + jsonText(**field);
    }
    // Labels go in as they are, even empty ones; it is commandBlock that shows the number in place
    // of an empty label.
    if (param.type == ParamType::Enum) {
        text += ",\"values\":[";
        for (std::size_t i = 0; i < param.values.size(); ++i) {
            text += std::string(i ? "," : "") + "{\"value\":" + std::to_string(param.values[i].value) +
                    ",\"label\":" + jsonText(param.values[i].label) + "}";
        }
        text += "]";
    }
    return text + "}";
}

// Needs scriptIdHex, schemaHash and schemaTag already filled in the descriptor.
std::string manifestText(const ast::Program& program, const ConfigDescriptor& descriptor) {
    const ast::ConfigDecl& section = *program.config;
    std::string text = "{\"schemaVersion\":1,\"scriptId\":\"" + descriptor.scriptIdHex + "\",\"schemaHash\":\"" +
                       descriptor.schemaHash + "\",\"schemaTag\":\"" + descriptor.schemaTag +
                       "\",\"name\":" + jsonText(program.name) +
                       ",\"requires\":{\"container\":1,\"scriptVersion\":6},\"params\":[";
    for (std::size_t i = 0; i < section.params.size(); ++i) text += (i ? "," : "") + manifestParam(section.params[i]);
    text += "],\"tombstones\":[";
    for (std::size_t i = 0; i < section.tombstones.size(); ++i) {
        text += std::string(i ? "," : "") + "{\"paramId\":" + std::to_string(section.tombstones[i].id) +
                ",\"romKey\":" + std::to_string(section.tombstones[i].rom) + "}";
    }
    // The keys written above beside each parameter and tombstone are gathered again by kind. These
    // two lists are sorted, while the reserved keys keep their declared order.
    std::vector<std::uint8_t> paramKeys;
    std::vector<std::uint8_t> tombstoneKeys;
    for (const ParamDecl& param : section.params) paramKeys.push_back(param.rom);
    for (const ast::Tombstone& tombstone : section.tombstones) tombstoneKeys.push_back(tombstone.rom);
    return text + "],\"romKeys\":{\"params\":" + joinedKeys(paramKeys, true) +
           ",\"tombstones\":" + joinedKeys(tombstoneKeys, true) +
           ",\"reserved\":" + joinedKeys(section.reservedRom, false) + "}}";
}

const char* settingsType(ParamType type) {
    switch (type) {
        case ParamType::Bool:
        case ParamType::Int: return "integer";
        case ParamType::Float: return "float";
        case ParamType::Enum: return "list";
        case ParamType::String: return "string";
    }
    // Reached only by a value outside the listed types; each of those returns from the switch.
    return "integer";
}

// Writes one command element with one param inside. The bare command serves as the test command,
// and the same text with ",{1}" added as the setup template.
std::string commandBlock(const ParamDecl& param, const ConfigDescriptor& descriptor) {
    const std::string command = commandOf(param, descriptor);
    const std::string label = xmlText(labelOf(param));
    std::string text = xmlLine(4, "command",
                               {{"name", label},
                                {"gui_type", "single"},
                                {"test_command", xmlText(command)},
                                {"setup_template", xmlText(command + ",{1}")}},
                               ">");

    Attributes attributes = {{"type", settingsType(param.type)}, {"name", label}};
    // A boolean has the fixed range 0 to 1, so its own min and max are not consulted.
    if (param.type == ParamType::Bool) {
        attributes.push_back({"min", "0"});
        attributes.push_back({"max", "1"});
    } else {
        if (param.min) attributes.push_back({"min", numberText(*param.min, param.type)});
        if (param.max) attributes.push_back({"max", numberText(*param.max, param.type)});
    }
    if (param.type == ParamType::String) {
        // The size written is one less than the declared one: 16 gives 15. Without a declared size
        // it is 3.
        attributes.push_back({"size", param.size ? std::to_string(*param.size - 1) : "3"});
    }
    attributes.push_back({"default", defaultText(param, true)});
    if (param.hint) attributes.push_back({"hint", xmlText(*param.hint)});
    if (param.unit) attributes.push_back({"dimension", xmlText(*param.unit)});
    // The command consists of letters, digits, an underscore, a space and a comma, none of them
    // special in a regular expression, so it can stand in the pattern unescaped. The group
    // captures what follows "OK,".
    attributes.push_back({"response_regexp", xmlText("^" + command + ",OK,(.*)$")});
    if (param.type == ParamType::Bool) attributes.push_back({"gui_type", "checkbox"});

    // An enum's param element stays open to take one item for each option; the other types have no
    // children and close at once.
    if (param.type == ParamType::Enum) {
        text += xmlLine(6, "param", attributes, ">");
        for (const ast::EnumOption& option : param.values) {
            const std::string value = std::to_string(option.value);
            text += xmlLine(8, "item", {{"name", xmlText(option.label.empty() ? value : option.label)}, {"value", value}},
                            "/>");
        }
        // Closing tags are plain text, so their spaces must be kept in step with the indent passed
        // to xmlLine for the opening tag.
        text += "      </param>\n";
    } else {
        text += xmlLine(6, "param", attributes, "/>");
    }
    return text + "    </command>\n";
}

std::string settingsText(const ast::Program& program, const ConfigDescriptor& descriptor) {
    std::string text = xmlLine(0, "?xml", {{"version", "1.0"}, {"encoding", "UTF-8"}}, "?>");
    text += xmlLine(0, "root", {{"version", "1.0"}}, ">");
    text += xmlLine(2, "settings", {}, ">");
    // Groups are listed in order of first appearance. Parameters in groups A, B, A give group A
    // with the first and third, then group B with the second.
    std::vector<std::string> groups;
    for (const ParamDecl& param : program.config->params) {
        const std::string group = groupOf(param, program);
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    for (const std::string& group : groups) {
        text += xmlLine(2, "group", {{"name", xmlText(group)}}, ">");
        for (const ParamDecl& param : program.config->params) {
            if (groupOf(param, program) == group) text += commandBlock(param, descriptor);
        }
        text += "  </group>\n";
    }
    return text + "  </settings>\n</root>\n";
}

}  // namespace

ConfigDescriptor describe(const ast::Program& program) {
    const ast::ConfigDecl& section = *program.config;
    ConfigDescriptor descriptor;
    descriptor.scriptId = section.scriptId;
    descriptor.scriptIdHex = scriptIdHex(section);
    // Only the configuration section enters the hash, so renaming the program changes the
    // manifest's name but not the hash or the tag.
    const std::string canonical = schemaCanonicalText(section);
    const io::Sha256Digest digest = io::sha256(reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size());
    descriptor.schemaHash = io::toLowerHex(digest.data(), digest.size());
    descriptor.schemaTag = descriptor.schemaHash.substr(0, 8);
    descriptor.manifest = manifestText(program, descriptor);
    descriptor.settings = settingsText(program, descriptor);
    descriptor.zip = container::buildStoredZip(
        {container::ZipEntry{"manifest.json", descriptor.manifest}, container::ZipEntry{"settings.xml", descriptor.settings}});
    return descriptor;
}

std::optional<Diagnostic> descriptorLimitError(const ConfigDescriptor& descriptor, const ast::ConfigDecl& section) {
    const std::size_t zipped = descriptor.zip.size();
    // Counts the two texts alone, without the archive's own headers.
    const std::size_t unpacked = descriptor.manifest.size() + descriptor.settings.size();
    // Both limits are inclusive: an archive of 65536 bytes passes and one of 65537 does not.
    if (zipped <= DESCRIPTOR_ZIPPED_LIMIT && unpacked <= DESCRIPTOR_UNPACKED_LIMIT) return std::nullopt;
    // The message spells the limits out as text, so a change to either constant must be made here
    // too.
    Diagnostic error(Severity::Error, 678,
                     "the parameter descriptor is " + std::to_string(zipped) + " bytes zipped and " +
                         std::to_string(unpacked) + " unpacked; the limits are 65536 and 262144 (shorten labels and hints)",
                     DiagnosticCategory::Validation);
    if (section.span) error.spans.push_back(*section.span);
    return error;
}

}  // namespace stvcc::config
