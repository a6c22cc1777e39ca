// Holds the tool's identity, which a completed build copies into its artifact.
#pragma once

#include <utility>

#include "qorcc/domain/RuntimeIdentity.h"

namespace qorcc::usecases {

// Holds the tool's identity; a completed build copies it into its artifact.
class ServerInfoUseCase {
public:
    explicit ServerInfoUseCase(domain::RuntimeIdentity identity) : identity_(std::move(identity)) {}

    const domain::RuntimeIdentity& identity() const { return identity_; }

private:
    domain::RuntimeIdentity identity_;
};

}  // namespace qorcc::usecases
