/*
 * Covers pricing from an instrument's own quote, pricing flows off a curve, and copying curves.
 * The quote tests go through bills and bonds and check that other kinds are refused; the flow test
 * uses a flat curve so the sum can be done by hand. The copy test shows that a copied curve owns
 * its instruments.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "curve_fixtures.h"
#include "rates/curve_pricing.h"
#include "rates/zero_curve.h"

using namespace curve_fixtures;
using LinearInstruments::get_instrument_price;
using LinearInstruments::get_instrument_rate;
using LinearInstruments::PayFlows;
using LinearInstruments::price_flows_from_curve;
using YieldCurves::InstrumentList;

TEST(InstrumentPrice, MoneyValueFromTheQuote) {
    const auto ctx = context_on(market_date);
    // 0.99 per unit times a notional of 1e6.
    EXPECT_DOUBLE_EQ(get_instrument_price(bill(make_date(2024, 8, 29), 0.99, PRICE, 1e6), ctx), 990000.0);
    const auto clean_quoted = bond(make_date(2029, 1, 15), 0.98, CLEAN_PRICE);
    EXPECT_DOUBLE_EQ(get_instrument_price(clean_quoted, ctx), 0.98 + clean_quoted->accrued_interests(ctx));
}

TEST(InstrumentRate, DiscountRateOrYieldFromTheQuote) {
    const auto ctx = context_on(market_date);
    // A quote that already is a rate comes back unchanged, hence the exact comparison; only a
    // price quote needs the yield computed.
    EXPECT_EQ(get_instrument_rate(bill(make_date(2024, 8, 29), 0.051, RATE), ctx), 0.051);
    EXPECT_EQ(get_instrument_rate(bond(make_date(2029, 1, 15), 0.043, RATE), ctx), 0.043);
    const auto price_quoted = bond(make_date(2029, 1, 15), 0.98, CLEAN_PRICE);
    EXPECT_DOUBLE_EQ(get_instrument_rate(price_quoted, ctx), price_quoted->yield(ctx));
}

TEST(InstrumentPriceAndRate, OnlyBillsAndBonds) {
    const auto ctx = context_on(market_date);
    // A null pointer and an unknown class must fail with the same message.
    for (const std::shared_ptr<LinearInstruments::DebtInstrument>& inst :
         {std::shared_ptr<LinearInstruments::DebtInstrument>(), std::shared_ptr<LinearInstruments::DebtInstrument>(
                                                                    std::make_shared<ForeignInstrument>())}) {
        for (const auto& measure : {get_instrument_price, get_instrument_rate}) {
            EXPECT_EQ(runtime_error_text([&] { measure(inst, ctx); }), "Unsupported instrument type");
        }
    }
}

// The spread is added to each discount factor: over a curve of discount
// factor 1 a spread s scales the plain sum of the amounts by 1 + s.
TEST(PriceFlowsFromCurve, SpreadOnDiscountFactors) {
    const auto ctx = context_on(market_date);
    const auto flat = std::make_shared<FlatCurve>(1.0);
    const PayFlows flows{{make_date(2024, 7, 15), 0.4, 20.0}, {make_date(2025, 1, 15), 0.9, 1020.0}};
    EXPECT_EQ(price_flows_from_curve(flows, flat, ctx, ACT_360, 0.0), 1040.0);
    // 20 * 1.01 + 1020 * 1.01 = 1050.4. The flows' middle values, 0.4 and 0.9, do not enter; they
    // would if the spread were added to a rate.
    EXPECT_DOUBLE_EQ(price_flows_from_curve(flows, flat, ctx, ACT_360, 0.01), 1040.0 * 1.01);
    EXPECT_EQ(price_flows_from_curve({}, flat, ctx, ACT_360, 0.5), 0.0);
    EXPECT_THROW(price_flows_from_curve(flows, nullptr, ctx, ACT_360, 0.0), std::invalid_argument);
}

// The copy owns new instruments that carry the source's quotes; re-quoting it
// leaves the source's instruments alone.
TEST(YieldCurveCopy, DeepCopiesBillsAndBonds) {
    const InstrumentList instruments{bill(make_date(2024, 8, 29), 0.975), bond(make_date(2029, 1, 15), 0.045)};
    YieldCurves::ZeroCurve source("Z", market_date, instruments, CONTINUOUS, LINEAR, LINEAR);
    YieldCurves::ZeroCurve copy(source);
    const auto copies = copy.get_instruments();
    // The list shares its pointers with the copy, so the later re-quoting is visible through it.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], instruments[0]);
    EXPECT_NE(copies[1], instruments[1]);
    EXPECT_NE(std::dynamic_pointer_cast<LinearInstruments::Bond>(copies[1]), nullptr);
    EXPECT_EQ(copy.get_name(), "Z");

    // Quotes follow maturity order: 0.05 goes to the 2024 bill, 0.06 to the 2029 bond.
    copy.set_quotes({{0.05, RATE}, {0.06, RATE}});
    EXPECT_EQ(instruments[0]->get_quote(), 0.975);
    EXPECT_EQ(instruments[0]->get_quote_type(), PRICE);
    EXPECT_EQ(instruments[1]->get_quote(), 0.045);
    EXPECT_EQ(copies[1]->get_quote(), 0.06);

    const FlatCurve foreign(1.0, {std::make_shared<ForeignInstrument>()});
    // FlatCurve declares no copy constructor, so the implicit one runs the base class's, which
    // throws on the unknown instrument. Building the curve with it was accepted.
    EXPECT_EQ(runtime_error_text([&] { FlatCurve copy_of_foreign(foreign); }), "Unsupported instrument type");
}
