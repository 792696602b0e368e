#pragma once
// A bench reference for the amplifier's tone networks: the circuit solved by complex nodal
// analysis at one frequency (the input node driven at 1 V against ground, node 0), independent
// of the closed forms and reductions the amplifier uses. Also the measured response of a
// digital section: the DFT of its impulse response at one frequency.
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace amptest {

using Complex = std::complex<double>;

class Nodal {
public:
    explicit Nodal(int nodes) : y_(nodes, std::vector<Complex>(nodes)) {}

    void admittance(int a, int b, Complex g) {
        y_[a][a] += g;
        y_[b][b] += g;
        y_[a][b] -= g;
        y_[b][a] -= g;
    }
    // A zero resistance (a pot at its end) as a milliohm.
    void resistor(int a, int b, double ohms) { admittance(a, b, 1.0 / std::max(ohms, 1e-3)); }
    void capacitor(int a, int b, double farads, double omega) { admittance(a, b, Complex(0.0, omega * farads)); }

    // V(out) / V(in) with every other node free.
    Complex transfer(int in, int out) const {
        std::vector<int> free;
        for (int k = 1; k < static_cast<int>(y_.size()); ++k)
            if (k != in) free.push_back(k);
        const int n = static_cast<int>(free.size());
        std::vector<std::vector<Complex>> m(n, std::vector<Complex>(n + 1));
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) m[r][c] = y_[free[r]][free[c]];
            m[r][n] = -y_[free[r]][in];
        }
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs(m[r][c]) > std::abs(m[p][c])) p = r;
            std::swap(m[c], m[p]);
            for (int r = 0; r < n; ++r) {
                if (r == c) continue;
                const Complex f = m[r][c] / m[c][c];
                for (int k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
            }
        }
        for (int r = 0; r < n; ++r)
            if (free[r] == out) return m[r][n] / m[r][r];
        return 1.0;
    }

private:
    std::vector<std::vector<Complex>> y_;
};

// The analog frequency that the bilinear transform at `rate` maps onto hz.
inline double warpedOmega(double hz, double rate) { return 2.0 * rate * std::tan(std::numbers::pi * hz / rate); }

// The response of a section at hz, from its impulse response of `length` samples.
template <class Section>
Complex measuredResponse(Section section, double hz, double rate, int length) {
    section.reset();
    Complex sum = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (int n = 0; n < length; ++n) sum += section.process(n == 0 ? 1.0 : 0.0) * std::polar(1.0, -w * n);
    return sum;
}

inline double db(Complex h) { return 20.0 * std::log10(std::abs(h)); }

}  // namespace amptest
