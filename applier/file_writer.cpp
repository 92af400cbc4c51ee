// Writing the file writer's buffer out.
#include "applier/file_writer.h"

namespace applier {

// FileWriterFlush empties the shared buffer into the handle given to FileWriterStart and leaves
// closing to the caller.
FileWriter fileWriter = {kNoFile, {}, 0, 0, 0};

void FileWriterStart(FileHandle file) {
    fileWriter.handle = file;
    fileWriter.fill = 0;
    fileWriter.count = 0;
    fileWriter.failed = 0;
}

int FileWriterFlush() {
    if (fileWriter.fill > 0 && !fileWriter.failed &&
        !Os().Write(fileWriter.handle, fileWriter.buffer, fileWriter.fill))
        fileWriter.failed = 1;
    // Emptied even after a failure, so that loops filling the buffer still get room and end.
    fileWriter.fill = 0;
    return !fileWriter.failed;
}

}  // namespace applier
