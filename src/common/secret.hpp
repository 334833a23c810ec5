#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace lumora {

// Overwrites memory in a way the compiler cannot drop as a dead store.
void secure_wipe(void* data, std::size_t size);

// Text that holds a secret (a key in SQL, an exported seed); wiped when destroyed.
class SecretString {
  public:
    SecretString() = default;
    explicit SecretString(std::string text) : text_(std::move(text)) {}
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    ~SecretString() { secure_wipe(text_.data(), text_.size()); }

    const std::string& str() const { return text_; }
    std::string& str() { return text_; }

  private:
    std::string text_;
};

}  // namespace lumora
