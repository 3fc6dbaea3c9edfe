/*
 * Exposes the debt instruments and their reference data to Python. In both functions the base
 * class is registered ahead of the classes derived from it, as pybind11 requires. Instruments are
 * held by shared_ptr and show their terms as read-only properties, with the quote changed through
 * _set_quote, while the reference-data records are plain values whose fields Python can assign. No
 * constructor names its arguments, so Python has to pass them all, by position.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include "casters.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/rates_bindings.h"
#include "rates/refdata.h"
#include "rates/risk_curves.h"
#include "rates/yield_curve.h"

namespace py = pybind11;
using namespace LinearInstruments;
using Dates::Date;
using dates::enums::BusinessDayConvention;
using dates::enums::DayCountMethod;
using rates::enums::QuoteType;
using rates::enums::YieldCalcType;

// DebtInstrument has no constructor bound; it carries the properties and methods that Bill and
// Bond inherit. The notional that their constructors take has no property here, but it appears in
// their __repr__ text.
void bind_instruments(py::module_& rates) {
    py::class_<DebtInstrument, std::shared_ptr<DebtInstrument>>(rates, "DebtInstrument")
        .def_property_readonly("issuer", &DebtInstrument::get_issuer)
        .def_property_readonly("ccy", &DebtInstrument::get_currency)
        .def_property_readonly("issue_date", &DebtInstrument::get_issue_date)
        .def_property_readonly("maturity_date", &DebtInstrument::get_maturity_date)
        .def_property_readonly("bdc", &DebtInstrument::get_bdc)
        .def_property_readonly("dcm", &DebtInstrument::get_dcm)
        .def_property_readonly("cal", &DebtInstrument::get_calendar)
        .def_property_readonly("quote", &DebtInstrument::get_quote)
        .def_property_readonly("quote_type", &DebtInstrument::get_quote_type)
        // Returns the settlement lag under its published name; _get_settlement_date gives the date.
        .def_property_readonly("settlement_date", &DebtInstrument::get_settlement_lag)
        .def("_schedule", &DebtInstrument::schedule)
        .def("_flows", &DebtInstrument::flows)
        .def("_get_settlement_date", &DebtInstrument::get_settlement_date)
        .def("_set_quote", &DebtInstrument::set_quote);

    // The arguments run issuer, currency, issue date, maturity date, business day convention, day
    // count, calendar, quote, quote type, notional and settlement lag. The pickling code passes
    // them in the same order, so a change here has to be made there too.
    py::class_<Bill, DebtInstrument, std::shared_ptr<Bill>>(rates, "Bill")
        .def(py::init<const std::string&, const std::string&, const Date&, const Date&, const BusinessDayConvention&,
                      const DayCountMethod&, const std::string&, const double&, const QuoteType&, double,
                      const Tenor&>())
        .def("_price", &Bill::price)
        .def("_discount_rate", &Bill::discount_rate)
        .def("_yield", &Bill::yield)
        .def("_z_spread", &Bill::z_spread)
        .def("_duration", &Bill::duration)
        .def("_convexity", &Bill::convexity)
        .def("_dv01", &Bill::dv01)
        .def("_effective_convexity", &Bill::effective_convexity);

    // Three dates, two doubles and two tenors stand next to each other, so swapping neighbours
    // still converts without an error. The order is issue, dated and maturity date, then quote
    // before coupon rate, and settlement lag before payment frequency.
    py::class_<Bond, DebtInstrument, std::shared_ptr<Bond>>(rates, "Bond")
        .def(py::init<const std::string&, const std::string&, const Date&, const Date&, const Date&,
                      const BusinessDayConvention&, const DayCountMethod&, const std::string&, const double&,
                      const double&, const QuoteType&, double, const Tenor&, const Tenor&, const YieldCalcType&>())
        .def_property_readonly("dated_date", &Bond::get_dated_date)
        .def_property_readonly("coupon_rate", &Bond::get_coupon_rate)
        .def_property_readonly("pay_freq", &Bond::get_pay_freq)
        .def_property_readonly("yield_type", &Bond::get_yield_type)
        .def("_accrued_interests", &Bond::accrued_interests)
        .def("_dirty_price", &Bond::dirty_price)
        .def("_clean_price", &Bond::clean_price)
        .def("_yield", &Bond::yield)
        .def("_z_spread", &Bond::z_spread)
        .def("_duration", &Bond::duration)
        .def("_convexity", &Bond::convexity)
        .def("_dv01", &Bond::dv01)
        .def("_effective_convexity", &Bond::effective_convexity);
}

void bind_refdata(py::module_& rates) {
    using Instruments::BillRefData;
    using Instruments::BondRefData;
    using Instruments::DebtInstrumentRefdata;

    // No holder is named, so the three records use pybind11's default one. A derived class has to
    // use the same kind of holder as its base, so moving one record to shared_ptr means moving all
    // three.
    py::class_<DebtInstrumentRefdata>(rates, "DebtInstrumentRefdata")
        .def(py::init<const std::string&, const std::string&, const Date&, const Date&, const BusinessDayConvention&,
                      const DayCountMethod&, const std::string&, const Tenor&, const std::string&,
                      const std::string&>())
        .def_readwrite("issuer", &DebtInstrumentRefdata::issuer)
        .def_readwrite("ccy", &DebtInstrumentRefdata::currency)
        .def_readwrite("issue_date", &DebtInstrumentRefdata::issue_date)
        .def_readwrite("maturity_date", &DebtInstrumentRefdata::maturity_date)
        .def_readwrite("bdc", &DebtInstrumentRefdata::bdc)
        .def_readwrite("dcm", &DebtInstrumentRefdata::dcm)
        .def_readwrite("calendar", &DebtInstrumentRefdata::calendar)
        .def_readwrite("settlement_lag", &DebtInstrumentRefdata::settlement_lag)
        .def_readwrite("id", &DebtInstrumentRefdata::id)
        .def_readwrite("id_type", &DebtInstrumentRefdata::id_type);

    py::class_<BillRefData, DebtInstrumentRefdata>(rates, "BillRefData")
        .def(py::init<const std::string&, const std::string&, const Date&, const Date&, const BusinessDayConvention&,
                      const DayCountMethod&, const std::string&, const Tenor&, const std::string&,
                      const std::string&>());

    // The ten shared terms come first and the bond's own four follow. The dated date is therefore
    // argument 10, counting from 0, whereas Bond takes it as argument 3.
    py::class_<BondRefData, DebtInstrumentRefdata>(rates, "BondRefData")
        .def(py::init<const std::string&, const std::string&, const Date&, const Date&, const BusinessDayConvention&,
                      const DayCountMethod&, const std::string&, const Tenor&, const std::string&,
                      const std::string&, const Date&, const double&, const Tenor&, const YieldCalcType&>())
        .def_readwrite("dated_date", &BondRefData::dated_date)
        .def_readwrite("coupon_rate", &BondRefData::coupon_rate)
        .def_readwrite("pay_freq", &BondRefData::pay_freq)
        .def_readwrite("yield_type", &BondRefData::yield_type);

    // The constructor takes two dicts, which stl.h copies into std::map, so iteration follows the
    // sorted keys. Reading a property builds a new dict, and adding to that dict leaves the config
    // as it was.
    py::class_<Configs::BondRefDataConfig>(rates, "BondRefDataConfig")
        .def(py::init<const std::map<std::string, BillRefData>&, const std::map<std::string, BondRefData>&>())
        .def_readonly("bills_refdata", &Configs::BondRefDataConfig::bills_refdata)
        .def_readonly("bonds_refdata", &Configs::BondRefDataConfig::bonds_refdata);
}
