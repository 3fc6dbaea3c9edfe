/*
 * Adds pickling and __repr__ to the curve classes after they are registered. A save function
 * flattens an object to a tuple; its load function reads the entries back by position, calls the
 * constructor and then puts back state the constructor does not take, such as the calibrated flag
 * or the cached shocks. The tuple positions are therefore a contract between the two functions and
 * the entry count given to def_pickle, and a change to one has to be made in all three.
 */
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "casters.h"
#include "pickling.h"
#include "protocols.h"
#include "rates/nss_curve.h"
#include "rates/risk_curves.h"
#include "rates/zero_curve.h"

namespace py = pybind11;
using Dates::Date;
using rates::enums::DiscountingType;
using rates::enums::InterpolationType;
using RiskCurves::RiskYieldCurveSet;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::InstrumentList;
using YieldCurves::NSSBondCurve;
using YieldCurves::YieldCurve;
using YieldCurves::ZeroCurve;

namespace Bindings {

namespace {

// The order is that of the constructor's arguments, so load_model can pass entries 0 to 5 straight
// through.
py::tuple save_model(const NielsonSiegelSvenssonModel& m) {
    return py::make_tuple(m.beta0, m.beta1, m.beta2, m.beta3, m.tau1, m.tau2);
}

NielsonSiegelSvenssonModel load_model(const SavedState& state) {
    return NielsonSiegelSvenssonModel(state.get<double>(0), state.get<double>(1), state.get<double>(2),
                                      state.get<double>(3), state.get<double>(4), state.get<double>(5));
}

std::string model_repr(const NielsonSiegelSvenssonModel& m) {
    return "NielsonSiegelSvenssonModel(" + number(m.beta0) + ", " + number(m.beta1) + ", " + number(m.beta2) + ", " +
           number(m.beta3) + ", " + number(m.tau1) + ", " + number(m.tau2) + ")";
}

// The pillars with the calibration: a restored curve answers from them
// exactly as the saved one would have, without calibrating again.
py::tuple save_zero_curve(const ZeroCurve& curve) {
    return py::make_tuple(curve.get_name(), curve.get_curve_date(), curve.get_discounting_type(),
                          curve.get_instruments(), curve.get_interpolation_type(), curve.get_extrapolation_type(),
                          curve.is_calibrated(), curve.get_pillars());
}

// The tuple holds the discounting type at 2 and the instruments at 3, while the constructor takes
// them the other way round. Entries 6 and 7, the calibrated flag and the pillars, are not
// constructor arguments and go in through restore_calibration.
std::shared_ptr<ZeroCurve> load_zero_curve(const SavedState& state) {
    auto curve = std::make_shared<ZeroCurve>(state.get<std::string>(0), state.get<Date>(1),
                                             state.get<InstrumentList>(3), state.get<DiscountingType>(2),
                                             state.get<InterpolationType>(4), state.get<InterpolationType>(5));
    curve->restore_calibration(state.get<std::map<Date, double>>(7), state.get<bool>(6));
    return curve;
}

py::tuple save_nss_curve(const NSSBondCurve& curve) {
    return py::make_tuple(curve.get_name(), curve.get_curve_date(), curve.get_model(), curve.get_instruments(),
                          curve.get_weights(), curve.get_discounting_type(), curve.is_calibrated());
}

// The model is read once and used twice: as the constructor's argument and, together with the
// saved flag, as the calibration to restore.
std::shared_ptr<NSSBondCurve> load_nss_curve(const SavedState& state) {
    const auto model = state.get<NielsonSiegelSvenssonModel>(2);
    auto curve = std::make_shared<NSSBondCurve>(state.get<std::string>(0), state.get<Date>(1), model,
                                                state.get<InstrumentList>(3), state.get<std::vector<double>>(4),
                                                state.get<DiscountingType>(5));
    curve->restore_calibration(model, state.get<bool>(6));
    return curve;
}

// Gives, for example, ZeroCurve('USD', 2024-01-02, 3 instruments, calibrated). The callers ask
// their concrete class for the flag and pass it in.
std::string curve_repr(const std::string& kind, const YieldCurve& curve, bool calibrated) {
    return kind + "(" + quoted(curve.get_name()) + ", " + iso(curve.get_curve_date()) + ", " +
           std::to_string(curve.get_instruments().size()) + " instruments, " +
           (calibrated ? "calibrated" : "not calibrated") + ")";
}

// Goes through the Python object, so a curve prints with the __repr__ of its Python class; a null
// pointer is cast to None and prints as None.
std::string any_curve_repr(const std::shared_ptr<YieldCurve>& curve) { return py::repr(py::cast(curve)); }

// The cached shocked curves as well: a restored set hands out the same curves,
// with their calibration.
py::tuple save_risk_set(const RiskYieldCurveSet& set) { return py::make_tuple(set.base_curve, set.parallel_shocks); }

std::shared_ptr<RiskYieldCurveSet> load_risk_set(const SavedState& state) {
    auto set = std::make_shared<RiskYieldCurveSet>(state.get<std::shared_ptr<YieldCurve>>(0));
    for (const auto& [shock, curve] : state.get<std::map<double, std::shared_ptr<YieldCurve>>>(1)) {
        // NaN is neither less nor greater than any number, so std::map would take it as equivalent
        // to every key and lose its ordering. A None in the saved dict arrives here as a null
        // pointer. Either one raises ValueError in Python, and the partly filled set is discarded.
        if (std::isnan(shock) || !curve) {
            throw py::value_error("a saved RiskYieldCurveSet caches a curve under every shock, and no shock is NaN");
        }
        set->parallel_shocks.emplace(shock, curve);
    }
    return set;
}

}  // namespace

void add_curve_protocols(py::module_& rates) {
    // A class_ built from an attribute wraps the type already registered instead of creating a
    // second one, so the classes must exist by now. The template arguments repeat the base and
    // holder used at registration.
    py::class_<YieldCurve, std::shared_ptr<YieldCurve>> curve(rates.attr("YieldCurve"));
    def_unpicklable_base(curve);

    py::class_<NielsonSiegelSvenssonModel> model(rates.attr("NielsonSiegelSvenssonModel"));
    def_pickle(model, 6, save_model, load_model);
    model.def("__repr__", model_repr);

    py::class_<NSSBondCurve, YieldCurve, std::shared_ptr<NSSBondCurve>> nss(rates.attr("NSSBondCurve"));
    def_pickle(nss, 7, save_nss_curve, load_nss_curve);
    nss.def("__repr__", [](const NSSBondCurve& c) { return curve_repr("NSSBondCurve", c, c.is_calibrated()); });

    py::class_<ZeroCurve, YieldCurve, std::shared_ptr<ZeroCurve>> zero(rates.attr("ZeroCurve"));
    def_pickle(zero, 8, save_zero_curve, load_zero_curve);
    zero.def("__repr__", [](const ZeroCurve& c) { return curve_repr("ZeroCurve", c, c.is_calibrated()); });

    py::class_<RiskYieldCurveSet, std::shared_ptr<RiskYieldCurveSet>> risk(rates.attr("RiskYieldCurveSet"));
    def_pickle(risk, 2, save_risk_set, load_risk_set);
    risk.def("__repr__", [](const RiskYieldCurveSet& s) {
        return "RiskYieldCurveSet(" + any_curve_repr(s.base_curve) + ", " + std::to_string(s.parallel_shocks.size()) +
               " shocked curves)";
    });
}

}  // namespace Bindings
