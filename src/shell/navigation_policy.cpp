/*
 * Decides what a web view does with an address it is asked to open. WebKit calls decide, which
 * reads the address from the navigation action; for a navigation in place it acts on the verdict
 * of navigation_verdict, while a request for a new window is ignored and at most its address goes
 * on to the opener stored with the signal. The verdict depends on the address alone, so it can be
 * had without a view.
 */
#include "shell/navigation_policy.hpp"

#include <array>
#include <span>
#include <string_view>

#include "common/log.hpp"
#include "config/app_scheme.hpp"

namespace lumora {
namespace {

using OpenExternal = std::function<void(const std::string&)>;

bool begins_with_any(std::string_view uri, std::span<const std::string_view> prefixes) {
    for (auto prefix : prefixes) {
        if (uri.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

const char* request_uri(WebKitPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer data) {
    static constexpr std::array<std::string_view, 4> external{"http://", "https://",
                                                              "mailto:", "tel:"};
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            std::string_view uri = request_uri(decision);
            switch (navigation_verdict(uri)) {
                case NavigationVerdict::load:
                    webkit_policy_decision_use(decision);
                    break;
                case NavigationVerdict::download:
                    webkit_policy_decision_download(decision);
                    break;
                case NavigationVerdict::refuse:
                    // A data: address carries its whole content: its scheme is enough.
                    log::lib()->warn("navigation refused: {}",
                                     uri.starts_with("data:") ? "data:" : uri);
                    webkit_policy_decision_ignore(decision);
                    break;
            }
            // TRUE ends the signal: the decision has been made above, and WebKit must not add its
            // default one.
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            std::string uri = request_uri(decision);
            if (begins_with_any(uri, external)) {
                (*static_cast<OpenExternal*>(data))(uri);
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        default:
            return FALSE;  // responses: WebKit's own handling
    }
}

}  // namespace

NavigationVerdict navigation_verdict(std::string_view uri) {
    if (origin_of_page(uri) == PageOrigin::application)
        return NavigationVerdict::load;
    if (uri.starts_with("blob:"))
        return NavigationVerdict::download;
    return NavigationVerdict::refuse;
}

void install_navigation_policy(WebKitWebView* view, OpenExternal open_external) {
    // The opener is moved to the heap because the signal outlives this call; the closure's destroy
    // notify deletes it once the handler is disconnected or the view is gone.
    g_signal_connect_data(
        view, "decide-policy", G_CALLBACK(decide), new OpenExternal(std::move(open_external)),
        [](gpointer data, GClosure*) { delete static_cast<OpenExternal*>(data); },
        GConnectFlags(0));
}

}  // namespace lumora
