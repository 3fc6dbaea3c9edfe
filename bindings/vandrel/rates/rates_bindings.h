// Registration helpers of the rates submodule, called by rates_bindings in the
// submodule's registration order.
#pragma once

#include <pybind11/pybind11.h>

// YieldCurve, then NielsonSiegelSvenssonModel: registered before the enumerations.
void bind_curve_base(pybind11::module_& rates);
// NSSBondCurve, ZeroCurve and RiskYieldCurveSet.
void bind_curves(pybind11::module_& rates);

// DebtInstrument, Bill and Bond.
void bind_instruments(pybind11::module_& rates);
// DebtInstrumentRefdata, BillRefData, BondRefData and BondRefDataConfig.
void bind_refdata(pybind11::module_& rates);
