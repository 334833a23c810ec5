// Writes a large history into the profile of the home the program would start
// in, for scripts/measure-startup: the user (nickname, identity in the key ring
// and key.dat), `contacts` accepted contacts, a direct chat with each and groups
// of them up to `chats` chats, and `messages` messages spread over the chats
// (a few chats hold most of them, as in a real history), one second apart.
//
//   lumora_large_history <messages> <chats> <contacts>
//   lumora_large_history --drop-search-index
//
// The second form turns the home's history into one an older program wrote,
// before messages had a search index: the program's next start finds the
// index missing and fills it from the stored messages.
//
// Run it inside the desktop session whose unlocked key ring the program will
// use, with HOME (and XDG_DATA_HOME) naming the profile's home: the database
// key is made and kept there by the program's own code, and the database is
// written through src/storage, so the triggers fill the search index, each
// chat's preview and time follow its last message, and every text is a real
// envelope (sealed by its sender for its reader; incoming ones carry their
// seal id). The newest incoming messages are unread. Each batch of 10 000 is
// one transaction through the storage's compiled statements, sealed on worker
// threads while the batch before is written.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/data_paths.hpp"
#include "app/database_key.hpp"
#include "app/environment.hpp"
#include "app/identity.hpp"
#include "app/key_store.hpp"
#include "app/secret_service_key_ring.hpp"
#include "common/error.hpp"
#include "common/file_system.hpp"
#include "common/secret.hpp"
#include "config/app_config.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

constexpr int batch_size = 10'000;
// Messages this close to the end that came from others are not read yet.
constexpr int unread_tail_share = 200;
constexpr std::int64_t history_start = 1'700'000'000;

struct Sizes {
    int messages = 0;
    int chats = 0;
    int contacts = 0;
};

struct Peer {
    Identity identity;
    std::string public_key;
};

struct HistoryChat {
    std::int64_t id = 0;
    bool is_group = false;
    std::vector<int> members;  // indexes into the peers; a direct chat's one peer
};

// One message as planned, then sealed.
struct PlannedMessage {
    int chat = 0;
    int sender = -1;  // a peer's index; -1 is the user
    std::int64_t timestamp = 0;
    bool unread = false;
    std::string text;
    std::string content;
    std::optional<std::string> seal;
};

Storage open_home_database(bool must_be_new) {
    ProcessEnvironment environment;
    SecretServiceKeyRing key_ring;
    const std::string folder = resolve_data_folder(environment, generate_context().identifier());
    const std::string path = database_path(folder);
    if (path_exists(path) == must_be_new) {
        throw Error(path + (must_be_new ? " exists: the history is written into a fresh home only"
                                        : " is missing: write the history first"));
    }
    if (must_be_new)
        save_identity_key(key_ring, environment, Identity::generate());
    DatabaseKey key = load_database_key(key_ring, path);
    Storage storage = Storage::open(path, key);
    secure_wipe(key.data(), key.size());
    return storage;
}

// What an older program's database lacks: the index, its content view, its
// triggers and its fill's range.
int drop_search_index() {
    Storage storage = open_home_database(false);
    Transaction transaction(storage.database());
    storage.database().execute(
        "DROP TRIGGER message_search_insert; DROP TRIGGER message_search_delete;"
        "DROP TRIGGER message_search_update; DROP TABLE message_search;"
        "DROP VIEW message_search_text; DROP TABLE message_search_backfill;");
    transaction.commit();
    std::printf("search index dropped\n");
    return 0;
}

Sizes read_sizes(int argc, char** argv) {
    Sizes sizes;
    if (argc == 4) {
        sizes.messages = std::atoi(argv[1]);
        sizes.chats = std::atoi(argv[2]);
        sizes.contacts = std::atoi(argv[3]);
    }
    if (sizes.messages < 0 || sizes.contacts < 1 || sizes.chats < sizes.contacts) {
        std::fprintf(stderr,
                     "usage: lumora_large_history <messages> <chats> <contacts>"
                     " (chats at least contacts, contacts at least 1)\n");
        std::exit(2);
    }
    return sizes;
}

