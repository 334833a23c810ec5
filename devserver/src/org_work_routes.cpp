// The work of an organisation: tasks and files of a channel, and the calendar.
#include <algorithm>
#include <array>

#include "json_io.hpp"
#include "multipart_form.hpp"
#include "org_state.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The error texts in take_task_fields spell out these words and the priorities, so the lists and
// the texts have to change together.
constexpr std::array<std::string_view, 4> task_statuses{"todo", "in_progress", "review", "done"};
constexpr std::array<std::string_view, 4> task_priorities{"low", "medium", "high", "urgent"};
// "pending" is missing on purpose of the check in rsvp: create_event sets it for invited members,
// and no answer can bring it back.
constexpr std::array<std::string_view, 3> rsvp_answers{"accepted", "tentative", "declined"};

// The size is a template parameter so that the lists of four and of three words share one
// function. The match is exact, including case.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The members of a task a request may set, checked; others are ignored.
void take_task_fields(const Organisation& org, const json& body, json& fields) {
    // Merges the request into fields: a member the body lacks keeps its present value, one that is
    // there is checked for type and copied. The checks further down look at the merged result, so
    // one function serves creation, over defaults, and update, over the stored values. Sending
    // only {"status":"done"} changes just the status. A throw can leave fields partly changed, so
    // callers pass a copy or a task not yet stored.
    const auto text_or_null = [&](const char* name, bool nullable) {
        const auto it = body.find(name);
        if (it == body.end())
            return;
        // Null is accepted only for the assignee and the due date, where it clears the value.
        if (!(it->is_string() || (nullable && it->is_null())))
            throw ApiError(400, std::string(name) + " must be a string");
        fields[name] = *it;
    };
    text_or_null("title", false);
    text_or_null("description", false);
    text_or_null("status", false);
    text_or_null("priority", false);
    text_or_null("assignee_pk", true);
    text_or_null("due_date", true);
    if (!one_of(task_statuses, fields.value("status", "")))
        throw ApiError(400, "status must be todo, in_progress, review or done");
    if (!one_of(task_priorities, fields.value("priority", "")))
        throw ApiError(400, "priority must be low, medium, high or urgent");
    // The default title is empty, so a creation has to send one, while an update may leave it out
    // and keep the stored title.
    if (fields.value("title", "").empty())
        throw ApiError(400, "a task needs a title");
    // Null means nobody is assigned and skips the test. An empty text does not: it is looked up as
    // a key like any other, so clearing the assignee takes null.
    const json& assignee = fields["assignee_pk"];
    if (assignee.is_string() && !org.role_of(assignee.get<std::string>()))
        throw ApiError(400, "the assignee is not a member");
}

HttpResponse list_tasks(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    // Looked up before the listing so that an unknown channel is a 404 and not an empty list.
    const OrgChannel& channel = org_channel(m.org, params[1]);
    json list = json::array();
    // Tasks are kept per organisation and only name their channel, hence the filter over all of
    // them.
    for (const auto& [id, task] : m.org.tasks) {
        if (task.channel_id == channel.id)
            list.push_back(task_json(task));
    }
    return json_response(json{{"data", list}});
}

HttpResponse create_task(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const json body = object_body(request);
    require_full_member(m.org, m.account.public_key);
    const OrgChannel& channel = org_channel(m.org, params[1]);
    // These defaults fill whatever the request leaves out. They are also what the checks in
    // take_task_fields see, so status and priority must start as words from the lists above.
    OrgTask task{state.next_id(), channel.id, m.account.public_key,
                 json{{"title", ""},
                      {"description", ""},
                      {"status", "todo"},
                      {"priority", "medium"},
                      {"assignee_pk", nullptr},
                      {"due_date", nullptr}}};
    take_task_fields(m.org, body, task.fields);
    const Account& creator = m.account;
    // Set after the request has been merged, and take_task_fields copies only its own six names,
    // so the body has no say in it. The nickname is stored as text and does not follow a later
    // change of the account.
    task.fields["creator_name"] = creator.nickname;
    const OrgTask& stored = m.org.tasks.emplace(task.id, std::move(task)).first->second;
    // Drawn once and used for the frame, the activity item and the answer. A task looks the same
    // to all members, so tell_members suffices; the creator gets the frame too.
    const json value = task_json(stored);
    tell_members(state, m.org, "org_task_created", value);
    record_activity(state, m.org, "task", m.account.public_key, channel.id,
                    value["title"].get<std::string>());
    return json_response(json{{"data", value}});
}

