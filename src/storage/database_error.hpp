#pragma once

#include "common/error.hpp"

namespace lumora {

// A failure reported by the database engine: the engine's message as the text,
// with the extended result code kept for callers that must tell failures apart.
class DatabaseError : public Error {
  public:
    DatabaseError(int extended_code, const std::string& message)
        : Error(message), extended_code_(extended_code) {}

    int extended_code() const { return extended_code_; }
    int primary_code() const { return extended_code_ & 0xff; }

  private:
    int extended_code_;
};

}  // namespace lumora
