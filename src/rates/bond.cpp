#include "rates/bond.h"

#include <algorithm>
#include <cmath>

#include "core/enums.h"
#include "core/solvers.h"
#include "date/day_count.h"

namespace LinearInstruments {

using Dates::Date;
using namespace rates::enums;

Bond::Bond(const std::string& issuer, const std::string& currency, const Date& issue_date, const Date& dated_date,
           const Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
           const dates::enums::DayCountMethod& dcm, const std::string& calendar, const double& quote,
           const double& coupon_rate, const QuoteType& quote_type, double notional, const Tenor& settlement_lag,
           const Tenor& pay_freq, const YieldCalcType& yield_type, const Conventions& conventions)
    : DebtInstrument(issuer, currency, issue_date, maturity_date, bdc, dcm, calendar, quote, quote_type, notional,
                     settlement_lag, conventions),
      dated_date(dated_date),
      coupon_rate(coupon_rate),
      pay_freq(pay_freq),
      yield_type(yield_type),
      _coupon_grid(conventions.coupon_dates == CouponDates::forward ? dated_date : maturity_date, pay_freq,
                   conventions.coupon_dates) {}

SimpleSchedule Bond::schedule(const EvaluationContext& ctx) { return _remaining_schedule(ctx); }

const SimpleSchedule& Bond::_remaining_schedule(const EvaluationContext& ctx) {
    if (_schedule && _schedule->first == ctx.market_date) {
        return _schedule->second;
    }
    const SimpleSchedule& full_schedule = _full_schedule_of(ctx);
    const Date settlement_date = get_settlement_date(ctx);
    if (settlement_date <= dated_date) {
        return full_schedule;
    }
    if (settlement_date > get_maturity_date()) {
        throw "Settlement Date is past Maturity";
    }
    SimpleSchedule adj_schedule;
    for (auto [accrual_start, accrual_end, day_count, yf, pay_date] : full_schedule) {
        if (accrual_end <= settlement_date) {
            continue;
        }
        // Only the period that contains settlement is cut.
        accrual_start = std::max(accrual_start, settlement_date);
        adj_schedule.emplace_back(accrual_start, accrual_end, Dates::days_between(accrual_start, accrual_end),
                                  _accrual_fraction(accrual_start, accrual_end), pay_date);
    }
    _schedule.emplace(ctx.market_date, std::move(adj_schedule));
    _caches_changed();
    return _schedule->second;
}

PayFlows Bond::unit_flows(const EvaluationContext& ctx) { return cached_unit_flows(ctx); }

const PayFlows& Bond::cached_unit_flows(const EvaluationContext& ctx) {
    _check_notional();
    if (_flows && _flows->first == ctx.market_date) {
        return _flows->second;
    }
    const SimpleSchedule& remaining = _remaining_schedule(ctx);
    const Date settlement_date = get_settlement_date(ctx);
    PayFlows result;
    for (std::size_t index = 0; index < remaining.size(); ++index) {
        const auto& [accrual_start, accrual_end, day_count, accrual_yf, pay_date] = remaining[index];
        const double yf = Calendar::year_frac(settlement_date, pay_date, time_day_count());
        double cash_flow = coupon_rate * accrual_yf;
        // The first payment also returns what the buyer paid for accrued interest.
        if (index == 0) {
            cash_flow += unit_accrued_interests(ctx);
        }
        if (index + 1 == remaining.size()) {
            cash_flow += 1.0;
        }
        result.emplace_back(pay_date, yf, cash_flow);
    }
    _flows.emplace(ctx.market_date, std::move(result));
    _caches_changed();
    return _flows->second;
}

double Bond::accrued_interests(const EvaluationContext& ctx) { return to_money(unit_accrued_interests(ctx)); }

double Bond::unit_accrued_interests(const EvaluationContext& ctx) {
    _check_notional();
    const Date settlement_date = get_settlement_date(ctx);
    const SimpleSchedule& full_schedule = _full_schedule_of(ctx);
    if (_unit_accrued && _unit_accrued->first == _cache_generation()) {
        return _unit_accrued->second;
    }
    // Nothing accrues before the dated date.
    double accrued = 0.0;
    if (settlement_date >= dated_date) {
        Date prev_cpn = dated_date;
        for (const auto& row : full_schedule) {
            const Date& key_date = std::get<0>(row);
            if (key_date > settlement_date) {
                break;
            }
            prev_cpn = key_date;
        }
        accrued = coupon_rate * _accrual_fraction(prev_cpn, settlement_date);
    }
    _unit_accrued.emplace(_cache_generation(), accrued);
    return accrued;
}

template <typename Compute>
double Bond::_remembered(std::optional<QuoteMemo>& memo, const EvaluationContext& ctx, Compute compute) {
    if (memo && memo->market_date == ctx.market_date && memo->generation == _cache_generation() &&
        memo->quote == get_quote() && memo->quote_type == get_quote_type()) {
        return memo->value;
    }
    const double value = compute();
    // The generation is read again after compute, which may itself fill caches; the number from
    // before would make the memo miss on the next call.
    memo = QuoteMemo{ctx.market_date, _cache_generation(), get_quote(), get_quote_type(), value};
    return value;
}

// Found once per quote while the caches it reads stay as they are: prices,
// spreads and risk measures all start from it.
double Bond::dirty_price(const EvaluationContext& ctx) {
    return _remembered(_dirty_price, ctx, [this, &ctx] { return _dirty_price_from_quote(ctx); });
}

double Bond::_dirty_price_from_quote(const EvaluationContext& ctx) {
    switch (get_quote_type()) {
        case DIRTY_PRICE:
            return get_quote();
        case CLEAN_PRICE:
            return get_quote() + unit_accrued_interests(ctx);
        case RATE:
            return yield_to_dirty_price(get_quote(), ctx);
        default:
            _unsupported_quote_type("Bonds");
    }
}

double Bond::clean_price(const EvaluationContext& ctx) {
    if (get_quote_type() == CLEAN_PRICE) {
        return get_quote();
    }
    // A separate statement fixes the order: the operands of a minus may be evaluated either way
    // round, and both calls can fill caches.
    const double dirty = dirty_price(ctx);
    return dirty - unit_accrued_interests(ctx);
}

// The search runs once per quote while the caches it reads stay as they are.
double Bond::yield(const EvaluationContext& ctx) {
    if (get_quote_type() == RATE) {
        return get_quote();
    }
    return _remembered(_yield, ctx, [this, &ctx] { return dirty_price_to_yield(dirty_price(ctx), ctx); });
}

double Bond::yield_to_dirty_price(double yield_rate, const EvaluationContext& ctx) {
    const Date settlement_date = get_settlement_date(ctx);
    switch (yield_type) {
        case CURRENT_YIELD:
            return unit_accrued_interests(ctx) + yield_rate / coupon_rate;
        case SIMPLE_YIELD: {
            // The simple yield solved for the clean price: with t = 2, coupon 0.04 and yield 0.05
            // it is 0.54 / 0.55, about 0.982, and a yield equal to the coupon gives 1. Time is
            // counted by EX_LEAP_365 whatever the bond's own day count.
            const double t = Calendar::year_frac(settlement_date, get_maturity_date(), dates::enums::EX_LEAP_365);
            return unit_accrued_interests(ctx) + (1 / t + coupon_rate) / (1 / t + yield_rate);
        }
        case STREET:
            return _street_dirty_price(yield_rate, ctx);
        default:
            throw "Yield Calculation: " + Enums::enumToString(yield_type) + " is not supported";
    }
}

double Bond::dirty_price_to_yield(double dp, const EvaluationContext& ctx) {
    // A market's yield is quoted to its last decimal: under ICMA the search goes on to 1e-12 of the price,
    // which holds the yield to 1e-10 even months from maturity, where a yield moves the price least.
    const double tolerance = get_conventions().accrual == Accrual::icma ? 1e-12 : 1e-9;
    return Solvers::new_raph_solve([this, &ctx](double x) { return yield_to_dirty_price(x, ctx); }, dp, tolerance,
                                   1000000.0, 0.05, 1e-6);
}

// Present value per unit of face of the remaining coupons of c / periods and
// the redemption, discounted per period at y / periods, the first payment a
// fraction of a period away. With nothing left to pay the value is 0. The
// coupon count is checked first: a frequency it refuses (days, weeks) can make
// schedules of millions of rows, built for nothing.
double Bond::_street_dirty_price(double yield_rate, const EvaluationContext& ctx) {
    if (get_conventions().accrual == Accrual::icma) {
        return _icma_dirty_price(yield_rate, ctx);
    }
    const int periods = _get_yearly_payments();
    const SimpleSchedule& remaining = _remaining_schedule(ctx);
    if (remaining.empty()) {
        return 0.0;
    }
    const double yf = std::min(periods * std::get<3>(remaining.front()), 1.0);
    if (remaining.size() == 1) {
        return (1 + coupon_rate / periods) / (1 + yield_rate * yf / periods);
    }
    const double df = 1 / (1 + yield_rate / periods);
    const auto payments = static_cast<double>(remaining.size());
    const double term1 = coupon_rate / periods;
    const double term2 = term1 * df;
    // At a zero yield the closed form of the middle coupons is 0/0; their
    // undiscounted sum is what it tends to.
    const double term3 = df == 1.0 ? term1 * (payments - 2)
                                   : term1 * df * df * (1 - std::pow(df, payments - 2)) / (1 - df);
    const double term4 = std::pow(df, payments - 1);
    return std::pow(df, yf) * (term1 + term2 + term3 + term4);
}

Bond::IcmaPeriods Bond::icma_periods(const EvaluationContext& ctx) {
    // The coupon count first, as in _street_dirty_price.
    const int periods = _get_yearly_payments();
    const SimpleSchedule& remaining = _remaining_schedule(ctx);
    if (remaining.empty()) {
        return {0.0, {}};
    }
    // The remaining periods are the last of the full schedule, each in full.
    const SimpleSchedule& full_schedule = _full_schedule_of(ctx);
    const Date settlement_date = get_settlement_date(ctx);
    if (!_icma_to_first || _icma_to_first->generation != _cache_generation() ||
        _icma_to_first->settlement_date != settlement_date) {
        const double to_first =
            periods * _coupon_grid.icma_year_fraction(settlement_date, std::get<1>(remaining.front()));
        _icma_to_first = IcmaShare{_cache_generation(), settlement_date, to_first};
    }
    return {_icma_to_first->to_first, std::span(full_schedule).last(remaining.size())};
}

// Under ICMA accrual: each remaining coupon as its period pays it (an odd one
// too, the first in full) and the redemption with the last, discounted at
// y / periods a period, compounded, over the periods from settlement to its
// coupon date: w + k for the k-th, w the ICMA share of a period to the first.
// The last period compounds too. Payment dates moved off holidays change no
// discount period.
double Bond::_icma_dirty_price(double yield_rate, const EvaluationContext& ctx) {
    const auto [to_first, remaining] = icma_periods(ctx);
    if (remaining.empty()) {
        return 0.0;
    }
    const double df = 1 / (1 + yield_rate / _get_yearly_payments());
    double coupons = 0.0;
    for (auto period = remaining.rbegin(); period != remaining.rend(); ++period) {
        coupons = coupons * df + coupon_rate * std::get<3>(*period);
    }
    const double redemption = std::pow(df, static_cast<double>(remaining.size() - 1));
    return std::pow(df, to_first) * (coupons + redemption);
}

double Bond::_accrual_fraction(const Date& from, const Date& to) const {
    if (get_conventions().accrual == Accrual::icma) {
        return _coupon_grid.icma_year_fraction(from, to);
    }
    return Calendar::year_frac(from, to, get_dcm());
}

Bond::Caches Bond::caches() const { return {_full_schedule, _schedule, _yearly_payments, _flows}; }

void Bond::restore_caches(const Caches& caches) {
    _full_schedule = caches.full_schedule;
    _schedule = caches.schedule;
    _yearly_payments = caches.yearly_payments;
    _flows = caches.unit_flows;
    // The remembered accrued interest, price and yield are not part of Caches; without this call,
    // those found against the replaced caches could still match.
    _caches_changed();
}

const SimpleSchedule& Bond::_full_schedule_of(const EvaluationContext& ctx) {
    if (!_full_schedule) {
        const Conventions& conventions = get_conventions();
        if (conventions.coupon_dates == CouponDates::forward && conventions.accrual == Accrual::day_count) {
            _full_schedule = Schedules::simple_schedule(dated_date, get_maturity_date(), pay_freq, get_bdc(),
                                                        get_dcm(), _holiday_calendar(ctx));
        } else {
            // By a day count, rows carry single-precision fractions as the library's own schedules do: a bond
            // whose coupon dates are the same back from its maturity has the same rows.
            const bool icma = conventions.accrual == Accrual::icma;
            const auto row_fraction = [this, icma](const Date& from, const Date& to) {
                const double fraction = _accrual_fraction(from, to);
                return icma ? fraction : static_cast<double>(static_cast<float>(fraction));
            };
            _full_schedule = Schedules::coupon_schedule(_coupon_grid, dated_date, get_maturity_date(), get_bdc(),
                                                        _holiday_calendar(ctx), row_fraction);
        }
        _caches_changed();
    }
    return *_full_schedule;
}

int Bond::_get_yearly_payments() {
    if (!_yearly_payments) {
        if (pay_freq.years == 1) {
            _yearly_payments = 1;
        } else if (pay_freq.years == 0 && pay_freq.weeks == 0 && pay_freq.days == 0 && pay_freq.months > 0 &&
                   pay_freq.months <= 12) {
            // 3M gives 4 and 12M gives 1. The bounds above keep the result at least 1, so dividing
            // by it per period is defined; 24M would give 0.
            _yearly_payments = 12 / pay_freq.months;
        } else {
            throw "PayFreq is not supported for Yield Componding computations";
        }
    }
    return *_yearly_payments;
}

}  // namespace LinearInstruments