// A task reached through the wrong channel's path is as unknown as a missing one. This comparison
// also stands in for a lookup of the channel in update_task and delete_task.
OrgTask& channel_task(Organisation& org, const std::string& channel_id,
                      const std::string& task_id) {
    const auto it = org.tasks.find(task_id);
    if (it == org.tasks.end() || it->second.channel_id != channel_id)
        throw ApiError(404, "task not found");
    return it->second;
}

// Any member above guest may change a task, not only its creator.
HttpResponse update_task(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const json body = object_body(request);
    require_full_member(m.org, m.account.public_key);
    OrgTask& task = channel_task(m.org, params[1], params[2]);
    // The merge works on a copy, which replaces the stored fields only once all checks have
    // passed. With a body of status "done" and title "", the status is merged before the title is
    // refused; done in place, the task would keep that half of the change.
    json fields = task.fields;
    take_task_fields(m.org, body, fields);
    task.fields = std::move(fields);
    const json value = task_json(task);
    tell_members(state, m.org, "org_task_updated", value);
    return json_response(json{{"data", value}});
}

HttpResponse delete_task(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    require_full_member(m.org, m.account.public_key);
    const OrgTask& task = channel_task(m.org, params[1], params[2]);
    // Built before the erase, which destroys the task the reference leads to.
    const json payload{{"task_id", task.id}, {"channel_id", task.channel_id}};
    m.org.tasks.erase(task.id);
    tell_members(state, m.org, "org_task_deleted", payload);
    return ok_response();
}

// Collects the files that keep accepts, sorts them and draws one page. The sort has to cover all
// matches before the page is cut, or the pages would not follow on from one another.
template <class Filter>
json file_page(ServiceState& state, const Organisation& org, Page page, Filter keep) {
    // Pointers keep the sort from moving whole files with their contents about. They hold because
    // the map is not changed during the call.
    std::vector<const OrgFile*> files;
    for (const auto& [id, file] : org.files) {
        if (keep(file))
            files.push_back(&file);
    }
    // Newest first; ids grow with time.
    std::sort(files.begin(), files.end(), [](const OrgFile* a, const OrgFile* b) {
        // Files of the same second are ordered by id as a number: of 9 and 10, 10 comes first,
        // where a comparison of texts would put 9 first. std::stoull throws on a text that does
        // not start with a number, so ids must remain decimal.
        return a->created_at != b->created_at ? a->created_at > b->created_at
                                              : std::stoull(a->id) > std::stoull(b->id);
    });
    json list = json::array();
    // With five files, offset 2 and limit 2, this draws the third and fourth newest. Counting the
    // entries drawn avoids adding offset and limit, a sum that could wrap because page_of sets no
    // bound on the offset. An offset past the end gives an empty list.
    for (std::size_t i = page.offset; i < files.size() && list.size() < page.limit; ++i)
        list.push_back(file_json(state, *files[i]));
    return list;
}

HttpResponse list_channel_files(ServiceState& state, const HttpRequest& request,
                                const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    // An unknown channel is refused here; the filter alone would only give an empty page.
    const OrgChannel& channel = org_channel(m.org, params[1]);
    return json_response(
        json{{"data", file_page(state, m.org, page_of(request.query),
                                [&](const OrgFile& f) { return f.channel_id == channel.id; })}});
}

HttpResponse list_all_files(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    return json_response(json{{"data", file_page(state, m.org, page_of(request.query),
                                                 [](const OrgFile&) { return true; })}});
}

