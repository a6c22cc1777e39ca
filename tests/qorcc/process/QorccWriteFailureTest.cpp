// qorcc build whose writes fail (past the file-size limit): the document with "ok" false names the
// file and the system's reason, the previous artifact stays and no temporary is left behind.
#include <gtest/gtest.h>

#include <map>

#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

class QorccWriteFailure : public QorccRun {
protected:
    // Every file in the project with its bytes.
    std::map<std::string, std::string> projectFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(project)) {
            files[fs::relative(entry.path(), project).string()] =
                entry.is_regular_file() ? slurp(entry.path()) : "<not a file>";
        }
        return files;
    }
};

// Without SIGXFSZ ignored by qorcc itself the build would end by the signal, without its document
// and with its staging folder left in the project.
TEST_F(QorccWriteFailure, PastTheFileSizeLimitTheBuildFailsCleanly) {
    ASSERT_EQ(run({"build", "project"}).status, 0);
    // A descriptor makes the artifact larger than the limit; project.inc (2.5 KiB) and the files
    // the compiler worker makes for its inputs stay below it.
    write(project / "6a1f0c3e-2b7d-4e58-9a41-0d3c5b7e9f12.desc.bin", std::string(4096, 'd'));
    const auto before = projectFiles();

    Invocation limited = invocation({"build", "project"});
    limited.maxFileBytes = 4096;
    const Outcome outcome = launch(limited);
    EXPECT_EQ(outcome.status, 1);
    const nlohmann::json doc = document(outcome);
    EXPECT_EQ(doc["ok"], false);
    ASSERT_EQ(codes(doc), "BUILD_ATOMIC_WRITE_FAILED ") << outcome.out;
    // The file, in its staging folder beside the artifact, and the system's reason.
    const std::string message = doc["diagnostics"][0]["message"];
    const std::string staging = "FS_WRITE_FAILED: flush failed for project/.qorcc-build-";
    const std::string file = "/ColdChain.bin.tmp.";
    EXPECT_EQ(message.rfind(staging, 0), 0u) << message;
    EXPECT_NE(message.find(file, staging.size()), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - 16), ": File too large") << message;
    EXPECT_EQ(projectFiles(), before);
    EXPECT_TRUE(listing(root_ / "tmp").empty());
}

}  // namespace
}  // namespace qorcc::e2e
