/*
 * Answers the same questions for a bill and for a bond through pairs of overloads, so a template
 * over the instrument type can call them for both. A bill's yield figures come from the
 * investment-rate formulas over its BillTerm, a bond's from the Bond itself. Call prices_of first:
 * a bill's own_yield starts from the dirty price found there.
 */
#include "book/own_figures.h"

namespace Book {

using LinearInstruments::Bill;
using LinearInstruments::Bond;

Prices prices_of(Bill& bill, const EvaluationContext& ctx) {
    const double price = bill.price(ctx);
    return {price, price, 0.0};
}

Prices prices_of(Bond& bond, const EvaluationContext& ctx) {
    const double dirty = bond.dirty_price(ctx);
    const double clean = bond.clean_price(ctx);
    return {dirty, clean, bond.unit_accrued_interests(ctx)};
}

OwnYield own_yield(Bill& bill, const Prices& prices, const EvaluationContext& ctx) {
    const BillTerm term = bill_term(bill, ctx);
    const double rate = investment_rate(prices.dirty, term);
    return {rate, yield_risk(bill_yield_price(rate, term))};
}

OwnYield own_yield(Bond& bond, const Prices&, const EvaluationContext& ctx) {
    const double rate = bond.yield(ctx);
    return {rate, yield_risk(bond_yield_price(bond, rate, ctx))};
}

double yield_at_price(Bill& bill, double price, const EvaluationContext& ctx) {
    return investment_rate(price, bill_term(bill, ctx));
}

double yield_at_price(Bond& bond, double price, const EvaluationContext& ctx) {
    // The new quote stays on the bond, so take the figures of its original quote before this call.
    bond.set_quote(price, rates::enums::DIRTY_PRICE);
    return bond.yield(ctx);
}

double price_at_yield(Bill& bill, double rate, const EvaluationContext& ctx) {
    return bill_yield_price(rate, bill_term(bill, ctx)).price;
}

double price_at_yield(Bond& bond, double rate, const EvaluationContext& ctx) {
    return bond.yield_to_dirty_price(rate, ctx);
}

}  // namespace Book
