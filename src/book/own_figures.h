// What the book job asks of an instrument itself at a market date: its prices,
// and its own yield by its convention (a bond's the library's, a bill's its
// investment rate) with that yield's risk, and the prices of other yields.
#pragma once

#include "book/yield_risk.h"
#include "core/context.h"
#include "rates/bill.h"
#include "rates/bond.h"

namespace Book {

struct Prices {
    double dirty;
    double clean;
    double accrued;
};

Prices prices_of(LinearInstruments::Bill& bill, const EvaluationContext& ctx);
Prices prices_of(LinearInstruments::Bond& bond, const EvaluationContext& ctx);

struct OwnYield {
    double rate;
    YieldRisk risk;
};

OwnYield own_yield(LinearInstruments::Bill& bill, const Prices& prices, const EvaluationContext& ctx);
OwnYield own_yield(LinearInstruments::Bond& bond, const Prices& prices, const EvaluationContext& ctx);

// The yield of another dirty price of the instrument, by the same convention.
// A bond's re-quotes it at that price.
double yield_at_price(LinearInstruments::Bill& bill, double price, const EvaluationContext& ctx);
double yield_at_price(LinearInstruments::Bond& bond, double price, const EvaluationContext& ctx);

// The dirty price of the instrument at a yield of its own convention.
double price_at_yield(LinearInstruments::Bill& bill, double rate, const EvaluationContext& ctx);
double price_at_yield(LinearInstruments::Bond& bond, double rate, const EvaluationContext& ctx);

}  // namespace Book
