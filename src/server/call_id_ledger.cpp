/*
 * Remembers recent call ids so that an offer or answer is accepted once. Offers received and
 * offers made are kept in separate lists, and a map holds the id to name when answering each
 * caller.
 */
#include "server/call_id_ledger.hpp"

#include <algorithm>

namespace lumora {

// Entries are appended as they come, so the front is the oldest. With now = 1000, an entry at 399
// goes and one at 400 stays.
void CallIdLedger::forget_old(std::deque<Entry>& entries, std::int64_t now) {
    while (!entries.empty() &&
           (entries.front().at < now - kept_seconds || entries.size() > max_entries))
        entries.pop_front();
}

bool CallIdLedger::first_offer(const std::string& caller_key, const std::string& call_id,
                               std::int64_t now) {
    forget_old(seen_offers_, now);
    // Call ids are random, so one seen from any caller is a replay.
    if (std::ranges::any_of(seen_offers_, [&](const Entry& e) { return e.call_id == call_id; }))
        return false;
    seen_offers_.push_back({.peer_key = caller_key, .call_id = call_id, .at = now});
    // A full map gives up its first key in sort order, not its oldest; a known caller is simply
    // overwritten.
    if (offer_to_answer_.size() >= max_entries && !offer_to_answer_.contains(caller_key))
        offer_to_answer_.erase(offer_to_answer_.begin());
    offer_to_answer_[caller_key] = call_id;
    return true;
}

std::string CallIdLedger::offer_to_answer(const std::string& caller_key) const {
    const auto it = offer_to_answer_.find(caller_key);
    return it == offer_to_answer_.end() ? std::string() : it->second;
}

void CallIdLedger::own_offer(const std::string& callee_key, const std::string& call_id,
                             std::int64_t now) {
    own_offers_.push_back({.peer_key = callee_key, .call_id = call_id, .at = now});
    forget_old(own_offers_, now);
}

bool CallIdLedger::take_answer(const std::string& callee_key, const std::string& call_id,
                               std::int64_t now) {
    forget_old(own_offers_, now);
    const auto it = std::ranges::find_if(own_offers_, [&](const Entry& e) {
        return e.peer_key == callee_key && e.call_id == call_id;
    });
    if (it == own_offers_.end())
        return false;
    // Erasing makes the answer count once: repeating it finds nothing and returns false.
    own_offers_.erase(it);
    return true;
}

Guarded<CallIdLedger>& process_call_ids() {
    static Guarded<CallIdLedger> ledger;
    return ledger;
}

}  // namespace lumora
