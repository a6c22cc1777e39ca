// The enumerations' text tables, the diagnostic texts, the text rules and the records' copies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/FieldType.h"
#include "qorcc/domain/Project.h"
#include "qorcc/domain/ProjectTextRules.h"
#include "qorcc/domain/SignatureArgType.h"

namespace {

using namespace qorcc::domain;

// Pins the conversions between enumeration values and their texts, the rules for uuid and control
// characters, and the independence of copied field records. Parsing answers with an empty optional
// for a text it does not know, while the opposite direction always has some text to give in these
// cases, even for a code outside the table. The tests therefore check the two directions
// separately as well as by round trip.
TEST(FieldTypeTable, ParsesNamesInAnyLetterCase) {
    const struct {
        const char* text;
        std::optional<FieldType> type;
    } rows[] = {
        {"int8", FieldType::INT8},          {"Int8", FieldType::INT8},        {"INT8", FieldType::INT8},
        {"uint16", FieldType::UINT16},      {"data_map", FieldType::DATA_MAP}, {"Float", FieldType::FLOAT},
        {"DATAMAP", std::nullopt},          {"INT64", std::nullopt},           {"UINT64", std::nullopt},
        {"", std::nullopt},                 {"INT 32", std::nullopt},          {"int32                ", std::nullopt},
    };
    // Letter case is ignored but nothing else is: DATAMAP lacks its underscore, and blanks inside
    // or after a name are not trimmed away.
    for (const auto& row : rows) EXPECT_EQ(parseFieldType(row.text), row.type) << "'" << row.text << "'";
    // Walking the table itself brings a newly added entry into the round trip without a new row
    // above.
    for (const FieldTypeEntry& entry : kEntries) {
        EXPECT_EQ(parseFieldType(fieldTypeToString(entry.type)), entry.type);
    }
    EXPECT_EQ(fieldTypeToString(FieldType::DATA_MAP), "DATA_MAP");
    EXPECT_EQ(fieldTypeToString(static_cast<FieldType>(13)), "UNKNOWN");
}

TEST(SignatureArgTypeTable, NamesAreExactAndUnknownCodesReadAsCell) {
    for (std::uint32_t code = 0; code <= 4; ++code) {
        const auto type = static_cast<SignatureArgType>(code);
        EXPECT_EQ(parseSignatureArgType(signatureArgTypeToString(type)), type);
    }
    // An unknown code falls back to the cell name, but parsing has no such fallback: a different
    // case or one trailing blank is refused.
    EXPECT_EQ(signatureArgTypeToString(static_cast<SignatureArgType>(9)), "FST_CELL");
    EXPECT_EQ(parseSignatureArgType("fst_cell"), std::nullopt);
    EXPECT_EQ(parseSignatureArgType("FST_CELL "), std::nullopt);
    EXPECT_EQ(parseSignatureArgType(""), std::nullopt);
}

TEST(DiagnosticTexts, SeverityAndSource) {
    EXPECT_EQ(severityText(Severity::Error), "error");
    EXPECT_EQ(severityText(Severity::Warning), "warning");
    EXPECT_EQ(severityText(Severity::Note), "note");
    EXPECT_EQ(severityText(static_cast<Severity>(7)), "note");
    EXPECT_EQ(sourceText(DiagnosticSource::Pawn), "pawn");
    EXPECT_EQ(sourceText(DiagnosticSource::Project), "project");
    for (std::uint32_t code : {1u, 2u, 3u, 9u}) EXPECT_EQ(sourceText(static_cast<DiagnosticSource>(code)), "qorcc");
    // A value-initialised record is an error about the project.
    EXPECT_EQ(Diagnostic{}.severity, Severity::Error);
    EXPECT_EQ(Diagnostic{}.source, DiagnosticSource::Project);
}

TEST(ProjectTextRules, UuidShapeAndControlCharacters) {
    EXPECT_TRUE(isUuidText("0123abcd-89AB-cdef-0123-456789abcdef"));
    // The bad texts are empty, one digit short, one digit long, with an underscore for a hyphen,
    // with the non-hex letter g, and with a quote among the digits.
    for (const char* bad : {"", "0123abcd-89ab-cdef-0123-456789abcde", "0123abcd-89ab-cdef-0123-456789abcdeff",
                            "0123abcd_89ab-cdef-0123-456789abcdef", "0123abcg-89ab-cdef-0123-456789abcdef",
                            "0123abcd-89ab-cdef-0123-45678\"abcdef"}) {
        EXPECT_FALSE(isUuidText(bad)) << bad;
    }
    // The two bytes of the accented letter are above 0x7F and must pass; read as signed characters
    // they would be negative and look smaller than a blank.
    EXPECT_EQ(firstControlCharacter("plain \xC3\xA9 text"), std::nullopt);
    EXPECT_EQ(firstControlCharacter("a\tb\nc"), '\t');
    EXPECT_EQ(firstControlCharacter("del\x7F"), 0x7F);
    // The length is given because a plain C string would end before the NUL. The result holds the
    // value 0, which differs from an empty optional, so callers must test for presence and not for
    // zero.
    EXPECT_EQ(firstControlCharacter(std::string("nul\0", 4)), 0);
}

TEST(ProjectRecords, CopiesOfDataMapFieldsAreDeep) {
    ConfigField gps;
    gps.type = FieldType::DATA_MAP;
    gps.name = "gps";
    ConfigField lat;
    lat.name = "lat";
    lat.defaultValue = 1.5;
    lat.ui = UiMetadata{};
    lat.ui->name["en"] = "Latitude";
    gps.nestedFields.push_back(lat);

    ConfigField copy = gps;
    EXPECT_EQ(copy, gps);
    // Changes both a value and a map entry inside the nested field, so that sharing at either
    // depth would show up in the original.
    copy.nestedFields[0].defaultValue = 2.5;
    copy.nestedFields[0].ui->name["en"] = "changed";
    EXPECT_EQ(std::get<double>(gps.nestedFields[0].defaultValue), 1.5);
    EXPECT_EQ(gps.nestedFields[0].ui->name.at("en"), "Latitude");
    EXPECT_NE(copy, gps);
}

}  // namespace
