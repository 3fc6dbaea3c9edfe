// Fixed-coupon bond.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/context.h"
#include "rates/coupon_grid.h"
#include "rates/instruments.h"

namespace LinearInstruments {

// Prices, formulas and the flows every valuation uses are per unit of face;
// accrued_interests and flows are money amounts (times the notional).
// Schedules, flows and the yearly payment count are cached: the full schedule
// and the payment count once for the life of the object (the calendar of the
// first context decides), the remaining schedule and the flows by market date
// alone. Its conventions (see Conventions) lay out its coupon dates, measure
// its accrual and count its settlement lag.
class Bond : public DebtInstrument {
public:
    // Throws as DebtInstrument does.
    Bond(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
         const Dates::Date& dated_date, const Dates::Date& maturity_date,
         const dates::enums::BusinessDayConvention& bdc, const dates::enums::DayCountMethod& dcm,
         const std::string& calendar, const double& quote, const double& coupon_rate,
         const rates::enums::QuoteType& quote_type, double notional, const Tenor& settlement_lag,
         const Tenor& pay_freq, const rates::enums::YieldCalcType& yield_type, const Conventions& conventions = {});

    // The periods left after settlement, the one containing settlement cut to
    // start there; the full schedule when settlement is on or before the dated
    // date. Throws "Settlement Date is past Maturity" (plain string).
    SimpleSchedule schedule(const EvaluationContext& ctx) override;
    // One coupon per remaining period, the first also paying the accrued
    // interest and the last the face.
    PayFlows unit_flows(const EvaluationContext& ctx) override;
    // The same, as cached: valid until the next call with another market date.
    const PayFlows& cached_unit_flows(const EvaluationContext& ctx);

    // Interest accrued per unit of face from the last accrual start on or
    // before settlement; 0 while settlement precedes the dated date.
    double unit_accrued_interests(const EvaluationContext& ctx);
    // The same in money.
    double accrued_interests(const EvaluationContext& ctx);
    // From the quote (RATE, CLEAN_PRICE or DIRTY_PRICE); other quote types throw
    // the plain string "Quote Type: <number>not supported for Bonds".
    double dirty_price(const EvaluationContext& ctx);
    double clean_price(const EvaluationContext& ctx);
    double yield(const EvaluationContext& ctx);
    double z_spread(const EvaluationContext& ctx, const std::shared_ptr<YieldCurves::YieldCurve>& curve);
    double duration(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double convexity(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double dv01(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);
    double effective_convexity(RiskCurves::RiskYieldCurveSet curve, const EvaluationContext& ctx);

    // Dirty price per unit of face at the given yield under the bond's yield
    // convention; other conventions throw "Yield Calculation: <number> is not supported".
    double yield_to_dirty_price(double yield_rate, const EvaluationContext& ctx);
    // The yield whose dirty price is `dp`, by Newton-Raphson from 0.05, to within
    // 1e-9 of the price (1e-12 under ICMA accrual).
    double dirty_price_to_yield(double dp, const EvaluationContext& ctx);

    // What a STREET yield under ICMA accrual discounts: the remaining periods,
    // each the row of the full schedule in full (its coupon is the coupon rate
    // times its year fraction, the face paid with the last), the k-th
    // discounted over to_first + k periods, to_first the ICMA share of a period
    // from settlement to the first one's end. No periods once all are paid.
    struct IcmaPeriods {
        double to_first;
        std::span<const SimpleSchedule::value_type> periods;
    };
    IcmaPeriods icma_periods(const EvaluationContext& ctx);

    // Everything the bond has cached, for saving it and restoring it exactly.
    struct Caches {
        std::optional<SimpleSchedule> full_schedule;
        std::optional<std::pair<Dates::Date, SimpleSchedule>> schedule;
        std::optional<int> yearly_payments;
        std::optional<std::pair<Dates::Date, PayFlows>> unit_flows;
    };
    Caches caches() const;
    void restore_caches(const Caches& caches);

    const Dates::Date& get_dated_date() const { return dated_date; }
    const double& get_coupon_rate() const { return coupon_rate; }
    const Tenor& get_pay_freq() const { return pay_freq; }
    const rates::enums::YieldCalcType& get_yield_type() const { return yield_type; }

private:
    // A figure found from the quote, with what it was found against.
    struct QuoteMemo {
        Dates::Date market_date;
        std::uint64_t generation;
        double quote;
        rates::enums::QuoteType quote_type;
        double value;
    };
    // The memo's value while the market date, the caches and the quote are
    // those it was found against; otherwise `compute`'s, remembered.
    template <typename Compute>
    double _remembered(std::optional<QuoteMemo>& memo, const EvaluationContext& ctx, Compute compute);
    double _dirty_price_from_quote(const EvaluationContext& ctx);

    // The caches themselves, read without copying.
    const SimpleSchedule& _full_schedule_of(const EvaluationContext& ctx);
    const SimpleSchedule& _remaining_schedule(const EvaluationContext& ctx);
    // Coupons per year; throws "PayFreq is not supported for Yield Componding
    // computations" for a period that is not a whole year or 1 to 12 months.
    int _get_yearly_payments();
    // The year fraction of accrual from `from` to `to`: by ACT/ACT ICMA over the
    // coupon grid or by the day count, as the conventions say.
    double _accrual_fraction(const Dates::Date& from, const Dates::Date& to) const;
    double _street_dirty_price(double yield_rate, const EvaluationContext& ctx);
    double _icma_dirty_price(double yield_rate, const EvaluationContext& ctx);

    Dates::Date dated_date;
    double coupon_rate;
    Tenor pay_freq;
    rates::enums::YieldCalcType yield_type;
    Schedules::CouponGrid _coupon_grid;
    std::optional<SimpleSchedule> _full_schedule;
    std::optional<std::pair<Dates::Date, SimpleSchedule>> _schedule;
    std::optional<int> _yearly_payments;
    std::optional<std::pair<Dates::Date, PayFlows>> _flows;
    // Results that are functions of the caches above, remembered with the cache
    // generation they were computed at: while no cache changes, computing them
    // again would give the same bits.
    std::optional<std::pair<std::uint64_t, double>> _unit_accrued;
    // The ICMA share of a period to the first remaining coupon date, with the
    // settlement date it was measured from: a yield search asks for it at
    // every step.
    struct IcmaShare {
        std::uint64_t generation;
        Dates::Date settlement_date;
        double to_first;
    };
    std::optional<IcmaShare> _icma_to_first;
    std::optional<QuoteMemo> _dirty_price;
    std::optional<QuoteMemo> _yield;
};

}  // namespace LinearInstruments
