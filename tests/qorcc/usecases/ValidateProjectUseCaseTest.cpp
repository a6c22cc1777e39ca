// The project rules: codes, severities and texts in the order the rules make them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qorcc/usecases/ValidateProjectUseCase.h"

namespace {

using namespace qorcc::domain;
using qorcc::usecases::ValidateProjectUseCase;
using qorcc::usecases::ValidateResult;

// One line per finding: severity, code and message.
std::string render(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        // The source check sits inside rendering, so each test that renders findings also proves
        // where they come from, though the source never appears in the text. EXPECT does not stop
        // the loop, so the full text is still returned.
        EXPECT_EQ(d.source, DiagnosticSource::Project) << d.code;
        // Each finding ends with a newline and an empty list renders as "". Expected texts can
        // therefore be joined from one literal per finding, and their order matters.
        text += std::string(severityText(d.severity)) + " " + d.code + ": " + d.message + "\n";
    }
    return text;
}

// The default type lets rows about names leave the type out. An enum field made here has no
// options, which by itself is a finding if its name is valid.
ConfigField field(const std::string& name, FieldType type = FieldType::INT32) {
    ConfigField f;
    f.name = name;
    f.type = type;
    return f;
}

// Leaving out the name gives nullopt, which is a different input from an empty name. The array
// rows use both.
SignatureArg arg(SignatureArgType type, std::optional<std::string> name = std::nullopt) {
    return SignatureArg{type, std::move(name)};
}

// Passes every rule: identifiers, UUIDs, a callback that names an endpoint, paired arrays.
Project validProject() {
    Project p;
    p.scriptId = "0123abcd-89ab-cdef-0123-456789abcdef";
    p.version = "1.2.0";
    p.configName = "MainCfg";
    p.configEntryUuid = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
    // Upper-case digits here and lower-case ones above show that the UUID rule takes hexadecimal
    // letters in either case.
    p.configDescriptorUuid = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
    ConfigField gps = field("gps", FieldType::DATA_MAP);
    gps.nestedFields = {field("lat", FieldType::FLOAT), field("lon", FieldType::FLOAT)};
    ConfigField mode = field("mode", FieldType::ENUM);
    mode.enumOptions = {{"on", 0}, {"off", 1}};
    // Rows below reach these fields by position: index 1 is gps and index 2 is mode, so a new
    // field belongs at the end. A lone underscore counts as a valid identifier.
    p.configFields = {field("speed"), gps, mode, field("_")};
    // The callback must equal the name of an endpoint declared below, letter case included, or the
    // baseline gains a finding.
    p.liveData = Archive{"Live", "11111111-2222-3333-4444-555555555555", {field("rpm")}, "onLive"};
    // The archive's callback stays empty without a finding; only live data has to name one.
    p.archive = Archive{"Trip", "11111111-2222-3333-4444-666666666666", {field("km")}, ""};
    // Two endpoints here mean that one pushed by a row gets index 2, which the control character
    // row expects in its text. The length argument has no name, and the pair still passes.
    p.endpoints = {{"onLive", {}}, {"upload", {arg(SignatureArgType::FST_ARRAY, "data"), arg(SignatureArgType::FST_CELL)}}};
    // An array followed by FST_FIXED is also expected to pass, whereas FST_FLOAT after an array is
    // reported in the array arguments row.
    p.events = {{"trip/end", {arg(SignatureArgType::FST_ARRAY), arg(SignatureArgType::FST_FIXED)}}};
    // onTime is not among the endpoints and still gives no finding: the endpoint lookup is tested
    // for the live data callback, not for subscriptions.
    p.subscriptions = {{"sys/time", "onTime"}};
    return p;
}

// Drops the returned project and keeps only the text. Tests that need derived options or the error
// and warning flags call the use case directly.
std::string validate(const Project& project) {
    return render(ValidateProjectUseCase().validate(project).diagnostics);
}

// The table below depends on this baseline being free of findings, since a finding here would also
// turn up in rows that leave its cause in place. Comparing the projects shows that validation
// added nothing of its own.
TEST(ValidateProject, ValidProjectPassesUnchanged) {
    const Project project = validProject();
    const ValidateResult result = ValidateProjectUseCase().validate(project);
    EXPECT_EQ(render(result.diagnostics), "");
    EXPECT_EQ(result.project, project);
    EXPECT_FALSE(result.hasErrors());
    EXPECT_FALSE(result.hasWarnings());
}

