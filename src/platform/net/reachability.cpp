/*
 * Walks the system's interface list and stops at the first entry that is up, running, not loopback
 * and has an IPv4 or IPv6 address. If the list cannot be read, the answer is no.
 */
#include "platform/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace apo::net {

bool InternetReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface without an address is listed with a null pointer here.
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        found = up && !(a->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace apo::net
