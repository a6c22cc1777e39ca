// What the compile road is asked to do: the input, schema, mode, configuration files and scripts.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "stvcc/ast/Program.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/ports/IFileReader.h"
#include "stvcc/ports/IScriptCompiler.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc {

// Program text in memory; imports go through the reader (none: imports get empty code).
struct ProgramTextInput {
    std::string text;
    std::string fileName;  // used in spans; its directory is the base of declared include folders
    ports::IFileReader* reader = nullptr;
};

// A program text file, read whole; its imports are read from its directory and reported as paths
// of the run.
struct ProgramFileInput {
    std::string path;
};

// A configurator container file or its bytes, deciphered with the key when it is enciphered.
struct ContainerFileInput {
    std::string path;
    ScriptKeySelection key;
};
struct ContainerBytesInput {
    std::vector<std::uint8_t> bytes;
    ScriptKeySelection key;
};

// A program already read (a container read for printing, a program built by a converter).
struct ProgramInput {
    ast::Program program;
    std::string fileName;
};

using CompileInput =
    std::variant<ProgramTextInput, ProgramFileInput, ContainerFileInput, ContainerBytesInput, ProgramInput>;

// The schema: the embedded one or a schema file, both followed by the local-constant catalogue
// the request names or discovery finds; or a schema the caller loaded, used as it is.
struct BuiltInSchema {};
struct SchemaFile {
    std::string path;
};
using SchemaChoice = std::variant<BuiltInSchema, SchemaFile, const schema::Schema*>;

enum class RoadMode {
    // Every step to the device image.
    Compile,
    // What the editor server asks of a program: parse, the six passes without stopping at the
    // first failing one, then the lowering and the graph checks when no error stands. No
    // normalisation, configuration lowering, pruning, scripts or image.
    Check,
};

enum class CheckDepth { Parse, AstPasses, GraphChecks };

struct CompileRequest {
    CompileInput input;
    SchemaChoice schema = BuiltInSchema{};
    // An index already built for the given schema, which a caller that keeps its schema builds
    // once; read only with a given schema. Null: the road builds its own.
    const schema::SchemaIndex* schemaIndex = nullptr;
    RoadMode mode = RoadMode::Compile;
    CheckDepth checkDepth = CheckDepth::GraphChecks;  // read in Check mode only

    // Configuration files: the named ones, and where discovery starts (empty: beside nothing).
    std::string localConstPath;
    std::string pawnNativesPath;
    std::string executableDir;

    // False downgrades type mismatches of referenced variables to warnings.
    bool strictVariableTypes = true;

    // The script include search list so far; the folders the program declares and the standard
    // include folder are added on the road.
    std::vector<std::string> scriptIncludeDirs;
    // Compiles the scripts of a program (the executable hands in the embedded compiler); none
    // refuses programs that have scripts.
    ports::IScriptCompiler* scriptCompiler = nullptr;
    bool pawnDebug = false;

    // Told of every file the road reads; may be null (the outcome lists them anyway).
    IRunPathObserver* paths = nullptr;

    // False: the outcome keeps the image and artifact but no program or graph. The road then
    // hands the program to the lowering and the graph to the linearizer, which release each
    // chain once done with it, so a large program's forms are never all whole at once.
    bool keepProgramAndGraph = true;
};

// A request to compile program text in memory against a loaded schema: nothing read from disk,
// nothing discovered.
CompileRequest programTextRequest(std::string text, const schema::Schema& schema, std::string fileName = "");

}  // namespace stvcc