// Everything else left at its default is accepted, so absent live data, an absent archive and
// unset UUIDs give no finding.
TEST(ValidateProject, EmptyProjectLacksOnlyItsName) {
    EXPECT_EQ(validate(Project{}), "error PROJECT_BAD_NAME: Имя конфигурации не указано\n");
}

// Each row breaks a valid project in one area and compares the whole rendered text, so an extra,
// missing or reordered finding fails the row as surely as a changed word.
TEST(ValidateProject, RulesAndTheirTexts) {
    const struct {
        const char* name;
        std::function<void(Project&)> change;
        // An empty text means that the changed project must still pass.
        const char* expected;
    } rows[] = {
        {"field names", [](Project& p) { p.configFields = {field("1st", FieldType::ENUM), field("a-b"), field("a b"), field("\xC3\xA9"), field("")}; },
         "error PROJECT_FIELD_BAD_NAME: Имя поля '1st' не является валидным C-идентификатором\n"
         "error PROJECT_FIELD_BAD_NAME: Имя поля 'a-b' не является валидным C-идентификатором\n"
         "error PROJECT_FIELD_BAD_NAME: Имя поля 'a b' не является валидным C-идентификатором\n"
         "error PROJECT_FIELD_BAD_NAME: Имя поля '\xC3\xA9' не является валидным C-идентификатором\n"
         "error PROJECT_FIELD_BAD_NAME: Имя поля '' не является валидным C-идентификатором\n"},
        {"reserved words are names", [](Project& p) { p.configFields = {field("for"), field("new")}; }, ""},
        {"enum without options", [](Project& p) { p.configFields = {field("mode", FieldType::ENUM)}; },
         "error PROJECT_ENUM_NO_OPTIONS: Enum-поле 'mode' не содержит вариантов\n"},
        {"empty live data", [](Project& p) { p.liveData = Archive{"", "", {field("ok"), field("9x")}, ""}; },
         "error PROJECT_LIVEDATA_BAD_NAME: Имя livedata '' некорректно (должно быть C-идентификатором)\n"
         "error PROJECT_LIVEDATA_NO_UUID: LiveData '' не содержит UUID\n"
         "error PROJECT_LIVEDATA_NO_CALLBACK: LiveData '' не содержит callback\n"
         "error PROJECT_LIVEDATA_FIELD_BAD_NAME: Поле livedata '.9x' не является валидным C-идентификатором\n"},
        {"callback differs in letter case", [](Project& p) { p.liveData->callback = "OnLive"; },
         "error PROJECT_LIVEDATA_CALLBACK_NO_ENDPOINT: LiveData 'Live' callback 'OnLive' не объявлен в endpoints[]\n"},
        {"archive", [](Project& p) { p.archive = Archive{"my-log", "", {field("x.y")}, ""}; },
         "error PROJECT_ARCHIVE_BAD_NAME: Имя архива 'my-log' некорректно (должно быть C-идентификатором)\n"
         "error PROJECT_ARCHIVE_NO_UUID: Архив 'my-log' не содержит UUID\n"
         "error PROJECT_ARCHIVE_FIELD_BAD_NAME: Поле архива 'my-log.x.y' не является валидным C-идентификатором\n"},
        {"array arguments",
         [](Project& p) {
             // The array at [0] is followed by another array and is reported. The one at [1] is
             // followed by the cell at [2] and passes. The one at [4] is followed by a float and
             // is reported by its index, because an empty name is treated like a missing one.
             p.endpoints.push_back({"bad", {arg(SignatureArgType::FST_ARRAY), arg(SignatureArgType::FST_ARRAY, "data"),
                                            arg(SignatureArgType::FST_CELL), arg(SignatureArgType::FST_STRING),
                                            arg(SignatureArgType::FST_ARRAY, ""), arg(SignatureArgType::FST_FLOAT)}});
             // Cells before the array do not count as its length, and as the last argument it has
             // nothing after it. Event findings come after those of the endpoints.
             p.events.push_back({"ev", {arg(SignatureArgType::FST_CELL), arg(SignatureArgType::FST_CELL),
                                        arg(SignatureArgType::FST_ARRAY)}});
         },
         "error ENDPOINT_ARRAY_NEEDS_LENGTH: endpoint 'bad': FST_ARRAY arg [0] must be immediately followed by FST_CELL "
         "with the array length (firmware EmitEvent/response convention)\n"
         "error ENDPOINT_ARRAY_NEEDS_LENGTH: endpoint 'bad': FST_ARRAY arg [4] must be immediately followed by FST_CELL "
         "with the array length (firmware EmitEvent/response convention)\n"
         "error ENDPOINT_ARRAY_NEEDS_LENGTH: event 'ev': FST_ARRAY arg [2] must be immediately followed by FST_CELL "
         "with the array length (firmware EmitEvent/response convention)\n"},
        {"named array argument", [](Project& p) { p.endpoints.push_back({"e", {arg(SignatureArgType::FST_ARRAY, "data")}}); },
         "error ENDPOINT_ARRAY_NEEDS_LENGTH: endpoint 'e': FST_ARRAY arg 'data' must be immediately followed by FST_CELL "
         "with the array length (firmware EmitEvent/response convention)\n"},
        // Nested names become local variables and defines of project.inc, at any depth.
        {"nested names",
         [](Project& p) {
             // The name of this map is itself invalid, yet its children are still checked: the
             // walk reports 'gps.in ner' first and then goes down to 'gps.in ner.bad"name'.
             ConfigField inner = field("in ner", FieldType::DATA_MAP);
             inner.nestedFields = {field("ok"), field("bad\"name")};
             p.configFields[1].nestedFields.push_back(inner);
             // For live data and the archive the reported path starts with the name of the block,
             // giving 'Live.rpm.1x'.
             p.liveData->fields[0].nestedFields = {field("1x")};
             // An empty nested name leaves the path ending in a dot, as in 'Trip.km.'.
             p.archive->fields[0].nestedFields = {field("")};
         },
         "error PROJECT_NESTED_FIELD_BAD_NAME: Вложенное поле 'gps.in ner' не является валидным C-идентификатором\n"
         "error PROJECT_NESTED_FIELD_BAD_NAME: Вложенное поле 'gps.in ner.bad\"name' не является валидным C-идентификатором\n"
         "error PROJECT_NESTED_FIELD_BAD_NAME: Вложенное поле 'Live.rpm.1x' не является валидным C-идентификатором\n"
         "error PROJECT_NESTED_FIELD_BAD_NAME: Вложенное поле 'Trip.km.' не является валидным C-идентификатором\n"},
        // UUIDs are written into project.inc; an empty one is reported elsewhere or not at all.
        {"uuids",
         [](Project& p) {
             // The quote and parenthesis would end a string literal in generated script source.
             // The message repeats the value unchanged.
             p.scriptId = "script\"); Evil(); //";
             // The digit count is right, 32, but the hyphens are missing, so counting digits alone
             // would not satisfy the rule.
             p.configEntryUuid = "0123abcd89abcdef0123456789abcdef";
             // An empty descriptor UUID gives no finding, which is why the expected text has four
             // entries for five edits.
             p.configDescriptorUuid = "";
             // The groups have the right lengths, but z is not a hexadecimal digit.
             p.liveData->uuid = "zzzzzzzz-2222-3333-4444-555555555555";
             // The last group has 11 digits instead of 12.
             p.archive->uuid = "11111111-2222-3333-4444-66666666666";
         },
         "error PROJECT_BAD_UUID: UUID scriptId 'script\"); Evil(); //' не соответствует формату 8-4-4-4-12 из "
         "шестнадцатеричных цифр\n"
         "error PROJECT_BAD_UUID: UUID configEntryUuid '0123abcd89abcdef0123456789abcdef' не соответствует формату "
         "8-4-4-4-12 из шестнадцатеричных цифр\n"
         "error PROJECT_BAD_UUID: UUID liveData.uuid 'zzzzzzzz-2222-3333-4444-555555555555' не соответствует формату "
         "8-4-4-4-12 из шестнадцатеричных цифр\n"
         "error PROJECT_BAD_UUID: UUID archive.uuid '11111111-2222-3333-4444-66666666666' не соответствует формату "
         "8-4-4-4-12 из шестнадцатеричных цифр\n"},
        // A line break in a name would end a line of script source or a comment.
        {"control characters",
         [](Project& p) {
             // The message gives the place and the code of the character, here 0x09 for a tab, and
             // leaves out the value, so the control character does not reach the output.
             p.configName = "Main\tCfg";
             p.version = "1.0\n";
             p.endpoints.push_back({"on\nLive", {}});
             // This matches the endpoint pushed just above, so the callback still names an
             // endpoint and only the control character is reported. Its finding comes before that
             // of the endpoint, whatever the order of the edits.
             p.liveData->callback = "on\nLive";
             // 0x7F lies above the printable ASCII characters, so a check for codes below 0x20
             // alone would miss it.
             p.events[0].path = "trip/\x7F";
             // One subscription can give two findings, the path before the function.
             p.subscriptions.push_back({"a\rb", "f\x01"});
         },
         "error PROJECT_CONTROL_CHARACTER: Значение configName содержит управляющий символ 0x09\n"
         "error PROJECT_CONTROL_CHARACTER: Значение version содержит управляющий символ 0x0A\n"
         "error PROJECT_CONTROL_CHARACTER: Значение liveData.callback содержит управляющий символ 0x0A\n"
         "error PROJECT_CONTROL_CHARACTER: Значение endpoints[2].name содержит управляющий символ 0x0A\n"
         "error PROJECT_CONTROL_CHARACTER: Значение events[0].path содержит управляющий символ 0x7F\n"
         "error PROJECT_CONTROL_CHARACTER: Значение subscriptions[1].path содержит управляющий символ 0x0D\n"
         "error PROJECT_CONTROL_CHARACTER: Значение subscriptions[1].function содержит управляющий символ 0x01\n"},
        // Default texts are data: the generator escapes them instead.
        {"control characters in defaults are kept",
         [](Project& p) {
             ConfigField text = field("greeting", FieldType::STRING);
             text.defaultValue = std::string("line1\nline2");
             p.configFields.push_back(text);
             // Index 2 is the mode field of the valid project. Its option name may hold a line
             // break, just like the default text above.
             p.configFields[2].enumOptions[0].first = "o\nn";
         },
         ""},
    };
    for (const auto& row : rows) {
        // A fresh project for each row keeps the edits of one row out of the next.
        Project project = validProject();
        row.change(project);
        EXPECT_EQ(validate(project), row.expected) << row.name;
    }
}

