// One-dimensional root finding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Solvers {

// Newton-Raphson search for x with fn(x) == tgt, the slope taken by a central
// difference of half-width d_eps. Each iteration calls fn(guess), then
// fn(guess + d_eps), then fn(guess - d_eps); it returns the first tested point
// whose value lies strictly within tol of tgt. Iterations run for counts 0 to
// max_iters inclusive. A NaN iterate can never come back, so the search stops
// there. Failure throws the plain string
// "Solver did not converge after <max_iters as %f> iterations".
template <typename Func>
double new_raph_solve(Func fn, double tgt, double tol, double max_iters, double guess, double d_eps) {
    for (std::int64_t n_iter = 0; static_cast<double>(n_iter) <= max_iters; ++n_iter) {
        const double res = fn(guess);
        const double diff = res - tgt;
        if (tol > std::abs(diff)) {
            return guess;
        }
        const double deriv = (fn(guess + d_eps) - fn(guess - d_eps)) / (d_eps + d_eps);
        guess = guess - diff / deriv;
        if (std::isnan(guess)) {
            break;
        }
    }
    std::string iterations(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%f", max_iters)), '\0');
    std::snprintf(iterations.data(), iterations.size() + 1, "%f", max_iters);
    throw "Solver did not converge after " + iterations + " iterations";
}

}  // namespace Solvers
