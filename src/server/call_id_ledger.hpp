#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "app/guarded.hpp"

namespace lumora {

// The call ids this process has seen, so that no signed call description
// counts twice. Bounded: signed descriptions older than the signature window
// are refused by their time anyway, so an entry is kept only that long (or,
// for an own offer, until its answer), and each list is capped besides.
class CallIdLedger {
  public:
    // Kept longer than the signature window, for a clock that drifts.
    static constexpr std::int64_t kept_seconds = 600;
    static constexpr std::size_t max_entries = 1024;

    // An incoming offer's call id: true the first time, false for a replay.
    // A first-seen id becomes the one the answer to that caller names.
    bool first_offer(const std::string& caller_key, const std::string& call_id, std::int64_t now);
    // The call id of the last first-seen offer from that caller, else empty.
    std::string offer_to_answer(const std::string& caller_key) const;

    // The user offered a call with that id to the callee.
    void own_offer(const std::string& callee_key, const std::string& call_id, std::int64_t now);
    // An incoming answer: true once for an id the user offered to that callee,
    // false for any other and for a replay.
    bool take_answer(const std::string& callee_key, const std::string& call_id, std::int64_t now);

  private:
    struct Entry {
        std::string peer_key;
        std::string call_id;
        std::int64_t at;
    };
    void forget_old(std::deque<Entry>& entries, std::int64_t now);

    std::deque<Entry> seen_offers_;
    std::deque<Entry> own_offers_;
    std::map<std::string, std::string> offer_to_answer_;
};

// The ledger of this process, which runs one App: the commands that send call
// descriptions and the frames that bring them share it. Taken alone, never
// while another lock is held.
Guarded<CallIdLedger>& process_call_ids();

}  // namespace lumora