std::vector<Peer> make_peers(int count) {
    std::vector<Peer> peers;
    peers.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A fixed seed per contact, so every profile has the same people.
        std::array<std::uint8_t, Identity::seed_size> seed{};
        seed[0] = 0x5e;
        seed[1] = static_cast<std::uint8_t>(i >> 8);
        seed[2] = static_cast<std::uint8_t>(i);
        Identity identity = Identity::from_seed(seed);
        std::string key = identity.public_key_base58();
        peers.push_back({std::move(identity), std::move(key)});
    }
    return peers;
}

std::string contact_name(int index) {
    static constexpr const char* names[] = {
        "Анна",  "Борис", "Вера", "Глеб", "Дарья",  "Егор",  "Жанна", "Захар", "Ирина",  "Кирилл",
        "Лидия", "Марк",  "Нина", "Олег", "Полина", "Роман", "Софья", "Тимур", "Ульяна", "Фёдор"};
    return std::string(names[index % std::size(names)]) + " " + std::to_string(index + 1);
}

std::string everyday_text(std::mt19937& random) {
    static constexpr const char* vocabulary[] = {
        "привет",  "как", "дела",  "завтра", "встреча", "в",        "офисе",   "Хорошо",
        "спасибо", "да",  "нет",   "Может",  "быть",    "позвоню",  "вечером", "ok",
        "see",     "you", "later", "отчёт",  "готов",   "Отправил", "файл",    "созвон",
    };
    std::uniform_int_distribution<int> pick(0, std::size(vocabulary) - 1);
    std::uniform_int_distribution<int> length(3, 12);
    std::string text;
    for (int w = 0, n = length(random); w < n; ++w)
        text += std::string(w == 0 ? "" : " ") + vocabulary[pick(random)];
    return text;
}

std::vector<HistoryChat> store_people(Storage& storage, const std::vector<Peer>& peers,
                                      const Sizes& sizes) {
    std::vector<HistoryChat> chats;
    Transaction transaction(storage.database());
    for (int i = 0; i < sizes.contacts; ++i) {
        Contact contact;
        contact.public_key = peers[i].public_key;
        contact.nickname = contact_name(i);
        contact.status = "offline";
        storage.upsert_contact(contact);
        chats.push_back({storage.get_or_create_direct_chat(contact.public_key), false, {i}});
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> member(0, sizes.contacts - 1);
    for (int g = 0; g < sizes.chats - sizes.contacts; ++g) {
        const std::string group_id = "history-group-" + std::to_string(g + 1);
        HistoryChat chat{
            storage.get_or_create_group_chat(group_id, "Группа " + std::to_string(g + 1)),
            true,
            {}};
        for (int m = 0, n = 3 + g % 8; m < n; ++m) {
            const int peer = member(random);
            if (std::find(chat.members.begin(), chat.members.end(), peer) != chat.members.end())
                continue;
            chat.members.push_back(peer);
            storage.add_group_member(group_id, peers[peer].public_key, contact_name(peer), false);
        }
        chats.push_back(std::move(chat));
    }
    transaction.commit();
    return chats;
}

// Which chat each message goes to: the chat of rank r is chosen with weight
// 1 / (r + 10), so the busiest holds about 2 % of a thousand chats' history.
std::discrete_distribution<int> chat_choice(std::size_t chats) {
    std::vector<double> weights(chats);
    for (std::size_t r = 0; r < chats; ++r)
        weights[r] = 1.0 / static_cast<double>(r + 10);
    return std::discrete_distribution<int>(weights.begin(), weights.end());
}

std::vector<PlannedMessage> plan_batch(std::mt19937& random, std::discrete_distribution<int>& pick,
                                       const std::vector<HistoryChat>& chats, int first, int count,
                                       int total) {
    std::vector<PlannedMessage> batch(count);
    std::bernoulli_distribution own(0.5);
    for (int k = 0; k < count; ++k) {
        PlannedMessage& message = batch[k];
        const int index = first + k;
        message.chat = pick(random);
        const HistoryChat& chat = chats[message.chat];
        if (!own(random))
            message.sender =
                chat.members.empty() ? -1 : chat.members[random() % chat.members.size()];
        message.timestamp = history_start + index;
        message.unread = message.sender >= 0 && index >= total - total / unread_tail_share;
        message.text = everyday_text(random);
    }
    return batch;
}

// What the program stores as the message's content: a direct text is the
// envelope its sender sealed for its reader, a group text the text itself.
void seal(PlannedMessage& message, const std::vector<HistoryChat>& chats,
          const std::vector<Peer>& peers, const Identity& user) {
    const HistoryChat& chat = chats[message.chat];
    if (chat.is_group) {
        message.content = message.text;
        return;
    }
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(message.text.data()), message.text.size());
    const Peer& peer = peers[chat.members.front()];
    if (message.sender < 0) {
        message.content =
            envelope_to_json_text(encrypt_message(user.signing_key(), peer.public_key, bytes));
        return;
    }
    const EncryptedMessage envelope =
        encrypt_message(peer.identity.signing_key(), user.public_key_base58(), bytes);
    message.seal = seal_id(verify_envelope_sender(envelope));
    message.content = envelope_to_json_text(envelope);
}

