#include "org/org_answers.hpp"

#include "common/error.hpp"
#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"

namespace lumora {

std::shared_ptr<ServerClient> require_org_client(App& app) {
    return require_server_client(app, org_not_connected);
}

nlohmann::json answered_record(const nlohmann::json& reply) {
    nlohmann::json record = data_member(reply);
    // No view may receive null as a new item.
    if (!record.is_object())
        throw Error("Пустой ответ сервера");
    return record;
}

}  // namespace lumora
