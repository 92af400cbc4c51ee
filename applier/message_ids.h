// The indexes of APPLIER's message table, by what each message says.
#pragma once

#include <cstdint>

namespace applier {

constexpr int kMessageCount = 34;
constexpr uint32_t kMessagePoolSize = 1024;

enum MessageId : int16_t {
    MsgBanner = 0,        // program name and version
    MsgBannerSystem = 1,  // the system it runs on
    MsgBannerLine2 = 2,
    MsgBannerLine3 = 3,
    MsgDamagedUpdateFile = 4,  // the update file cannot be decoded; the run stops
    MsgPathRefused = 5,        // a record path leaves the tree or does not fit
    MsgUnableToDelete = 6,     // a file or a directory
    MsgInvalidPassword = 7,
    MsgVerifying = 8,
    MsgVerified = 9,
    MsgUpToDate = 10,
    MsgInvalidFile = 11,
    MsgVerifyFailed = 12,
    MsgCreatingDirectory = 13,
    MsgDeletingDirectory = 14,
    MsgAdding = 15,
    MsgDeleting = 16,
    MsgUnableToCreateDirectory = 17,
    MsgPasswordPrompt = 18,   // shown on a terminal before the password is read
    MsgUnableToReplace = 19,  // an update could not be written or swapped in; the old file stays
    MsgMoreFailures = 20,     // the failure list was full
    MsgUpdating = 21,
    MsgSuccessful = 22,
    MsgUnableToAdd = 23,
    MsgUpdatedFileCorrupt = 24,
    MsgUpdateComplete = 25,
    MsgDirectoriesAdded = 26,
    MsgDirectoriesDeleted = 27,
    MsgFilesAdded = 28,
    MsgFilesDeleted = 29,
    MsgFilesUpdated = 30,
    MsgFilesUpToDate = 31,
    MsgFailureListHead = 32,
    MsgUnableToOpenUpdateFile = 33,
};

}  // namespace applier