HttpResponse upload_file(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    // The role and the channel are settled before the form is parsed, so a refused upload does not
    // cost the parsing of its body.
    require_full_member(m.org, m.account.public_key);
    const OrgChannel& channel = org_channel(m.org, params[1]);
    const auto parts = parse_form_data(request.header("Content-Type").value_or(""), request.body);
    if (!parts)
        throw ApiError(400, "the body must be a multipart form");
    // The first part that is named file and also carries a file name is taken. A plain text field
    // called file is passed over. Whether the name is empty is a separate question, asked below.
    const auto part = std::find_if(parts->begin(), parts->end(), [](const FormPart& p) {
        return p.name == "file" && p.file_name;
    });
    if (part == parts->end())
        throw ApiError(400, "the form needs a file part named file");
    if (part->file_name->empty())
        throw ApiError(400, "the file needs a name");
    const std::string secret = random_hex(16);
    // The address is built on the host the uploader's request named and is stored with the record,
    // so every reader gets that same address.
    const std::string host = request.header("Host").value_or("127.0.0.1");
    OrgFile file{
        state.next_id(),    channel.id,    *part->file_name,
        part->content_type, part->content, m.account.public_key,
        state.clock.now(),  secret,        "http://" + host + "/api/v1/org-files/" + secret};
    // Written before the next line moves file away and leaves its id unspecified. Each secret here
    // pairs with one entry in files: file_content relies on that, and delete_file removes both.
    state.org_workspace.file_secrets.emplace(secret, std::make_pair(m.org.id, file.id));
    const OrgFile& stored = m.org.files.emplace(file.id, std::move(file)).first->second;
    const json value = file_json(state, stored);
    tell_members(state, m.org, "org_file_uploaded", value);
    record_activity(state, m.org, "file", m.account.public_key, channel.id, stored.original_name);
    // This creation answers with an explicit 201, unlike those of tasks and events.
    return json_response(json{{"data", value}}, 201);
}

// The uploader may remove their own file whatever their role; for anyone else's file it takes an
// owner or admin.
HttpResponse delete_file(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const auto it = m.org.files.find(params[2]);
    if (it == m.org.files.end() || it->second.channel_id != params[1])
        throw ApiError(404, "file not found");
    if (it->second.uploader_pk != m.account.public_key)
        require_role(m.org, m.account.public_key, {org_owner, org_admin});
    // The payload and then the secret are read from the record, so both steps must come before the
    // erase that ends the iterator. With the secret gone, the file's address answers 404.
    const json payload{{"file_id", it->second.id}, {"channel_id", it->second.channel_id}};
    state.org_workspace.file_secrets.erase(it->second.secret);
    m.org.files.erase(it);
    tell_members(state, m.org, "org_file_deleted", payload);
    return ok_response();
}

// The file's content, at the address its record names; the secret in it is the access.
HttpResponse file_content(ServiceState& state, const HttpRequest&, const PathParams& params) {
    // No session is asked for and the path names no organisation: the secret is looked up in a
    // table shared by all organisations, which yields the organisation and the file.
    const auto owner = state.org_workspace.file_secrets.find(params[0]);
    if (owner == state.org_workspace.file_secrets.end())
        throw ApiError(404, "file not found");
    const auto& [org_id, file_id] = owner->second;
    // Both at calls count on the table and the files being changed together, as upload_file and
    // delete_file do. An entry left behind would surface as std::out_of_range, not as a 404.
    const OrgFile& file = state.org_workspace.orgs.at(org_id).files.at(file_id);
    return HttpResponse{200, file.bytes, file.mime_type};
}

