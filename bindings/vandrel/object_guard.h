// The one check every binding needs: native code is never handed a registered
// object that is not there. pybind11 would pass None on as a null pointer and an
// instance whose __init__ never ran as freshly allocated, uninitialised memory;
// both are refused here, with a TypeError naming the class, before any native
// code runs. The casters below replace pybind11's for every registered class
// and enumeration, wherever an argument of that type is loaded: as the
// instance, as a direct argument or as an element of a list, tuple or dict.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include <pybind11/pybind11.h>

#include "core/configs.h"
#include "core/context.h"
#include "date/calendar.h"
#include "date/tenor.h"
#include "protos/dates_enums.h"
#include "protos/rates_enums.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/nss_curve.h"
#include "rates/refdata.h"
#include "rates/risk_curves.h"
#include "rates/yield_curve.h"
#include "rates/zero_curve.h"

namespace Bindings {

// The registered types whose objects the guard checks.
template <typename T>
inline constexpr bool guarded = false;

#define VANDREL_GUARDED(T) \
    template <>            \
    inline constexpr bool guarded<T> = true

VANDREL_GUARDED(Tenor);
VANDREL_GUARDED(Calendar::HolidayCalendar);
VANDREL_GUARDED(dates::enums::BusinessDayConvention);
VANDREL_GUARDED(dates::enums::DayCountMethod);
VANDREL_GUARDED(YieldCurves::YieldCurve);
VANDREL_GUARDED(YieldCurveModels::NielsonSiegelSvenssonModel);
VANDREL_GUARDED(rates::enums::QuoteType);
VANDREL_GUARDED(rates::enums::YieldCalcType);
VANDREL_GUARDED(rates::enums::DiscountingType);
VANDREL_GUARDED(YieldCurves::NSSBondCurve);
VANDREL_GUARDED(YieldCurves::ZeroCurve);
VANDREL_GUARDED(RiskCurves::RiskYieldCurveSet);
VANDREL_GUARDED(rates::enums::InterpolationType);
VANDREL_GUARDED(LinearInstruments::DebtInstrument);
VANDREL_GUARDED(LinearInstruments::Bill);
VANDREL_GUARDED(LinearInstruments::Bond);
VANDREL_GUARDED(Instruments::DebtInstrumentRefdata);
VANDREL_GUARDED(Instruments::BillRefData);
VANDREL_GUARDED(Instruments::BondRefData);
VANDREL_GUARDED(Configs::BondRefDataConfig);
VANDREL_GUARDED(EvaluationContext);
VANDREL_GUARDED(Configs::CalibrationConfig);

#undef VANDREL_GUARDED

// Throws pybind11::type_error when the instance's C++ object was never
// constructed. Such an instance has no value at all (pybind11 allocates it
// lazily on first load); an instance that refers to a value owned elsewhere has
// one, though it holds no holder.
inline void refuse_uninitialised(pybind11::detail::value_and_holder& v_h) {
    if (v_h.value_ptr() == nullptr) {
        throw pybind11::type_error(std::string(Py_TYPE(reinterpret_cast<PyObject*>(v_h.inst))->tp_name) +
                                   " object is not initialised: its __init__ was never called");
    }
}

// The same check for a function that takes its instance as a plain object
// (pybind11's own methods of enumerations, the pickling protocol): refuses
// None, an object of another type and an uninitialised instance of `type`.
inline void check_instance(const pybind11::handle& self, const pybind11::handle& type) {
    auto* expected = reinterpret_cast<PyTypeObject*>(type.ptr());
    if (self.is_none() || !PyObject_TypeCheck(self.ptr(), expected)) {
        throw pybind11::type_error(std::string("expected ") + expected->tp_name + ", got " +
                                   (self.is_none() ? "None" : Py_TYPE(self.ptr())->tp_name));
    }
    auto v_h = reinterpret_cast<pybind11::detail::instance*>(self.ptr())->get_value_and_holder();
    refuse_uninitialised(v_h);
}

}  // namespace Bindings

namespace pybind11::detail {

// pybind11's caster for values, references and the instance of a method, with
// None and uninitialised instances refused.
template <typename T>
class guarded_caster : public type_caster_base<T> {
public:
    bool load(handle src, bool convert) {
        if (src.is_none()) {
            throw type_error(std::string("expected ") + this->typeinfo->type->tp_name + ", got None");
        }
        return type_caster_base<T>::template load_impl<guarded_caster<T>>(src, convert);
    }

    void load_value(value_and_holder&& v_h) {
        Bindings::refuse_uninitialised(v_h);
        type_caster_base<T>::load_value(std::move(v_h));
    }
};

template <typename T>
class type_caster<T, enable_if_t<Bindings::guarded<T>>> : public guarded_caster<T> {};

// pybind11's caster for shared handles, with uninitialised instances refused.
// None still loads as an empty handle: the native constructors and functions
// that take instrument and curve handles refuse it with std::invalid_argument.
template <typename T>
class guarded_holder_caster : public copyable_holder_caster<T, std::shared_ptr<T>> {
public:
    bool load(handle src, bool convert) {
        return type_caster_base<T>::template load_impl<guarded_holder_caster<T>>(src, convert);
    }

    void load_value(value_and_holder&& v_h) {
        Bindings::refuse_uninitialised(v_h);
        copyable_holder_caster<T, std::shared_ptr<T>>::load_value(std::move(v_h));
    }
};

#define VANDREL_GUARDED_HOLDER(T) \
    template <>                   \
    class type_caster<std::shared_ptr<T>> : public guarded_holder_caster<T> {}

VANDREL_GUARDED_HOLDER(YieldCurves::YieldCurve);
VANDREL_GUARDED_HOLDER(YieldCurves::NSSBondCurve);
VANDREL_GUARDED_HOLDER(YieldCurves::ZeroCurve);
VANDREL_GUARDED_HOLDER(RiskCurves::RiskYieldCurveSet);
VANDREL_GUARDED_HOLDER(LinearInstruments::DebtInstrument);
VANDREL_GUARDED_HOLDER(LinearInstruments::Bill);
VANDREL_GUARDED_HOLDER(LinearInstruments::Bond);

#undef VANDREL_GUARDED_HOLDER

}  // namespace pybind11::detail
