// The outcome of an operation that can fail for a reason the user must see.
#pragma once

#include <string>
#include <utility>

namespace korvalin {

struct TResult {
    bool Ok = true;
    std::string Message;  // what to tell the user when Ok is false

    static TResult Success() { return {}; }
    static TResult Failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return Ok; }
};

}  // namespace korvalin
