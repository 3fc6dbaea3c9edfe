// One-dimensional root finding.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Solvers {

// Brent's cycle detection over a sequence fed to it term by term: tells
// whether a term equals, bit for bit, one seen before. It compares each term
// with one saved term, saved anew at every power of two, so it notices any
// cycle within a few periods of its start, in constant memory.
class CycleDetector {
public:
    explicit CycleDetector(double first) : _saved(std::bit_cast<std::uint64_t>(first)) {}

    bool repeats(double next) {
        const auto bits = std::bit_cast<std::uint64_t>(next);
        if (bits == _saved) {
            return true;
        }
        if (++_steps == _span) {
            _saved = bits;
            _span *= 2;
            _steps = 0;
        }
        return false;
    }

private:
    std::uint64_t _saved;
    std::uint64_t _span = 1;
    std::uint64_t _steps = 0;
};

// Newton-Raphson search for x with fn(x) == tgt, the slope taken by a central
// difference of half-width d_eps. Each iteration calls fn(guess), then
// fn(guess + d_eps), then fn(guess - d_eps); it returns the first tested point
// whose value lies strictly within tol of tgt. Iterations run for counts 0 to
// max_iters inclusive. Failure throws the plain string
// "Solver did not converge after <max_iters as %f> iterations".
//
// The search gives up early, with the same failure, once it provably cannot
// succeed: at a NaN iterate (no NaN ever meets the tolerance) and at an
// iterate that repeats an earlier one exactly. Each iterate is a function of
// the one before, so a repeat means every later iterate is a point already
// tested and found wanting; fn must therefore give the same value for the same
// point, as every caller's does. A search that succeeds never repeats a point,
// so it takes exactly the same steps as without these checks.
template <typename Func>
double new_raph_solve(Func fn, double tgt, double tol, double max_iters, double guess, double d_eps) {
    CycleDetector cycle(guess);
    for (std::int64_t n_iter = 0; static_cast<double>(n_iter) <= max_iters; ++n_iter) {
        const double res = fn(guess);
        const double diff = res - tgt;
        if (tol > std::abs(diff)) {
            return guess;
        }
        const double deriv = (fn(guess + d_eps) - fn(guess - d_eps)) / (d_eps + d_eps);
        guess = guess - diff / deriv;
        if (std::isnan(guess) || cycle.repeats(guess)) {
            break;
        }
    }
    std::string iterations(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%f", max_iters)), '\0');
    std::snprintf(iterations.data(), iterations.size() + 1, "%f", max_iters);
    throw "Solver did not converge after " + iterations + " iterations";
}

}  // namespace Solvers
