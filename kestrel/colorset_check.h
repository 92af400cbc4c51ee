// Why a plug-in may paint nothing at all. The plug-in answers 0 to every refresh both when its
// colour set did not load and when no type fits a file; it reports nothing else. When that
// happens the host looks at the colour set beside the module itself, so that it can warn about a
// missing or broken colour set instead of silently showing files uncoloured.
#ifndef KESTREL_COLORSET_CHECK_H
#define KESTREL_COLORSET_CHECK_H

#include <optional>
#include <string>

namespace kestrel {

// The colour set the plug-in reads: "colorset.hrc" in the module's directory.
std::string colorSetPathFor(const std::string& modulePath);

// A reason why the colour set at path cannot have loaded ("No such file or directory", "it is
// empty", "it has no Prismel element"), or nothing when it looks usable.
std::optional<std::string> colorSetProblem(const std::string& path);

}  // namespace kestrel

#endif
