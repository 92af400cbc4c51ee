// The run sequence, step by step in its fixed order.
#include "applier/driver.h"

#include <cstring>

#include "applier/apply_totals.h"
#include "applier/check_pass.h"
#include "applier/console.h"
#include "applier/failure_list.h"
#include "applier/operations.h"
#include "applier/password.h"
#include "applier/platform/os_layer.h"
#include "applier/update_format.h"
#include "applier/update_stream.h"

namespace applier {
namespace {

// The update file's path: the argument text without its surrounding blanks and control codes.
char updatePath[8192];
UpdateFileHeader header;
FileHandle updateFile = kNoFile;

// Ends the run. The system would close the update file at the process end; a test that runs the
// engine again in the same process needs it closed now.
int End(int status) {
    if (updateFile != kNoFile) Os().Close(updateFile);
    updateFile = kNoFile;
    return status;
}

int IsBlank(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

void TakeArgument() {
    updatePath[0] = '\0';
    const char *text;
    uint32_t size;
    if (!Os().CommandLine(&text, &size) || size == 0) return;
    const char *end = text + size;
    const char *p = static_cast<const char *>(std::memchr(text, '\0', size));
    if (!p) return;
    ++p;
    const char *argumentEnd =
        static_cast<const char *>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
    if (!argumentEnd) argumentEnd = end;
    while (p < argumentEnd && IsBlank(*p)) ++p;
    while (argumentEnd > p && IsBlank(argumentEnd[-1])) --argumentEnd;
    size_t length = static_cast<size_t>(argumentEnd - p);
    if (length >= sizeof updatePath) return;
    std::memcpy(updatePath, p, length);
    updatePath[length] = '\0';
}

void DecodePassword() {
    for (char *p = header.password; *p; ++p)
        *p = static_cast<char>(DecodePasswordByte(static_cast<uint8_t>(*p)));
}

void StripTitle() {
    size_t length = std::strlen(header.title);
    while (length > 0 && (header.title[length - 1] == '\r' || header.title[length - 1] == '\n'))
        header.title[--length] = '\0';
}

int Damaged() {
    PrintMessage(MsgDamagedUpdateFile);
    PrintFailureList();
    PrintNewLine();
    PrintNewLine();
    return End(kStatusFailed);
}

// Shown when the message table itself cannot be had: without it there is nothing else to say.
const char kNoMessages[] = "\r\nAPPLIER: the message table is missing or damaged\r\n";

// The update file is read twice (once through before the first change), which a pipe or a
// terminal cannot give.
const char kNotRegular[] =
    "An update file must be a regular file: save the stream to a file and apply that.\r\n";

}  // namespace

int Run() {
    ResetApplyTotals();
    ResetFailureList();
    TakeArgument();
    if (!LoadMessageTable()) {
        PrintBytes(kNoMessages, sizeof kNoMessages - 1);
        return kStatusAborted;
    }
    PrintMessage(MsgBanner);
    PrintMessage(MsgBannerSystem);
    PrintMessage(MsgBannerLine2);
    PrintMessage(MsgBannerLine3);

    FileHandle file;
    UpdateFileOpen opened =
        updatePath[0] ? Os().OpenUpdateFile(updatePath, &file) : UpdateFileMissing;
    if (opened != UpdateFileOpened) {
        PrintMessage(MsgUnableToOpenUpdateFile);
        if (opened == UpdateFileNotRegular) PrintBytes(kNotRegular, sizeof kNotRegular - 1);
        return kStatusAborted;
    }
    updateFile = file;
    uint64_t start = 0;
    if (!Os().Seek(file, 0, SeekCur, &start) || !OpenUpdateStream(file, &header)) return Damaged();
    DecodePassword();
    StripTitle();

    PrintNewLine();
    if (header.flags & ShowTitle) {
        PrintVisible(header.title);
        PrintBytes("  ", 2);
    }
    if (header.flags & AskPassword) {
        char line[kPasswordLineMax + 1];
        uint32_t length = 0;
        int typed = ReadPassword(MessageText(MsgPasswordPrompt), line, &length);
        int matches = typed && PasswordMatches(header.password, line, length);
        std::memset(line, 0, sizeof line);
        if (!matches) {
            PrintMessage(MsgInvalidPassword);
            return End(kStatusAborted);
        }
    }
    PrintNewLine();

    // The whole stream is read once before the first change (with VerifyFirst this is the
    // verification pass), so that damage stops the run with nothing changed.
    int failures = CheckPass(header.flags, header.recordCount);
    if (failures < 0) return Damaged();
    if (failures > 0) {
        PrintMessage(MsgVerifyFailed);
        PrintFailureList();
        PrintNewLine();
        PrintNewLine();
        return End(kStatusFailed);
    }

    if (!Os().Seek(file, static_cast<int64_t>(start), SeekSet, nullptr) ||
        !OpenUpdateStream(file, &header))
        return Damaged();
    DecodePassword();
    StripTitle();

    PrintNewLine();
    int intact = ApplyPass(header.flags, header.recordCount);
    if (!intact) return Damaged();
    End(kStatusDone);

    PrintSummary();
    PrintNewLine();
    PrintNewLine();
    // A script must be able to tell that something was not done.
    return failureList.entries > 0 || failureList.overflowed > 0 ? kStatusSomeFailed : kStatusDone;
}

}  // namespace applier
