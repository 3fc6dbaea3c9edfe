// The Nelson-Siegel-Svensson spot-rate model and the bond curve whose six
// parameters are fitted to instrument prices by weighted least squares.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "core/context.h"
#include "date/civil.h"
#include "protos/rates_enums.h"
#include "rates/yield_curve.h"

namespace YieldCurveModels {

class NielsonSiegelSvenssonModel {
public:
    NielsonSiegelSvenssonModel(const double& beta0, const double& beta1, const double& beta2, const double& beta3,
                               const double& tau1, const double& tau2);

    // No guard at t = 0 (0/0) or for a zero decay: callers get IEEE results.
    double spot_rate(const double& t) const;
    // Throws std::runtime_error for a convention other than SIMPLE or CONTINUOUS.
    double df(const double& t, const rates::enums::DiscountingType& discounting_type) const;

    double beta0;
    double beta1;
    double beta2;
    double beta3;
    double tau1;
    double tau2;
};

}  // namespace YieldCurveModels

namespace Calibration {

// The shape Eigen's NumericalDiff and LevenbergMarquardt expect of a functor.
template <typename ScalarT, int NX = Eigen::Dynamic, int NY = Eigen::Dynamic>
struct CalibrationFunctor {
    using Scalar = ScalarT;
    enum { InputsAtCompileTime = NX, ValuesAtCompileTime = NY };
    using InputType = Eigen::Matrix<Scalar, InputsAtCompileTime, 1>;
    using ValueType = Eigen::Matrix<Scalar, ValuesAtCompileTime, 1>;
    using JacobianType = Eigen::Matrix<Scalar, ValuesAtCompileTime, InputsAtCompileTime>;

    CalibrationFunctor(int inputs, int values) : m_inputs(inputs), m_values(values) {}

    int inputs() const { return m_inputs; }
    int values() const { return m_values; }

    int m_inputs;
    int m_values;
};

// Weighted price errors of the curve's instruments under the parameters x =
// (beta0, beta1, beta2, beta3, tau1, tau2).
class NSSCostFunction : public CalibrationFunctor<double, -1, -1> {
public:
    // Deep-copies the instruments so that the fit's evaluations fill the caches
    // of its own copies, not those of the curve's shared instruments.
    NSSCostFunction(const int& m_inputs, const int& m_values, const std::vector<double>& targets,
                    const std::vector<double>& weights, const Dates::Date& curve_date, const EvaluationContext& ctx,
                    const rates::enums::DiscountingType& discounting_type, YieldCurves::InstrumentList instruments);

    // Never asks the solver to stop: always returns 0.
    int operator()(const InputType& x, ValueType& fvec) const;

    std::vector<double> targets;
    std::vector<double> weights;
    Dates::Date curve_date;
    // Refers to the calibration's own context copy, which outlives the functor.
    const EvaluationContext& ctx;
    rates::enums::DiscountingType discounting_type;
    YieldCurves::InstrumentList instruments;

private:
    // The instrument copies' flows, taken on the first evaluation (they are the
    // same at every evaluation of one fit) and shared with the functor's
    // copies. Flows of many bonds fall on the same dates, so each distinct year
    // fraction is discounted once per evaluation.
    struct FlowTable {
        std::vector<double> times;
        // Per instrument: (index into times, amount), in the order of its flows.
        std::vector<std::vector<std::pair<std::size_t, double>>> rows;
        // By bit pattern: the same time exactly, whatever its value (NaN included).
        std::map<std::uint64_t, std::size_t> index;
    };
    const std::vector<std::pair<std::size_t, double>>& _flows_of(std::size_t i) const;

    std::shared_ptr<FlowTable> _table = std::make_shared<FlowTable>();
};

}  // namespace Calibration

namespace YieldCurves {

class NSSBondCurve : public YieldCurve {
public:
    // Keeps the instruments in the order given; weights follow that order.
    // Throws std::invalid_argument when there are fewer weights than instruments.
    NSSBondCurve(const std::string& name, const Dates::Date& curve_date,
                 const YieldCurveModels::NielsonSiegelSvenssonModel& model, const InstrumentList& instruments,
                 const std::vector<double>& weights, const rates::enums::DiscountingType& discounting_type);
    // Refits on first use: the copy starts uncalibrated.
    NSSBondCurve(const NSSBondCurve& other);

    double get_spot_rate(const EvaluationContext& ctx, const Dates::Date& dt,
                         const dates::enums::DayCountMethod& day_count) override;
    // A date before the curve date throws the plain string past_date_message.
    double get_df(const EvaluationContext& ctx, const Dates::Date& dt,
                  const dates::enums::DayCountMethod& day_count) override;
    double get_fwd(const EvaluationContext& ctx, const Dates::Date& start, const Dates::Date& end) override;
    // The next fit starts from (0, 0, 0, 0, 1, 1), not from the current parameters.
    void set_quotes(const QuoteList& quotes) override;

    // Fits with the context's market date moved to the curve date; throws
    // std::runtime_error "Calibration failed!" unless the solver reports a
    // relative reduction below its tolerance, leaving the curve unchanged.
    void calibrate(const EvaluationContext& ctx);
    // The starting point before the first fit, the fitted parameters after it.
    YieldCurveModels::NielsonSiegelSvenssonModel get_model() const;
    const std::vector<double>& get_weights() const { return weights; }
    bool is_calibrated() const { return _is_calibrated; }
    // Puts back the parameters and calibration state of a saved curve.
    void restore_calibration(const YieldCurveModels::NielsonSiegelSvenssonModel& parameters, bool calibrated);

private:
    YieldCurveModels::NielsonSiegelSvenssonModel model;
    std::vector<double> weights;
    bool _is_calibrated = false;
};

}  // namespace YieldCurves
