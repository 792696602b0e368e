#pragma once
// ov::PortRef: one end of a graph connection, output `port` of node `node`. An input of a
// node holds the PortRef that feeds it; {-1, 0} means unconnected (the input reads 0).
#include <cstdint>

namespace ov {

struct PortRef {
    int32_t node = -1;
    int32_t port = 0;

    bool connected() const { return node >= 0; }
    friend bool operator==(const PortRef&, const PortRef&) = default;
};

inline constexpr PortRef kUnconnected{-1, 0};

}  // namespace ov
