#include "book/batch_valuation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "book/yield_risk.h"
#include "book/zero_spread.h"
#include "core/compensated_sum.h"
#include "date/civil.h"
#include "rates/flow_valuation.h"

namespace Book {

using LinearInstruments::Bill;
using LinearInstruments::Bond;
using LinearInstruments::PayFlows;
using LinearInstruments::PriceTable;
using YieldCurves::GridPoint;

namespace {

constexpr double basis_points = 1e4;
constexpr double shock = LinearInstruments::shock_size;
// The zero curve's own time: ACT/365F from the curve date.
constexpr double days_per_year = 365.0;
constexpr double not_valued = std::numeric_limits<double>::quiet_NaN();
// The rows of the grid before the key-rate rebuilds.
constexpr std::size_t base_curve = 0;
constexpr std::size_t up_curve = 1;
constexpr std::size_t down_curve = 2;
constexpr std::size_t first_rebuild = 3;
// Rows handed to a thread at a time: few enough to share uneven rows out, many
// enough that threads rarely meet at the counter.
constexpr std::size_t rows_per_task = 64;

// The discount factors of a day on every curve of the grid, found the first
// time a thread asks for the day: flows of many instruments fall on the same
// days. One per thread, so that threads share nothing but the grid; a day's
// factors are the grid's answers whichever thread asks first.
class DiscountMemo {
public:
    DiscountMemo(const YieldCurves::DiscountGrid& grid, std::int64_t first_day)
        : _grid(grid), _first_day(first_day) {}

    // Where the day's factors start in factors().
    std::size_t row(std::int64_t day) {
        if (day < _first_day) {
            return _add(day);
        }
        const auto slot = static_cast<std::size_t>(day - _first_day);
        if (slot >= _rows.size()) {
            _rows.resize(slot + 1, unset);
        }
        if (_rows[slot] == unset) {
            _rows[slot] = _add(day);
        }
        return _rows[slot];
    }

    const std::vector<double>& factors() const { return _factors; }

private:
    static constexpr std::size_t unset = static_cast<std::size_t>(-1);

    std::size_t _add(std::int64_t day) {
        const std::size_t row = _factors.size();
        const GridPoint point = _grid.locate(day);
        for (std::size_t curve = 0; curve < _grid.curve_count(); ++curve) {
            _factors.push_back(_grid.df(curve, point));
        }
        return row;
    }

    const YieldCurves::DiscountGrid& _grid;
    std::int64_t _first_day;
    std::vector<std::size_t> _rows;
    std::vector<double> _factors;
};

// The flows of one instrument with their discount factors on every curve, and
// the z-spread at which they are worth the target over the base curve, held
// in every value asked of them.
class FlowsOnGrid {
public:
    FlowsOnGrid(const PayFlows& flows, DiscountMemo& memo, std::int64_t curve_day, double target)
        : _flows(flows), _memo(memo) {
        std::vector<double> times;
        for (const auto& flow : flows) {
            const std::int64_t day = Dates::serial_day(std::get<0>(flow));
            _rows.push_back(memo.row(day));
            times.push_back(static_cast<double>(day - curve_day) / days_per_year);
        }
        std::vector<double> present_values;
        for (std::size_t index = 0; index < flows.size(); ++index) {
            present_values.push_back(_amount_times_df(base_curve, index));
        }
        _spread = SpreadFlows(std::move(present_values), times).solve(target);
        for (const double time : times) {
            _spread_factors.push_back(std::exp(-_spread * time));
        }
    }

    double spread() const { return _spread; }

    // Over one curve of the grid.
    double value(std::size_t curve) const {
        double total = 0.0;
        for (std::size_t index = 0; index < _flows.size(); ++index) {
            total += _amount_times_df(curve, index) * _spread_factors[index];
        }
        return total;
    }

private:
    double _amount_times_df(std::size_t curve, std::size_t index) const {
        return std::get<2>(_flows[index]) * _memo.factors()[_rows[index] + curve];
    }

