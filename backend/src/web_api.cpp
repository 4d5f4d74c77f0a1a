/*
 * Answers the web application's signed-in POST endpoints with JSON and serves stored avatar files
 * to GET and HEAD. answer_web_api matches the path, identifies the caller, parses the body into an
 * object and passes both to the handler of that endpoint. A handler returns the JSON for a 200
 * answer or throws a Refusal, which becomes an error answer with its own status. The row helpers
 * are called with service_caller() instead of the signed-in user, so the check that this user may
 * touch a row belongs in the handler, ahead of the read or write it protects. Nothing is kept in
 * memory between requests here: sessions, invites, shares and links are database rows.
 */
#include "quillmoth/backend/web_api.hpp"

#include <algorithm>
#include <cctype>

#include "quillmoth/backend/auth.hpp"
#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/clock.hpp"
#include "quillmoth/backend/column_rules.hpp"
#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/data_url.hpp"
#include "quillmoth/backend/email_address.hpp"
#include "quillmoth/backend/table_store.hpp"
#include "quillmoth/backend/view_page.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
using nlohmann::json;
namespace {

// 5 * 1024 * 1024 is 5242880 bytes. The refusal text in the avatar branch names the same limit in
// words, so the two have to change together.
constexpr std::size_t kMaxAvatarBytes = 5 * 1024 * 1024;
constexpr std::size_t kMaxSupportImageBytes = 10 * 1024 * 1024;
// Compared with std::string::size, so it counts bytes. Text made of two-byte UTF-8 letters reaches
// it after 10000 letters.
constexpr std::size_t kMaxSupportFieldLength = 20000;
// Invites and shares answer whether an address has an account: twenty at once per user, then one
// every three seconds.
constexpr ThrottleRule kRecipientLookups{20, 3};

// A refusal of the web API: its text is shown to the user unchanged.
struct Refusal {
    // Becomes the HTTP status of the answer when answer_web_api catches the refusal.
    Status status;
    std::string error;
};

// The lookup result is dereferenced without a test, so the name has to be one find_rest_table
// knows. The callers here use names written in the code, not text from a request.
const Table& table(std::string_view name) {
    return *find_rest_table(name);
}

// A field that is missing, null or of another type reads as empty text. Handlers therefore need
// only one test for "not given", and a wrong type in a request cannot raise a JSON type error
// here.
std::string text_field(const json& body, const char* name) {
    const auto found = body.find(name);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Cuts white space at both ends and keeps it inside: "  a b " becomes "a b". The lambda takes
// unsigned char because isspace is undefined for negative values, which bytes above 127 can be as
// plain char. For text of only spaces the first erase empties it and the second has nothing left
// to remove.
std::string trimmed(std::string text) {
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
    text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
    return text;
}

// Gives the first row and ignores others, so a query whose choice of row matters needs its own
// ORDER BY. Callers also use it as an existence test, with "SELECT 1 AS ok".
std::optional<json> one(Service& service, const std::string& sql, const Params& params) {
    const Rows rows = service.database.query(sql, params);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The account an invite or a share is addressed to, by its e-mail address.
std::optional<json> recipient_by_email(Service& service, const Caller& caller, const json& body) {
    // The allowance is taken before the address is looked at, so a malformed address costs as much
    // as a good one. Invites and shares use the same key: twelve invites and eight shares in quick
    // succession use up the twenty, and the next lookup of either kind is refused.
    if (!service.throttle->take("recipient lookups of " + caller.user_id, kRecipientLookups)) {
        throw Refusal{Status::too_many_requests, "Too many requests. Try again in a minute."};
    }
    // An address that cannot be normalized gives the same empty result as one without an account,
    // so callers have one case to answer.
    const auto email = normalized_email(text_field(body, "email"));
    if (!email) return std::nullopt;
    return one(service, "SELECT id FROM auth_users WHERE email = :e", {{"e", *email}});
}

// The name others see: the profile's display name, else the account's full name, else the part of
// the e-mail address before the at sign.
std::string display_name(Service& service, const std::string& user_id) {
    const auto row =
        one(service,
            // The profile is looked up by the parameter rather than joined on the account's id:
            // a database server keeps profile ids as uuids and account ids as text.
            "SELECT u.display_name, a.email, a.user_metadata FROM auth_users a LEFT JOIN "
            "users u ON u.id = :profile WHERE a.id = :id",
            {{"id", user_id}, {"profile", user_id}});
    // Only an account that no longer exists ends here. With an account but no profile, the LEFT
    // JOIN still gives a row, whose display_name is null.
    if (!row) return "Artist";
    // The type test comes first because the column can be null, and converting null to a string
    // would throw. A name of only spaces counts as none and falls through to the next source.
    if ((*row)["display_name"].is_string() && !trimmed((*row)["display_name"]).empty()) {
        return trimmed((*row)["display_name"]);
    }
    // The metadata is held as JSON text. Text that does not parse becomes a null value, which the
    // is_object test below turns away.
    const json metadata =
        brush::readJson((*row)["user_metadata"].get<std::string>()).value_or(json());
    // value() throws on anything but an object, so is_object has to stay first in this condition.
    // The null default makes a missing full_name fail the is_string test instead of throwing.
    if (metadata.is_object() && metadata.value("full_name", json()).is_string() &&
        !trimmed(metadata["full_name"]).empty()) {
        return trimmed(metadata["full_name"]);
    }
    const std::string email = (*row)["email"];
    return email.substr(0, email.find('@'));
}

// The result is null both for a user without a profile row and for a profile without an avatar.
json avatar_of(Service& service, const std::string& user_id) {
    const auto row = one(service, "SELECT avatar_url FROM users WHERE id = :id", {{"id", user_id}});
    return row ? (*row)["avatar_url"] : json(nullptr);
}

// --- account ---------------------------------------------------------------------------------

json account(Service& service, const Caller& caller, const json& body) {
    const std::string action = text_field(body, "action");
    const Table& users = table("users");
    // Every profile change below goes through this filter. The id comes from the identified caller
    // and not from the body, so a request cannot name another user's profile.
    const std::vector<Filter> me = {equals("id", caller.user_id)};
    if (action == "updateDisplayName") {
        const std::string name = trimmed(text_field(body, "displayName"));
        if (name.empty()) throw Refusal{Status::bad_request, "Display name is required."};
        // The limit applies to the trimmed name and counts bytes, so surrounding spaces do not use
        // it up but letters outside ASCII take more than one.
        if (name.size() > kMaxDisplayNameBytes)
            throw Refusal{Status::bad_request, "Display name is too long."};
        update_rows(service, users, service_caller(), me,
                    {{"display_name", name}, {"updated_at", now_iso()}});
        return {{"ok", true}, {"displayName", name}};
    }
    if (action == "updateAvatar") {
        const auto image = parse_image_data_url(text_field(body, "avatarUrl"), kMaxAvatarBytes,
                                                {kPng, kJpeg, kWebp, kGif});
        if (!image) {
            throw Refusal{Status::bad_request, "Choose a PNG, JPEG, WebP or GIF image under 5 MB."};
        }
        // The random part gives each upload a new address. serve_file lets caches keep a file for
        // an hour, so reusing one address would go on showing the old picture after a change.
        const std::string key = "avatars/" + caller.user_id + "/" + crypto::random_hex(16);
        // The old avatar files are removed and the new one added in one transaction, so a failed
        // insert leaves the previous picture in place. The key pattern limits the DELETE to
        // avatars; the user's support images have the same owner_id and must survive it.
        service.database.transaction([&] {
            service.database.query(
                "DELETE FROM stored_files WHERE owner_id = :uid AND key LIKE 'avatars/%'",
                {{"uid", caller.user_id}});
            service.database.query(
                "INSERT INTO stored_files (key, owner_id, content_type, bytes, created_at) VALUES "
                "(:k, :uid, :t, :b, :now)",
                {{"k", key},
                 {"uid", caller.user_id},
                 {"t", image->media_type},
                 {"b", json::binary_t(
                           std::vector<std::uint8_t>(image->bytes.begin(), image->bytes.end()))},
                 {"now", now_iso()}});
        });
        // serve_file undoes this: it strips kFilesPrefix from the path and looks up the rest as
        // the key.
        const std::string url = service.settings.public_url + std::string(kFilesPrefix) + key;
        // Runs after the transaction, so the profile is pointed at the new file only once that
        // file is stored. avatar_key takes whatever text the client sent, or empty text when it
        // sent none.
        update_rows(service, users, service_caller(), me,
                    {{"avatar_url", url},
                     {"avatar_key", text_field(body, "avatarKey")},
                     {"updated_at", now_iso()}});
        return {{"ok", true}, {"avatarUrl", url}};
    }
    if (action == "removeAvatar") {
        // Works the same for a user without an avatar: the DELETE matches no row and the columns
        // are set to null again.
        service.database.query(
            "DELETE FROM stored_files WHERE owner_id = :uid AND key LIKE 'avatars/%'",
            {{"uid", caller.user_id}});
        update_rows(service, users, service_caller(), me,
                    {{"avatar_url", nullptr}, {"avatar_key", nullptr}, {"updated_at", now_iso()}});
        return {{"ok", true}};
    }
    if (action == "deleteAccount") {
        // Every row and file of the user references the account and goes with it.
        commit_changes(service, [&](std::vector<RowChange>& changes) {
            // The rows that go with the account are collected before the DELETE, while they can
            // still be found.
            changes = rows_removed_with(service, "auth_users", caller.user_id);
            end_every_session(service, caller.user_id);
            service.database.query("DELETE FROM auth_users WHERE id = :id",
                                   {{"id", caller.user_id}});
        });
        return {{"ok", true}};
    }
    throw Refusal{Status::bad_request, "Unknown action."};
}

// --- support ---------------------------------------------------------------------------------

json support(Service& service, const Caller& caller, const json& body) {
    const std::string kind = text_field(body, "kind");
    if (kind != "bug" && kind != "feedback") throw Refusal{Status::bad_request, "Unknown kind."};
    // Whatever else the form sends is collected here by its own name, so a new text field needs no
    // change in this function. "kind" has a column of its own, and "image" is an object that the
    // text check below would refuse.
    json fields = json::object();
    for (const auto& [key, value] : body.items()) {
        if (key == "kind" || key == "image") continue;
        // The is_string test has to come before get<std::string>, which throws on other types with
        // an exception that answer_web_api does not turn into an answer.
        if (!value.is_string() || value.get<std::string>().size() > kMaxSupportFieldLength ||
            key.size() > 64) {
            throw Refusal{Status::bad_request, "The form has a field that is too long."};
        }
        fields[key] = value;
    }
    if (trimmed(text_field(body, "description")).empty()) {
        throw Refusal{Status::bad_request, "Description is required."};
    }
    // Stays null when the form has no image, and is stored that way in the request row.
    json image_key = nullptr;
    if (body.contains("image")) {
        const json& image = body["image"];
        // An "image" entry that is present but not an object, even null, is refused further down
        // instead of being treated as absent. To send no image the client has to leave the entry
        // out.
        const auto decoded =
            image.is_object() ? parse_data_url(text_field(image, "dataUrl"), kMaxSupportImageBytes)
                              : std::nullopt;
        // rfind with position 0 is a starts-with test. Any image type passes, whereas avatars are
        // held to four named formats.
        if (!decoded || decoded->media_type.rfind("image/", 0) != 0) {
            throw Refusal{Status::bad_request, "The attached image could not be read."};
        }
        // The prefix decides who can read the file: serve_file looks up only keys that begin with
        // "avatars/", so this one has no public address.
        image_key = "support/" + crypto::random_uuid();
        service.database.query(
            "INSERT INTO stored_files (key, owner_id, content_type, bytes, created_at) VALUES (:k, "
            ":uid, :t, :b, :now)",
            {{"k", image_key},
             {"uid", caller.user_id},
             {"t", decoded->media_type},
             {"b", json::binary_t(
                       std::vector<std::uint8_t>(decoded->bytes.begin(), decoded->bytes.end()))},
             {"now", now_iso()}});
    }
    const std::string id = crypto::random_uuid();
    // The image is stored first, so the key written here already names an existing file. The
    // collected fields go into one column as JSON text.
    service.database.query(
        "INSERT INTO support_requests (id, user_id, kind, fields, image_key, created_at) VALUES "
        "(:id, :uid, :k, :f, :i, :now)",
        {{"id", id},
         {"uid", caller.user_id},
         {"k", kind},
         {"f", fields.dump()},
         {"i", image_key},
         {"now", now_iso()}});
    return {{"ok", true}, {"id", id}};
}

// --- live sessions ---------------------------------------------------------------------------

json session_record(Service& service, const json& session, const Caller& caller) {
    // The shape shared by the createOrGet and join answers. isHost is worked out for the user who
    // asks, so the same session gives true to its host and false to a guest. The token is part of
    // the answer and is all that join asks for, so a caller must have passed the checks of those
    // actions first.
    return {{"sessionId", session["id"]},
            {"sketchId", session["sketch_id"]},
            {"token", session["token"]},
            {"url",
             service.settings.public_url + "/sketch/live/" + session["token"].get<std::string>()},
            {"isHost", session["host_user_id"] == caller.user_id},
            {"hostUserId", session["host_user_id"]},
            {"status", session["status"]}};
}

// Called with "id" or "token". Only the first match is returned, so the column has to be one that
// identifies a single session.
std::optional<json> session_by(Service& service, const char* column, const std::string& value) {
    RestQuery query;
    query.filters.push_back(equals(column, value));
    auto rows =
        select_rows(service, table("sketch_live_sessions"), service_caller(), query, false).rows;
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool is_participant(Service& service, const std::string& session_id, const std::string& user_id) {
    return one(service,
               "SELECT 1 AS ok FROM sketch_live_participants WHERE session_id = :s AND user_id = "
               ":u",
               {{"s", session_id}, {"u", user_id}})
        .has_value();
}

// Joining again adds no second row, so someone who reopens the link is listed once under
// participants.
void add_participant(Service& service, const std::string& session_id, const std::string& user_id) {
    if (is_participant(service, session_id, user_id)) return;
    insert_rows(service, table("sketch_live_participants"), service_caller(),
                {{{"session_id", session_id}, {"user_id", user_id}}});
}

// A participant the host removed stays out of the session, whatever link or invite they hold,
// until the host invites them again. The removal is an invite row of its own status, so the
// removed user (its recipient) can see why.
constexpr std::string_view kRemoved = "removed";

// The status is part of the match, so ordinary invites of the same user to the same session are
// neither counted as a removal nor deleted with one.
std::vector<Filter> removal_of(const std::string& session_id, const std::string& user_id) {
    return {equals("session_id", session_id), equals("recipient_id", user_id),
            equals("status", std::string(kRemoved))};
}

bool was_removed(Service& service, const std::string& session_id, const std::string& user_id) {
    RestQuery query;
    query.filters = removal_of(session_id, user_id);
    return !select_rows(service, table("sketch_live_invites"), service_caller(), query, false)
                .rows.empty();
}

// Only for tables that have both a user_id and an updated_at column.
std::vector<json> own_rows(Service& service, const char* table_name, const std::string& user_id) {
    RestQuery query;
    query.filters.push_back(equals("user_id", user_id));
    query.order.push_back({"updated_at", true, std::nullopt});
    return select_rows(service, table(table_name), service_caller(), query, false).rows;
}

// Turns column names into the names the client reads. The row is const, and operator[] on a const
// object must not be asked for a missing key, so the row has to come from a read that returns all
// of these columns.
json user_brush(const json& row) {
    return {{"id", row["id"]},
            {"name", row["name"]},
            {"description", row["description"]},
            {"settings", row["settings"]},
            {"previewDataUrl", row["preview_data_url"]},
            {"imageTextureDataUrl", row["image_texture_data_url"]},
            {"communityBrushId", row["community_brush_id"]},
            {"sourceCommunityBrushId", row["source_community_brush_id"]},
            {"authorDisplayName", row["author_display_name"]}};
}

json user_font(const json& row) {
    return {{"id", row["id"]},
            {"name", row["name"]},
            {"description", row["description"]},
            {"fontStyle", row["font_style"]},
            {"fileUrl", row["file_url"]},
            {"fileKey", row["file_key"]},
            {"fileName", row["file_name"]},
            {"communityFontId", row["community_font_id"]},
            {"sourceCommunityFontId", row["source_community_font_id"]},
            {"authorDisplayName", row["author_display_name"]}};
}

json join_answer(Service& service, const json& session, const Caller& caller) {
    const auto sketch =
        one(service, "SELECT * FROM sketches WHERE id = :id", {{"id", session["sketch_id"]}});
    // The session row can be found while its sketch is not, so this is checked before any of the
    // sketch's columns are read.
    if (!sketch) throw Refusal{Status::not_found, "This live sketch no longer exists."};
    json answer = session_record(service, session, caller);
    answer["sketch"] = {{"id", (*sketch)["id"]},
                        {"width", (*sketch)["width"]},
                        {"height", (*sketch)["height"]},
                        {"title", (*sketch)["title"]},
                        {"canvasData", (*sketch)["canvas_data"]},
                        {"canvasKey", (*sketch)["canvas_ut_key"]},
                        {"sizeBytes", (*sketch)["size_bytes"]}};
    // Brushes and fonts are read for the host, not for the user who joins, so a guest receives the
    // host's set together with the canvas.
    const std::string host = session["host_user_id"];
    answer["hostBrushes"] = json::array();
    for (const json& row : own_rows(service, "user_brushes", host))
        answer["hostBrushes"].push_back(user_brush(row));
    answer["hostFonts"] = json::array();
    for (const json& row : own_rows(service, "user_fonts", host))
        answer["hostFonts"].push_back(user_font(row));
    return answer;
}

// The entry check for actions on an existing session. The host passes without a participant row,
// so a host who has used leave can still end the session. An unknown session id gets the same
// refusal as a session the caller is not in, so the answer does not reveal which ids exist.
json session_of_member(Service& service, const json& body, const Caller& caller) {
    const auto session = session_by(service, "id", text_field(body, "sessionId"));
    if (!session || ((*session)["host_user_id"] != caller.user_id &&
                     !is_participant(service, (*session)["id"], caller.user_id))) {
        throw Refusal{Status::forbidden, "Not a participant."};
    }
    return *session;
}

// Membership is tested first, so an outsider is told "Not a participant." and only a participant
// learns that the action is for the host.
json session_of_host(Service& service, const json& body, const Caller& caller) {
    const json session = session_of_member(service, body, caller);
    if (session["host_user_id"] != caller.user_id)
        throw Refusal{Status::forbidden, "Only the host can do that."};
    return session;
}

// Takes any row that has its id as text. It is used for sessions, invites, shares and public links
// alike.
std::vector<Filter> by_id(const json& row) {
    return {equals("id", row["id"].get<std::string>())};
}

json live_session(Service& service, const Caller& caller, const json& body) {
    const std::string action = text_field(body, "action");
    const Table& sessions = table("sketch_live_sessions");
    if (action == "createOrGet") {
        const std::string sketch_id = text_field(body, "sketchId");
        // Only the owner of a sketch can open a session on it. A sketch of someone else and one
        // that does not exist get the same answer.
        if (!one(service, "SELECT 1 AS ok FROM sketches WHERE id = :id AND user_id = :uid",
                 {{"id", sketch_id}, {"uid", caller.user_id}})) {
            throw Refusal{Status::not_found, "Sketch not found."};
        }
        // While a session on the sketch is active, asking again returns that one with the same
        // token, so links already handed out stay valid. Once it has ended this finds nothing and
        // a new session with a new token is made.
        const auto existing =
            one(service,
                "SELECT id FROM sketch_live_sessions WHERE sketch_id = :s AND status = 'active' "
                "ORDER BY created_at DESC LIMIT 1",
                {{"s", sketch_id}});
        if (existing)
            return session_record(service, *session_by(service, "id", (*existing)["id"]), caller);
        const std::string now = now_iso();
        // The returned row is needed, not just the success: session_record reads its id and
        // status, and neither is given here.
        const json created = insert_rows(service, sessions, service_caller(),
                                         {{{"sketch_id", sketch_id},
                                           {"host_user_id", caller.user_id},
                                           {"token", crypto::random_hex(16)},
                                           {"last_active_at", now}}})
                                 .front();
        // Without this row the host would be missing from the participants list, which is read
        // from this table alone.
        add_participant(service, created["id"], caller.user_id);
        return session_record(service, created, caller);
    }
    if (action == "join") {
        // Tolerates how a token gets typed or pasted: " AB12 " is looked up as "ab12".
        const std::string token = lower_ascii(trimmed(text_field(body, "token")));
        // An empty token is turned away without a lookup and gets the same answer as an unknown
        // one.
        const auto session = token.empty() ? std::nullopt : session_by(service, "token", token);
        if (!session || (*session)["status"] != "active") {
            throw Refusal{Status::not_found,
                          "This live session has ended or the link is not valid."};
        }
        // Has to come before add_participant. In the other order a removed user would get a
        // participant row back, and session_of_member would let them in even though the join
        // itself was refused.
        if (was_removed(service, (*session)["id"], caller.user_id)) {
            throw Refusal{Status::forbidden, "You were removed from this live session."};
        }
        add_participant(service, (*session)["id"], caller.user_id);
        return join_answer(service, *session, caller);
    }
    if (action == "leave") {
        // Leaving does not end the session, not even for the host: only the caller's participant
        // row goes.
        const json session = session_of_member(service, body, caller);
        delete_rows(service, table("sketch_live_participants"), service_caller(),
                    {equals("session_id", session["id"]), equals("user_id", caller.user_id)});
        return {{"ok", true}};
    }
    if (action == "end") {
        const json session = session_of_host(service, body, caller);
        // Ending an ended session answers ok but writes nothing, so ended_at keeps the time of the
        // first call.
        if (session["status"] != "ended") {
            update_rows(service, sessions, service_caller(), by_id(session),
                        {{"status", "ended"}, {"ended_at", now_iso()}, {"updated_at", now_iso()}});
        }
        return {{"ok", true}};
    }
    if (action == "touch") {
        const json session = session_of_member(service, body, caller);
        update_rows(service, sessions, service_caller(), by_id(session),
                    {{"last_active_at", now_iso()}});
        return {{"ok", true}};
    }
    if (action == "participants") {
        const json session = session_of_member(service, body, caller);
        json participants = json::array();
        // Sorted by when each one joined. The name and the avatar are looked up separately for
        // each participant, so ten participants take twenty or more further queries.
        for (const json& row :
             service.database.query("SELECT user_id FROM sketch_live_participants WHERE session_id "
                                    "= :s ORDER BY created_at",
                                    {{"s", session["id"]}})) {
            const std::string uid = row["user_id"];
            participants.push_back({{"userId", uid},
                                    {"displayName", display_name(service, uid)},
                                    {"avatarUrl", avatar_of(service, uid)}});
        }
        return {{"participants", participants}};
    }
    if (action == "kick") {
        const json session = session_of_host(service, body, caller);
        const std::string kicked = text_field(body, "participantUserId");
        // A removal row for the host would make join refuse them in their own session.
        if (kicked == caller.user_id)
            throw Refusal{Status::bad_request, "The host cannot remove themselves."};
        const auto removed =
            delete_rows(service, table("sketch_live_participants"), service_caller(),
                        {equals("session_id", session["id"]), equals("user_id", kicked)});
        // delete_rows returns the rows it deleted. An empty result means the user was not a
        // participant, and then no removal is recorded, so kicking an unknown id or someone who
        // already left changes nothing. The was_removed test avoids a second removal row for the
        // same user.
        if (!removed.empty() && !was_removed(service, session["id"], kicked)) {
            insert_rows(service, table("sketch_live_invites"), service_caller(),
                        {{{"session_id", session["id"]},
                          {"sender_id", caller.user_id},
                          {"recipient_id", kicked},
                          {"status", std::string(kRemoved)}}});
        }
        return {{"ok", true}};
    }
    if (action == "invite") {
        // Any member may invite, not only the host.
        const json session = session_of_member(service, body, caller);
        if (session["status"] != "active")
            throw Refusal{Status::bad_request, "This live session has ended."};
        // Looked up after the session checks, so a request for an ended or foreign session does
        // not use up the caller's lookup allowance.
        const auto recipient = recipient_by_email(service, caller, body);
        if (!recipient)
            throw Refusal{Status::not_found, "No Quillmoth account uses that e-mail address."};
        if ((*recipient)["id"] == caller.user_id)
            throw Refusal{Status::bad_request, "You can't invite yourself."};
        // An invite from the host clears an earlier removal, so that was_removed no longer stops
        // the next join. An invite from another participant is stored as well but leaves the
        // removal row in place.
        if (session["host_user_id"] == caller.user_id) {
            delete_rows(service, table("sketch_live_invites"), service_caller(),
                        removal_of(session["id"], (*recipient)["id"]));
        }
        insert_rows(service, table("sketch_live_invites"), service_caller(),
                    {{{"session_id", session["id"]},
                      {"sender_id", caller.user_id},
                      {"recipient_id", (*recipient)["id"]}}});
        return {{"ok", true}, {"recipientId", (*recipient)["id"]}};
    }
    throw Refusal{Status::bad_request, "Unknown action."};
}

// --- inbox -----------------------------------------------------------------------------------

json inbox(Service& service, const Caller& caller, const json& body) {
    const std::string action = text_field(body, "action");
    if (action == "list") {
        json requests = json::array();
        // The joins drop invites whose session or sketch is gone, and the condition on s.status
        // hides those of ended sessions. Removal rows share this table but carry their own status,
        // so they do not show up as pending.
        for (const json& row :
             service.database.query("SELECT i.id, i.sender_id, s.token, k.title, k.thumbnail FROM "
                                    "sketch_live_invites i "
                                    "JOIN sketch_live_sessions s ON s.id = i.session_id JOIN "
                                    "sketches k ON k.id = s.sketch_id "
                                    "WHERE i.recipient_id = :uid AND i.status = 'pending' AND "
                                    "s.status = 'active' ORDER BY i.created_at",
                                    {{"uid", caller.user_id}})) {
            requests.push_back(
                {{"id", row["id"]},
                 {"kind", "live"},
                 {"sketchTitle", row["title"]},
                 {"sketchThumbnail", row["thumbnail"].is_string() ? row["thumbnail"] : json("")},
                 {"senderLabel", display_name(service, row["sender_id"])},
                 {"sessionToken", row["token"]}});
        }
        // Shares follow the live invites, each group sorted by its creation time. Both kinds have
        // the same fields, so the client can treat the list uniformly; a share has no session and
        // gives an empty token. The answer is a plain array, unlike the objects of the other
        // actions.
        for (const json& row :
             service.database.query("SELECT h.id, h.sender_id, k.title, k.thumbnail FROM "
                                    "sketch_shares h JOIN sketches k ON "
                                    "k.id = h.sketch_id WHERE h.recipient_id = :uid AND h.status = "
                                    "'pending' ORDER BY h.created_at",
                                    {{"uid", caller.user_id}})) {
            requests.push_back(
                {{"id", row["id"]},
                 {"kind", "share"},
                 {"sketchTitle", row["title"]},
                 {"sketchThumbnail", row["thumbnail"].is_string() ? row["thumbnail"] : json("")},
                 {"senderLabel", display_name(service, row["sender_id"])},
                 {"sessionToken", ""}});
        }
        return requests;
    }
    // Only the JSON value true accepts. A missing field, the text "true" or the number 1 all count
    // as declining.
    const bool accept = body.value("accept", json(false)) == true;
    if (action == "respondLive") {
        const auto invite =
            one(service,
                "SELECT i.id, i.session_id, s.token, s.status FROM sketch_live_invites i JOIN "
                "sketch_live_sessions s ON s.id = i.session_id WHERE i.id = :id AND i.recipient_id "
                "= :uid",
                {{"id", text_field(body, "inviteId")}, {"uid", caller.user_id}});
        if (!invite) throw Refusal{Status::not_found, "Invite not found."};
        update_rows(service, table("sketch_live_invites"), service_caller(), by_id(*invite),
                    {{"status", accept ? "accepted" : "declined"}, {"updated_at", now_iso()}});
        if (!accept) return {{"ok", true}};
        // This status is the session's, not the invite's: the query above selects s.status.
        if ((*invite)["status"] != "active")
            throw Refusal{Status::bad_request, "This live session has ended."};
        // Accepting does not add the user to the session. The token is returned so that the client
        // can go on to the join action, which does its own checks.
        return {{"ok", true}, {"token", (*invite)["token"]}};
    }
    if (action == "respondShare") {
        // The condition on 'pending' lets a share be answered once. A repeated accept finds
        // nothing and so makes no second copy.
        const auto share = one(service,
                               "SELECT * FROM sketch_shares WHERE id = :id AND recipient_id = :uid "
                               "AND status = 'pending'",
                               {{"id", text_field(body, "shareId")}, {"uid", caller.user_id}});
        if (!share) throw Refusal{Status::not_found, "Share not found."};
        std::string copy_id;
        if (accept) {
            // Accepting puts a copy of the sketch into the recipient's own library.
            RestQuery query;
            // The recipient does not own this sketch. What entitles them to it is the share row
            // found above, which names them as its recipient.
            query.filters.push_back(equals("id", (*share)["sketch_id"]));
            const auto rows =
                select_rows(service, table("sketches"), service_caller(), query, false).rows;
            if (rows.empty()) throw Refusal{Status::not_found, "This sketch no longer exists."};
            json copy = rows.front();
            // The copy must not keep the id of the original, which is still in the table. The
            // times are dropped as well, so the copy does not claim the original's.
            for (const char* key : {"id", "created_at", "updated_at"}) copy.erase(key);
            copy["user_id"] = caller.user_id;
            copy_id =
                insert_rows(service, table("sketches"), service_caller(), {copy}).front()["id"];
        }
        // Comes after the copy, so when the sketch is gone or the insert fails the share stays
        // pending and can be answered again.
        update_rows(service, table("sketch_shares"), service_caller(), by_id(*share),
                    {{"status", accept ? "accepted" : "declined"}, {"updated_at", now_iso()}});
        return accept ? json{{"ok", true}, {"sketchId", copy_id}} : json{{"ok", true}};
    }
    if (action == "share") {
        // Sharing as the web application does: the owner names the recipient by e-mail address.
        const std::string sketch_id = text_field(body, "sketchId");
        // Checked before the recipient lookup, so a sketch the caller does not own costs none of
        // the lookup allowance.
        if (!one(service, "SELECT 1 AS ok FROM sketches WHERE id = :id AND user_id = :uid",
                 {{"id", sketch_id}, {"uid", caller.user_id}})) {
            throw Refusal{Status::not_found, "Sketch not found."};
        }
        const auto recipient = recipient_by_email(service, caller, body);
        if (!recipient)
            throw Refusal{Status::not_found, "No Quillmoth account uses that e-mail address."};
        if ((*recipient)["id"] == caller.user_id)
            throw Refusal{Status::bad_request, "You can't share with yourself."};
        // Nothing is copied yet. The copy is made on accepting, so the recipient gets the sketch
        // as it is then, not as it was when shared.
        const json share = insert_rows(service, table("sketch_shares"), service_caller(),
                                       {{{"sketch_id", sketch_id},
                                         {"sender_id", caller.user_id},
                                         {"recipient_id", (*recipient)["id"]}}})
                               .front();
        return {{"ok", true}, {"shareId", share["id"]}, {"recipientId", (*recipient)["id"]}};
    }
    throw Refusal{Status::bad_request, "Unknown action."};
}

// --- share-still -----------------------------------------------------------------------------

// The internal account that owns published stills, found by its address whatever the number of
// accounts, and made when missing.
std::string still_owner(Service& service) {
    const std::string email = service.settings.service_account_email;
    if (const auto row =
            one(service, "SELECT id FROM auth_users WHERE email = :e", {{"e", email}})) {
        return (*row)["id"];
    }
    return create_account(
        service,
        {email, crypto::random_hex(24), "email", true, {{"system", "local-share-stills"}}});
}

// Publishes a picture under a public address. The picture becomes a sketches row that belongs to
// the internal account, and the real user is recorded in the link row, so that is where ownership
// is checked. The local key ties calls together: publishing the same key again updates the same
// sketch and link.
json share_still(Service& service, const Caller& caller, const json& body) {
    const std::string local_key = text_field(body, "localKey");
    const std::string snapshot = text_field(body, "snapshot");
    if (local_key.rfind("local-", 0) != 0 || local_key.size() > 200 ||
        !parse_image_data_url(snapshot, kMaxStillBytes, {kJpeg, kPng})) {
        throw Refusal{Status::bad_request, "Invalid still"};
    }
    // Accepts whole numbers from 1 to kMaxCanvasSide; 800.0 is a float in JSON and is refused. A
    // number too large for a signed 64-bit integer turns negative in the conversion and fails the
    // lower bound: 18446744073709551615 becomes -1.
    const auto integer = [&](const char* name) {
        const json value = body.value(name, json());
        if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
            value.get<std::int64_t>() > kMaxCanvasSide) {
            throw Refusal{Status::bad_request, "Invalid still"};
        }
        return value.get<std::int64_t>();
    };
    const std::string title_text = trimmed(text_field(body, "title"));
    const std::string owner = still_owner(service);
    // The key "local-7" becomes "local-still:local-7". It is stored in canvas_ut_key, and the
    // search for an earlier still below relies on finding exactly this text there.
    const std::string still_key = "local-still:" + local_key;
    // The same values serve the insert and the update. A bad width or height throws while this is
    // built, so neither the sketch nor the link has been written by then.
    const json row = {{"title", title_text.empty() ? "Untitled sketch" : title_text},
                      {"width", integer("width")},
                      {"height", integer("height")},
                      {"canvas_data", snapshot},
                      {"canvas_url", nullptr},
                      {"canvas_ut_key", still_key},
                      {"size_bytes", 0},
                      {"thumbnail", text_field(body, "thumbnail")},
                      {"user_id", owner},
                      {"updated_at", now_iso()}};
    const auto existing =
        one(service, "SELECT id FROM sketches WHERE canvas_ut_key = :k", {{"k", still_key}});
    const Table& sketches = table("sketches");
    const Table& links = table("sketch_public_links");
    std::string sketch_id;
    // Empty means no link row exists yet. That decides below between a new and a kept token, and
    // between inserting and updating the link.
    std::optional<json> link;
    if (existing) {
        sketch_id = (*existing)["id"];
        link = one(service, "SELECT * FROM sketch_public_links WHERE sketch_id = :s",
                   {{"s", sketch_id}});
        // Another user's still of the same local key is not touched.
        if (link && (*link)["user_id"] != caller.user_id)
            throw Refusal{Status::forbidden, "Invalid still"};
        // Must stay behind the ownership test above, or publishing under someone else's local key
        // would replace their picture.
        update_rows(service, sketches, service_caller(), {equals("id", sketch_id)}, row);
    } else {
        sketch_id = insert_rows(service, sketches, service_caller(), {row}).front()["id"];
    }
    const bool rotate = body.value("rotateToken", json(false)) == true;
    // An existing link keeps its token unless rotation is asked for, so an address already passed
    // on goes on working. With rotateToken the new token replaces the old one in the same row, and
    // the old address no longer matches it. A first publication gets a new token either way.
    std::string token =
        link && !rotate ? (*link)["token"].get<std::string>() : crypto::random_hex(16);
    std::int64_t views = 0;
    if (link) {
        // The count reported is never below zero. It is only read here and not written back, so it
        // carries on across a new token.
        views = std::max<std::int64_t>(0, (*link)["view_count"].get<std::int64_t>());
        // Publishing again also sets enabled, so a link that had been switched off works again.
        update_rows(service, links, service_caller(), by_id(*link),
                    {{"enabled", true},
                     {"token", token},
                     {"updated_at", now_iso()},
                     {"user_id", caller.user_id}});
    } else {
        insert_rows(service, links, service_caller(),
                    {{{"enabled", true},
                      {"sketch_id", sketch_id},
                      {"token", token},
                      {"user_id", caller.user_id}}});
    }
    return {{"enabled", true},
            {"token", token},
            {"url", service.settings.public_url + "/view/" + token},
            {"viewCount", views}};
}

HttpResponse serve_file(const HttpRequest& request, Service& service) {
    // The prefix is cut off without a test, so the path has to begin with kFilesPrefix;
    // answer_web_api checks that before calling.
    const std::string key(path_of(request).substr(kFilesPrefix.size()));
    // Only avatars are public; support images stay private.
    const auto row =
        key.rfind("avatars/", 0) == 0
            ? one(service, "SELECT content_type, bytes FROM stored_files WHERE key = :k",
                  {{"k", key}})
            : std::nullopt;
    // A key outside "avatars/" gets the same answer as one that does not exist.
    if (!row) return json_response(request, Status::not_found, {{"error", "Not found"}});
    HttpResponse response{Status::ok, request.version()};
    response.set(http::field::content_type, (*row)["content_type"].get<std::string>());
    mark_user_content(response);
    response.set(http::field::cache_control, "public, max-age=3600");
    // The query hands the bytes back as a string, although they were written as a JSON binary
    // value.
    response.body() = (*row)["bytes"].get<std::string>();
    return response;
}

}  // namespace

// An empty result means the caller was not refused and the request may go on; otherwise the result
// is the finished 401 answer.
std::optional<HttpResponse> refuse_web_api_caller(const HttpRequest& request,
                                                  const Service& service) {
    if (std::holds_alternative<CallerRefused>(identify_bearer(request, service))) {
        return json_response(request, Status::unauthorized, {{"error", "Not signed in"}});
    }
    return std::nullopt;
}

// An empty result means the path belongs to neither prefix and the request is still unanswered.
// Once a path falls under kWebApiPrefix there is always an answer here, even for an unknown
// endpoint, unless an exception of another type passes through.
std::optional<HttpResponse> answer_web_api(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    // Comes before the sign-in check, so a page can load an avatar without a bearer token.
    if (path.rfind(kFilesPrefix, 0) == 0 &&
        (request.method() == http::verb::get || request.method() == http::verb::head)) {
        return serve_file(request, service);
    }
    if (path.rfind(kWebApiPrefix, 0) != 0) return std::nullopt;
    const std::string_view endpoint = path.substr(kWebApiPrefix.size());
    // The method is tested before the sign-in, so a GET gets 405 whether or not it carries a
    // token.
    if (request.method() != http::verb::post) {
        return json_response(request, Status::method_not_allowed,
                             {{"error", "Method not allowed"}});
    }
    if (auto refused = refuse_web_api_caller(request, service)) return refused;
    const auto caller = identify_bearer(request, service);
    // A body that does not parse becomes null and is refused below together with arrays, numbers
    // and plain text. The handlers rely on an object: value(), which they call on the body, throws
    // on anything else.
    const json body = brush::readJson(request.body()).value_or(json());
    if (!body.is_object())
        return json_response(request, Status::bad_request, {{"error", "Invalid request body."}});
    // std::get throws when the variant holds something else, so this depends on the refusal check
    // above having returned for CallerRefused.
    const Caller& who = std::get<Caller>(caller);
    // The one place where a handler's failure becomes an answer. Both exception types carry the
    // status to send, so a handler can stop at any depth of its helpers without passing an error
    // back by hand.
    try {
        if (endpoint == "account")
            return json_response(request, Status::ok, account(service, who, body));
        if (endpoint == "support")
            return json_response(request, Status::ok, support(service, who, body));
        if (endpoint == "inbox")
            return json_response(request, Status::ok, inbox(service, who, body));
        if (endpoint == "live-session")
            return json_response(request, Status::ok, live_session(service, who, body));
        if (endpoint == "share-still")
            return json_response(request, Status::ok, share_still(service, who, body));
        // Reached only by a signed-in caller with a valid body. The names are compared whole, so
        // "account/" ends here too.
        return json_response(request, Status::not_found, {{"error", "Not found"}});
    } catch (const Refusal& refusal) {
        return json_response(request, refusal.status, {{"error", refusal.error}});
    } catch (const StoreError& error) {
        return json_response(request, error.status, {{"error", error.what()}});
    }
}

}  // namespace quillmoth::backend
