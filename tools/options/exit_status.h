// The exit statuses every tool we ship ends with (kestrel, prismel-check, mkupdate, lh5pack), as
// grep and diff end: a script tells "done" from "done, and there is something to see" from "could
// not do it". APPLIER keeps its own statuses.
#ifndef TOOLS_OPTIONS_EXIT_STATUS_H
#define TOOLS_OPTIONS_EXIT_STATUS_H

namespace tool_options {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFindings = 1,  // the job was done and found what it looks for (load-log messages, a
                        // checked update that would fail)
    kExitTrouble = 2,   // a usage error, input that cannot be read or used, output that failed
};

}  // namespace tool_options

#endif
