/*
 * Fits a six-parameter spot rate function to instrument prices and answers spot rates and discount
 * factors from it. Both queries call calibrate first, which returns at once if the curve is
 * already calibrated. Otherwise it prices the instruments from their quotes, runs
 * Levenberg-Marquardt over NSSCostFunction from the current parameters, and stores the result.
 * set_quotes clears the flag and resets the parameters, so the next query fits again.
 */
#include "rates/nss_curve.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include "core/errors.h"
#include "date/day_count.h"
#include "rates/curve_pricing.h"
#include "rates/instruments.h"

namespace YieldCurveModels {

using namespace rates::enums;

NielsonSiegelSvenssonModel::NielsonSiegelSvenssonModel(const double& beta0, const double& beta1, const double& beta2,
                                                       const double& beta3, const double& tau1, const double& tau2)
    : beta0(beta0), beta1(beta1), beta2(beta2), beta3(beta3), tau1(tau1), tau2(tau2) {}

double NielsonSiegelSvenssonModel::spot_rate(const double& t) const {
    const double theta1 = t / tau1;
    const double theta2 = t / tau2;
    const double exp_term_1 = std::exp(-theta1);
    const double exp_term_2 = std::exp(-theta2);
    const double term1 = (1 - exp_term_1) / theta1;
    const double term2 = term1 - exp_term_1;
    const double term3 = (1 - exp_term_2) / theta2 - exp_term_2;
    return beta0 + beta1 * term1 + beta2 * term2 + beta3 * term3;
}

// At a spot rate of 0.05 and t = 2, SIMPLE gives (1 / 1.05)^2 = 0.9070 and CONTINUOUS gives
// exp(-0.1) = 0.9048.
double NielsonSiegelSvenssonModel::df(const double& t, const DiscountingType& discounting_type) const {
    switch (discounting_type) {
        case SIMPLE:
            return std::pow(1 / (1 + spot_rate(t)), t);
        case CONTINUOUS:
            return std::exp(-spot_rate(t) * t);
    }
    throw YieldCurves::unsupported_discounting(discounting_type);
}

}  // namespace YieldCurveModels

namespace {

using YieldCurveModels::NielsonSiegelSvenssonModel;

constexpr int nss_parameter_count = 6;

// The optimiser knows the parameters by position alone, so the order here must match
// parameters_of.
NielsonSiegelSvenssonModel model_from(const Eigen::VectorXd& x) {
    return NielsonSiegelSvenssonModel(x[0], x[1], x[2], x[3], x[4], x[5]);
}

Eigen::VectorXd parameters_of(const NielsonSiegelSvenssonModel& model) {
    Eigen::VectorXd x(nss_parameter_count);
    x << model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2;
    return x;
}

// What stopped the optimiser, in words: only a relative reduction of the cost
// below its tolerance counts as a fit.
std::string stop_reason(Eigen::LevenbergMarquardtSpace::Status status) {
    using namespace Eigen::LevenbergMarquardtSpace;
    // RelativeReductionTooSmall has no case because calibrate accepts it and asks for no reason.
    switch (status) {
        case ImproperInputParameters:
            return "it refused its inputs: fewer instruments than the six parameters, or an evaluation budget "
                   "(max_iter) of 0 or less";
        case RelativeErrorTooSmall:
            return "it stopped on the parameter-step test: the parameters changed by less than their tolerance";
        case RelativeErrorAndReductionTooSmall:
            return "it stopped on the parameter-step test and the cost-reduction test together";
        case CosinusTooSmall:
            return "it stopped on the gradient test: the price errors are orthogonal to their derivatives "
                   "(for instance all zero)";
        case TooManyFunctionEvaluation:
            return "it used up its budget of cost-function evaluations (max_iter)";
        case FtolTooSmall:
            return "the cost-reduction tolerance is too small: the cost cannot be reduced further";
        case XtolTooSmall:
            return "the parameter-step tolerance is too small: the parameters cannot be improved further";
        case GtolTooSmall:
            return "the gradient tolerance is too small: the price errors are orthogonal to their derivatives "
                   "to machine precision";
        default:
            return "it stopped for an unexpected reason";
    }
}

std::string fit_failure_reason(const std::string& curve_name, Eigen::LevenbergMarquardtSpace::Status status,
                               double cost, Eigen::Index evaluations) {
    std::string reason = "The fit of curve " + curve_name + " ended with optimiser status " +
                         std::to_string(status) + ": " + stop_reason(status);
    // An optimiser that refused its inputs evaluated nothing.
    if (status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
        char figures[96];
        std::snprintf(figures, sizeof figures, "; cost (sum of squared weighted price errors) %.6g after %ld "
                      "evaluations", cost, static_cast<long>(evaluations));
        reason += figures;
    }
    return reason;
}

}  // namespace

