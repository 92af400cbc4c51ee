// What `applier --help` prints. The help and the version answer only when that option is the only
// argument: any other command line is the update file's path, as it always was.
#pragma once

namespace applier {

inline constexpr const char kUsage[] =
    "usage: applier UPDATE-FILE\n"
    "       applier --help | --version\n"
    "\n"
    "Applies UPDATE-FILE (made by mkupdate) to the tree below the current directory: patches,\n"
    "adds and deletes files, makes and removes directories. Nothing outside the tree is touched:\n"
    "paths with a drive letter, \"..\" or a symbolic link on the way are refused. The whole file\n"
    "is read once before the first change (so it must be a regular file, not a pipe); a damaged\n"
    "file changes nothing. Progress and the summary go to standard error. When the file asks for\n"
    "its password, it is read from the terminal without echo (from standard input when there is\n"
    "no terminal).\n"
    "\n"
    "Exit status:\n"
    "  0    every operation succeeded\n"
    "  252  the update ran, and at least one operation failed (listed at the end)\n"
    "  253  the update file is damaged, or a file to patch failed verification\n"
    "  254  no update file, it cannot be opened or is no regular file, or the password is wrong;\n"
    "       nothing changed\n";

}  // namespace applier
