// The default of every tool's --threads: the cores this process may run on.
#ifndef TOOLS_OPTIONS_AVAILABLE_CORES_H
#define TOOLS_OPTIONS_AVAILABLE_CORES_H

namespace tool_options {

// The cores in the process's affinity mask (taskset, cgroups' cpusets), at least 1.
int availableCores();

}  // namespace tool_options

#endif
