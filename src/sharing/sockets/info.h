/*
 * Holds a version string as a compile-time constant, readable without an instance.
 */
#pragma once

namespace apo::sockets {

struct Info {
    static constexpr const char* Version = "SCF 1.0";
};

}  // namespace apo::sockets
