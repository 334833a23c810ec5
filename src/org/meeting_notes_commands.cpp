/*
 * Reads and stores a meeting's notes in the app's storage through two synchronous commands. Both
 * check the meeting id first, so a bad argument is refused before the storage is locked.
 */
#include "org/meeting_notes_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

// The service's meeting ids are short; anything longer is no meeting's.
constexpr std::size_t longest_meeting_id = 128;
// About a hundred pages of text: more is no note taken by hand.
constexpr std::size_t longest_notes = 256 * 1024;

// An id of 128 bytes passes; an empty one or one of 129 gets the same error.
std::string meeting_id(const CommandArgs& args) {
    std::string id = args.text("meetingId");
    if (id.empty() || id.size() > longest_meeting_id)
        throw Error("No such meeting");
    return id;
}

ordered_json get_meeting_notes(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string id = meeting_id(args);
    return app->app_state().storage.lock()->meeting_notes(id);
}

// The limit counts bytes, not characters: 262144 are accepted, and text outside ASCII reaches that
// sooner. A successful save answers null.
ordered_json save_meeting_notes(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string id = meeting_id(args);
    const std::string notes = args.text("notes");
    if (notes.size() > longest_notes)
        throw Error("The notes are too long");
    app->app_state().storage.lock()->set_meeting_notes(id, notes);
    return nullptr;
}

}  // namespace

void register_meeting_notes_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_meeting_notes", get_meeting_notes);
    handlers.add_sync("save_meeting_notes", save_meeting_notes);
}

}  // namespace lumora
