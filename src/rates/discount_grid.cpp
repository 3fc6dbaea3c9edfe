/*
 * Checks pillar dates and factors once, when a grid is built, and then answers dates from two flat
 * arrays with the same indexing. A lookup takes two steps: locate turns a day into a position that
 * depends on the pillar dates alone, and df applies that position to one curve. One located point
 * therefore serves every curve of the grid.
 */
#include "rates/discount_grid.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "rates/interpolation.h"

namespace YieldCurves {

DiscountGrid::DiscountGrid(std::vector<std::int64_t> days, const std::vector<std::vector<double>>& discount_factors,
                           rates::enums::InterpolationType interpolation)
    : _days(std::move(days)), _curve_count(discount_factors.size()), _interpolation(interpolation) {
    if (_days.size() < 2) {
        throw std::invalid_argument("A discount grid needs two pillars, not " + std::to_string(_days.size()));
    }
    // Comparing with greater_equal rejects equal neighbours as well as falling ones, so each
    // segment is at least one day long.
    if (std::adjacent_find(_days.begin(), _days.end(), std::greater_equal<>()) != _days.end()) {
        throw std::invalid_argument("The pillar dates of a discount grid must increase");
    }
    _dfs.reserve(_curve_count * _days.size());
    for (const auto& row : discount_factors) {
        if (row.size() != _days.size()) {
            throw std::invalid_argument("A curve of " + std::to_string(row.size()) +
                                        " discount factors on a grid of " + std::to_string(_days.size()) +
                                        " pillars");
        }
        _dfs.insert(_dfs.end(), row.begin(), row.end());
    }
    // Filled in the order of _dfs, so one index finds a factor and its scaled value.
    _scaled.reserve(_dfs.size());
    for (const double df : _dfs) {
        _scaled.push_back(scaled_df(interpolation, df));
    }
}

DiscountGrid DiscountGrid::on_common_days(const std::vector<std::vector<std::int64_t>>& days,
                                          const std::vector<std::vector<double>>& discount_factors,
                                          rates::enums::InterpolationType interpolation) {
    if (days.size() != discount_factors.size()) {
        throw std::invalid_argument("Pillar dates for " + std::to_string(days.size()) + " curves and factors for " +
                                    std::to_string(discount_factors.size()));
    }
    std::vector<std::int64_t> common;
    for (const auto& own : days) {
        common.insert(common.end(), own.begin(), own.end());
    }
    std::sort(common.begin(), common.end());
    common.erase(std::unique(common.begin(), common.end()), common.end());
    std::vector<std::vector<double>> rows;
    for (std::size_t curve = 0; curve < days.size(); ++curve) {
        // A one-curve grid applies the constructor's checks to this curve's own pillars and
        // extends its last segment to common dates outside them.
        const DiscountGrid own(days[curve], {discount_factors[curve]}, interpolation);
        auto& row = rows.emplace_back();
        for (const std::int64_t day : common) {
            row.push_back(own.df(0, own.locate(day)));
        }
    }
    return DiscountGrid(std::move(common), rows, interpolation);
}

DiscountGrid DiscountGrid::later_by(std::int64_t days) const {
    DiscountGrid aged = *this;
    // One shift for all pillars keeps their order and spacing, so the copied factors and scaled
    // values still fit.
    for (std::int64_t& day : aged._days) {
        day += days;
    }
    return aged;
}

GridPoint DiscountGrid::locate(std::int64_t day) const {
    const auto found = std::lower_bound(_days.begin(), _days.end(), day);
    const auto position = static_cast<std::size_t>(found - _days.begin());
    if (found != _days.end() && *found == day) {
        return {position, position, 0, 0, true};
    }
    // Outside the pillars, before the first as after the last, the last segment goes on.
    const bool inside = position > 0 && position < _days.size();
    // With pillars at 0, 30 and 90, day 120 gives lower 1, upper 2 and duration 90 of 60; day -10
    // gives the same segment with duration -40.
    const std::size_t upper = inside ? position : _days.size() - 1;
    const std::size_t lower = upper - 1;
    return {lower, upper, day - _days[lower], _days[upper] - _days[lower], false};
}

double DiscountGrid::df(std::size_t curve, const GridPoint& point) const {
    const std::size_t row = curve * _days.size();
    if (point.at_pillar) {
        // Returns the stored factor itself, with no rounding from a trip through the scaled value.
        return _dfs[row + point.lower];
    }
    return interpolate_scaled(_interpolation, _scaled[row + point.lower], _scaled[row + point.upper],
                              point.duration, point.total_duration);
}

}  // namespace YieldCurves
