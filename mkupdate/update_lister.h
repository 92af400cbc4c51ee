// `mkupdate list`: shows an update file's header and records and checks its structure.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace mkupdate {

// Writes the listing to out. Returns false with fault set to the first structural fault (a
// framing or stream that cannot be decoded, an offset out of range, a malformed patch, file data
// that disagrees with its record); the listing then ends at that record. The fault names the file
// as the caller gave it: "FILE: damaged: WHAT", or "FILE: REASON" when it cannot be opened.
bool listUpdate(const std::filesystem::path &file, std::ostream &out, std::string &fault);

}  // namespace mkupdate
