// Builders of hand-made steps in shapes the text front end never writes, as containers and editor graphs can.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stvcc/ast/Program.h"

namespace stvcc::twc::testing {

// Hand-built steps: shapes the text front end never writes, as containers and editor graphs can.
struct StepBuilder {
    ast::Step step;

    explicit StepBuilder(std::string block) { step.blockName = std::move(block); }
    StepBuilder& label(std::string name) {
        step.fields.label = std::move(name);
        return *this;
    }
    StepBuilder& jump(std::string target) {
        step.fields.gotoTarget = std::move(target);
        return *this;
    }
    StepBuilder& then(std::vector<ast::Step> steps) {
        step.fields.thenBranch = std::move(steps);
        return *this;
    }
    StepBuilder& then(std::string label) {
        step.fields.thenBranch = std::move(label);
        return *this;
    }
    StepBuilder& otherwise(std::vector<ast::Step> steps) {
        step.fields.elseBranch = std::move(steps);
        return *this;
    }
    StepBuilder& otherwise(std::string label) {
        step.fields.elseBranch = std::move(label);
        return *this;
    }
    StepBuilder& param(std::string name, ast::Value value) {
        step.params[std::move(name)] = std::move(value);
        return *this;
    }
    StepBuilder& ui(std::string id) {
        step.ui = ast::UiMetadata{std::move(id), std::nullopt, std::nullopt};
        return *this;
    }
    operator ast::Step() const { return step; }
};

inline StepBuilder block(std::string name) { return StepBuilder(std::move(name)); }
inline StepBuilder jumpTo(std::string target) { return StepBuilder("nop").jump(std::move(target)); }
inline StepBuilder nopLabel(std::string label) { return StepBuilder("nop").label(std::move(label)); }

// An "if" comparing a variable with a number.
inline StepBuilder ifStep(std::string variable, std::string op, std::int32_t value) {
    return StepBuilder("if").param("left", std::move(variable)).param("op", std::move(op)).param("right", value);
}

// "x = x + n", as the text writes x += n.
inline StepBuilder addTo(std::string variable, std::int32_t n) {
    return StepBuilder("math").param("result", variable).param("left", variable).param("op", std::string("ADD")).param("right", n);
}

}  // namespace stvcc::twc::testing
