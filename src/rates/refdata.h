// Static terms of bills and bonds, carried through the evaluation context for
// Python callers; no valuation reads them.
#pragma once

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "date/civil.h"
#include "date/tenor.h"
#include "protos/dates_enums.h"
#include "protos/rates_enums.h"

namespace Instruments {

class DebtInstrumentRefdata {
public:
    DebtInstrumentRefdata(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
                          const Dates::Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
                          const dates::enums::DayCountMethod& dcm, const std::string& calendar,
                          const Tenor& settlement_lag, const std::string& id, const std::string& id_type)
        : issuer(issuer),
          currency(currency),
          issue_date(issue_date),
          maturity_date(maturity_date),
          bdc(bdc),
          dcm(dcm),
          calendar(calendar),
          settlement_lag(settlement_lag),
          id(id),
          id_type(id_type) {}

    std::string issuer;
    std::string currency;
    Dates::Date issue_date;
    Dates::Date maturity_date;
    dates::enums::BusinessDayConvention bdc;
    dates::enums::DayCountMethod dcm;
    // Name of a calendar in the evaluation context; not checked here.
    std::string calendar;
    Tenor settlement_lag;
    std::string id;
    std::string id_type;
};

class BillRefData : public DebtInstrumentRefdata {
public:
    using DebtInstrumentRefdata::DebtInstrumentRefdata;
};

class BondRefData : public DebtInstrumentRefdata {
public:
    BondRefData(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
                const Dates::Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
                const dates::enums::DayCountMethod& dcm, const std::string& calendar, const Tenor& settlement_lag,
                const std::string& id, const std::string& id_type, const Dates::Date& dated_date,
                const double& coupon_rate, const Tenor& pay_freq, const rates::enums::YieldCalcType& yield_type)
        : DebtInstrumentRefdata(issuer, currency, issue_date, maturity_date, bdc, dcm, calendar, settlement_lag, id,
                                id_type),
          dated_date(dated_date),
          coupon_rate(coupon_rate),
          pay_freq(pay_freq),
          yield_type(yield_type) {}

    Dates::Date dated_date;
    double coupon_rate;
    Tenor pay_freq;
    rates::enums::YieldCalcType yield_type;
};

}  // namespace Instruments

namespace Configs {

class BondRefDataConfig {
public:
    BondRefDataConfig() = default;
    BondRefDataConfig(const std::map<std::string, Instruments::BillRefData>& bills_refdata,
                      const std::map<std::string, Instruments::BondRefData>& bonds_refdata)
        : bills_refdata(bills_refdata), bonds_refdata(bonds_refdata) {}
    // A copy holds the records, not the ones set aside.
    BondRefDataConfig(const BondRefDataConfig& other)
        : bills_refdata(other.bills_refdata), bonds_refdata(other.bonds_refdata) {}
    BondRefDataConfig& operator=(const BondRefDataConfig& other) {
        if (this != &other) {
            replace_records(other);
        }
        return *this;
    }

    // Takes the other's records, keeping every record of this config where it
    // is: records under keys both hold are assigned in place, and records under
    // keys the other lacks are set aside for the life of this config. So a
    // reference to any record, held elsewhere (a Python view), stays valid.
    void replace_records(const BondRefDataConfig& other) {
        replace_records(bills_refdata, other.bills_refdata, _retired_bills);
        replace_records(bonds_refdata, other.bonds_refdata, _retired_bonds);
    }

    // Keys are the caller's own; they need not match the records' ids.
    std::map<std::string, Instruments::BillRefData> bills_refdata;
    std::map<std::string, Instruments::BondRefData> bonds_refdata;

private:
    template <typename Records>
    static void replace_records(Records& records, const Records& others,
                                std::vector<typename Records::node_type>& retired) {
        for (auto it = records.begin(); it != records.end();) {
            const auto next = std::next(it);
            if (const auto other = others.find(it->first); other != others.end()) {
                it->second = other->second;
            } else {
                retired.push_back(records.extract(it));
            }
            it = next;
        }
        for (const auto& [key, record] : others) {
            records.emplace(key, record);
        }
    }

    // Nodes keep their records at their addresses.
    std::vector<std::map<std::string, Instruments::BillRefData>::node_type> _retired_bills;
    std::vector<std::map<std::string, Instruments::BondRefData>::node_type> _retired_bonds;
};

}  // namespace Configs
