// The texts of APPLIER's message table, in code page 437 ("\xF0" is the arrow's "≡"). They are
// not linked into APPLIER: the build packs them into the compressed message resource, which
// APPLIER decodes at start-up. A table that outgrows its pool does not compile.
#pragma once

#include <cstdint>

#include "applier/message_ids.h"

namespace applier {

inline constexpr const char *kMessageTexts[kMessageCount] = {
    /*  0 */ "\r\nMendwell! Version 1.00 Software Maintenance System",
    /*  1 */ " (OS/2 32-bit version)",
    /*  2 */ "\r\nApplies update files to the tree below the working folder",
    /*  3 */ "\r\nPaths stay inside it: no drive letters, no \"..\", no links\r\n",
    /*  4 */ "\r\n\r\nDamaged Update File ... Aborting Update ...\r\n",
    /*  5 */ "\xF0\xF0\xF0>> Path refused!",
    /*  6 */ "\xF0\xF0\xF0>> Unable to delete!",
    /*  7 */ "\r\n\r\nInvalid Password ... Aborting Update ...\r\n",
    /*  8 */ "\r\nVerifying ",
    /*  9 */ "\xF0\xF0\xF0>> Verified!",
    /* 10 */ "\xF0\xF0\xF0>> Up To Date!",
    /* 11 */ "\xF0\xF0\xF0>> Invalid File!",
    /* 12 */ "\r\n\r\nInvalid or Missing Files ... Aborting Update ...\r\n",
    /* 13 */ "\r\nCreating Directory ",
    /* 14 */ "\r\nDeleting Directory ",
    /* 15 */ "\r\nAdding    ",
    /* 16 */ "\r\nDeleting  ",
    /* 17 */ "\xF0\xF0\xF0>> Unable to create directory!",
    /* 18 */ "Password: ",
    /* 19 */ "\xF0\xF0\xF0>> Unable to replace file!",
    /* 20 */ "... and more (list full)",
    /* 21 */ "\r\nUpdating  ",
    /* 22 */ "\xF0\xF0\xF0>> Successful!",
    /* 23 */ "\xF0\xF0\xF0>> Unable to add new file!",
    /* 24 */ "\xF0\xF0\xF0>> Updated file is corrupt!",
    /* 25 */ "\r\n\r\n\r\nUpdate Complete!\r\n",
    /* 26 */ "\r\nDirectories Added .....",
    /* 27 */ "\r\nDirectories Deleted ...",
    /* 28 */ "\r\nFiles Added ...........",
    /* 29 */ "\r\nFiles Deleted .........",
    /* 30 */ "\r\nFiles Updated .........",
    /* 31 */ "\r\nFiles Up To Date ......",
    /* 32 */ "\r\n\r\nUnable to Update the following files:\r\n",
    /* 33 */ "\r\n\r\nUnable to Open Update File ... Aborting Update ...\r\n",
};

// Bytes the table takes in the pool, NULs included.
constexpr uint32_t MessageTableSize() {
    uint32_t total = 0;
    for (const char *text : kMessageTexts) {
        while (*text++) ++total;
        ++total;
    }
    return total;
}

static_assert(MessageTableSize() <= kMessagePoolSize, "the message table does not fit its pool");

}  // namespace applier
