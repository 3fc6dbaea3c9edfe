// Calibrated zero curves reduced to data: the discount factors of several
// curves at the same pillar dates. A date is answered as a zero curve with
// those pillars answers a date it has not stored (the pillar itself, the line
// through the pillars around it, or the last segment extended), but nothing is
// stored, so that answers do not depend on the questions before them and many
// threads can read one grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protos/rates_enums.h"

namespace YieldCurves {

// Where a day lies among the pillar dates: on pillar `lower`, or `duration`
// days along the segment from pillar `lower` to pillar `upper`.
struct GridPoint {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::int64_t duration = 0;
    std::int64_t total_duration = 0;
    bool at_pillar = false;
};

class DiscountGrid {
public:
    // `days`: the pillar dates as serial days, increasing; `discount_factors`:
    // one row per curve, a factor per pillar date. Throws std::invalid_argument
    // for fewer than two pillars, days out of order, or a row of another length.
    DiscountGrid(std::vector<std::int64_t> days, const std::vector<std::vector<double>>& discount_factors,
                 rates::enums::InterpolationType interpolation);

    // Curves with pillars of their own, each put on the union of their dates at
    // the factor it gives there.
    static DiscountGrid on_common_days(const std::vector<std::vector<std::int64_t>>& days,
                                       const std::vector<std::vector<double>>& discount_factors,
                                       rates::enums::InterpolationType interpolation);

    // The same factors at pillar dates `days` later: a curve aged by that many
    // days, each rate kept at the same time from the curve's date.
    DiscountGrid later_by(std::int64_t days) const;

    GridPoint locate(std::int64_t day) const;
    double df(std::size_t curve, const GridPoint& point) const;
    std::size_t curve_count() const { return _curve_count; }
    const std::vector<std::int64_t>& days() const { return _days; }

private:
    std::vector<std::int64_t> _days;
    std::size_t _curve_count;
    rates::enums::InterpolationType _interpolation;
    // Row-major by curve: the factors, and the same scaled for interpolation.
    std::vector<double> _dfs;
    std::vector<double> _scaled;
};

}  // namespace YieldCurves
