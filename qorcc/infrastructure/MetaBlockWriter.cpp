// Writes the descriptor blocks of project.inc: field registration chains, new descriptors, the archive.
#include "qorcc/infrastructure/MetaBlockWriter.h"

#include <algorithm>
#include <string_view>

#include "qorcc/infrastructure/FieldDescriptorWriter.h"
#include "qorcc/infrastructure/IncludeText.h"

namespace qorcc::infrastructure {

using domain::ConfigField;
using domain::FieldType;

namespace {

// The compact chain registers byte arrays, and codes outside the table, as plain cells.
std::string_view compactTypeName(FieldType type) {
    const std::string_view define = deviceTypeDefine(type);
    return type == FieldType::ARRAY || define.empty() ? "INT32" : define;
}

// One such field is enough to switch the whole block away from the compact chain.
bool needsPerFieldForms(const ConfigField& field) {
    return field.type == FieldType::ENUM || field.type == FieldType::DATA_MAP;
}

}  // namespace

// Writes one of three shapes: a comment line for an empty list, per-field statements, or a single
// if whose condition registers the fields one by one. Fields go out in idx order, whatever order
// the project lists them in.
void emitMetaAddFields(std::ostringstream& out, const std::string& blockName, const std::vector<ConfigField>& fields,
                       const std::string& descName, const std::string& indent) {
    const std::vector<ConfigField> sorted = sortedByIdx(fields);
    if (sorted.empty()) {
        emit(out, indent + "// (no fields declared)");
        return;
    }
    // The forms are not mixed within a block, so the idx order holds across all fields: one ENUM
    // among ten plain fields sends all ten through the per-field writer.
    if (std::any_of(sorted.begin(), sorted.end(), needsPerFieldForms)) {
        for (const ConfigField& field : sorted) emitFieldOnDesc(out, "MetaAddField", descName, indent, field);
        return;
    }
    std::string condition;
    for (const ConfigField& field : sorted) {
        if (!condition.empty()) condition += " ||\n" + indent + "    ";
        // Two INT32 fields a and b on descriptor d give !MetaAddField(d, "a", INT32) ||
        // !MetaAddField(d, "b", INT32), broken after the operator. The script stops at the first
        // call that fails, so later fields are not registered and the block below reports and
        // returns.
        condition += "!MetaAddField(" + descName + ", \"" + escapeStr(field.name) + "\", " +
                     std::string(compactTypeName(field.type)) + ")";
    }
    emit(out, indent + "if (" + condition + ")");
    emit(out, indent + "{");
    emit(out, indent + "    Diagnostics(\"Error add field for %s\", UUID_" + toUpperAscii(blockName) + ");");
    emit(out, indent + "    return;");
    emit(out, indent + "}");
}

// Three spellings come from one name: "Log" gives the literal "Log", the define UUID_LOG and the
// variable logMetaDesc. Code that adds fields or registers the descriptor has to build the
// variable name the same way.
void emitNewMeta(std::ostringstream& out, const std::string& blockName, const std::string& indent) {
    const std::string upper = toUpperAscii(blockName);
    const std::string lower = toLowerAscii(blockName);
    emit(out, indent + "new " + lower + "MetaDesc;");
    emit(out, indent + "if (!NewMeta(\"" + escapeStr(blockName) + "\", UUID_" + upper + ", " + lower + "MetaDesc))");
    emit(out, indent + "{");
    emit(out, indent + "    Diagnostics(\"Error create meta for %s\", UUID_" + upper + ");");
    emit(out, indent + "    return;");
    emit(out, indent + "}");
}

void emitArchive(std::ostringstream& out, const domain::Archive& archive) {
    const std::string name = escapeStr(archive.name);
    const std::string upper = toUpperAscii(archive.name);
    const std::string lower = toLowerAscii(archive.name);
    emit(out, "");
    emit(out, "    // ---- " + name + " archive ----");
    // Declared outside both branches because the SetVar at the end reads it whichever branch ran.
    emit(out, "    new " + lower + "Id = 0;");
    emit(out, "    if (ArchiveClientIsRegistered(UUID_" + upper + ", " + lower + "Id))");
    emit(out, "    {");
    emit(out, "        Diagnostics(\"" + name + " Client %x - found\", " + lower + "Id);");
    emit(out, "    }");
    emit(out, "    else");
    emit(out, "    {");
    // The descriptor variable is declared inside this else block, so adding the fields and
    // registering the client have to be written into the same block, in this order.
    emitNewMeta(out, archive.name, "        ");
    emit(out, "");
    emitMetaAddFields(out, archive.name, archive.fields, lower + "MetaDesc", "        ");
    emit(out, "");
    emit(out, "        if (!ArchiveRegisterClient(" + lower + "MetaDesc, " + lower + "Id))");
    emit(out, "        {");
    emit(out, "            Diagnostics(\"ArchiveRegisterClient (%d) - fail\", " + lower + "MetaDesc);");
    emit(out, "            return;");
    emit(out, "        }");
    emit(out, "        else");
    emit(out, "        {");
    emit(out, "            Diagnostics(\"" + name + " Client %x - registered\", " + lower + "Id);");
    emit(out, "        }");
    emit(out, "    }");
    // Reached only when the client was found or has just been registered, as each failure above
    // returns first. For "Log" the device variable is "_arch_log_id".
    emit(out, "    SetVar(\"_arch_" + escapeStr(lower) + "_id\", " + lower + "Id);");
}

}  // namespace qorcc::infrastructure
