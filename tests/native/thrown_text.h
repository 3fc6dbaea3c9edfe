// Some failures are thrown as the bare message (a std::string or a string
// literal) rather than an exception class.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Thrown, typename Call>
std::string thrown_text(Call&& call) {
    try {
        call();
    } catch (const Thrown& text) {
        return std::string(text);
    }
    ADD_FAILURE() << "expected a thrown message";
    return {};
}
