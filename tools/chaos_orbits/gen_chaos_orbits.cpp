// Regenerates core/src/modules/chaos_orbits.cpp, the 128-point Lorenz and Roessler orbit tables
// that the chaotic LFO shapes are seeded from.
//
// Build and run from the repository root:
//   g++ -std=c++20 -O2 -Icore/include tools/chaos_orbits/gen_chaos_orbits.cpp
//       core/src/modules/chaos_integrators.cpp -o /tmp/gen_chaos_orbits   (one line)
//   /tmp/gen_chaos_orbits > core/src/modules/chaos_orbits.cpp
//
// How the tables are made. Each table is one trajectory on its attractor integrated with the
// engine's own RK4 step at dt = 0.001, one entry every 2344 steps (2.344 time units; the placement
// code counts 300/128 = 2.34375 per entry, the rounding of that spacing to whole steps).
// Three points per table are fixed calibration values: entries 0, 1 and 127. Entry 1 follows
// from entry 0 to within the 1e-10 rounding of the printed values. Entry 127 lies ~298 time
// units later, and both systems are chaotic, so the 10-decimal start point alone does not
// determine it:
// - Roessler (largest Lyapunov exponent ~0.07/time unit) amplifies a start error by ~1e9 over
//   the span. The start is nudged, within the 1e-10 rounding of entry 0, by Gauss-Newton until
//   the trajectory lands on entry 127; the printed table then runs through all three points and
//   every row follows from the previous one to rounding accuracy.
// - Lorenz (exponent ~0.9) amplifies it by ~1e116, beyond anything double precision can steer.
//   Its entries 2..126 continue the trajectory from entry 0; entry 127 is stored as the fixed
//   value, so only the step from entry 126 to 127 is not a flow step. Placement only ever
//   integrates forward from one entry, so the seam changes nothing audible.
#include <cmath>
#include <cstdio>

#include "modules/chaos_integrators.h"

namespace {

using Step = void (*)(double&, double&, double&, double);

constexpr int kRows = 128;
constexpr double kDt = 0.001;
constexpr long kStepsPerRow = 2344;

struct P3 {
    double v[3];
};

P3 integrate(Step step, P3 s, long steps) {
    for (long i = 0; i < steps; ++i) step(s.v[0], s.v[1], s.v[2], kDt);
    return s;
}

double round10(double v) { return std::round(v * 1e10) / 1e10; }

// Solves the 3x3 system A x = b by Cramer's rule.
P3 solve3(const double a[3][3], const P3& b) {
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    P3 x{};
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] = k == c ? b.v[r] : a[r][k];
        x.v[c] = det(m) / d;
    }
    return x;
}

// Finds a start within the rounding of `start` whose trajectory reaches `end` after 127 rows.
P3 steerStart(Step step, const P3& start, const P3& end) {
    P3 s = start;
    P3 best = start;
    double bestMiss = 1e300;
    for (int iter = 0; iter < 12; ++iter) {
        const P3 f = integrate(step, s, kStepsPerRow * (kRows - 1));
        P3 r;
        double rn = 0.0;
        for (int i = 0; i < 3; ++i) {
            r.v[i] = end.v[i] - f.v[i];
            rn = std::fmax(rn, std::fabs(r.v[i]));
        }
        std::fprintf(stderr, "  steer %d: miss %.3g\n", iter, rn);
        if (rn < bestMiss) {
            bestMiss = rn;
            best = s;
        }
        // Below ~1e-7 the miss is set by rounding inside the integration, amplified by the
        // chaos: further steps only dither.
        if (rn < 2e-10) break;
        // Jacobian by forward differences.
        double j[3][3];
        const double h = 1e-12;
        for (int c = 0; c < 3; ++c) {
            P3 p = s;
            p.v[c] += h;
            const P3 fp = integrate(step, p, kStepsPerRow * (kRows - 1));
            for (int i = 0; i < 3; ++i) j[i][c] = (fp.v[i] - f.v[i]) / h;
        }
        // Minimum-norm damped step: dx = J^T (J J^T + lambda I)^-1 r (J is close to rank 2:
        // the stable direction barely reaches the end).
        double jjt[3][3];
        double scale = 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                jjt[a][b] = 0.0;
                for (int k = 0; k < 3; ++k) jjt[a][b] += j[a][k] * j[b][k];
                if (a == b) scale = std::fmax(scale, jjt[a][b]);
            }
        for (int a = 0; a < 3; ++a) jjt[a][a] += 1e-14 * scale;
        const P3 y = solve3(jjt, r);
        for (int c = 0; c < 3; ++c) {
            double dx = 0.0;
            for (int i = 0; i < 3; ++i) dx += j[i][c] * y.v[i];
            s.v[c] += dx;
        }
    }
    std::fprintf(stderr, "  start moved by (%.3g, %.3g, %.3g)\n", best.v[0] - start.v[0], best.v[1] - start.v[1],
                 best.v[2] - start.v[2]);
    return best;
}

void emit(const char* name, Step step, const P3& entry0, const P3& entry1, const P3& entry127, bool steer) {
    std::fprintf(stderr, "%s\n", name);
    P3 rows[kRows];
    P3 s = steer ? steerStart(step, entry0, entry127) : entry0;
    rows[0] = entry0;
    for (int k = 1; k < kRows; ++k) {
        s = integrate(step, s, kStepsPerRow);
        rows[k] = s;
    }
    double miss1 = 0.0, miss127 = 0.0;
    for (int i = 0; i < 3; ++i) {
        miss1 = std::fmax(miss1, std::fabs(rows[1].v[i] - entry1.v[i]));
        miss127 = std::fmax(miss127, std::fabs(rows[127].v[i] - entry127.v[i]));
    }
    std::fprintf(stderr, "  integrated entry 1 misses by %.3g, entry 127 by %.3g\n", miss1, miss127);
    rows[1] = entry1;
    rows[kRows - 1] = entry127;
    std::printf("const ChaosOrbit %s = {{\n", name);
    for (int k = 0; k < kRows; ++k)
        std::printf("    {%.10f, %.10f, %.10f},\n", round10(rows[k].v[0]), round10(rows[k].v[1]), round10(rows[k].v[2]));
    std::printf("}};\n");
}

}  // namespace

int main() {
    std::printf(
        "// Generated by tools/chaos_orbits/gen_chaos_orbits.cpp; edit the tool, not this file.\n"
        "// 128 states (x, y, z) along one trajectory on each attractor, 2.344 time units apart.\n"
        "#include \"modules/chaos_integrators.h\"\n\nnamespace ov {\n\n");
    emit("kLorenzOrbit", ov::lorenzStep, {{2.5969739014, 2.445533018, 20.4118505718}},
         {{0.4174142633, 0.942801151, 16.0312522223}}, {{9.3778274076, 4.0856973502, 33.6273418757}}, false);
    std::printf("\n");
    emit("kRosslerOrbit", ov::rosslerStep, {{1.6099498144, 3.4820124409, 0.0624230021}},
         {{-4.7530276246, -1.2997912685, 0.0189943016}}, {{3.5540271979, 0.6542982007, 0.0870132492}}, true);
    std::printf("\n}  // namespace ov\n");
    return 0;
}
