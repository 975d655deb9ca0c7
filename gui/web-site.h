// The maker's web site: a host name only, no scheme; pages are reached as
// "host/page".
#pragma once

namespace kx7 {

constexpr const char *MAKER_WEB_HOST = "www.orvane.example";

}  // namespace kx7