// The members of an event a request may set; attendees only when creating.
void take_event_fields(const json& body, json& fields) {
    // Merges as take_task_fields does: missing members keep their value, and the result is checked
    // as a whole. Null is refused for all of these, so a description or location is cleared with
    // an empty text. A throw may leave fields partly changed.
    for (const char* name : {"title", "description", "location", "start_at", "end_at"}) {
        if (const auto it = body.find(name); it != body.end()) {
            if (!it->is_string())
                throw ApiError(400, std::string(name) + " must be a string");
            fields[name] = *it;
        }
    }
    if (const auto it = body.find("is_all_day"); it != body.end()) {
        if (!it->is_boolean())
            throw ApiError(400, "is_all_day must be a boolean");
        fields["is_all_day"] = *it;
    }
    // A title is required of the merged result, so an update may omit it. The next test works the
    // same way for the times: a missing end is the empty text, which sorts before any start, so
    // the one comparison catches it too.
    if (fields.value("title", "").empty())
        throw ApiError(400, "an event needs a title");
    // The texts are ISO 8601 in UTC of one form, so they compare as times.
    if (fields.value("start_at", "").empty() || fields.value("end_at", "") < fields["start_at"])
        throw ApiError(400, "an event needs a start and an end after it");
}

// Each member gets an own rendering because my_status in event_json depends on the reader. The
// lambda's references are used only during the call.
void tell_event(ServiceState& state, const Organisation& org, std::string_view type,
                const OrgEvent& event) {
    tell_each_member(state, org, type,
                     [&](const std::string& member) { return event_json(org, event, member); });
}

OrgEvent& org_event(Organisation& org, const std::string& event_id) {
    const auto it = org.events.find(event_id);
    if (it == org.events.end())
        throw ApiError(404, "event not found");
    return it->second;
}

HttpResponse list_calendar(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    // Keeps an absent bound apart from one that was sent. The empty std::optional in the first
    // branch also makes the lambda return an optional and not a plain text.
    const auto bound = [&](const char* name) {
        const auto it = request.query.find(name);
        return it == request.query.end() ? std::optional<std::string>() : it->second;
    };
    const auto from = bound("from");
    const auto to = bound("to");
    std::vector<const OrgEvent*> events;
    for (const auto& [id, event] : m.org.events) {
        const std::string start = event.fields.value("start_at", "");
        const std::string end = event.fields.value("end_at", "");
        // Drops an event that ended before the window or starts after it, so one that merely
        // overlaps is kept. For a window from the 10th to the 20th, an event from the 8th to the
        // 12th stays. These are comparisons of texts: the bounds must be written in the same form
        // as the events' times.
        if ((from && end < *from) || (to && start > *to))
            continue;
        events.push_back(&event);
    }
    // Sorted by start because the map is in order of id. Events with equal starts come in no fixed
    // order.
    std::sort(events.begin(), events.end(), [](const OrgEvent* a, const OrgEvent* b) {
        return a->fields.value("start_at", "") < b->fields.value("start_at", "");
    });
    json list = json::array();
    for (const OrgEvent* event : events)
        list.push_back(event_json(m.org, *event, m.account.public_key));
    return json_response(json{{"data", list}});
}

HttpResponse create_event(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const json body = object_body(request);
    require_full_member(m.org, m.account.public_key);
    OrgEvent event{state.next_id(), m.account.public_key,
                   json{{"title", ""},
                        {"description", ""},
                        {"location", ""},
                        {"is_all_day", false},
                        {"start_at", ""},
                        {"end_at", ""}}};
    // The empty defaults above make title, start and end obligatory here, since the checks refuse
    // empty ones.
    take_event_fields(body, event.fields);
    if (const auto invited = body.find("attendee_pks"); invited != body.end()) {
        if (!invited->is_array())
            throw ApiError(400, "attendee_pks must be an array");
        // One unsuitable key refuses the whole request, and nothing has been stored by then. A key
        // listed twice ends up as one attendee, since attendees is a map.
        for (const json& key : *invited) {
            if (!key.is_string() || !m.org.role_of(key.get<std::string>()))
                throw ApiError(400, "every attendee must be a member");
            event.attendees[key.get<std::string>()] = "pending";
        }
    }
    // Comes after the loop so that creators who also list themselves end as accepted and not as
    // pending.
    event.attendees[m.account.public_key] = "accepted";
    const OrgEvent& stored = m.org.events.emplace(event.id, std::move(event)).first->second;
    // All members are told, not just the attendees; the others see "none" as their status.
    tell_event(state, m.org, "org_calendar_created", stored);
    // The channel id is empty because an event belongs to the organisation as a whole.
    record_activity(state, m.org, "event", m.account.public_key, "",
                    stored.fields["title"].get<std::string>());
    return json_response(json{{"data", event_json(m.org, stored, m.account.public_key)}});
}

