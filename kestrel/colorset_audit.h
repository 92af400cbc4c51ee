// Whether the colour set has faults the plug-in silently went past. The plug-in keeps no load
// log, so kestrel has prismel-check (installed beside it) load the same colour set in a child
// process while the files are shown, and reports the count of its messages in one line. The
// count is kept in the user's cache folder under a key made of the colour set's files (names,
// sizes, change times), so that later runs need not wait for a check of an unchanged set.
#ifndef KESTREL_COLORSET_AUDIT_H
#define KESTREL_COLORSET_AUDIT_H

#include <sys/types.h>

#include <optional>
#include <string>

namespace kestrel {

// A key that changes whenever a description file of the colour set at colorSetPath does: the
// *.hrc files of its folder and the folders right below, with their sizes and change times.
std::string colorSetKey(const std::string& colorSetPath);

// $XDG_CACHE_HOME/kestrel (else ~/.cache/kestrel); empty without either.
std::string kestrelCacheFolder();

class ColorSetAudit {
public:
    // Starts prismel-check on the colour set at colorSetPath; nothing happens when prismel-check
    // is not beside kestrel.
    explicit ColorSetAudit(const std::string& colorSetPath);
    ~ColorSetAudit();
    ColorSetAudit(const ColorSetAudit&) = delete;
    ColorSetAudit& operator=(const ColorSetAudit&) = delete;

    // The one-line report ("colour set has 3 problems; run prismel-check PATH") once the check
    // has ended with messages; nothing while it runs (unless wait), when it found none, or when
    // it was reported already.
    std::optional<std::string> report(bool wait);

private:
    std::optional<long> finish(bool wait);
    std::string colorSetPath_;
    std::string cacheFile_;
    std::string key_;
    std::optional<long> cached_;
    bool reported_ = false;
    pid_t child_ = -1;
    int output_ = -1;
    std::string text_;
};

}  // namespace kestrel

#endif
