// EvaluationResult: what a script evaluated in the web view gave back, either
// a value (the script's completion value as a var: JSON types; undefined and
// null both read as a void var) or an error (an exception the script threw,
// a value with no JSON form such as a function or a cyclic object, or a
// failure of the view itself, for example when its process ended).
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvane {

class EvaluationResult {
public:
    struct Error {
        enum class Type { unknown, javascriptException, unsupportedReturnType };
        Type type = Type::unknown;
        juce::String message;
    };

    EvaluationResult(const juce::var& result) : result_(result) {}
    EvaluationResult(const Error& error) : error_(error) {}

    // Null when the evaluation failed.
    const juce::var* getResult() const { return result_ ? &*result_ : nullptr; }
    // Null when the evaluation gave a value.
    const Error* getError() const { return error_ ? &*error_ : nullptr; }

private:
    std::optional<juce::var> result_;
    std::optional<Error> error_;
};

}  // namespace orvane
