// The message and path of the exception of type Error that an action throws.
#pragma once

#include <string>
#include <utility>

namespace qorcctest {

template <typename Error, typename Action>
std::pair<std::string, std::string> thrown(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return {error.what(), error.path()};
    }
    return {"nothing thrown", ""};
}

}  // namespace qorcctest
