// The bootstrapped curve: discount factors at pillar dates, found instrument by
// instrument in maturity order and interpolated in calendar days between them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "date/civil.h"
#include "protos/rates_enums.h"
#include "rates/yield_curve.h"

namespace YieldCurves {

// A discount factor at a date.
using Pillar = std::pair<Dates::Date, double>;
// A cash-flow amount at its payment date.
using DatedAmount = std::pair<Dates::Date, double>;

class ZeroCurve : public YieldCurve {
public:
    // Sorts its own list by maturity (the caller's list keeps its order);
    // instruments with equal maturities keep the order given. Starts with the
    // single pillar curve_date -> 1.0.
    ZeroCurve(const std::string& name, const Dates::Date& curve_date, const InstrumentList& instruments,
              const rates::enums::DiscountingType& discounting_type,
              const rates::enums::InterpolationType& interpolation_type,
              const rates::enums::InterpolationType& extrapolation_type);
    // Deep copy with no pillars at all: it must get its quotes before use.
    ZeroCurve(const ZeroCurve& other);

    // Throws std::runtime_error for a date before the curve date and for a
    // discounting type other than SIMPLE or CONTINUOUS.
    double get_spot_rate(const EvaluationContext& ctx, const Dates::Date& dt,
                         const dates::enums::DayCountMethod& day_count) override;
    // Ignores day_count. Interpolates between the pillars around dt, otherwise
    // extends the last segment (also to dates before the first pillar); every
    // answer is stored as a pillar. Throws std::runtime_error when there is no
    // segment to extend.
    double get_df(const EvaluationContext& ctx, const Dates::Date& dt,
                  const dates::enums::DayCountMethod& day_count) override;
    double get_fwd(const EvaluationContext& ctx, const Dates::Date& start, const Dates::Date& end) override;
    // Quotes go to the instruments in maturity order; all pillars but the curve date's are dropped.
    void set_quotes(const QuoteList& quotes) override;

    // Bootstraps once with the given context. A failure puts back the pillars
    // the curve had before the attempt, so that every later call fails the
    // same way until the quotes change.
    void calibrate(const EvaluationContext& ctx);
    // LINEAR or LOGLINEAR in calendar days through lb and ub; outside them the
    // same line extrapolates.
    double interpolate_df(const Pillar& lb, const Pillar& ub, const Dates::Date& dt) const;
    std::map<Dates::Date, double> get_pillars() const;
    bool is_calibrated() const { return _is_calibrated; }
    const rates::enums::InterpolationType& get_interpolation_type() const { return interpolation_type; }
    const rates::enums::InterpolationType& get_extrapolation_type() const { return extrapolation_type; }
    // Puts back the pillars and calibration state of a saved curve.
    void restore_calibration(const std::map<Dates::Date, double>& pillars, bool calibrated);

private:
    void _bootstrap(const std::shared_ptr<LinearInstruments::DebtInstrument>& instrument,
                    const EvaluationContext& ctx);
    // Solves the maturity pillar of flows beyond the last pillar, interpolating
    // each of them between the pillar before the first and the trial maturity pillar.
    double _solve_maturity_df(double target, double value, const DatedAmount& maturity_flow,
                              const std::vector<DatedAmount>& dfs_to_solve);
    Pillar _last_pillar_before(const Dates::Date& dt) const;
    double _extrapolate(const Dates::Date& dt) const;

    // The number of pillars before dt, which is where dt's pillar is or would go.
    std::size_t _position(const Dates::Date& dt) const;
    bool _is_at(std::size_t position, const Dates::Date& dt) const;
    // Whether a date that has no pillar and would go at this position has pillars on both sides.
    bool _is_inside(std::size_t position) const;
    void _store_or_replace(const Dates::Date& dt, double df);
    void _insert(std::size_t position, const Dates::Date& dt, double df);
    void _reset_pillars();

    bool _is_calibrated = false;
    rates::enums::InterpolationType interpolation_type;
    // Kept and copied; extrapolation follows interpolation_type.
    rates::enums::InterpolationType extrapolation_type;
    // In date order, one per date: sorted arrays, since every valuation looks up each of its
    // flows and a curve answering many instruments' dates grows to thousands of pillars. The
    // keys are the pillars' dates as integers in the same order, searched instead of the dates.
    std::vector<Pillar> _discount_factors;
    std::vector<std::int32_t> _pillar_keys;
};

}  // namespace YieldCurves