std::vector<PlannedMessage> sealed(std::vector<PlannedMessage> batch,
                                   const std::vector<HistoryChat>& chats,
                                   const std::vector<Peer>& peers, const Identity& user,
                                   unsigned workers) {
    {
        std::vector<std::jthread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (std::size_t k = w; k < batch.size(); k += workers)
                    seal(batch[k], chats, peers, user);
            });
        }
    }
    return batch;
}

void store_batch(Storage& storage, const std::vector<PlannedMessage>& batch,
                 const std::vector<HistoryChat>& chats, const std::vector<Peer>& peers,
                 const std::string& own_key) {
    Transaction transaction(storage.database());
    for (const PlannedMessage& planned : batch) {
        const HistoryChat& chat = chats[planned.chat];
        StoredMessage message;
        message.chat_id = chat.id;
        message.sender_key = planned.sender < 0 ? own_key : peers[planned.sender].public_key;
        message.content = planned.content;
        message.content_type = "text";
        message.timestamp = planned.timestamp;
        message.status = planned.unread ? "delivered" : "read";
        const std::string preview = planned.sender < 0 ? "Вы: " + planned.text : planned.text;
        const std::int64_t id = storage.insert_message(message, preview, planned.text);
        if (planned.seal)
            storage.set_message_seal(id, *planned.seal);
        if (planned.unread)
            storage.bump_unread(chat.id);
    }
    transaction.commit();
}

int generate(const Sizes& sizes) {
    Storage storage = open_home_database(true);
    ProcessEnvironment environment;
    SecretServiceKeyRing key_ring;
    const Identity user = load_stored_identity(key_ring, environment).value();
    storage.set_setting("nickname", "Измеритель");
    // A cache that holds the indexes' pages while they grow, so that no page is
    // decrypted again for every few rows; the connection's alone, not stored.
    storage.database().execute("PRAGMA cache_size = -262144");

    const auto started = std::chrono::steady_clock::now();
    const std::vector<Peer> peers = make_peers(sizes.contacts);
    const std::vector<HistoryChat> chats = store_people(storage, peers, sizes);
    const std::string own_key = user.public_key_base58();
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);

    std::mt19937 random(1);
    auto pick = chat_choice(chats.size());
    auto plan_and_seal = [&](int first) {
        const int count = std::min(batch_size, sizes.messages - first);
        return std::async(std::launch::async, sealed,
                          plan_batch(random, pick, chats, first, count, sizes.messages),
                          std::cref(chats), std::cref(peers), std::cref(user), workers);
    };
    // The next batch is sealed while this one is written.
    std::future<std::vector<PlannedMessage>> next;
    if (sizes.messages > 0)
        next = plan_and_seal(0);
    for (int first = 0; first < sizes.messages; first += batch_size) {
        std::vector<PlannedMessage> batch = next.get();
        if (first + batch_size < sizes.messages)
            next = plan_and_seal(first + batch_size);
        store_batch(storage, batch, chats, peers, own_key);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d messages in %zu chats with %d contacts written in %.1f s\n", sizes.messages,
                chats.size(), sizes.contacts, seconds);
    return 0;
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    const bool drop = argc == 2 && std::string_view(argv[1]) == "--drop-search-index";
    const lumora::Sizes sizes = drop ? lumora::Sizes{} : lumora::read_sizes(argc, argv);
    try {
        return drop ? lumora::drop_search_index() : lumora::generate(sizes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumora_large_history: %s\n", error.what());
        return 1;
    }
}
