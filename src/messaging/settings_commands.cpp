#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "messaging/command_support.hpp"
#include "messaging/messaging_command_families.hpp"
#include "messaging/safety_number.hpp"
#include "messaging/settings.hpp"
#include "messaging/stealth_list.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

json get_settings(const std::shared_ptr<App>& app, const CommandArgs&) {
    const Settings settings = read_settings(*app->app_state().storage.lock());
    return json(settings_to_json(settings));
}

json save_settings(const std::shared_ptr<App>& app, const CommandArgs& args) {
    // The record reader's refusals are argument errors, refused before anything is written.
    const Settings settings = args.required("settings", settings_from_json);
    write_settings(*app->app_state().storage.lock(), settings);
    return nullptr;
}

// Named apart from lumora::set_status, the storage function it calls.
json set_status_command(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string status = args.text("status");
    const std::string text = args.text("text");
    set_status(*app->app_state().storage.lock(), status, text);
    return nullptr;
}

json add_stealth(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("pk");
    add_to_stealth_list(*app->app_state().storage.lock(), public_key);
    return nullptr;
}

json remove_stealth(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("pk");
    remove_from_stealth_list(*app->app_state().storage.lock(), public_key);
    return nullptr;
}

json get_stealth_list(const std::shared_ptr<App>& app, const CommandArgs&) {
    return read_stealth_list(*app->app_state().storage.lock());
}

// RFC 5321's longest address.
constexpr std::size_t longest_email = 254;

// Null until an e-mail sign-in or registration remembered one.
json get_remembered_email(const std::shared_ptr<App>& app, const CommandArgs&) {
    const auto email = app->app_state().storage.lock()->remembered_email();
    return email ? json(*email) : json(nullptr);
}

json save_remembered_email(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string email = args.text("email");
    if (email.size() > longest_email)
        throw Error("The e-mail address is too long");
    app->app_state().storage.lock()->set_remembered_email(email);
    return nullptr;
}

json get_safety_number(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string peer_key = args.text("peerPk");
    return compute_safety_number(own_public_key(app->app_state()), peer_key);
}

}  // namespace

void add_settings_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_settings", get_settings);
    handlers.add_sync("save_settings", save_settings);
    handlers.add_sync("set_status", set_status_command);
    handlers.add_sync("add_stealth", add_stealth);
    handlers.add_sync("remove_stealth", remove_stealth);
    handlers.add_sync("get_stealth_list", get_stealth_list);
    handlers.add_sync("get_safety_number", get_safety_number);
    handlers.add_sync("get_remembered_email", get_remembered_email);
    handlers.add_sync("save_remembered_email", save_remembered_email);
}

}  // namespace lumora