HttpResponse update_event(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const json body = object_body(request);
    OrgEvent& event = org_event(m.org, params[1]);
    // The event is fetched first because its creator decides whether a role is needed: creators
    // may change their own event, others must be owner or admin.
    if (event.creator_pk != m.account.public_key)
        require_role(m.org, m.account.public_key, {org_owner, org_admin});
    // A copy is merged and checked before it replaces the stored fields, so a refused update
    // changes nothing. Attendees lie outside fields, so their answers survive a change of time or
    // place.
    json fields = event.fields;
    take_event_fields(body, fields);
    event.fields = std::move(fields);
    tell_event(state, m.org, "org_calendar_updated", event);
    return json_response(json{{"data", event_json(m.org, event, m.account.public_key)}});
}

HttpResponse delete_event(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const OrgEvent& event = org_event(m.org, params[1]);
    if (event.creator_pk != m.account.public_key)
        require_role(m.org, m.account.public_key, {org_owner, org_admin});
    // Copied because the erase destroys the event, and the frame still needs the id.
    const std::string id = event.id;
    m.org.events.erase(id);
    tell_members(state, m.org, "org_calendar_deleted", json{{"event_id", id}});
    return ok_response();
}

// Sets the caller's own answer; there is no way to answer for someone else. Membership is enough,
// so guests may answer as well.
HttpResponse rsvp(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    OrgCaller m = org_caller(state, request, params[0]);
    const std::string status = required_string(object_body(request), "status");
    if (!one_of(rsvp_answers, status))
        throw ApiError(400, "status must be accepted, tentative or declined");
    OrgEvent& event = org_event(m.org, params[1]);
    // The index operator adds the caller if they were not invited, so any member can join the
    // attendees this way, and a later answer replaces the earlier one.
    event.attendees[m.account.public_key] = status;
    // The frame says only who answered what. It holds nothing that depends on the reader, so one
    // payload serves all, while the caller's response carries the full event.
    tell_members(
        state, m.org, "org_calendar_rsvp",
        json{{"event_id", event.id}, {"user_pk", m.account.public_key}, {"status", status}});
    return json_response(json{{"data", event_json(m.org, event, m.account.public_key)}});
}

}  // namespace

// The placeholders fill params in order: organisation, channel, then task or file. On the calendar
// paths params[1] is the event, and for org-files params[0] is the secret. A change to a path must
// be matched by the indexes in its handler.
void add_org_work_routes(Router& router, ServiceState& state) {
    const std::string channel = "/api/v1/orgs/{}/channels/{}";
    router.add("GET", channel + "/tasks", on_state(state, list_tasks));
    router.add("POST", channel + "/tasks", on_state(state, create_task));
    // Although this is a PUT, members missing from the body keep their values, just as with the
    // PATCH for events.
    router.add("PUT", channel + "/tasks/{}", on_state(state, update_task));
    router.add("DELETE", channel + "/tasks/{}", on_state(state, delete_task));
    router.add("GET", channel + "/files", on_state(state, list_channel_files));
    router.add("POST", channel + "/files", on_state(state, upload_file));
    router.add("DELETE", channel + "/files/{}", on_state(state, delete_file));
    router.add("GET", "/api/v1/orgs/{}/files", on_state(state, list_all_files));
    router.add("GET", "/api/v1/org-files/{}", on_state(state, file_content));
    router.add("GET", "/api/v1/orgs/{}/calendar", on_state(state, list_calendar));
    router.add("POST", "/api/v1/orgs/{}/calendar", on_state(state, create_event));
    router.add("PATCH", "/api/v1/orgs/{}/calendar/{}", on_state(state, update_event));
    router.add("DELETE", "/api/v1/orgs/{}/calendar/{}", on_state(state, delete_event));
    router.add("POST", "/api/v1/orgs/{}/calendar/{}/rsvp", on_state(state, rsvp));
}

}  // namespace lumora::devserver
