// `mkupdate list`: shows an update file's header and records and checks its structure.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "applier/update_format.h"

namespace mkupdate {

// Sees the header and every record as the listing reads them (`mkupdate check` works from them).
class UpdateVisitor {
public:
    virtual ~UpdateVisitor() = default;
    virtual void header(const applier::UpdateFileHeader &header) = 0;
    virtual void record(const applier::UpdateRecord &record) = 0;
};

// Writes the listing to out. Returns false with fault set to the first structural fault (a
// framing or stream that cannot be decoded, an offset out of range, a malformed patch, file data
// that disagrees with its record); the listing then ends at that record. The fault names the file
// as the caller gave it: "FILE: damaged: WHAT", or "FILE: REASON" when it cannot be opened.
// With a visitor, it sees the header and each record that was read whole.
bool listUpdate(const std::filesystem::path &file, std::ostream &out, std::string &fault,
                UpdateVisitor *visitor = nullptr);

}  // namespace mkupdate
