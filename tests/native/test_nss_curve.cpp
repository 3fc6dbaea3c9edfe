/*
 * Tests the fitting of Nelson-Siegel-Svensson curves at two levels. NSSCostFunction is called
 * directly and its residuals are compared with prices recomputed here from the model's spot rates;
 * NSSBondCurve is then driven through a fit that must fail, to show what state it leaves behind.
 * The remaining checks cover instruments that are refused on construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "curve_fixtures.h"
#include "rates/curve_pricing.h"
#include "rates/nss_curve.h"
#include "thrown_text.h"

using namespace curve_fixtures;
using Calibration::NSSCostFunction;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::InstrumentList;
using YieldCurves::NSSBondCurve;

namespace {

// Compares exactly, without a tolerance, because it is used to show that the parameters were left
// untouched.
bool same_parameters(const NielsonSiegelSvenssonModel& a, const NielsonSiegelSvenssonModel& b) {
    return a.beta0 == b.beta0 && a.beta1 == b.beta1 && a.beta2 == b.beta2 && a.beta3 == b.beta3 &&
           a.tau1 == b.tau1 && a.tau2 == b.tau2;
}

}  // namespace

// Each residual is the instrument's weighted price error, its flows
// discounted at their own year fractions; the functor prices its own copies.
TEST(NSSCostFunction, WeightedPriceErrorsOverItsOwnInstrumentCopies) {
    const auto ctx = context_on(market_date);
    const InstrumentList instruments{bill(make_date(2024, 8, 29), 0.975), bond(make_date(2029, 1, 15), 0.045)};
    const NielsonSiegelSvenssonModel model(0.04, -0.01, 0.02, 0.01, 1.5, 8.0);
    const std::vector<double> targets{0.97, 1.01};
    const std::vector<double> weights{2.0, 0.5};
    const NSSCostFunction cost(6, 2, targets, weights, market_date, ctx, SIMPLE, instruments);

    for (std::size_t i = 0; i < instruments.size(); ++i) {
        // Compares the handles, not the instruments: a different address with an equal quote means
        // a copy.
        EXPECT_NE(cost.instruments[i], instruments[i]);
        EXPECT_EQ(cost.instruments[i]->get_quote(), instruments[i]->get_quote());
    }
    Eigen::VectorXd x(6);
    // Same values in the same order as the model above, so that the functor and the expected
    // prices describe one curve.
    x << 0.04, -0.01, 0.02, 0.01, 1.5, 8.0;
    Eigen::VectorXd fvec(2);
    // Zero tells Eigen's solver to carry on; a negative result would stop it.
    EXPECT_EQ(cost(x, fvec), 0);
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        double value = 0.0;
        for (const auto& [date, yf, amount] : instruments[i]->flows(ctx)) {
            // The spot rate is read at the flow's own time and compounded yearly: a rate of 0.04
            // at two years gives a factor of 1 / 1.04^2, about 0.9246.
            value += std::pow(1 / (1 + model.spot_rate(yf)), yf) * amount;
        }
        // The sign is target minus model price: with weight 2, a target of 0.97 against a price of
        // 0.975 gives -0.01.
        EXPECT_DOUBLE_EQ(fvec[static_cast<Eigen::Index>(i)], weights[i] * (targets[i] - value));
    }

    const InstrumentList foreign{std::make_shared<ForeignInstrument>()};
    EXPECT_EQ(thrown_text<std::string>([&] { NSSCostFunction(6, 1, {1.0}, {1.0}, market_date, ctx, SIMPLE, foreign); }),
              "Unsupported instrument type");
}

// A failed fit leaves the starting point in place and is tried again in full
// on the next use.
TEST(NSSBondCurveFit, FailureKeepsTheStartAndRetries) {
    const NielsonSiegelSvenssonModel start(0.04, 0.01, 0.0, 0.0, 1.0, 5.0);
    InstrumentList five;
    for (int year = 2025; year < 2030; ++year) {
        five.push_back(bond(make_date(year, 1, 15), 0.045));
    }
    NSSBondCurve curve("N", market_date, start, five, std::vector<double>(5, 1.0), CONTINUOUS);
    // The second pass shows that a failed fit is not marked as done; if it were, calibrate would
    // return without the error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Five residuals cannot fit six parameters.
        EXPECT_EQ(runtime_error_text([&] { curve.calibrate(context_on(market_date)); }), "Calibration failed!");
        EXPECT_TRUE(same_parameters(curve.get_model(), start));
    }
}

TEST(NSSBondCurveConstruction, EmptyInstrumentHandleIsRejected) {
    const NielsonSiegelSvenssonModel start(0.04, 0.01, 0.0, 0.0, 1.0, 5.0);
    // Two weights match the two entries, so the null handle is the only thing left to refuse.
    EXPECT_THROW(NSSBondCurve("N", market_date, start, {bill(make_date(2024, 8, 29), 0.975), nullptr}, {1.0, 1.0},
                              CONTINUOUS),
                 std::invalid_argument);
}
