/*
 * Stands in for the desktop key ring with a map keyed by service and user. One mutex guards the
 * entries, the failure texts and the counter, so the methods can be called from several threads.
 */
#include "app/memory_key_ring.hpp"

namespace lumora {

std::unique_ptr<SecretString> MemoryKeyRing::read(const std::string& service,
                                                  const std::string& user) {
    std::lock_guard lock(mutex_);
    // Checked before the lookup, so a missing entry also throws once reads are set to fail.
    if (read_failure_)
        throw KeyRingError(*read_failure_);
    auto it = entries_.find({service, user});
    if (it == entries_.end())
        return nullptr;
    return std::make_unique<SecretString>(it->second);
}

void MemoryKeyRing::store(const std::string& service, const std::string& user,
                          const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (store_failure_)
        throw KeyRingError(*store_failure_);
    // Reached by accepted stores alone; two stores to the same entry keep the second secret and
    // count as two.
    entries_[{service, user}] = secret;
    ++stores_;
}

void MemoryKeyRing::fail_reads(std::string text) {
    std::lock_guard lock(mutex_);
    read_failure_ = std::move(text);
}

void MemoryKeyRing::fail_stores(std::string text) {
    std::lock_guard lock(mutex_);
    store_failure_ = std::move(text);
}

// Ignores the read failure, so a test can still inspect entries after fail_reads.
std::optional<std::string> MemoryKeyRing::entry(const std::string& service,
                                                const std::string& user) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find({service, user});
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

std::size_t MemoryKeyRing::store_count() const {
    std::lock_guard lock(mutex_);
    return stores_;
}

}  // namespace lumora
