// Moves of a zero curve: shifts of its continuously compounded rates that
// depend on the time to a flow, each given at a few knot times and linear
// between them, flat before the first knot and after the last. A flow at t
// years worth df(t) on the curve is worth df(t) exp(-s(t) t) on the moved
// curve.
#pragma once

#include <cstddef>
#include <vector>

namespace Book {

class ZeroShifts {
public:
    // No moves.
    ZeroShifts() = default;

    // `knot_years`: increasing and finite; `shifts`: a row per move, a shift
    // (decimal) at each knot, row-major. Throws std::invalid_argument for knots
    // that do not increase or are not finite, no knot for some moves, shifts
    // that are not finite, or a length that is not a whole number of rows.
    ZeroShifts(std::vector<double> knot_years, std::vector<double> shifts);

    std::size_t count() const { return _count; }

    // Move `move`'s shift of the rate at `years`.
    double shift(std::size_t move, double years) const;

    // Every move's shift at `years`, into `out` (count() values).
    void shifts(double years, double* out) const;

private:
    std::vector<double> _knots;
    std::vector<double> _shifts;
    std::size_t _count = 0;
};

}  // namespace Book