namespace Calibration {

NSSCostFunction::NSSCostFunction(const int& m_inputs, const int& m_values, const std::vector<double>& targets,
                                 const std::vector<double>& weights, const Dates::Date& curve_date,
                                 const EvaluationContext& ctx, const rates::enums::DiscountingType& discounting_type,
                                 YieldCurves::InstrumentList instruments)
    : CalibrationFunctor(m_inputs, m_values),
      targets(targets),
      weights(weights),
      curve_date(curve_date),
      ctx(ctx),
      discounting_type(discounting_type) {
    // unit_flows is not const, so the cost function calls it on copies of its own. A null copy is
    // refused here, before an evaluation could dereference it.
    for (const auto& instrument : instruments) {
        auto copy = YieldCurves::copy_instrument(instrument);
        if (!copy) {
            throw std::string("Unsupported instrument type");
        }
        this->instruments.push_back(std::move(copy));
    }
}

// Gives one weighted price error per instrument. Flows refer to times by index, so a time shared
// by several instruments is discounted once per evaluation: with flows at 0.5 and 1.0 and others
// at 1.0 and 1.5, three factors are computed for four flows.
int NSSCostFunction::operator()(const InputType& x, ValueType& fvec) const {
    const auto model = model_from(x);
    std::vector<double> dfs;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto& rows = _flows_of(i);
        // Discounts the times this instrument brings, in the order it does.
        while (dfs.size() < _table->times.size()) {
            dfs.push_back(model.df(_table->times[dfs.size()], discounting_type));
        }
        double value = 0.0;
        for (const auto& [time, flow_val] : rows) {
            value += dfs[time] * flow_val;
        }
        // The optimiser squares these errors, so a weight counts squared: a target of 0.99, a
        // value of 0.98 and a weight of 2 give 0.02, which adds 0.0004 to the cost.
        fvec[static_cast<Eigen::Index>(i)] = weights[i] * (targets[i] - value);
    }
    // A negative return would ask the optimiser to stop.
    return 0;
}

// Builds the rows of instrument i on first use and afterwards returns the stored ones. First calls
// must come in the order 0, 1, 2, since i is compared with the number of rows stored. Adding a
// later instrument may move the rows, so a returned reference should be used up before the next
// first call, as operator() does.
const std::vector<std::pair<std::size_t, double>>& NSSCostFunction::_flows_of(std::size_t i) const {
    // Taken in the order the first evaluation needs them, so that a failure is the one it always was.
    if (_table->rows.size() == i) {
        std::vector<std::pair<std::size_t, double>> rows;
        for (const auto& [pay_date, yf, flow_val] : instruments[i]->unit_flows(ctx)) {
            // Keyed by the bits of the double, so times are shared when exactly equal. emplace
            // keeps an existing entry; for a new one, the index given is the slot the push_back
            // below fills.
            const auto [found, added] = _table->index.emplace(std::bit_cast<std::uint64_t>(yf), _table->times.size());
            if (added) {
                _table->times.push_back(yf);
            }
            rows.emplace_back(found->second, flow_val);
        }
        // Stored once complete, so if unit_flows throws, the count stays at i and a later call
        // starts this instrument again.
        _table->rows.push_back(std::move(rows));
    }
    return _table->rows[i];
}

}  // namespace Calibration

