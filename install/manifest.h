// The record of what an installation put in place, for the uninstaller:
// $HOME/.orvanekx7/manifest, one entry a line, "data PATH" for a path in
// the data directory and "lib PATH" for a path under the library root.
// Paths are relative, so HOME never appears in it; a backslash, a line end
// or any other control character in a path is written as an escape ("\\",
// "\n", "\xHH"), so one name is always one line.
#pragma once

#include <string>
#include <vector>

namespace kx7::inst {

struct Manifest {
  std::vector<std::string> data;  // relative to the data directory
  std::vector<std::string> lib;   // relative to the library root
};

std::string manifest_text(const Manifest &m);
// Reads the text back. Only names an installation makes are taken (see
// installed_data_name, installed_lib_name); every other entry is dropped
// and named in *refused, so no line can make the uninstaller remove the
// user's settings or anything outside its places.
Manifest parse_manifest(const std::string &text, std::vector<std::string> *refused);

// path with a backslash, a line end and every other control character
// written as an escape: the manifest's form, fit for a terminal too.
std::string escape_name(const std::string &path);

// A name of a file in the data directory that an installation makes: a
// program in bin/, the uninstaller, or an image (its name holds ".gif")
// right in images/.
bool installed_data_name(const std::string &path);
// A shared library's name right in usr/local/lib/ ("lib" first, then ".so"
// at the end or before a version).
bool installed_lib_name(const std::string &path);
// Whether a file name read from the CD holds a control character (a line
// end, say): such a name is never installed.
bool has_control_character(const std::string &name);

}  // namespace kx7::inst
