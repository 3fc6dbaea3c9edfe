/*
 * Bootstraps discount factors from instruments in order of maturity and interpolates between them
 * for other dates. Two parallel vectors carry the state: the dated factors and the same dates as
 * integer keys for searching, so index i must mean the same date in both. get_df and get_spot_rate
 * first run calibrate, which does nothing once the curve is solved, until set_quotes resets it.
 * Each instrument is solved on the pillars left by the ones before it. Dates asked of get_df are
 * stored as pillars too, so the vectors grow with use.
 */
#include "rates/zero_curve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/solvers.h"
#include "date/day_count.h"
#include "rates/curve_pricing.h"
#include "rates/instruments.h"
#include "rates/interpolation.h"

namespace YieldCurves {

using LinearInstruments::DebtInstrument;
using namespace rates::enums;

ZeroCurve::ZeroCurve(const std::string& name, const Dates::Date& curve_date, const InstrumentList& instruments,
                     const DiscountingType& discounting_type, const InterpolationType& interpolation_type,
                     const InterpolationType& extrapolation_type)
    : YieldCurve(name, curve_date, discounting_type, instruments),
      interpolation_type(interpolation_type),
      extrapolation_type(extrapolation_type) {
    // The bootstrap needs shorter instruments first. The member is named through this because the
    // parameter hides it, and the caller's list keeps its order. Instruments of equal maturity
    // stay in the order given.
    std::stable_sort(this->instruments.begin(), this->instruments.end(), [](const auto& a, const auto& b) {
        return a->get_maturity_date() < b->get_maturity_date();
    });
    _reset_pillars();
}

// No pillars are copied, not even the one at the curve date. The copy needs set_quotes or
// restore_calibration before it can be priced.
ZeroCurve::ZeroCurve(const ZeroCurve& other)
    : YieldCurve(other), interpolation_type(other.interpolation_type), extrapolation_type(other.extrapolation_type) {}

// The count is checked before anything changes, so a list that is too long leaves the curve as it
// was. The old pillars go because they were solved from the old quotes.
void ZeroCurve::set_quotes(const QuoteList& quotes) {
    _check_quote_count(quotes);
    _is_calibrated = false;
    _reset_pillars();
    _apply_quotes(quotes);
}

double ZeroCurve::get_fwd(const EvaluationContext&, const Dates::Date&, const Dates::Date&) { return 0.0; }

// The result also holds the dates that pricing has added since calibration, not just instrument
// maturities.
std::map<Dates::Date, double> ZeroCurve::get_pillars() const {
    return {_discount_factors.begin(), _discount_factors.end()};
}

namespace {

// Orders as dates compare (year, then month, then day) and tells every two dates apart, impossible
// ones such as 31 April included: a date's fields fit in 16, 8 and 8 bits.
std::int32_t date_key(const Dates::Date& date) {
    const auto month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
    const auto day = static_cast<std::int32_t>(static_cast<unsigned>(date.day()));
    // 15 March 2024 gives 2024 * 65536 + 3 * 256 + 15 = 132645647.
    return static_cast<std::int32_t>(date.year()) * 65536 + month * 256 + day;
}

}  // namespace

// Returns the index of the first pillar on or after dt, or the number of pillars when all lie
// before it. With keys 10, 20, 30, 40 and a search for 25, the base stays at 10, moves to 20, and
// the final comparison adds one, giving 2. The keys must be in ascending order.
std::size_t ZeroCurve::_position(const Dates::Date& dt) const {
    const std::int32_t key = date_key(dt);
    const std::int32_t* base = _pillar_keys.data();
    std::size_t count = _pillar_keys.size();
    if (count == 0) {
        return 0;
    }
    // Halves the range without a branch to mispredict.
    while (count > 1) {
        const std::size_t half = count / 2;
        base = base[half] < key ? base + half : base;
        count -= half;
    }
    return static_cast<std::size_t>(base - _pillar_keys.data()) + (*base < key ? 1 : 0);
}

// The bound is tested first because _position can return one past the end.
bool ZeroCurve::_is_at(std::size_t position, const Dates::Date& dt) const {
    return position < _pillar_keys.size() && _pillar_keys[position] == date_key(dt);
}

// True when there is a pillar on each side to interpolate between; a date equal to a pillar has to
// be ruled out with _is_at beforehand.
bool ZeroCurve::_is_inside(std::size_t position) const {
    return position > 0 && position < _discount_factors.size();
}

void ZeroCurve::_store_or_replace(const Dates::Date& dt, double df) {
    const std::size_t position = _position(dt);
    if (_is_at(position, dt)) {
        _discount_factors[position].second = df;
    } else {
        _insert(position, dt, df);
    }
}

// The position must come from _position for the same date, or be the end for a date after all
// others. Nothing here checks it, and a wrong one breaks the order that the search relies on.
void ZeroCurve::_insert(std::size_t position, const Dates::Date& dt, double df) {
    const auto offset = static_cast<std::ptrdiff_t>(position);
    _discount_factors.emplace(_discount_factors.begin() + offset, dt, df);
    _pillar_keys.insert(_pillar_keys.begin() + offset, date_key(dt));
}

void ZeroCurve::_reset_pillars() {
    _discount_factors.clear();
    _pillar_keys.clear();
    // A factor of 1 on the curve date gives the first instrument a lower pillar to interpolate
    // from.
    _insert(0, curve_date, 1.0);
}

void ZeroCurve::restore_calibration(const std::map<Dates::Date, double>& pillars, bool calibrated) {
    _discount_factors.clear();
    _pillar_keys.clear();
    for (const auto& [date, df] : pillars) {
        // The map iterates in date order, so appending keeps the pillars sorted.
        _insert(_discount_factors.size(), date, df);
    }
    // With true, the next calibrate keeps these pillars; with false, it bootstraps on top of them.
    _is_calibrated = calibrated;
}

// Interpolates on the scaled factors by calendar days and returns a discount factor. Between
// pillars at days 100 and 200, day 150 is 50 of 100. _extrapolate passes dates outside the pair,
// where day 250 becomes 150 of 100.
double ZeroCurve::interpolate_df(const Pillar& lb, const Pillar& ub, const Dates::Date& dt) const {
    const auto total_duration = Dates::serial_day(ub.first) - Dates::serial_day(lb.first);
    const auto duration = Dates::serial_day(dt) - Dates::serial_day(lb.first);
    return interpolate_scaled(interpolation_type, scaled_df(interpolation_type, lb.second),
                              scaled_df(interpolation_type, ub.second), duration, total_duration);
}

void ZeroCurve::calibrate(const EvaluationContext& ctx) {
    if (_is_calibrated) {
        return;
    }
    // Only a copy that never got its quotes lacks the curve-date pillar.
    if (_discount_factors.empty()) {
        throw std::runtime_error("Zero curve " + name + " has no pillars: set its quotes before using it");
    }
    // A failed attempt leaves pillars of its own behind; kept, they would answer the next call
    // with a curve that was never solved.
    auto saved_factors = _discount_factors;
    auto saved_keys = _pillar_keys;
    try {
        for (const auto& instrument : instruments) {
            _bootstrap(instrument, ctx);
        }
    } catch (...) {
        _discount_factors = std::move(saved_factors);
        _pillar_keys = std::move(saved_keys);
        throw;
    }
    // Set only after every instrument is solved, so a failed attempt is retried on the next call.
    _is_calibrated = true;
}

// Adds one instrument's maturity pillar. Flows on or between known pillars are valued at once into
// value, later ones wait in dfs_to_solve, and the flow at maturity closes the equation. The flows
// must come in date order with maturity last, since value and dfs_to_solve have to be complete by
// then.
void ZeroCurve::_bootstrap(const std::shared_ptr<DebtInstrument>& instrument, const EvaluationContext& ctx) {
    // Per unit of face, so that the curve does not depend on the instruments' notionals.
    const double target = LinearInstruments::get_instrument_unit_price(instrument, ctx);
    const auto flows = instrument->unit_flows(ctx);
    double value = 0.0;
    std::vector<DatedAmount> dfs_to_solve;
    for (const auto& [flow_date, year_fraction, flow_val] : flows) {
        if (flow_date == instrument->get_maturity_date()) {
            // With nothing waiting, the equation is linear: a target of 1.0, a value of 0.02 and a
            // final flow of 1.02 give 0.98 / 1.02, about 0.9608.
            const double df = dfs_to_solve.empty()
                                  ? (target - value) / flow_val
                                  : _solve_maturity_df(target, value, {flow_date, flow_val}, dfs_to_solve);
            // An instrument with the same maturity as an earlier one replaces its pillar.
            _store_or_replace(flow_date, df);
        } else if (const std::size_t position = _position(flow_date); _is_at(position, flow_date)) {
            value += flow_val * _discount_factors[position].second;
        } else if (_is_inside(position)) {
            const double df = interpolate_df(_discount_factors[position - 1], _discount_factors[position], flow_date);
            value += flow_val * df;
            // The position is still right for the insert, as the date lies between the two pillars
            // just used.
            _insert(position, flow_date, df);
        } else {
            dfs_to_solve.emplace_back(flow_date, flow_val);
        }
    }
}

// Handles an instrument with flows between the last pillar and its maturity. Their factors are
// interpolated towards the unknown maturity factor, so the price depends on it both directly and
// through them, and the root is searched for numerically.
double ZeroCurve::_solve_maturity_df(double target, double value, const DatedAmount& maturity_flow,
                                     const std::vector<DatedAmount>& dfs_to_solve) {
    // Held by value: the trials below insert pillars, which can move the vector's storage and
    // would leave a reference dangling.
    const Pillar lb = _last_pillar_before(dfs_to_solve.front().first);
    const auto& [flow_date, flow_val] = maturity_flow;
    // Every trial interpolates between the same two dates, from the same lower pillar.
    const double lb_scaled = scaled_df(interpolation_type, lb.second);
    const std::int64_t lb_day = Dates::serial_day(lb.first);
    const std::int64_t total_duration = Dates::serial_day(flow_date) - lb_day;
    // Leaves the pillars of its last evaluation behind; the solver's last
    // evaluation is at the root it returns, so they match the solved pillar.
    auto price_at_maturity_df = [this, &dfs_to_solve, value, flow_val, lb_scaled, lb_day,
                                 total_duration](double x) {
        double pv = value + x * flow_val;
        const double ub_scaled = scaled_df(interpolation_type, x);
        for (const auto& [date, amount] : dfs_to_solve) {
            const std::int64_t duration = Dates::serial_day(date) - lb_day;
            const double df = interpolate_scaled(interpolation_type, lb_scaled, ub_scaled, duration, total_duration);
            pv += amount * df;
            // The first trial inserts these pillars and later trials overwrite them. The maturity
            // pillar itself is stored by _bootstrap once the solver returns.
            _store_or_replace(date, df);
        }
        return pv;
    };
    return Solvers::new_raph_solve(price_at_maturity_df, target, 1e-9, 1000000.0, 0.05, 1e-6);
}

// Strictly before: a pillar on dt itself does not count.
Pillar ZeroCurve::_last_pillar_before(const Dates::Date& dt) const {
    const std::size_t not_before = _position(dt);
    if (not_before == 0) {
        throw std::runtime_error("Zero curve " + name + " cannot bootstrap a flow that has no pillar before it");
    }
    return _discount_factors[not_before - 1];
}

// Applies the interpolation scheme to the last two pillars, which may be dates that get_df added.
// A curve without instruments has only its curve-date pillar and throws here.
double ZeroCurve::_extrapolate(const Dates::Date& dt) const {
    if (_discount_factors.size() < 2) {
        throw std::runtime_error("Zero curve " + name + " needs two pillars to extrapolate from");
    }
    const auto last = std::prev(_discount_factors.end());
    return interpolate_df(*std::prev(last), *last, dt);
}

double ZeroCurve::get_df(const EvaluationContext& ctx, const Dates::Date& dt, const dates::enums::DayCountMethod&) {
    calibrate(ctx);
    // Looked up after calibrate, which changes the vectors. Neither interpolation nor
    // extrapolation alters them, so the same position serves the insert below.
    const std::size_t position = _position(dt);
    if (_is_at(position, dt)) {
        return _discount_factors[position].second;
    }
    const double df = _is_inside(position)
                          ? interpolate_df(_discount_factors[position - 1], _discount_factors[position], dt)
                          : _extrapolate(dt);
    _insert(position, dt, df);
    return df;
}

// Calibration comes before the date check, so a curve that cannot be solved reports that first,
// even for a past date.
double ZeroCurve::get_spot_rate(const EvaluationContext& ctx, const Dates::Date& dt,
                                const dates::enums::DayCountMethod& day_count) {
    calibrate(ctx);
    const double t = Calendar::year_frac(curve_date, dt, day_count);
    if (dt < curve_date) {
        throw std::runtime_error(past_date_message);
    }
    switch (discounting_type) {
        case CONTINUOUS:
            return -std::log(get_df(ctx, dt, day_count)) / t;
        case SIMPLE:
            // SIMPLE compounds once a year here, the inverse of df = (1 + r)^-t. A factor of 0.95
            // at t = 2 gives about 0.02598, against 0.02565 for CONTINUOUS.
            return std::exp(-std::log(get_df(ctx, dt, day_count)) / t) - 1;
    }
    throw unsupported_discounting(discounting_type);
}

}  // namespace YieldCurves
