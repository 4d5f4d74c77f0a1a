#include "quillmoth/backend/access_rules.hpp"

#include <map>
#include <stdexcept>

namespace quillmoth::backend {
namespace {

// Every table's access rules, in one place.
const std::string kNobody = "0";
const std::string kSignedIn = ":uid IS NOT NULL";
const std::string kOwnRow = "r.user_id = :uid";
const std::string kOwnSketch =
    "EXISTS (SELECT 1 FROM sketches k WHERE k.id = r.sketch_id AND k.user_id = :uid)";
// A sketch's content is readable by its owner, by recipients of a share of it, and by the
// participants of an active live session on it.
const std::string kSketchReadable =
    "(r.user_id = :uid"
    " OR EXISTS (SELECT 1 FROM sketch_shares s WHERE s.sketch_id = r.id AND s.recipient_id = :uid"
    " AND s.status IN ('pending', 'accepted'))"
    " OR EXISTS (SELECT 1 FROM sketch_live_sessions ls JOIN sketch_live_participants p"
    " ON p.session_id = ls.id WHERE ls.sketch_id = r.id AND ls.status = 'active'"
    " AND p.user_id = :uid))";
const std::string kSessionMember =
    "(r.host_user_id = :uid OR EXISTS (SELECT 1 FROM sketch_live_participants p"
    " WHERE p.session_id = r.id AND p.user_id = :uid))";
const std::string kFellowParticipant =
    "EXISTS (SELECT 1 FROM sketch_live_sessions ls WHERE ls.id = r.session_id AND"
    " (ls.host_user_id = :uid OR EXISTS (SELECT 1 FROM sketch_live_participants q"
    " WHERE q.session_id = ls.id AND q.user_id = :uid)))";
const std::string kSenderOrRecipient = "(r.sender_id = :uid OR r.recipient_id = :uid)";

TableRules own_rows() {
    return {kOwnRow, kOwnRow, kOwnRow, kOwnRow, kOwnRow, {}};
}

TableRules community(const std::string& hearts, const std::string& downloads,
                     const std::string& key) {
    return {kSignedIn, kOwnRow,
            kOwnRow,   kOwnRow,
            kOwnRow,   {{"hearts_count", hearts, key}, {"downloads_count", downloads, key}}};
}

// Hearts and downloads are readable by everyone signed in (they are counted for every item) and
// written only as oneself.
TableRules as_oneself() {
    return {kSignedIn, kOwnRow, kNobody, kNobody, kOwnRow, {}};
}

std::map<std::string, TableRules, std::less<>> make_rules() {
    std::map<std::string, TableRules, std::less<>> rules;
    rules["users"] = {kSignedIn, "r.id = :uid", "r.id = :uid", "r.id = :uid", kNobody, {}};
    rules["sketches"] = {kSketchReadable, kOwnRow, kOwnRow, kOwnRow, kOwnRow, {}};
    rules["sketch_public_links"] = {kOwnSketch, kOwnSketch + " AND r.user_id = :uid",
                                    kOwnSketch, kOwnSketch + " AND r.user_id = :uid",
                                    kOwnSketch, {}};
    // Live sessions, participants and invites are written by the web API only.
    rules["sketch_live_sessions"] = {kSessionMember, kNobody, kNobody, kNobody, kNobody, {}};
    rules["sketch_live_participants"] = {
        kFellowParticipant, kNobody, kNobody, kNobody, kNobody, {}};
    rules["sketch_live_invites"] = {kSenderOrRecipient, kNobody, kNobody, kNobody, kNobody, {}};
    // A share is made by the sketch's owner for another user and answered through the web API;
    // the sender may withdraw it.
    rules["sketch_shares"] = {kSenderOrRecipient,
                              "r.sender_id = :uid AND r.recipient_id <> :uid AND r.status = "
                              "'pending' AND EXISTS (SELECT 1 FROM sketches k WHERE k.id = "
                              "r.sketch_id AND k.user_id = :uid)",
                              kNobody,
                              kNobody,
                              "r.sender_id = :uid",
                              {}};
    rules["user_brushes"] = own_rows();
    rules["user_fonts"] = own_rows();
    rules["community_brushes"] =
        community("community_brush_hearts", "community_brush_downloads", "brush_id");
    rules["community_fonts"] =
        community("community_font_hearts", "community_font_downloads", "font_id");
    rules["community_brush_hearts"] = as_oneself();
    rules["community_brush_downloads"] = as_oneself();
    rules["community_font_hearts"] = as_oneself();
    rules["community_font_downloads"] = as_oneself();
    return rules;
}

}  // namespace

bool written_by_service_only(std::string_view table, std::string_view column) {
    return table == "sketch_public_links" && column == "view_count";
}

const TableRules& rules_for(std::string_view table) {
    static const auto rules = make_rules();
    const auto found = rules.find(table);
    if (found == rules.end())
        throw std::logic_error("no access rules for table " + std::string(table));
    return found->second;
}

}  // namespace quillmoth::backend
