// The program names in the link directory, each a symbolic link to the
// installation's launcher. Only links to a launcher are ours: anything else
// at a link name is left alone.
#pragma once

#include <string>

namespace kx7::inst {

// Whether the link name may be made: free, or one of our links.
bool link_name_usable(const std::string &link, std::string *why);
// Makes link point to target, replacing one of our links in one step.
bool place_link(const std::string &link, const std::string &target, std::string *why);
// Removes link when it is a symbolic link to exactly target; anything else
// there is not this installation's and stays. False, with *why, only when
// a link of ours could not be removed.
bool remove_link_to(const std::string &link, const std::string &target, std::string *why);

}  // namespace kx7::inst
