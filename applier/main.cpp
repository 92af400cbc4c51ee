// APPLIER's program entry: hands the command line and the message resource to the OS layer, and
// the run's status to the process exit.
#include "applier/driver.h"
#include "applier/message_resource.h"
#include "applier/platform/os_layer.h"

int main(int argc, char **argv) {
    uint32_t size = 0;
    const uint8_t *resource = applier::MessageResourceBytes(&size);
    applier::SetMessageResource(resource, size);
    applier::SetCommandLine(argc, argv);
    applier::Os().Exit(applier::Run());
}
