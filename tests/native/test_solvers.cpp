#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/solvers.h"
#include "thrown_text.h"

using Solvers::new_raph_solve;

namespace {

// Records every point the solver evaluates.
struct Recorder {
    std::vector<double>* points;
    double (*fn)(double);
    double operator()(double x) const {
        points->push_back(x);
        return fn(x);
    }
};

const std::string no_convergence_1e6 = "Solver did not converge after 1000000.000000 iterations";

}  // namespace

TEST(NewRaphSolve, StartingPointWithinToleranceIsReturnedAfterOneCall) {
    std::vector<double> points;
    const double root = new_raph_solve(Recorder{&points, [](double x) { return x * x; }}, 0.0025, 1e-9, 1e6, 0.05, 1e-6);
    EXPECT_EQ(root, 0.05);
    EXPECT_EQ(points, std::vector<double>{0.05});
}

// |fn(x) - tgt| equal to tol fails the strict test; the step from there on a
// line whose central difference is exact lands on the root, tested next.
TEST(NewRaphSolve, StrictToleranceThreeCallsPerIterationThenExactRootOfALine) {
    std::vector<double> points;
    const double root = new_raph_solve(Recorder{&points, [](double x) { return 2 * x; }}, 3.0, 2.0, 1e6, 0.5, 0.25);
    EXPECT_EQ(root, 1.5);
    EXPECT_EQ(points, (std::vector<double>{0.5, 0.75, 0.25, 1.5}));
}

TEST(NewRaphSolve, RunsMaxItersPlusOneIterationsThenThrowsThePlainText) {
    std::vector<double> points;
    const auto text = thrown_text<std::string>(
        [&] { new_raph_solve(Recorder{&points, [](double x) { return x * x + 1; }}, 0.0, 1e-9, 2.5, 0.05, 1e-6); });
    EXPECT_EQ(text, "Solver did not converge after 2.500000 iterations");
    EXPECT_EQ(points.size(), 9u);  // counts 0, 1 and 2, three calls each
}

// A NaN iterate never recovers, so the search ends there instead of running
// the rest of its million iterations.
TEST(NewRaphSolve, StopsAtTheFirstNanIterate) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> points;
    auto text = thrown_text<std::string>(
        [&] { new_raph_solve(Recorder{&points, [](double) { return nan; }}, 1.0, 1e-9, 1e6, 0.05, 1e-6); });
    EXPECT_EQ(text, no_convergence_1e6);
    EXPECT_EQ(points.size(), 3u);

    // A step out of the function's domain: sqrt(x) = 0.1 from 4 jumps to -3.6.
    points.clear();
    text = thrown_text<std::string>(
        [&] { new_raph_solve(Recorder{&points, [](double x) { return std::sqrt(x); }}, 0.1, 1e-9, 1e6, 4.0, 1e-6); });
    EXPECT_EQ(text, no_convergence_1e6);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_NEAR(points[3], -3.6, 1e-6);
}

// Every iterate follows from the one before, so one that comes back exactly
// starts a cycle of points already tested: the search ends at the repeat.
TEST(NewRaphSolve, StopsOnceAnIterateRepeats) {
    std::vector<double> points;
    // A flat function: the step is infinite, and infinity steps to itself.
    auto text = thrown_text<std::string>(
        [&] { new_raph_solve(Recorder{&points, [](double) { return 2.0; }}, 1.0, 1e-9, 1e6, 0.05, 1e-6); });
    EXPECT_EQ(text, no_convergence_1e6);
    EXPECT_EQ(points.size(), 6u);
    EXPECT_EQ(points[3], -std::numeric_limits<double>::infinity());

    // |x| never reaches -1; its steps swing between 1 and -1.
    points.clear();
    text = thrown_text<std::string>(
        [&] { new_raph_solve(Recorder{&points, [](double x) { return std::abs(x); }}, -1.0, 1e-9, 1e6, 1.0, 1e-6); });
    EXPECT_EQ(text, no_convergence_1e6);
    EXPECT_EQ(points.size(), 9u);
}

TEST(CycleDetector, FindsACycleOfAnyPeriodAfterAnyLeadIn) {
    for (int lead_in : {0, 1, 5, 40}) {
        for (int period : {1, 2, 3, 7, 100}) {
            Solvers::CycleDetector cycle(-1.0);
            int terms = 0;
            auto term = [&](int n) { return n < lead_in ? -2.0 - n : static_cast<double>((n - lead_in) % period); };
            while (!cycle.repeats(term(++terms))) {
                ASSERT_LT(terms, 4 * (lead_in + period) + 4) << lead_in << " " << period;
            }
            EXPECT_GE(terms, lead_in + period);
        }
    }
}
