#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/key_ring.hpp"

namespace lumora {

// A key ring in memory, for tests: it can be made to fail reads (as a locked or
// unreachable key ring does) or stores (as a refusing one does).
class MemoryKeyRing final : public KeyRing {
  public:
    std::unique_ptr<SecretString> read(const std::string& service,
                                       const std::string& user) override;
    void store(const std::string& service, const std::string& user,
               const std::string& secret) override;

    // Every later read or store fails with the text; nothing restores success.
    void fail_reads(std::string text);
    void fail_stores(std::string text);

    // The stored secret, for checks; nothing when absent.
    std::optional<std::string> entry(const std::string& service, const std::string& user) const;
    std::size_t store_count() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    std::optional<std::string> read_failure_;
    std::optional<std::string> store_failure_;
    std::size_t stores_ = 0;
};

}  // namespace lumora
