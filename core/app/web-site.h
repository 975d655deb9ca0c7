// The maker's web site: its host alone, no scheme; every program opens its
// pages as "host/page". A header by itself, so that the graphical
// installer, which never links the core, shares it.
#pragma once

namespace kx7 {

constexpr const char *MAKER_WEB_HOST = "www.orvane.example";

}  // namespace kx7
