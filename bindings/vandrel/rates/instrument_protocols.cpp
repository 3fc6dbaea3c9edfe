/*
 * Gives the rates classes, already registered with Python, their pickling and their printed form.
 * Each save function flattens an object into a tuple of fields, and the load function beside it
 * rebuilds the object by reading the same positions through SavedState, so the two must change
 * together. Instruments carry two extras: their caches, put back after construction, and their
 * conventions, appended only when they differ from the default. The text helpers build the pieces
 * of __repr__ that the lambdas at the end join.
 */
#include <memory>
#include <string>
#include <tuple>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "casters.h"
#include "pickling.h"
#include "protocols.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/refdata.h"

namespace py = pybind11;
using namespace LinearInstruments;
using Dates::Date;
using dates::enums::BusinessDayConvention;
using dates::enums::DayCountMethod;
using Instruments::BillRefData;
using Instruments::BondRefData;
using Instruments::DebtInstrumentRefdata;
using rates::enums::QuoteType;
using rates::enums::YieldCalcType;

namespace Bindings {

namespace {

// The terms shared by both reference-data records.
py::tuple save_refdata(const DebtInstrumentRefdata& data) {
    // These ten positions are the saved format: load_refdata reads them back by number, and
    // load_bond_refdata counts on the bond's own fields starting at 10. A field inserted in the
    // middle would shift every later index in both.
    return py::make_tuple(data.issuer, data.currency, data.issue_date, data.maturity_date, data.bdc, data.dcm,
                          data.calendar, data.settlement_lag, data.id, data.id_type);
}

// Record is the class to rebuild, so the base record and the bill's share this loader; both are
// constructed from the same ten arguments in the saved order.
template <typename Record>
Record load_refdata(const SavedState& state) {
    return Record(state.get<std::string>(0), state.get<std::string>(1), state.get<Date>(2), state.get<Date>(3),
                  state.get<BusinessDayConvention>(4), state.get<DayCountMethod>(5), state.get<std::string>(6),
                  state.get<Tenor>(7), state.get<std::string>(8), state.get<std::string>(9));
}

py::tuple save_bond_refdata(const BondRefData& data) {
    // Adding two Python tuples concatenates them, so the shared terms keep positions 0 to 9 and
    // the bond's own four take 10 to 13. The sum is a generic object and is wrapped as a tuple
    // again.
    return py::tuple(save_refdata(data) + py::make_tuple(data.dated_date, data.coupon_rate, data.pay_freq,
                                                          data.yield_type));
}

BondRefData load_bond_refdata(const SavedState& state) {
    // The first ten reads repeat those of load_refdata because the constructor takes the shared
    // terms and the bond's own in a single call.
    return BondRefData(state.get<std::string>(0), state.get<std::string>(1), state.get<Date>(2), state.get<Date>(3),
                       state.get<BusinessDayConvention>(4), state.get<DayCountMethod>(5), state.get<std::string>(6),
                       state.get<Tenor>(7), state.get<std::string>(8), state.get<std::string>(9),
                       state.get<Date>(10), state.get<double>(11), state.get<Tenor>(12),
                       state.get<YieldCalcType>(13));
}

// `coupon` is inserted as it stands, so a caller that has one passes its separator with it ("4.0%,
// ") and the others pass an empty string. A bond's text ends: 'USD', 4.0%, 2020-01-15 to
// 2030-01-15).
std::string refdata_repr(const std::string& kind, const DebtInstrumentRefdata& data, const std::string& coupon) {
    return kind + "(" + quoted(data.id) + ", " + quoted(data.issuer) + ", " + quoted(data.currency) + ", " + coupon +
           iso(data.issue_date) + " to " + iso(data.maturity_date) + ")";
}

// A rate as a percentage, as a coupon is quoted: 4.0%, 4.125%.
std::string percent(double rate) {
    char text[32];
    // Ten significant digits drop the binary noise of the multiplication: 0.07 * 100 is
    // 7.000000000000001 as a double, prints as "7" here and comes out as "7.0%".
    std::snprintf(text, sizeof text, "%.10g", rate * 100);
    const std::string shown = text;
    // A point, an exponent, or the n of "nan" and "inf" shows that the text must not get ".0"
    // appended; only a plain whole number does.
    return (shown.find_first_of(".en") == std::string::npos ? shown + ".0" : shown) + "%";
}

// An amount without a trailing .0 when it is whole: notional 1, notional 1000000.
std::string amount(double value) {
    char text[40];
    // Seventeen significant digits identify a double exactly, so text without a point or exponent
    // is a whole number and not a rounded one. 0.1 prints as 0.10000000000000001, contains a
    // point, and goes to number() for its short form; 1e17 prints with an exponent and goes there
    // too.
    std::snprintf(text, sizeof text, "%.17g", value);
    const std::string exact = text;
    return exact.find_first_of(".en") == std::string::npos ? exact : number(value);
}

// Reads the name from the Python member, so the text shows the same name that Python code uses.
std::string enum_name(const py::object& member) { return member.attr("name").cast<std::string>(); }

// The shared tail of the Bill and Bond texts: quote type, quote and notional, without a closing
// bracket, which the caller adds.
std::string quote_repr(const DebtInstrument& inst) {
    return enum_name(py::cast(inst.get_quote_type())) + " " + number(inst.get_quote()) + ", notional " +
           amount(inst.get_notional());
}

// Conventions other than the library's own (instruments the book job makes)
// are saved as one more field, their three numbers: the state of an
// instrument with the library's rules has the fields it always had.
py::tuple with_conventions(const py::tuple& fields, const Conventions& conventions) {
    // Leaving the default out ties old and new states to Conventions{}: if that default changed,
    // every state saved without the field would load with the new one.
    if (conventions == Conventions{}) {
        return fields;
    }
    // The three numbers go in as one nested tuple, so a state grows by exactly one field: a bill
    // has 12 or 13, a bond 20 or 21. Their order must match the destructuring in load_conventions.
    return py::tuple(fields + py::make_tuple(py::make_tuple(static_cast<int>(conventions.coupon_dates),
                                                             static_cast<int>(conventions.accrual),
                                                             static_cast<int>(conventions.lag))));
}

// The conventions saved at `index`, the library's own when the state has no such field.
Conventions load_conventions(const SavedState& state, std::size_t index) {
    // `index` is the count of the regular fields and so the position just after them: a 12-field
    // bill asked for index 12 has no such field and gets the default.
    if (state.size() <= index) {
        return {};
    }
    const auto [coupon_dates, accrual, lag] = state.get<std::tuple<int, int, int>>(index);
    const auto known = [](int number) { return number == 0 || number == 1; };
    // Checked before the casts below, since static_cast would turn a 2 into an enumeration value
    // that no branch expects. A third enumerator in one of these types needs this range widened.
    if (!known(coupon_dates) || !known(accrual) || !known(lag)) {
        // The message counts fields from one, so index 12 of a bill is reported as field 13.
        throw py::value_error("field " + std::to_string(index + 1) + " of a saved instrument holds its conventions, "
                              "three numbers 0 or 1, not (" + std::to_string(coupon_dates) + ", " +
                              std::to_string(accrual) + ", " + std::to_string(lag) + ")");
    }
    return {static_cast<CouponDates>(coupon_dates), static_cast<Accrual>(accrual), static_cast<LagDays>(lag)};
}

// Counts of the fields without the conventions. Each serves twice, as the field count given to
// def_pickle and as the index where load_conventions looks, so it must equal the number of values
// in the matching save function.
constexpr std::size_t bill_fields = 12;
constexpr std::size_t bond_fields = 20;

py::tuple save_bill(const Bill& bill) {
    return with_conventions(py::make_tuple(bill.get_issuer(), bill.get_currency(), bill.get_issue_date(),
                                           bill.get_maturity_date(), bill.get_bdc(), bill.get_dcm(),
                                           bill.get_calendar(), bill.get_quote(), bill.get_quote_type(),
                                           bill.get_notional(), bill.get_settlement_lag(), bill.settlement_cache()),
                            bill.get_conventions());
}

// The loader follows save_bill position by position, with the conventions from the optional field
// passed last.
std::shared_ptr<Bill> load_bill(const SavedState& state) {
    auto bill = std::make_shared<Bill>(state.get<std::string>(0), state.get<std::string>(1), state.get<Date>(2),
                                       state.get<Date>(3), state.get<BusinessDayConvention>(4),
                                       state.get<DayCountMethod>(5), state.get<std::string>(6), state.get<double>(7),
                                       state.get<QuoteType>(8), state.get<double>(9), state.get<Tenor>(10),
                                       load_conventions(state, bill_fields));
    // The cache is no constructor argument, so it is put back once the bill exists; the copy then
    // starts with the settlement results the saved bill had already stored.
    bill->restore_settlement_cache(state.get<DebtInstrument::SettlementCache>(11));
    return bill;
}

// The dated date sits at position 3, which moves everything from the maturity on one place further
// than in a bill's state. Fields 15 to 19 are caches; the ones before them are constructor
// arguments.
py::tuple save_bond(const Bond& bond) {
    const auto caches = bond.caches();
    return with_conventions(
        py::make_tuple(bond.get_issuer(), bond.get_currency(), bond.get_issue_date(), bond.get_dated_date(),
                       bond.get_maturity_date(), bond.get_bdc(), bond.get_dcm(), bond.get_calendar(),
                       bond.get_quote(), bond.get_coupon_rate(), bond.get_quote_type(), bond.get_notional(),
                       bond.get_settlement_lag(), bond.get_pay_freq(), bond.get_yield_type(),
                       bond.settlement_cache(), caches.full_schedule, caches.schedule, caches.yearly_payments,
                       caches.unit_flows),
        bond.get_conventions());
}

std::shared_ptr<Bond> load_bond(const SavedState& state) {
    auto bond = std::make_shared<Bond>(
        state.get<std::string>(0), state.get<std::string>(1), state.get<Date>(2), state.get<Date>(3),
        state.get<Date>(4), state.get<BusinessDayConvention>(5), state.get<DayCountMethod>(6),
        state.get<std::string>(7), state.get<double>(8), state.get<double>(9), state.get<QuoteType>(10),
        state.get<double>(11), state.get<Tenor>(12), state.get<Tenor>(13), state.get<YieldCalcType>(14),
        load_conventions(state, bond_fields));
    bond->restore_settlement_cache(state.get<DebtInstrument::SettlementCache>(15));
    // The braces fill Bond::Caches in order of declaration, so fields 16 to 19 must keep that
    // order. Taking each type from the member itself keeps the reads in step when a cache changes
    // type.
    bond->restore_caches({state.get<decltype(Bond::Caches::full_schedule)>(16),
                          state.get<decltype(Bond::Caches::schedule)>(17),
                          state.get<decltype(Bond::Caches::yearly_payments)>(18),
                          state.get<decltype(Bond::Caches::unit_flows)>(19)});
    return bond;
}

}  // namespace

void add_instrument_protocols(py::module_& rates) {
    // The class_ objects in this function wrap types looked up on the module and register nothing,
    // so the classes must exist before this runs; otherwise attr raises AttributeError.
    py::class_<DebtInstrument, std::shared_ptr<DebtInstrument>> instrument(rates.attr("DebtInstrument"));
    def_unpicklable_base(instrument);

    py::class_<Bill, DebtInstrument, std::shared_ptr<Bill>> bill(rates.attr("Bill"));
    // The final 1 goes with the optional conventions field: a bill's state may be one longer than
    // bill_fields. The reference-data calls below, whose states have a fixed length, leave it out.
    def_pickle(bill, bill_fields, save_bill, load_bill, 1);
    bill.def("__repr__", [](const Bill& b) {
        return "Bill(" + quoted(b.get_issuer()) + ", " + quoted(b.get_currency()) + ", " +
               iso(b.get_maturity_date()) + ", " + quote_repr(b) + ")";
    });

    py::class_<Bond, DebtInstrument, std::shared_ptr<Bond>> bond(rates.attr("Bond"));
    def_pickle(bond, bond_fields, save_bond, load_bond, 1);
    bond.def("__repr__", [](const Bond& b) {
        return "Bond(" + quoted(b.get_issuer()) + ", " + quoted(b.get_currency()) + ", " +
               percent(b.get_coupon_rate()) + ", " + iso(b.get_maturity_date()) + ", " + quote_repr(b) + ")";
    });

    py::class_<DebtInstrumentRefdata> refdata(rates.attr("DebtInstrumentRefdata"));
    def_pickle(refdata, 10, save_refdata, load_refdata<DebtInstrumentRefdata>);
    refdata.def("__repr__",
                [](const DebtInstrumentRefdata& d) { return refdata_repr("DebtInstrumentRefdata", d, ""); });

    py::class_<BillRefData, DebtInstrumentRefdata> bill_refdata(rates.attr("BillRefData"));
    // Saving goes through the base class's function, as a bill's record is saved as the shared ten
    // terms, while the loader's template argument makes the result a BillRefData again.
    def_pickle(bill_refdata, 10, save_refdata, load_refdata<BillRefData>);
    bill_refdata.def("__repr__", [](const BillRefData& d) { return refdata_repr("BillRefData", d, ""); });

    py::class_<BondRefData, DebtInstrumentRefdata> bond_refdata(rates.attr("BondRefData"));
    def_pickle(bond_refdata, 14, save_bond_refdata, load_bond_refdata);
    bond_refdata.def("__repr__", [](const BondRefData& d) {
        return refdata_repr("BondRefData", d, percent(d.coupon_rate) + ", ");
    });

    py::class_<Configs::BondRefDataConfig> config(rates.attr("BondRefDataConfig"));
    // The state is the two maps, bills first. Their records are pickled in turn by the protocols
    // defined just above.
    def_pickle(
        config, 2,
        [](const Configs::BondRefDataConfig& c) { return py::make_tuple(c.bills_refdata, c.bonds_refdata); },
        [](const SavedState& state) {
            return Configs::BondRefDataConfig(state.get<std::map<std::string, BillRefData>>(0),
                                              state.get<std::map<std::string, BondRefData>>(1));
        });
    config.def("__repr__", [](const Configs::BondRefDataConfig& c) {
        return "BondRefDataConfig(" + std::to_string(c.bills_refdata.size()) + " bills, " +
               std::to_string(c.bonds_refdata.size()) + " bonds)";
    });
}

}  // namespace Bindings
