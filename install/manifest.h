// The record of what an installation put in place, for the uninstaller:
// $HOME/.orvanekx7/manifest, one entry a line, "data PATH" for a path in
// the data directory and "lib PATH" for a path under the library root.
// Paths are relative, so HOME never appears in it.
#pragma once

#include <string>
#include <vector>

namespace kx7::inst {

struct Manifest {
  std::vector<std::string> data;  // relative to the data directory
  std::vector<std::string> lib;   // relative to the library root
};

std::string manifest_text(const Manifest &m);
// Reads the text back. Entries that could reach outside their place (an
// absolute path, a ".." component, a library outside usr/local/lib/) are
// dropped and named in *refused.
Manifest parse_manifest(const std::string &text, std::vector<std::string> *refused);

}  // namespace kx7::inst