    const PayFlows& _flows;
    const DiscountMemo& _memo;
    std::vector<std::size_t> _rows;
    double _spread = 0.0;
    std::vector<double> _spread_factors;
};

// The price per unit of face the model gives the flows, each discounted at its
// year fraction from settlement, as the fit measures it and with the same
// compensated sum as the job's fit takes of it.
double model_price(const PayFlows& flows, const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                   rates::enums::DiscountingType discounting) {
    Numerics::CompensatedSum value;
    for (const auto& [date, year_fraction, amount] : flows) {
        value.add(model.df(year_fraction, discounting) * amount);
    }
    return value.value();
}

struct Prices {
    double dirty;
    double clean;
    double accrued;
};

Prices prices_of(Bill& bill, const EvaluationContext& ctx) {
    const double price = bill.price(ctx);
    return {price, price, 0.0};
}

Prices prices_of(Bond& bond, const EvaluationContext& ctx) {
    const double dirty = bond.dirty_price(ctx);
    const double clean = bond.clean_price(ctx);
    return {dirty, clean, bond.unit_accrued_interests(ctx)};
}

// The instrument's own yield and its risk: a bill's investment rate, a bond's
// yield by its convention.
struct OwnYield {
    double rate;
    YieldRisk risk;
};

OwnYield own_yield(Bill& bill, const Prices& prices, const EvaluationContext& ctx) {
    const BillTerm term = bill_term(bill, ctx);
    const double rate = investment_rate(prices.dirty, term);
    return {rate, yield_risk(bill_yield_price(rate, term))};
}

OwnYield own_yield(Bond& bond, const Prices&, const EvaluationContext& ctx) {
    const double rate = bond.yield(ctx);
    return {rate, yield_risk(bond_yield_price(bond, rate, ctx))};
}

// The yield of another price of the instrument, by the same convention.
double yield_at_price(Bill& bill, double price, const EvaluationContext& ctx) {
    return investment_rate(price, bill_term(bill, ctx));
}

double yield_at_price(Bond& bond, double price, const EvaluationContext& ctx) {
    bond.set_quote(price, rates::enums::DIRTY_PRICE);
    return bond.yield(ctx);
}

// Asks the instrument for its prices and yield first, and for the NSS yield
// last: a bond's re-quotes it at the model's price.
template <typename Inst>
void value_row(Inst& inst, const BookCurves& curves, const EvaluationContext& ctx, DiscountMemo& memo,
               UnitFigures& out, std::size_t row) {
    const Prices prices = prices_of(inst, ctx);
    const OwnYield own = own_yield(inst, prices, ctx);
    const auto& flows = PriceTable<Inst>::unit_flows(inst, ctx);
    const FlowsOnGrid on_grid(flows, memo, Dates::serial_day(ctx.market_date), prices.dirty);
    const double price = on_grid.value(base_curve);
    const double up_value = on_grid.value(up_curve);
    const double down_value = on_grid.value(down_curve);
    std::vector<double> key_rates(curves.key_rates);
    for (std::size_t key = 0; key < curves.key_rates; ++key) {
        const double down = on_grid.value(first_rebuild + key);
        const double up = on_grid.value(first_rebuild + curves.key_rates + key);
        key_rates[key] = (down - up) / 2;
    }
    double nss_yield = not_valued;
    if (curves.nss) {
        nss_yield = yield_at_price(inst, model_price(flows, *curves.nss, curves.nss_discounting), ctx);
    }

    out.clean_price[row] = prices.clean;
    out.dirty_price[row] = prices.dirty;
    out.accrued[row] = prices.accrued;
    out.yield[row] = own.rate;
    out.z_spread_bp[row] = basis_points * on_grid.spread();
    out.nss_yield[row] = nss_yield;
    out.nss_spread_bp[row] = basis_points * (own.rate - nss_yield);
    out.duration[row] = (down_value - up_value) / (2 * shock * price);
    out.convexity[row] = (down_value - 2 * price + up_value) / (shock * shock * price);
    out.dv01[row] = (down_value - up_value) / 2;
    out.modified_duration[row] = own.risk.modified_duration;
    out.yield_convexity[row] = own.risk.convexity;
    out.yield_dv01[row] = own.risk.dv01;
    const auto first_key_rate = static_cast<std::ptrdiff_t>(row * curves.key_rates);
    std::copy(key_rates.begin(), key_rates.end(), out.key_rates.begin() + first_key_rate);
}

void value_one(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
               DiscountMemo& memo, UnitFigures& out, std::size_t row) {
    try {
        const auto instrument = make_instrument(table, row);
        if (auto* bill = dynamic_cast<Bill*>(instrument.get())) {
            value_row(*bill, curves, ctx, memo, out, row);
        } else {
            value_row(*static_cast<Bond*>(instrument.get()), curves, ctx, memo, out, row);
        }
    } catch (...) {
        out.failures[row] = std::current_exception();
    }
}

}  // namespace

BookCurves::BookCurves(YieldCurves::DiscountGrid grid, std::size_t key_rates,
                       std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss,
                       rates::enums::DiscountingType nss_discounting)
    : grid(std::move(grid)), key_rates(key_rates), nss(std::move(nss)), nss_discounting(nss_discounting) {
    if (this->grid.curve_count() != first_rebuild + 2 * key_rates) {
        throw std::invalid_argument("The curves of a book hold the zero curve, its two shocks and two rebuilds per "
                                    "key rate: " + std::to_string(first_rebuild + 2 * key_rates) + " curves for " +
                                    std::to_string(key_rates) + " key rates, not " +
                                    std::to_string(this->grid.curve_count()));
    }
}

UnitFigures::UnitFigures(std::size_t rows, std::size_t key_rates)
    : clean_price(rows, not_valued),
      dirty_price(rows, not_valued),
      accrued(rows, not_valued),
      yield(rows, not_valued),
      z_spread_bp(rows, not_valued),
      nss_yield(rows, not_valued),
      nss_spread_bp(rows, not_valued),
      duration(rows, not_valued),
      convexity(rows, not_valued),
      dv01(rows, not_valued),
      modified_duration(rows, not_valued),
      yield_convexity(rows, not_valued),
      yield_dv01(rows, not_valued),
      key_rates(rows * key_rates, not_valued),
      failures(rows) {}

UnitFigures value_instruments(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
                              unsigned threads) {
    UnitFigures out(table.size, curves.key_rates);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        DiscountMemo memo(curves.grid, Dates::serial_day(ctx.market_date));
        for (std::size_t start = next.fetch_add(rows_per_task); start < table.size;
             start = next.fetch_add(rows_per_task)) {
            for (std::size_t row = start; row < std::min(start + rows_per_task, table.size); ++row) {
                value_one(table, curves, ctx, memo, out, row);
            }
        }
    };
    // No more threads than tasks; this thread is one of them.
    const std::size_t tasks = (table.size + rows_per_task - 1) / rows_per_task;
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(tasks, 1)) - 1;
    {
        std::vector<std::jthread> pool;
        pool.reserve(helpers);
        for (std::size_t index = 0; index < helpers; ++index) {
            pool.emplace_back(work);
        }
        work();
    }
    return out;
}

}  // namespace Book
