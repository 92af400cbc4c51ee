// The colour set with the user's own descriptions added. Each *.hrc file of the user's folder
// ($XDG_CONFIG_HOME/kestrel/hrc) is included after the shipped named colours and before the
// shipped types, so that a user's type for a file name wins, and the plug-in is not copied:
// kestrel builds a folder holding the shipped main file with those includes added, beside
// copies of the user's files and of the shipped hrc/ folder, and tells the plug-in that its
// module lives there. The folder is kept in the cache under a key of every file involved (names,
// sizes, change times) and reused until one of them changes.
#ifndef KESTREL_USER_COLORSET_H
#define KESTREL_USER_COLORSET_H

#include <optional>
#include <string>

namespace kestrel {

// The folder of the combined colour set for the shipped main file shippedColorSet and the user's
// folder; empty when the user's folder holds no description (the shipped set is used as it is).
// On a failure (the cache cannot be written) error says why and the result is empty.
std::optional<std::string> combinedColorSetFolder(const std::string& shippedColorSet,
                                                  const std::string& userFolder,
                                                  std::string& error);

// The folder whose colorset.hrc the plug-in at pluginPath is to read: the combined set's when
// the user has descriptions, else empty (the plug-in's own folder). A combined set that cannot
// be built sets warning and leaves the shipped set in use.
std::string userColorSetFolder(const std::string& pluginPath, std::string& warning);

}  // namespace kestrel

#endif
