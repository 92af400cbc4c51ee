// A file mapped into memory can shrink under the viewer: touching a page past its new end raises
// SIGBUS. The mappings registered here turn such a fault into a page of zeros in place of the
// lost one and a flag that the owner reads after its next access, so that it maps the file again
// as it now is instead of dying. Any other SIGBUS is fatal as before.
#ifndef KESTREL_MAPPING_FAULT_H
#define KESTREL_MAPPING_FAULT_H

#include <cstddef>

namespace kestrel {

// Registers [data, data + size) and installs the SIGBUS handler once. The result is the slot to
// pass to the other calls, or -1 when every slot is taken (the mapping is then unguarded).
int guardMapping(const void* data, size_t size);
void unguardMapping(int slot);
// True once a fault was absorbed in the slot's range since it was guarded.
bool mappingFaulted(int slot);

// For a fatal-signal handler: when address lies in a guarded mapping, puts a zero page there,
// marks the mapping faulted and answers true (the faulting access can run again). Safe to call
// from a signal handler.
bool absorbMappingFault(const void* address);

}  // namespace kestrel

#endif
