/*
 * Checks and stores a table of rate shifts, one row per move and one column per knot, and reads it
 * at any time by interpolation. The constructor's checks are what let `shift` divide and index
 * without checks of its own.
 */
#include "book/zero_shifts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

namespace Book {

namespace {

bool all_finite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

}  // namespace

ZeroShifts::ZeroShifts(std::vector<double> knot_years, std::vector<double> shifts)
    : _knots(std::move(knot_years)), _shifts(std::move(shifts)) {
    // Equal neighbours are refused too, so the gap that `shift` divides by is never 0.
    if (!all_finite(_knots) || std::adjacent_find(_knots.begin(), _knots.end(), std::greater_equal<>()) != _knots.end()) {
        throw std::invalid_argument("The knots of zero-rate shifts are finite times that increase");
    }
    if (_knots.empty()) {
        if (!_shifts.empty()) {
            throw std::invalid_argument("Zero-rate shifts need a knot to be given at");
        }
        // Leaves before the remainder below would divide by 0; the count stays 0.
        return;
    }
    if (_shifts.size() % _knots.size() != 0) {
        throw std::invalid_argument("Zero-rate shifts are a row of a shift per knot for each move");
    }
    if (!all_finite(_shifts)) {
        throw std::invalid_argument("Zero-rate shifts are finite");
    }
    _count = _shifts.size() / _knots.size();
}

double ZeroShifts::shift(std::size_t move, double years) const {
    // `move` must be below count(); it is not checked here.
    const double* row = _shifts.data() + move * _knots.size();
    const auto above = std::upper_bound(_knots.begin(), _knots.end(), years);
    if (above == _knots.begin()) {
        return row[0];
    }
    if (above == _knots.end()) {
        return row[_knots.size() - 1];
    }
    const auto upper = static_cast<std::size_t>(above - _knots.begin());
    // With knots at 2 and 5 years and shifts of 0.001 and 0.004, 3 years gives a weight of 1/3 and
    // a shift of 0.002.
    const double weight = (years - _knots[upper - 1]) / (_knots[upper] - _knots[upper - 1]);
    return row[upper - 1] + weight * (row[upper] - row[upper - 1]);
}

void ZeroShifts::shifts(double years, double* out) const {
    for (std::size_t move = 0; move < _count; ++move) {
        out[move] = shift(move, years);
    }
}

}  // namespace Book
