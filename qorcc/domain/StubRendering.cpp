// Renders handler parameter lists and stub blocks, with live-data and archive bodies, for main.p.
#include "qorcc/domain/StubRendering.h"

namespace qorcc::domain {

namespace {

void appendLine(std::string& out, std::string_view line, std::string_view br) {
    out += line;
    out += br;
}

// "name", value: the empty text for a string field, 0 for any other.
std::string fieldPair(const StubFieldInfo& field) {
    return "\"" + field.name + "\", " + (field.isString ? "\"\"" : "0");
}

// Each field gets its own WriteLiveData call. With no fields, one sample call on "field" keeps the
// body from being empty.
void appendLiveDataBody(std::string& out, const StubBodyContext& context, std::string_view br) {
    appendLine(out, "    // livedata callback \u2014 firmware вызывает без аргументов", br);
    if (context.liveDataFields.empty()) appendLine(out, "    WriteLiveData(\"field\", 0);", br);
    for (const StubFieldInfo& field : context.liveDataFields) {
        appendLine(out, "    WriteLiveData(" + fieldPair(field) + ");", br);
    }
}

// Unlike the live-data body, all fields go into a single ArchiveWriteData call, one name and value
// pair per line.
void appendArchiveBody(std::string& out, std::string_view name, const StubBodyContext& context, std::string_view br) {
    // An unnamed archive leaves the marker in the output, so the lookup reads
    // GetVar("_arch_<archive>_id") until someone fills it in.
    const std::string archive = context.archiveName.empty() ? "<archive>" : context.archiveName;
    appendLine(out, "    // archive callback \u2014 подписать в start():", br);
    appendLine(out, "    //   SetTimer(0, \"" + std::string(name) + "\", 10000, true);", br);
    appendLine(out, "    new clientId = GetVar(\"_arch_" + archive + "_id\");", br);
    if (context.archiveFields.empty()) {
        appendLine(out, "    ArchiveWriteData(clientId, \"<field>\", 0);", br);
        return;
    }
    // The call stays open here because each field first ends the previous line with a comma.
    // Fields t (number) and s (string) give `ArchiveWriteData(clientId,`, then `"t", 0,`, then
    // `"s", ""` closed by `);`, so no comma trails the last pair.
    out += "    ArchiveWriteData(clientId";
    for (const StubFieldInfo& field : context.archiveFields) {
        out += ",";
        out += br;
        out += "        " + fieldPair(field);
    }
    appendLine(out, ");", br);
}

}  // namespace

// Only a lone cell counts as a placeholder for "no parameters". A lone unnamed float or string is
// not empty, and renderParamList then returns nullopt for it.
bool isEmptySignature(const std::vector<SignatureArg>& signature) {
    return signature.empty() || (signature.size() == 1 && signature[0].type == SignatureArgType::FST_CELL &&
                                 (!signature[0].name || signature[0].name->empty()));
}

ParamType paramTypeOf(SignatureArgType type) {
    switch (type) {
    case SignatureArgType::FST_ARRAY:
    case SignatureArgType::FST_STRING: return ParamType::Array;
    case SignatureArgType::FST_FLOAT: return ParamType::Float;
    case SignatureArgType::FST_FIXED: return ParamType::Fixed;
    default: return ParamType::Cell;
    }
}

std::string renderTypedParam(std::string_view name, ParamType type) {
    switch (type) {
    case ParamType::Array: return std::string(name) + "[]";
    case ParamType::Float: return "Float:" + std::string(name);
    case ParamType::Fixed: return "Fixed:" + std::string(name);
    default: return std::string(name);
    }
}

std::optional<std::string> renderParam(const SignatureArg& arg) {
    if (!arg.name || arg.name->empty()) return std::nullopt;
    return renderTypedParam(*arg.name, paramTypeOf(arg.type));
}

std::optional<std::string> renderParamList(const std::vector<SignatureArg>& signature) {
    // Must precede the loop: renderParam has no text for the lone unnamed cell, so the result
    // would be nullopt instead of an empty list.
    if (isEmptySignature(signature)) return std::string();
    std::string list;
    if (signature.size() >= 2) list.reserve(12 * signature.size());
    for (const SignatureArg& arg : signature) {
        const std::optional<std::string> param = renderParam(arg);
        // One unnamed argument discards the whole list, including parameters already rendered,
        // since a shortened list would shift the positions of the others.
        if (!param) return std::nullopt;
        // An empty list reliably means the first parameter, because renderParam never returns
        // empty text.
        if (!list.empty()) list += ", ";
        list += *param;
    }
    return list;
}

// The parameter list is inserted as given, so a caller must settle a nullopt from renderParamList
// beforehand. Only the plain body ends with a return statement.
std::string renderStubBlock(std::string_view name, std::string_view paramList, LineEnding ending, StubKeyword keyword,
                            StubBodyKind body, const StubBodyContext& context) {
    const std::string_view br = lineBreak(ending);
    std::string out;
    // 192 is just an estimate for the fixed text and body; a longer field list makes the string
    // grow.
    out.reserve(name.size() + paramList.size() + 192);
    out += keyword == StubKeyword::Event ? "event " : "public ";
    out += name;
    out += "(";
    out += paramList;
    appendLine(out, ")", br);
    appendLine(out, "{", br);
    switch (body) {
    case StubBodyKind::LiveDataCallback: appendLiveDataBody(out, context, br); break;
    case StubBodyKind::ArchiveCallback: appendArchiveBody(out, name, context, br); break;
    default:
        appendLine(out, "    // TODO: implement", br);
        appendLine(out, "    return 0;", br);
        break;
    }
    appendLine(out, "}", br);
    return out;
}

}  // namespace qorcc::domain
