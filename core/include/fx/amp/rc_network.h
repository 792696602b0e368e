#pragma once
// A linear network of resistors and capacitors driven by one voltage source, reduced to its
// transfer function in s: the capacitor voltages are the states, the resistive network is solved
// by modified nodal analysis for each state and for the input (giving the state-space matrices
// A, B, C, D), and the characteristic polynomial and the adjugate of sI - A come from the
// Faddeev-LeVerrier recursion, so H(s) = (C adj(sI - A) B + D det(sI - A)) / det(sI - A). The
// order equals the number of capacitors.
//
// Node 0 is ground; the source drives the input node against ground. The network must not hold
// a loop of capacitors and the source alone (the nodal system would be singular); a singular or
// non-finite system yields ok = false. Sizes are fixed (no allocation); the reduction costs a few
// small dense solves, for setters only.
#include <cstdint>

namespace ov {

class RcNetwork {
public:
    static constexpr int32_t kMaxNodes = 10;
    static constexpr int32_t kMaxResistors = 14;
    static constexpr int32_t kMaxCapacitors = 4;

    // Analog transfer function, lowest power of s first, of degree `order`.
    struct Transfer {
        bool ok;
        int32_t order;
        double b[kMaxCapacitors + 1];
        double a[kMaxCapacitors + 1];
    };

    // A network of `nodes` nodes (ground included) driven at `input`, read at `output`.
    RcNetwork(int32_t nodes, int32_t input, int32_t output) : nodes_(nodes), input_(input), output_(output) {}

    void resistor(int32_t p, int32_t q, double ohms);
    void capacitor(int32_t p, int32_t q, double farads);

    Transfer transfer() const;

private:
    struct Element {
        int32_t p;
        int32_t q;
        double value;
    };

    int32_t nodes_;
    int32_t input_;
    int32_t output_;
    Element resistors_[kMaxResistors] = {};
    Element capacitors_[kMaxCapacitors] = {};
    int32_t resistorCount_ = 0;
    int32_t capacitorCount_ = 0;
};

}  // namespace ov
