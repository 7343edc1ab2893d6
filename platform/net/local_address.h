#pragma once

#include <string>

namespace horavane {

// The machine's own IPv4 address as dotted text: the first address of an
// interface that is up, running (carrier present) and not loopback;
// "127.0.0.1" when there is none, "" when the interfaces cannot be read.
// Either is how the daily setter learns there is no network.
std::string FirstLocalIPv4();

} // namespace horavane
