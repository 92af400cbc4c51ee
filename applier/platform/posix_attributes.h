// What a replaced file keeps besides its mode and owner: its access list
// (system.posix_acl_access) and its extended attributes in the user namespace. Other namespaces
// stay behind: security.capability is set by whoever installs a program, and trusted.* belongs
// to the system.
#pragma once

namespace applier {

// Copies the kept attributes of the open file `from` onto the open file `to`, and takes off `to`
// an access list that `from` lacks (one inherited from the directory's default list), so that the
// new file grants nobody more than the old one did. Returns 0 when an attribute cannot be copied.
int CopyKeptAttributes(int from, int to);

}  // namespace applier
