// SchemaLoader: reads block-schema JSON into a schema and applies local-constant catalogues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/json/Document.h"
#include "stvcc/ports/ISchemaLoader.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// Reads block-schema JSON into a schema::Schema and applies local-constant catalogues to it.
// The loader holds no state; any instance serves.
//
// Malformed JSON, values of a kind the readers cannot use and refused entries all come back as
// diagnostics in the loader's own words; the local-constant operations never throw for bad input.
class SchemaLoader : public ports::ISchemaLoader {
public:
    // Fails on any diagnostic at all, whatever its severity.
    Result<schema::Schema, std::vector<Diagnostic>> load(const std::string& json) override;
    // The same for text read from a file: `source` ("--schema: path") opens the message of a JSON
    // failure. The document is read in the text's own storage, so a caller done with the text
    // moves it in.
    Result<schema::Schema, std::vector<Diagnostic>> load(std::string json, const std::string& source);
    // The schema built into the program.
    Result<schema::Schema, std::vector<Diagnostic>> loadBuiltIn();

    Result<schema::BlockDef, Diagnostic> parseBlockDef(const std::string& name, const json::Value& def) const;
    Result<schema::TriggerDef, Diagnostic> parseTriggerDef(const std::string& name, const json::Value& def) const;
    Result<schema::ParamDef, Diagnostic> parseParamDef(const json::Value& def) const;
    Result<schema::StepFieldDef, Diagnostic> parseStepFieldDef(const json::Value& def) const;
    Result<schema::EnumDef, Diagnostic> parseEnumDef(const json::Value& def) const;
    Result<schema::EnumValueDef, Diagnostic> parseEnumValueDef(const json::Value& value) const;
    Result<schema::TypeDef, Diagnostic> parseTypeDef(const json::Value& def) const;
    Result<schema::CategoryDef, Diagnostic> parseCategoryDef(const json::Value& def) const;
    Result<schema::BinaryFormatDef, Diagnostic> parseBinaryFormatDef(const json::Value& value) const;
    Result<schema::ProtocolVersion, Diagnostic> parseProtocolVersion(const json::Value& value) const;
    Result<schema::TwsCompatDef, Diagnostic> parseTwsCompatDef(const json::Value& value) const;

    std::vector<Diagnostic> validateSchema(const schema::Schema& schema) const;
    std::vector<Diagnostic> checkOpcodeCollisions(const schema::Schema& schema) const;

    // Local-constant catalogues (localConst.json). The lenient forms report nothing fatal; they
    // return warnings for entries they had to skip (an id outside 0..65535 would otherwise turn
    // into a different 16-bit device number).
    std::vector<Diagnostic> loadLocalConsts(const std::string& path, schema::Schema& schema) const;
    // Strict: the number of constants applied, or the first fault's message.
    Result<std::uint64_t, std::string> loadLocalConstsChecked(const std::string& path, schema::Schema& schema) const;
    std::vector<Diagnostic> loadLocalConstsFromString(const std::string& text, schema::Schema& schema) const;

private:
    Result<schema::Schema, std::vector<Diagnostic>> read(const json::Value& root, const std::string& source);
};

}  // namespace stvcc::adapters
