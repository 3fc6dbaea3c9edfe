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

// The flows of one instrument with their discount factors on every curve.
class FlowsOnGrid {
public:
    FlowsOnGrid(const PayFlows& flows, DiscountMemo& memo) : _flows(flows), _memo(memo) {
        _rows.reserve(flows.size());
        for (const auto& flow : flows) {
            _rows.push_back(memo.row(Dates::serial_day(std::get<0>(flow))));
        }
    }

    double value(std::size_t curve, double spread) const {
        const double* factors = _memo.factors().data() + curve;
        return LinearInstruments::value_of_flows(
            _flows, [this, factors](std::size_t index) { return factors[_rows[index]]; }, spread);
    }

private:
    const PayFlows& _flows;
    const DiscountMemo& _memo;
    std::vector<std::size_t> _rows;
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

rates::enums::QuoteType model_quote_type(const Bill&) { return rates::enums::PRICE; }
rates::enums::QuoteType model_quote_type(const Bond&) { return rates::enums::DIRTY_PRICE; }

// Asks the instrument in the order the per-instrument methods ask it, and asks
// the NSS yield last: it re-quotes the instrument at the model's price.
template <typename Inst>
void value_row(Inst& inst, const BookCurves& curves, const EvaluationContext& ctx, DiscountMemo& memo,
               UnitFigures& out, std::size_t row) {
    const Prices prices = prices_of(inst, ctx);
    const double market_yield = inst.yield(ctx);
    const double target = PriceTable<Inst>::z_spread_target(inst, ctx);
    const auto& flows = PriceTable<Inst>::unit_flows(inst, ctx);
    const FlowsOnGrid on_grid(flows, memo);
    const double spread =
        LinearInstruments::solve_spread(target, [&on_grid](double trial) { return on_grid.value(base_curve, trial); });
    const double up_value = on_grid.value(up_curve, spread);
    const double down_value = on_grid.value(down_curve, spread);
    const double reference_price = PriceTable<Inst>::reference_price(inst, ctx);
    const double duration = LinearInstruments::duration_from_shocks(up_value, down_value, reference_price);
    const double convexity = LinearInstruments::convexity_from_shocks(
        up_value, down_value, PriceTable<Inst>::convexity_accrued(inst, ctx), reference_price);
    std::vector<double> key_rates(curves.key_rates);
    for (std::size_t key = 0; key < curves.key_rates; ++key) {
        const double down = on_grid.value(first_rebuild + key, spread);
        const double up = on_grid.value(first_rebuild + curves.key_rates + key, spread);
        key_rates[key] = (down - up) / 2;
    }
    double nss_yield = not_valued;
    if (curves.nss) {
        inst.set_quote(model_price(flows, *curves.nss, curves.nss_discounting), model_quote_type(inst));
        nss_yield = inst.yield(ctx);
    }

    out.clean_price[row] = prices.clean;
    out.dirty_price[row] = prices.dirty;
    out.accrued[row] = prices.accrued;
    out.yield[row] = market_yield;
    out.z_spread_bp[row] = basis_points * spread;
    out.nss_yield[row] = nss_yield;
    out.nss_spread_bp[row] = basis_points * (market_yield - nss_yield);
    out.duration[row] = duration;
    out.convexity[row] = convexity;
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
