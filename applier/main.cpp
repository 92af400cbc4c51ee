// APPLIER's program entry: answers --help and --version when either is the only argument, else
// hands the command line and the message resource to the OS layer, has it catch the signals of
// the run, and hands the run's status to the process exit.
#include <cstdio>
#include <cstring>

#include "applier/driver.h"
#include "applier/message_resource.h"
#include "applier/platform/os_layer.h"
#include "applier/usage.h"

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(applier::kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("applier %s\n", APPLIER_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    uint32_t size = 0;
    const uint8_t *resource = applier::MessageResourceBytes(&size);
    applier::SetMessageResource(resource, size);
    applier::SetCommandLine(argc, argv);
    applier::CatchRunSignals();
    applier::Os().Exit(applier::Run());
}
