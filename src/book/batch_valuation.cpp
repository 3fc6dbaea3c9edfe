/*
 * Values a table of instruments row by row on several threads and collects the figures in columns.
 * value_instruments sizes the columns and hands out rows; value_one builds the row's instrument
 * and catches its failure; value_row computes the figures and writes them. The instrument supplies
 * its prices and yield, then its flows are laid on the curve grid with the spread that reproduces
 * the dirty price, and the risk figures are differences between grid curves at that spread.
 * Threads share the output but write to different rows, and each has its own DiscountMemo.
 */
#include "book/batch_valuation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "book/flows_on_grid.h"
#include "book/own_figures.h"
#include "book/row_threads.h"
#include "core/compensated_sum.h"
#include "date/civil.h"
#include "rates/flow_valuation.h"

namespace Book {

using LinearInstruments::Bill;
using LinearInstruments::Bond;
using LinearInstruments::PayFlows;
using LinearInstruments::PriceTable;

namespace {

constexpr double basis_points = 1e4;
constexpr double shock = LinearInstruments::shock_size;
// NaN carries through arithmetic, so a figure derived from a missing one is missing too.
constexpr double not_valued = std::numeric_limits<double>::quiet_NaN();
// The rows of the grid before the key-rate rebuilds.
constexpr std::size_t base_curve = 0;
constexpr std::size_t up_curve = 1;
constexpr std::size_t down_curve = 2;
// With 2 key rates the down rebuilds are curves 3 and 4, the up rebuilds 5 and 6, and the
// scenarios start at 7.
constexpr std::size_t first_rebuild = 3;

// The price per unit of face the model gives the flows, each discounted at its
// year fraction from settlement, as the fit measures it and with the same
// compensated sum as the job's fit takes of it.
double model_price(const PayFlows& flows, const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                   rates::enums::DiscountingType discounting) {
    Numerics::CompensatedSum value;
    for (const auto& [date, year_fraction, amount] : flows) {
        // The time here is the flow's own year fraction, not the ACT/365 time from the curve date
        // that FlowsOnGrid uses, so the two discountings are not interchangeable.
        value.add(model.df(year_fraction, discounting) * amount);
    }
    return value.value();
}

// Asks the instrument for its prices and yield first, and for the NSS yield
// last: a bond's re-quotes it at the model's price.
template <typename Inst>
void value_row(Inst& inst, const BookCurves& curves, const EvaluationContext& ctx, DiscountMemo& memo,
               UnitFigures& out, std::size_t row) {
    const Prices prices = prices_of(inst, ctx);
    const OwnYield own = own_yield(inst, prices, ctx);
    const auto& flows = PriceTable<Inst>::unit_flows(inst, ctx);
    // FlowsOnGrid keeps a reference to `flows`, which must stay alive while on_grid is asked for
    // values. Every value is taken before the bond is re-quoted below.
    const auto on_grid = FlowsOnGrid::repricing(flows, memo, Dates::serial_day(ctx.market_date), prices.dirty);
    const double price = on_grid.value(base_curve);
    const double up_value = on_grid.value(up_curve);
    const double down_value = on_grid.value(down_curve);
    std::vector<double> key_rates(curves.key_rates);
    for (std::size_t key = 0; key < curves.key_rates; ++key) {
        const double down = on_grid.value(first_rebuild + key);
        const double up = on_grid.value(first_rebuild + curves.key_rates + key);
        // Down less up makes the figure positive for an instrument that loses value as rates rise:
        // 1.0004 and 0.9996 give 0.0004 per unit of face.
        key_rates[key] = (down - up) / 2;
    }
    const std::size_t first_scenario = first_rebuild + 2 * curves.key_rates;
    std::vector<double> scenario_pnl(curves.scenarios);
    for (std::size_t scenario = 0; scenario < curves.scenarios; ++scenario) {
        // Measured from the grid's own base value and not from prices.dirty, so the small
        // remainder of the spread search does not enter and a scenario equal to the zero curve
        // gives exactly 0.
        scenario_pnl[scenario] = on_grid.value(first_scenario + scenario) - price;
    }
    double nss_yield = not_valued;
    if (curves.nss) {
        // The model's price is computed before yield_at_price is entered, so `flows` is no longer
        // needed when the instrument changes its quote.
        nss_yield = yield_at_price(inst, model_price(flows, *curves.nss, curves.nss_discounting), ctx);
    }

    // Writing starts only after everything that can throw, so a failed row keeps NaN in all its
    // columns instead of a partial set.
    out.clean_price[row] = prices.clean;
    out.dirty_price[row] = prices.dirty;
    out.accrued[row] = prices.accrued;
    out.yield[row] = own.rate;
    out.z_spread_bp[row] = basis_points * on_grid.spread();
    out.nss_yield[row] = nss_yield;
    out.nss_spread_bp[row] = basis_points * (own.rate - nss_yield);
    // With a shock of 1e-4, a price of 1 and values 1.00050015 down and 0.99950015 up, the
    // duration is 0.001 / 0.0002 = 5, the convexity 3e-7 / 1e-8 = 30 and the DV01 0.0005.
    out.duration[row] = (down_value - up_value) / (2 * shock * price);
    out.convexity[row] = (down_value - 2 * price + up_value) / (shock * shock * price);
    out.dv01[row] = (down_value - up_value) / 2;
    out.modified_duration[row] = own.risk.modified_duration;
    out.yield_convexity[row] = own.risk.convexity;
    out.yield_dv01[row] = own.risk.dv01;
    // Row r owns the elements from r * key_rates up to the start of row r + 1, so threads on
    // different rows never write the same element and need no lock.
    std::copy(key_rates.begin(), key_rates.end(), out.key_rates.begin() + static_cast<std::ptrdiff_t>(row * curves.key_rates));
    std::copy(scenario_pnl.begin(), scenario_pnl.end(),
              out.scenario_pnl.begin() + static_cast<std::ptrdiff_t>(row * scenario_pnl.size()));
}

void value_one(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
               DiscountMemo& memo, UnitFigures& out, std::size_t row) {
    // The try also covers make_instrument, so a row with an index outside the table's lists fails
    // alone and the other rows go on.
    try {
        const auto instrument = make_instrument(table, row);
        if (auto* bill = dynamic_cast<Bill*>(instrument.get())) {
            value_row(*bill, curves, ctx, memo, out, row);
        } else {
            // make_instrument returns a Bill or a Bond, which is what makes the unchecked cast
            // valid. A third kind added there needs its own branch here.
            value_row(*static_cast<Bond*>(instrument.get()), curves, ctx, memo, out, row);
        }
    } catch (...) {
        out.failures[row] = std::current_exception();
    }
}

}  // namespace

BookCurves::BookCurves(YieldCurves::DiscountGrid grid, std::size_t key_rates,
                       std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss,
                       rates::enums::DiscountingType nss_discounting, std::size_t scenarios)
    : grid(std::move(grid)),
      key_rates(key_rates),
      nss(std::move(nss)),
      nss_discounting(nss_discounting),
      scenarios(scenarios) {
    const std::size_t expected = first_rebuild + 2 * key_rates + scenarios;
    // `this->` matters: the parameter of the same name has already been moved from. The count is
    // checked here because FlowsOnGrid indexes curves without a check; 11 key rates and 5
    // scenarios need 3 + 22 + 5 = 30.
    if (this->grid.curve_count() != expected) {
        throw std::invalid_argument("The curves of a book hold the zero curve, its two shocks, two rebuilds per "
                                    "key rate and one per scenario: " + std::to_string(expected) + " curves for " +
                                    std::to_string(key_rates) + " key rates and " + std::to_string(scenarios) +
                                    " scenarios, not " + std::to_string(this->grid.curve_count()));
    }
}

// The columns get their full size at once, so no write during the run reallocates them. A null
// entry in `failures` means that the row raised nothing.
UnitFigures::UnitFigures(std::size_t rows, std::size_t key_rates, std::size_t scenarios)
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
      scenario_pnl(rows * scenarios, not_valued),
      failures(rows) {}

UnitFigures value_instruments(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
                              unsigned threads) {
    UnitFigures out(table.size, curves.key_rates, curves.scenarios);
    // The first lambda creates a thread's memo and the second values one row with it. The memo
    // refers to curves.grid, so `curves` must outlive the call.
    on_threads(
        table.size, threads, [&] { return DiscountMemo(curves.grid, Dates::serial_day(ctx.market_date)); },
        [&](DiscountMemo& memo, std::size_t row) { value_one(table, curves, ctx, memo, out, row); });
    return out;
}

}  // namespace Book
