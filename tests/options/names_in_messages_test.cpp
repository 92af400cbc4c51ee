// Every program we ship names files in its messages without sending their control bytes to the
// terminal: a name made to set the terminal's title and clear its screen reaches standard error
// quoted or escaped, in every message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"
#include "tools/options/quoted_name.h"

namespace {

using kestrel_test::runProcess;
using kestrel_test::ScratchDir;

TEST(NamesInMessages, NoProgramWritesAControlByteOfAName) {
    ScratchDir dir;
    const std::string evil = (dir / "\x1b]0;PWNED\a\x1b[2Jx").string();
    const std::string bin = PROJECT_BINARY_DIR "/bin/";
    // A file that is there but no module: the loader's own message names it as it is.
    kestrel_test::writeFile(evil + ".so", "not a module\n");
    const std::vector<std::vector<std::string>> commands = {
        {bin + "kestrel", "cat", evil},
        {bin + "kestrel", "cat", "-l", evil, "-"},
        {bin + "kestrel", "cat", "--theme", evil, "-"},
        {bin + "kestrel", "cat", "--plugin", evil, "-"},
        {bin + "kestrel", "cat", "--plugin", evil + ".so", "-"},
        {bin + "kestrel", "lsp", "--plugin", evil + ".so"},
        {bin + "kestrel", evil},
        {bin + "kestrel", "type", evil},
        {bin + "prismel-check", evil},
        {bin + "prismel-check", "--text", evil},
        {bin + "lh5pack", evil, (dir / "out").string()},
        {bin + "lh5pack", "-d", evil, (dir / "out").string()},
        {bin + "mkupdate", "list", evil},
        {bin + "mkupdate", "check", evil},
        {bin + "mkupdate", "build", evil, evil, (dir / "u.upd").string()},
    };
    for (const auto& command : commands) {
        std::string shown;
        for (size_t i = 0; i < command.size(); ++i) shown += (i ? " " : "") + command[i];
        auto result = runProcess(command, "a\n");
        EXPECT_NE(result.exitCode, 0) << tool_options::visibleControls(shown);
        EXPECT_FALSE(result.err.empty()) << tool_options::visibleControls(shown);
        for (char c : result.err) {
            if (c == '\x1b' || c == '\a') {
                ADD_FAILURE() << tool_options::visibleControls(shown)
                              << ": a raw control byte in: " << tool_options::visibleControls(result.err);
                break;
            }
        }
        EXPECT_NE(result.err.find("\\033"), std::string::npos)
            << tool_options::visibleControls(shown) << ": " << tool_options::visibleControls(result.err);
    }
}

}  // namespace
