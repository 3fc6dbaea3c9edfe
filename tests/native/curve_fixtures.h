// Instruments and contexts shared by the curve tests. Everything settles on
// the market date (lag 0D) under a Saturday/Sunday calendar named CAL, so a
// flow's year fraction runs from the curve date when the curve is dated on
// the market date.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/yield_curve.h"

namespace curve_fixtures {

using namespace dates::enums;
using namespace rates::enums;
using Dates::Date;
using Dates::make_date;

// Friday.
inline const Date market_date = make_date(2024, 3, 1);

inline EvaluationContext context_on(const Date& date, int max_iter = 10000) {
    return EvaluationContext(date, {{"CAL", Calendar::HolidayCalendar()}}, Configs::CalibrationConfig(max_iter, 1e-6),
                             {});
}

inline std::shared_ptr<LinearInstruments::Bill> bill(const Date& maturity, double quote, QuoteType quote_type = PRICE,
                                                     double notional = 1.0) {
    return std::make_shared<LinearInstruments::Bill>("UST", "USD", make_date(2024, 1, 4), maturity, FOLLOWING,
                                                     ACT_360, "CAL", quote, quote_type, notional, Tenor("0D"));
}

// Semi-annual STREET bond dated 2024-01-15 (coupons on the 15th of January and July).
inline std::shared_ptr<LinearInstruments::Bond> bond(const Date& maturity, double quote,
                                                     QuoteType quote_type = RATE, double coupon = 0.04) {
    return std::make_shared<LinearInstruments::Bond>("UST", "USD", make_date(2024, 1, 15), make_date(2024, 1, 15),
                                                     maturity, FOLLOWING, ACT_365F, "CAL", quote, coupon, quote_type,
                                                     1.0, Tenor("0D"), Tenor("6M"), STREET);
}

// The message of the std::runtime_error (or a class derived from it) that the call throws.
inline std::string runtime_error_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    ADD_FAILURE() << "expected std::runtime_error";
    return {};
}

// An instrument kind that curves and curve pricing do not know.
class ForeignInstrument : public LinearInstruments::DebtInstrument {
public:
    ForeignInstrument()
        : DebtInstrument("X", "USD", market_date, make_date(2025, 3, 3), FOLLOWING, ACT_360, "CAL", 0.0, PRICE, 1.0,
                         Tenor("0D")) {}
    SimpleSchedule schedule(const EvaluationContext&) override { return {}; }
    LinearInstruments::PayFlows unit_flows(const EvaluationContext&) override { return {}; }
};

// A curve class the risk set does not know, with one discount factor everywhere.
class FlatCurve : public YieldCurves::YieldCurve {
public:
    explicit FlatCurve(double df, const YieldCurves::InstrumentList& instruments = {})
        : YieldCurve("FLAT", market_date, CONTINUOUS, instruments), df(df) {}
    double get_spot_rate(const EvaluationContext&, const Date&, const DayCountMethod&) override { return 0.0; }
    double get_df(const EvaluationContext&, const Date&, const DayCountMethod&) override { return df; }
    double get_fwd(const EvaluationContext&, const Date&, const Date&) override { return 0.0; }
    void set_quotes(const YieldCurves::QuoteList& quotes) override {
        _check_quote_count(quotes);
        _apply_quotes(quotes);
    }

    double df;
};

}  // namespace curve_fixtures
