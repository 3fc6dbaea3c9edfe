/*
 * Exercises RiskYieldCurveSet, which derives parallel-shocked curves from a base curve and keeps
 * them in parallel_shocks, and the bill measures that use it. get_parallel_curve returns the base
 * for a zero shock, a stored curve for a known shock, and otherwise builds one from re-quoted
 * instrument copies. Many checks compare shared pointers, so they ask whether it is the same curve
 * object and not just an equal one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "curve_fixtures.h"
#include "rates/curve_pricing.h"
#include "rates/nss_curve.h"
#include "rates/risk_curves.h"
#include "rates/zero_curve.h"
#include "thrown_text.h"

using namespace curve_fixtures;
using RiskCurves::RiskYieldCurveSet;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::InstrumentList;
using YieldCurves::YieldCurve;

namespace {

std::shared_ptr<YieldCurves::ZeroCurve> zero_curve(const InstrumentList& instruments) {
    return std::make_shared<YieldCurves::ZeroCurve>("CURVE", market_date, instruments, CONTINUOUS, LINEAR, LINEAR);
}

// The instruments are quoted in different ways, so re-quoting them as rates shows on the bond.
// Each call makes new ones, which lets a test change a quote without touching another test's
// curve.
InstrumentList bill_and_bond() {
    return {bill(make_date(2024, 8, 29), 0.975), bond(make_date(2029, 1, 15), 0.98, CLEAN_PRICE)};
}

}  // namespace

TEST(RiskYieldCurveSet, ZeroShockIsTheBaseCurveItself) {
    const auto base = zero_curve(bill_and_bond());
    RiskYieldCurveSet set(base);
    const auto ctx = context_on(market_date);
    EXPECT_EQ(set.get_parallel_curve(0.0, ctx), base);
    // Negative zero equals zero, so it must take the same shortcut and not yield a copy with a
    // suffix in its name.
    EXPECT_EQ(set.get_parallel_curve(-0.0, ctx), base);
    EXPECT_TRUE(set.parallel_shocks.empty());
    EXPECT_EQ(base->get_name(), "CURVE");
}

// The shocked copy is named after the shock and re-quoted as rates: the base
// instruments' rates plus the shock, whatever their quote types.
TEST(RiskYieldCurveSet, ShockedCopyIsNamedAndRequotedAsRates) {
    const auto instruments = bill_and_bond();
    RiskYieldCurveSet set(zero_curve(instruments));
    const auto ctx = context_on(market_date);
    // Read from the base instruments in the same context as the shock, so the sums below can be
    // compared exactly.
    const double bill_rate = LinearInstruments::get_instrument_rate(instruments[0], ctx);
    const double bond_yield = LinearInstruments::get_instrument_rate(instruments[1], ctx);

    const auto up = set.get_parallel_curve(0.0001, ctx);
    EXPECT_NE(std::dynamic_pointer_cast<YieldCurves::ZeroCurve>(up), nullptr);
    EXPECT_EQ(up->get_name(), "CURVEUP0.000100");
    const auto shocked = up->get_instruments();
    EXPECT_EQ(shocked[0]->get_quote(), bill_rate + 0.0001);
    EXPECT_EQ(shocked[1]->get_quote(), bond_yield + 0.0001);
    EXPECT_EQ(shocked[1]->get_quote_type(), RATE);
    // The base bond keeps its clean price, which shows that the shock was written to a copy.
    EXPECT_EQ(instruments[1]->get_quote(), 0.98);
    EXPECT_EQ(instruments[1]->get_quote_type(), CLEAN_PRICE);

    EXPECT_EQ(set.get_parallel_curve(-0.0001, ctx)->get_name(), "CURVEDN-0.000100");
    // The name prints six decimals, so 4e-7 shows as 0.000000 while UP or DN still follows the
    // sign. Different shocks can therefore share a name, and a name cannot identify a curve.
    EXPECT_EQ(set.get_parallel_curve(4e-7, ctx)->get_name(), "CURVEUP0.000000");
    EXPECT_EQ(set.get_parallel_curve(-4e-7, ctx)->get_name(), "CURVEDN-0.000000");
}

// A cached curve is returned as it is, without pricing the base instruments
// again; the key is the exact double, and apply_parallel_shock always rebuilds.
TEST(RiskYieldCurveSet, CacheKeyedByTheExactShock) {
    const auto instruments = bill_and_bond();
    RiskYieldCurveSet set(zero_curve(instruments));
    const auto ctx = context_on(market_date);
    const auto first = set.get_parallel_curve(0.0001, ctx);
    // Changes the base bill after the first build. A rebuild would pick up a different rate, so
    // the unchanged quote below shows that nothing was repriced.
    instruments[0]->set_quote(0.9, PRICE);
    const auto again = set.get_parallel_curve(0.0001, ctx);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->get_instruments()[0]->get_quote(), first->get_instruments()[0]->get_quote());

    // The next double above 0.0001 would print the same name, yet it gets its own entry.
    set.get_parallel_curve(std::nextafter(0.0001, 1.0), ctx);
    EXPECT_EQ(set.parallel_shocks.size(), 2u);

    const auto rebuilt = set.apply_parallel_shock(0.0001, ctx);
    EXPECT_NE(rebuilt, first);
    // The rebuilt curve replaces the stored one, while callers still holding the earlier pointer
    // keep that curve.
    EXPECT_EQ(set.parallel_shocks.at(0.0001), rebuilt);
}

TEST(RiskYieldCurveSet, FailuresCacheNothing) {
    const auto ctx = context_on(market_date);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RiskYieldCurveSet set(zero_curve(bill_and_bond()));
    EXPECT_THROW(set.get_parallel_curve(nan, ctx), std::invalid_argument);
    EXPECT_THROW(set.apply_parallel_shock(nan, ctx), std::invalid_argument);
    EXPECT_TRUE(set.parallel_shocks.empty());

    // Neither a ZeroCurve nor an NSSBondCurve, so there is no known way to make a shocked copy.
    RiskYieldCurveSet unsupported(std::make_shared<FlatCurve>(1.0));
    EXPECT_EQ(runtime_error_text([&] { unsupported.get_parallel_curve(0.0001, ctx); }),
              "Unsupported YieldCurve type");
    EXPECT_TRUE(unsupported.parallel_shocks.empty());

    // Building this curve succeeds; the failure comes only when the shock needs the bill's rate,
    // which a clean price cannot give.
    RiskYieldCurveSet unpriceable(zero_curve({bill(make_date(2024, 8, 29), 0.975, CLEAN_PRICE)}));
    EXPECT_EQ(thrown_text<std::string>([&] { unpriceable.get_parallel_curve(0.0001, ctx); }),
              "Quote Type: 3not supported for Bills");
    EXPECT_TRUE(unpriceable.parallel_shocks.empty());
}

// The shocked copy of a fitted NSS curve starts its own fit from the fixed
// point, not from the base's parameters.
TEST(RiskYieldCurveSet, ShockedNssCopyRestartsFromTheFixedStart) {
    // The base starts from 0.04 and 5.0, while the copy shows 0.0 for beta0 and 1.0 for tau2, so
    // the two starting points can be told apart. Two instruments are too few to fit six
    // parameters, so the copy has to come back unfitted.
    const auto base = std::make_shared<YieldCurves::NSSBondCurve>(
        "NSS", market_date, NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 5.0), bill_and_bond(),
        std::vector<double>{1.0, 1.0}, CONTINUOUS);
    RiskYieldCurveSet set(base);
    const auto up = std::dynamic_pointer_cast<YieldCurves::NSSBondCurve>(set.get_parallel_curve(0.0001, context_on(market_date)));
    ASSERT_NE(up, nullptr);
    const auto model = up->get_model();
    EXPECT_EQ(model.beta0, 0.0);
    EXPECT_EQ(model.beta3, 0.0);
    EXPECT_EQ(model.tau1, 1.0);
    EXPECT_EQ(model.tau2, 1.0);
    EXPECT_EQ(up->get_name(), "NSSUP0.000100");
}

// The measures work on their own copy of the set: shocked curves they build
// are dropped, curves the caller's set already holds are shared.
TEST(RiskMeasures, WorkOnACopyOfTheSet) {
    const auto ctx = context_on(market_date);
    const auto instruments = bill_and_bond();
    // Refers to the object held by instruments, which must stay alive while the_bill is used. The
    // cast throws std::bad_cast if the first entry is not a Bill.
    auto& the_bill = dynamic_cast<LinearInstruments::Bill&>(*instruments[0]);
    RiskYieldCurveSet set(zero_curve(instruments));
    the_bill.duration(set, ctx);
    the_bill.dv01(set, ctx);
    EXPECT_TRUE(set.parallel_shocks.empty());

    const auto up = set.get_parallel_curve(0.0001, ctx);
    set.get_parallel_curve(-0.0001, ctx);
    the_bill.convexity(set, ctx);
    // Still the two curves stored just above, and the next line finds the same pointer for the up
    // shock: the measure neither added nor replaced an entry.
    EXPECT_EQ(set.parallel_shocks.size(), 2u);
    EXPECT_EQ(set.get_parallel_curve(0.0001, ctx), up);
}

TEST(RiskYieldCurveSet, EmptyBaseHandleIsRejected) {
    // Refused on construction, so a set always has a base curve to shock.
    EXPECT_THROW(RiskYieldCurveSet(std::shared_ptr<YieldCurve>()), std::invalid_argument);
}
