// Joins instruments and curves: the value and rate an instrument's own quote
// implies, and the value of cash flows over a curve.
#pragma once

#include <memory>

#include "core/context.h"
#include "protos/dates_enums.h"
#include "rates/instruments.h"
#include "rates/yield_curve.h"

namespace LinearInstruments {

// The Bill's price or the Bond's dirty price per unit of face, what curves
// calibrate to. Throws std::runtime_error "Unsupported instrument type" for any
// other kind or an empty handle.
double get_instrument_unit_price(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx);
// The same in money: times the notional.
double get_instrument_price(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx);
// The Bill's discount rate or the Bond's yield, not scaled; fails as get_instrument_price.
double get_instrument_rate(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx);
// Sum of (discount factor + spread) x amount over every row: the spread moves
// discount factors, not rates. Throws std::invalid_argument for an empty curve handle.
double price_flows_from_curve(const PayFlows& flows, const std::shared_ptr<YieldCurves::YieldCurve>& curve,
                              const EvaluationContext& ctx, const dates::enums::DayCountMethod& day_count,
                              const double& spread);

}  // namespace LinearInstruments
