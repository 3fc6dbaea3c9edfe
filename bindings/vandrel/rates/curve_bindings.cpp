/*
 * Exposes the curve classes to Python in two steps, which lets the caller register other types in
 * between. bind_curve_base has to run first, because pybind11 refuses a class whose C++ base is
 * not yet registered and both curves in bind_curves derive from YieldCurve. Curves and the risk
 * set are held by shared_ptr, so Python objects and C++ owners can keep the same curve alive
 * together.
 */
#include <memory>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "casters.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/nss_curve.h"
#include "rates/rates_bindings.h"
#include "rates/risk_curves.h"
#include "rates/zero_curve.h"

namespace py = pybind11;

using RiskCurves::RiskYieldCurveSet;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::InstrumentList;
using YieldCurves::NSSBondCurve;
using YieldCurves::YieldCurve;
using YieldCurves::ZeroCurve;

// YieldCurve has no constructor bound, so Python code cannot create one directly; the methods
// bound here are inherited by NSSBondCurve and ZeroCurve.
void bind_curve_base(py::module_& rates) {
    py::class_<YieldCurve, std::shared_ptr<YieldCurve>>(rates, "YieldCurve")
        .def("_get_spot_rate", &YieldCurve::get_spot_rate)
        .def("_get_df", &YieldCurve::get_df)
        .def("_get_fwd", &YieldCurve::get_fwd)
        .def("_set_quotes", &YieldCurve::set_quotes);

    // The six parameters are writable from Python, and an assignment changes the C++ object in
    // place.
    py::class_<NielsonSiegelSvenssonModel>(rates, "NielsonSiegelSvenssonModel")
        .def(py::init<const double&, const double&, const double&, const double&, const double&, const double&>())
        .def_readwrite("beta0", &NielsonSiegelSvenssonModel::beta0)
        .def_readwrite("beta1", &NielsonSiegelSvenssonModel::beta1)
        .def_readwrite("beta2", &NielsonSiegelSvenssonModel::beta2)
        .def_readwrite("beta3", &NielsonSiegelSvenssonModel::beta3)
        .def_readwrite("tau1", &NielsonSiegelSvenssonModel::tau1)
        .def_readwrite("tau2", &NielsonSiegelSvenssonModel::tau2)
        .def("_spot_rate", &NielsonSiegelSvenssonModel::spot_rate)
        .def("_df", &NielsonSiegelSvenssonModel::df);
}

void bind_curves(py::module_& rates) {
    py::class_<NSSBondCurve, YieldCurve, std::shared_ptr<NSSBondCurve>>(rates, "NSSBondCurve")
        .def(py::init<const std::string&, const Dates::Date&, const NielsonSiegelSvenssonModel&, const InstrumentList&,
                      const std::vector<double>&, const rates::enums::DiscountingType&>())
        .def("_get_model", &NSSBondCurve::get_model);

    py::class_<ZeroCurve, YieldCurve, std::shared_ptr<ZeroCurve>>(rates, "ZeroCurve")
        .def(py::init<const std::string&, const Dates::Date&, const InstrumentList&,
                      const rates::enums::DiscountingType&, const rates::enums::InterpolationType&,
                      const rates::enums::InterpolationType&>());

    // Taking a shared_ptr to the base class lets either curve class be passed, without copying the
    // curve on the way in.
    py::class_<RiskYieldCurveSet, std::shared_ptr<RiskYieldCurveSet>>(rates, "RiskYieldCurveSet")
        .def(py::init<const std::shared_ptr<YieldCurve>&>())
        .def("_get_parallel_curve", &RiskYieldCurveSet::get_parallel_curve);
}
