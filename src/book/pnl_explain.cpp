/*
 * Values each row at the earlier and at the later date and splits the change between them into
 * steps. explain_instruments checks the inputs, ages the earlier curve and shares the rows among
 * threads. For each row explain_one builds both instruments, then explain_row runs value_earlier
 * before value_later, which needs the yield, spread and flows the first one returns. Each thread
 * has Memos of its own, while the output columns are shared and written at the row in hand.
 * Exceptions are stored by row and date, so one failing instrument does not stop the others.
 */
#include "book/pnl_explain.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "book/flows_on_grid.h"
#include "book/own_figures.h"
#include "book/row_threads.h"
#include "date/civil.h"
#include "rates/flow_valuation.h"

namespace Book {

using LinearInstruments::Bill;
using LinearInstruments::Bond;
using LinearInstruments::PayFlows;
using LinearInstruments::PriceTable;

namespace {

constexpr double basis_points = 1e4;
// Fills the figures before any work, so whatever a row does not reach reads as NaN and not as a
// plausible 0.
constexpr double not_valued = std::numeric_limits<double>::quiet_NaN();

// A thread's discount factors on the three curves it values on.
struct Memos {
    DiscountMemo earlier;
    DiscountMemo aged;
    DiscountMemo later;
};

// What the earlier date leaves for the later one.
struct Earlier {
    double yield;
    double spread;
    PayFlows flows;
};

// The columns are written only after the prices, the yield and the repricing have succeeded, so a
// throw in any of those leaves the row's earlier figures NaN.
template <typename Inst>
Earlier value_earlier(Inst& inst, const EvaluationContext& ctx0, DiscountMemo& memo, ExplainFigures& out,
                      std::size_t row) {
    const Prices prices = prices_of(inst, ctx0);
    const OwnYield own = own_yield(inst, prices, ctx0);
    PayFlows flows = PriceTable<Inst>::unit_flows(inst, ctx0);
    const auto on_grid = FlowsOnGrid::repricing(flows, memo, Dates::serial_day(ctx0.market_date), prices.dirty);
    out.dirty_price0[row] = prices.dirty;
    out.yield0[row] = own.rate;
    out.z_spread0_bp[row] = basis_points * on_grid.spread();
    return {own.rate, on_grid.spread(), std::move(flows)};
}

// Adds the amounts of the first `count` flows; `count` must not exceed the number of flows.
double sum_of(const PayFlows& flows, std::size_t count) {
    double total = 0.0;
    for (std::size_t index = 0; index < count; ++index) {
        total += std::get<2>(flows[index]);
    }
    return total;
}

// The change of the zero rate at each flow from the aged curve to the later one.
std::vector<double> rate_moves(const FlowsOnGrid& aged, const FlowsOnGrid& later) {
    const std::vector<double> from = aged.discount_factors(0);
    const std::vector<double> to = later.discount_factors(0);
    std::vector<double> moves;
    for (std::size_t index = 0; index < from.size(); ++index) {
        const double time = aged.times()[index];
        // With df = exp(-z t) on each curve, ln(from / to) / t is the later rate less the aged
        // one: factors of 0.96 and 0.95 at 2 years give ln(1.0105) / 2, a rise of about 52 bp. A
        // flow at time 0 has no rate to move, and the test avoids dividing by 0.
        moves.push_back(time > 0 ? std::log(from[index] / to[index]) / time : 0.0);
    }
    return moves;
}

template <typename Inst>
void value_later(Inst& inst, const std::optional<Earlier>& earlier, const ExplainCurves& curves,
                 const EvaluationContext& ctx1, Memos& memos, ExplainFigures& out, std::size_t row) {
    // Tested before any pricing, as nothing is left to value once settlement reaches maturity. The
    // row is marked matured even if the earlier date failed; `received` then stays NaN.
    if (inst.get_settlement_date(ctx1) >= inst.get_maturity_date()) {
        out.matured[row] = 1;
        if (earlier) {
            out.received[row] = sum_of(earlier->flows, earlier->flows.size());
        }
        return;
    }
    const Prices prices = prices_of(inst, ctx1);
    const OwnYield own = own_yield(inst, prices, ctx1);
    const auto& flows = PriceTable<Inst>::unit_flows(inst, ctx1);
    const std::int64_t day1 = Dates::serial_day(ctx1.market_date);
    const auto on_later = FlowsOnGrid::repricing(flows, memos.later, day1, prices.dirty);
    out.dirty_price1[row] = prices.dirty;
    out.yield1[row] = own.rate;
    out.z_spread1_bp[row] = basis_points * on_later.spread();
    // The later date's own figures are already written and stand without the earlier date; those
    // below compare the two.
    if (!earlier) {
        return;
    }
    // The later flows are the last of the earlier ones: the schedule is the same.
    const std::size_t paid = earlier->flows.size() > flows.size() ? earlier->flows.size() - flows.size() : 0;
    // If 5 flows were left at the earlier date and 4 are left now, the first one was paid. With no
    // fewer flows than before, `paid` is 0 and so is the sum.
    out.received[row] = sum_of(earlier->flows, paid);
    out.carry_price[row] = price_at_yield(inst, earlier->yield, ctx1);
    // Both revaluations use the same flows, day and spread, so they differ by the curve alone.
    const auto on_aged = FlowsOnGrid::at_spread(flows, memos.aged, day1, earlier->spread);
    const auto on_later_held = FlowsOnGrid::at_spread(flows, memos.later, day1, earlier->spread);
    out.aged_value[row] = on_aged.value(0);
    out.later_curve_value[row] = on_later_held.value(0);
    // Each row owns a block of count() values: with 3 moves, row 2 starts at element 6.
    on_aged.moved_values(0, curves.constants, curves.weights, rate_moves(on_aged, on_later_held),
                         out.moved_values.data() + row * curves.constants.count());
}

// The two dates fail separately. If the earlier one throws, `earlier` stays empty and the later
// one is still valued for its own figures.
template <typename Inst>
void explain_row(Inst& inst0, Inst& inst1, const ExplainCurves& curves, const EvaluationContext& ctx0,
                 const EvaluationContext& ctx1, Memos& memos, ExplainFigures& out, std::size_t row) {
    std::optional<Earlier> earlier;
    try {
        earlier = value_earlier(inst0, ctx0, memos.earlier, out, row);
    } catch (...) {
        out.failures0[row] = std::current_exception();
    }
    try {
        value_later(inst1, earlier, curves, ctx1, memos, out, row);
    } catch (...) {
        out.failures1[row] = std::current_exception();
    }
}

void explain_one(const InstrumentTable& earlier, const InstrumentTable& later, const ExplainCurves& curves,
                 const EvaluationContext& ctx0, const EvaluationContext& ctx1, Memos& memos, ExplainFigures& out,
                 std::size_t row) {
    std::shared_ptr<LinearInstruments::DebtInstrument> inst0;
    std::shared_ptr<LinearInstruments::DebtInstrument> inst1;
    try {
        inst0 = make_instrument(earlier, row);
        inst1 = make_instrument(later, row);
    } catch (...) {
        // Neither date is valued unless both instruments can be built, so the one exception is
        // recorded for both.
        out.failures0[row] = out.failures1[row] = std::current_exception();
        return;
    }
    auto* bill0 = dynamic_cast<Bill*>(inst0.get());
    auto* bill1 = dynamic_cast<Bill*>(inst1.get());
    if (bill0 && bill1) {
        explain_row(*bill0, *bill1, curves, ctx0, ctx1, memos, out, row);
    } else if (!bill0 && !bill1) {
        // The static casts rely on make_instrument returning either a Bill or a Bond: what is not
        // a Bill must be a Bond.
        explain_row(*static_cast<Bond*>(inst0.get()), *static_cast<Bond*>(inst1.get()), curves, ctx0, ctx1, memos,
                    out, row);
    } else {
        out.failures0[row] = out.failures1[row] = std::make_exception_ptr(
            std::invalid_argument("The instrument is a bill at one date and a bond at the other"));
    }
}

}  // namespace

// The columns get their full size here, so threads can write by index without a vector ever
// growing under them.
ExplainFigures::ExplainFigures(std::size_t rows, std::size_t moves)
    : dirty_price0(rows, not_valued),
      yield0(rows, not_valued),
      z_spread0_bp(rows, not_valued),
      matured(rows, 0),
      received(rows, not_valued),
      dirty_price1(rows, not_valued),
      yield1(rows, not_valued),
      z_spread1_bp(rows, not_valued),
      carry_price(rows, not_valued),
      aged_value(rows, not_valued),
      moved_values(rows * moves, not_valued),
      later_curve_value(rows, not_valued),
      failures0(rows),
      failures1(rows) {}

ExplainFigures explain_instruments(const InstrumentTable& earlier, const InstrumentTable& later,
                                   const ExplainCurves& curves, const EvaluationContext& ctx0,
                                   const EvaluationContext& ctx1, unsigned threads) {
    if (earlier.size != later.size) {
        throw std::invalid_argument("The instruments at both dates are the same rows");
    }
    const std::int64_t day0 = Dates::serial_day(ctx0.market_date);
    const std::int64_t day1 = Dates::serial_day(ctx1.market_date);
    // Aged by the days between the two snapshots, so the curve can be read from the later date.
    const YieldCurves::DiscountGrid aged = curves.earlier.later_by(day1 - day0);
    if (curves.weights.count() && curves.weights.count() != curves.constants.count()) {
        throw std::invalid_argument("The moves of the aged curve have a weight each, or none");
    }
    ExplainFigures out(earlier.size, curves.constants.count());
    // An exception that escaped a helper thread would end the program, which is why explain_one
    // stores what the valuation throws. No lock is needed on `out`: each row is handed out once
    // and writes only its own elements.
    on_threads(
        earlier.size, threads,
        [&] { return Memos{DiscountMemo(curves.earlier, day0), DiscountMemo(aged, day1), DiscountMemo(curves.later, day1)}; },
        [&](Memos& memos, std::size_t row) { explain_one(earlier, later, curves, ctx0, ctx1, memos, out, row); });
    return out;
}

}  // namespace Book
