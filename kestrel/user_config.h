// The settings a user keeps for kestrel cat: the config file ($KESTREL_CONFIG, else
// $XDG_CONFIG_HOME/kestrel/config, else ~/.config/kestrel/config) holds one option a line as on
// the command line ("--theme=nord", "--map-syntax *.conf:ini"), with "#" comments; its options
// come before the command line's, so that the command line wins. The user's own descriptions
// for the colour set live in the hrc/ folder beside it.
#ifndef KESTREL_USER_CONFIG_H
#define KESTREL_USER_CONFIG_H

#include <string>
#include <vector>

namespace kestrel {

std::string configFilePath();
// $XDG_CONFIG_HOME/kestrel/hrc (else ~/.config/kestrel/hrc).
std::string userDescriptionFolder();

// Appends the config file's options to words. A missing file adds nothing; a line that is not
// an option makes the result false with error naming the file and the line.
bool readConfigWords(const std::string& path, std::vector<std::string>& words, std::string& error);

}  // namespace kestrel

#endif