// Builds an enum field without options, the state in which they can be derived. The outer key is
// the language and the inner key the option name. Both maps are sorted, so the order in which a
// test writes the entries has no effect.
ConfigField enumWithLabels(std::map<std::string, std::map<std::string, std::string>> labels) {
    ConfigField f = field("mode", FieldType::ENUM);
    f.ui = UiMetadata{};
    f.ui->labels = std::move(labels);
    return f;
}

TEST(ValidateProject, EnumOptionsComeFromLabels) {
    Project project = validProject();
    // Both languages have labels and "en" is chosen, so the x of "ru" does not appear. Its keys
    // are numbered from 0 in sorted order: a becomes 0 and b becomes 1, although b is written
    // first.
    project.configFields = {enumWithLabels({{"ru", {{"x", "X"}}}, {"en", {{"b", "B"}, {"a", "A"}}}})};
    // Kept for the comparison after the call, because derived options must appear only in the
    // returned project.
    const Project input = project;
    ValidateResult result = ValidateProjectUseCase().validate(project);
    EXPECT_EQ(render(result.diagnostics), "note PROJECT_ENUM_DERIVED: enumOptions для поля 'mode' выведены из ui.labels\n");
    // A derivation is reported as a note, which sets neither of the two flags.
    EXPECT_FALSE(result.hasErrors());
    EXPECT_FALSE(result.hasWarnings());
    EXPECT_EQ(result.project.configFields[0].enumOptions, (std::vector<EnumOption>{{"a", 0}, {"b", 1}}));
    EXPECT_EQ(project, input) << "the caller's project is not changed";

    // "en" itself is the first language in key order here, and it is empty: nothing is derived.
    project.configFields = {enumWithLabels({{"en", {}}, {"ru", {{"x", "X"}}}})};
    EXPECT_EQ(validate(project), "error PROJECT_ENUM_NO_OPTIONS: Enum-поле 'mode' не содержит вариантов\n");

    // With "en" empty the choice falls to the first language in key order, now "de", so z gets
    // value 0.
    project.configFields = {enumWithLabels({{"de", {{"z", "Z"}}}, {"en", {}}})};
    result = ValidateProjectUseCase().validate(project);
    EXPECT_EQ(result.project.configFields[0].enumOptions, (std::vector<EnumOption>{{"z", 0}}));

    // Options already given are never replaced; nested and live-data enums are not visited.
    ConfigField given = enumWithLabels({{"en", {{"q", "Q"}}}});
    // The value 5 would become 0 if the options were renumbered, and k would become q if the
    // labels won.
    given.enumOptions = {{"k", 5}};
    project.configFields = {given};
    // This enum has labels but no options. It is neither filled in nor reported as lacking
    // options, so the text stays empty and the project equal.
    project.liveData->fields = {enumWithLabels({{"en", {{"q", "Q"}}}})};
    result = ValidateProjectUseCase().validate(project);
    EXPECT_EQ(render(result.diagnostics), "");
    EXPECT_EQ(result.project, project);
}

}  // namespace
