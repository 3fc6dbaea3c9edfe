// Failures whose message is fixed, carrying the reason behind them for callers
// that can show more than the message.
#pragma once

#include <string>
#include <utility>

namespace Errors {

class Explained {
public:
    explicit Explained(std::string reason) : _reason(std::move(reason)) {}
    virtual ~Explained() = default;

    const std::string& reason() const { return _reason; }

private:
    std::string _reason;
};

// A standard exception of the class Base, with its fixed message and a reason.
template <typename Base>
class ExplainedError : public Base, public Explained {
public:
    ExplainedError(const std::string& message, std::string reason) : Base(message), Explained(std::move(reason)) {}
};

}  // namespace Errors