namespace YieldCurves {

NSSBondCurve::NSSBondCurve(const std::string& name, const Dates::Date& curve_date,
                           const NielsonSiegelSvenssonModel& model, const InstrumentList& instruments,
                           const std::vector<double>& weights, const rates::enums::DiscountingType& discounting_type)
    : YieldCurve(name, curve_date, discounting_type, instruments), model(model), weights(weights) {
    // Surplus weights are accepted and have no effect, as the cost function reads one per
    // instrument from the front.
    if (weights.size() < instruments.size()) {
        throw std::invalid_argument("NSSBondCurve needs one weight per instrument: " +
                                    std::to_string(weights.size()) + " weights for " +
                                    std::to_string(instruments.size()) + " instruments");
    }
}

NSSBondCurve::NSSBondCurve(const NSSBondCurve& other) : YieldCurve(other), model(other.model), weights(other.weights) {}

NielsonSiegelSvenssonModel NSSBondCurve::get_model() const { return model; }

// With calibrated true, later queries use these parameters without a fit; with false, they are the
// starting point of the next one.
void NSSBondCurve::restore_calibration(const NielsonSiegelSvenssonModel& parameters, bool calibrated) {
    model = parameters;
    _is_calibrated = calibrated;
}

void NSSBondCurve::set_quotes(const QuoteList& quotes) {
    // Comes before any change, so an exception from the check leaves the present fit in place.
    _check_quote_count(quotes);
    _is_calibrated = false;
    // The two taus restart at 1 because spot_rate divides by them. A fixed start also keeps the
    // new fit from depending on the previous one.
    model = NielsonSiegelSvenssonModel(0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
    _apply_quotes(quotes);
}

double NSSBondCurve::get_fwd(const EvaluationContext&, const Dates::Date&, const Dates::Date&) { return 0.0; }

void NSSBondCurve::calibrate(const EvaluationContext& ctx) {
    if (_is_calibrated) {
        return;
    }
    EvaluationContext new_ctx(ctx);
    // Instruments are priced and their flows built as of the curve date, whatever market date the
    // caller's context carries.
    new_ctx.market_date = curve_date;
    Eigen::VectorXd x = parameters_of(model);
    const int m_values = static_cast<int>(instruments.size());
    std::vector<double> prices;
    for (const auto& instrument : instruments) {
        // Per unit of face, so that the fit does not depend on the instruments' notionals.
        prices.push_back(LinearInstruments::get_instrument_unit_price(instrument, new_ctx));
    }
    const Calibration::NSSCostFunction functor(nss_parameter_count, m_values, prices, weights, curve_date, new_ctx,
                                               discounting_type, instruments);
    // Forward differences move one parameter at a time, so each Jacobian costs seven evaluations,
    // one at x and one per parameter, and these count towards maxfev. With 0.0 the step is scaled
    // by the square root of machine epsilon.
    Eigen::NumericalDiff<Calibration::NSSCostFunction, Eigen::Forward> num_diff(functor, 0.0);
    Eigen::LevenbergMarquardt<decltype(num_diff)> lm(num_diff);
    lm.parameters.maxfev = ctx.calibration_config.max_iter;
    const auto status = lm.minimize(x);
    if (status != Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall) {
        // fnorm is the norm of the weighted errors, so its square is the cost being reported.
        throw Errors::ExplainedError<std::runtime_error>(
            "Calibration failed!", fit_failure_reason(name, status, lm.fnorm * lm.fnorm, lm.nfev));
    }
    // The fit worked on x, a local, so after a throw above the model keeps its starting
    // parameters, the flag stays false and the next query tries again.
    model = model_from(x);
    _is_calibrated = true;
}

double NSSBondCurve::get_spot_rate(const EvaluationContext& ctx, const Dates::Date& dt,
                                   const dates::enums::DayCountMethod& day_count) {
    // Calibrating before the date check means that a failed fit is reported ahead of a date before
    // the curve date.
    calibrate(ctx);
    if (dt < curve_date) {
        throw std::runtime_error(past_date_message);
    }
    return model.spot_rate(Calendar::year_frac(curve_date, dt, day_count));
}

double NSSBondCurve::get_df(const EvaluationContext& ctx, const Dates::Date& dt,
                            const dates::enums::DayCountMethod& day_count) {
    calibrate(ctx);
    if (dt < curve_date) {
        throw std::string(past_date_message);
    }
    // The caller's day count sets the time at which the model is read, so the same date can give
    // different factors under different day counts.
    return model.df(Calendar::year_frac(curve_date, dt, day_count), discounting_type);
}

}  // namespace YieldCurves
