#pragma once
// Whether the device could reach the internet at all: some network interface other than the
// loopback is up and has an address. It does not prove that a server answers.

namespace apo::net {

bool InternetReachable();

}  // namespace apo::net
