// The yield-based risk a trader quotes beside the curve's: modified duration,
// convexity and DV01 of the instrument's own yield, analytic from the price its
// yield convention gives (the same flows and period fractions), and a bill's
// yield as the Treasury's investment rate.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "rates/bill.h"
#include "rates/bond.h"

namespace Book {

// A price per unit of face as a function of the yield, at one yield: the price
// and its first and second derivatives in the yield.
struct YieldPrice {
    double price;
    double slope;
    double curvature;
};

// Per unit of face: modified duration -P'/P (years), convexity P''/P (years
// squared), and DV01, the value lost when the yield rises by 1 bp to second
// order, -(P' x 1e-4 + P'' x 1e-8 / 2).
struct YieldRisk {
    double modified_duration;
    double convexity;
    double dv01;
};

YieldRisk yield_risk(const YieldPrice& at);

// What a bill's investment rate counts: the days from its reference date (the
// later of settlement and issue) to maturity, and the days of the year that
// follows that date (366 when it holds a 29 February). Throws
// std::domain_error for a bill that settles on its maturity date: no days are
// left to earn its yield over.
struct BillTerm {
    std::int32_t days;
    std::int32_t year_days;
};

BillTerm bill_term(LinearInstruments::Bill& bill, const EvaluationContext& ctx);

// The Treasury's investment rate (bond-equivalent yield) of a bill's price:
// with t = days / year_days, (1 - P) / (P t) up to half a year; beyond, the
// rate i of P (1 + i / 2) (1 + (t - 1/2) i) = 1, half a year compounded and
// simple interest for the rest. The two agree at half a year.
double investment_rate(double price, const BillTerm& term);

// The bill's price at an investment rate, and its derivatives.
YieldPrice bill_yield_price(double rate, const BillTerm& term);

// The bond's dirty price at a yield by its own convention
// (Bond::yield_to_dirty_price, the same bits), and its derivatives: under
// STREET, c/n at each remaining period and the face at the last, discounted
// by (1 + y/n) to the power of (w + k), w the fraction of a period to the
// first payment, k counting whole periods after it (one period left: simple
// interest over w periods); under STREET with ICMA accrual, each period's own
// coupon (Bond::icma_periods), w the ICMA share of a period, the last period
// compounded too; under SIMPLE_YIELD and CURRENT_YIELD, the derivatives of
// their formulas, the accrued interest held.
YieldPrice bond_yield_price(LinearInstruments::Bond& bond, double yield, const EvaluationContext& ctx);

}  // namespace Book
