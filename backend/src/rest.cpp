/*
 * Serves table reads and writes over HTTP in the manner of PostgREST, turning requests into store
 * calls and rows into JSON. answer_rest settles the path prefix, the caller, the table and the
 * query, in that order, and only then lets handle choose by method. Failures below that point are
 * thrown as StoreError and become a response in the one catch of answer_rest, so helpers that
 * throw must run inside its try. The Prefer and Accept headers decide whether a write returns rows
 * and whether the answer is a single object or an array.
 */
#include "quillmoth/backend/rest.hpp"

#include "quillmoth/backend/caller.hpp"
#include "quillmoth/backend/prefer.hpp"
#include "quillmoth/backend/table_store.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend {
namespace http = boost::beast::http;
using nlohmann::json;
namespace {

// The limit is inclusive: 1000 rows pass, and 1001 are refused with 413 before anything is
// inserted.
constexpr std::size_t kMaxRowsPerInsert = 1000;

// A substring match, so the type is also found among other media types or in front of parameters.
bool wants_object(const HttpRequest& request) {
    return header(request, "accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

// Empty details and hint are sent as null, so an error body has the same four keys every time.
HttpResponse error_response(const HttpRequest& request, Status status, const std::string& code,
                            const std::string& message, const std::string& details = {},
                            const std::string& hint = {}) {
    return json_response(request, status,
                         {{"code", code},
                          {"message", message},
                          {"details", details.empty() ? json(nullptr) : json(details)},
                          {"hint", hint.empty() ? json(nullptr) : json(hint)}});
}

// An empty select means the whole row. Otherwise each selected column must exist in the row,
// because reading a missing key from a const json is undefined.
json project(const json& row, const std::vector<std::string>& select) {
    if (select.empty()) return row;
    json out = json::object();
    for (const std::string& column : select) out[column] = row[column];
    return out;
}

StoreError not_one_row(std::size_t count) {
    return {Status::not_acceptable, "PGRST116",
            "JSON object requested, multiple (or no) rows returned",
            "The result contains " + std::to_string(count) + " rows"};
}

// When the client asks for an object, there must be exactly 1 row, and both 0 and 2 rows throw. In
// the array form an empty result is simply an empty array.
HttpResponse rows_response(const HttpRequest& request, Status status, const std::vector<json>& rows,
                           const std::vector<std::string>& select) {
    if (wants_object(request)) {
        if (rows.size() != 1) throw not_one_row(rows.size());
        return json_response(request, status, project(rows.front(), select));
    }
    json body = json::array();
    for (const json& row : rows) body.push_back(project(row, select));
    return json_response(request, status, body);
}

std::string content_range(std::int64_t offset, std::size_t count,
                          std::optional<std::int64_t> total) {
    const std::string of = total ? std::to_string(*total) : "*";
    if (count == 0) return "*/" + of;
    return std::to_string(offset) + "-" +
           std::to_string(offset + static_cast<std::int64_t>(count) - 1) + "/" + of;
}

HttpResponse handle_select(const HttpRequest& request, Service& service, const Table& table,
                           const Caller& caller, const RestQuery& query, const Prefer& prefer) {
    const SelectResult result = select_rows(service, table, caller, query, prefer.counts());
    HttpResponse response = rows_response(request, Status::ok, result.rows, query.select);
    response.set(http::field::content_range,
                 content_range(query.offset.value_or(0), result.rows.size(), result.total));
    return response;
}

// A write with a single-row answer checks the count before its transaction commits.
BeforeCommit single_row_check(const HttpRequest& request, const Prefer& prefer) {
    // Without this check, rows_response would throw only after the write was stored, and the
    // client would get an error for a change that had happened. The empty function means that no
    // check is needed.
    if (!prefer.representation() || !wants_object(request)) return {};
    return [](const std::vector<json>& rows) {
        if (rows.size() != 1) throw not_one_row(rows.size());
    };
}

HttpResponse written(const HttpRequest& request, Status with_body, const std::vector<json>& rows,
                     const RestQuery& query, const Prefer& prefer) {
    if (!prefer.representation()) {
        HttpResponse response{with_body == Status::created ? Status::created : Status::no_content,
                              request.version()};
        response.set(http::field::content_range, content_range(0, rows.size(), std::nullopt));
        return response;
    }
    HttpResponse response = rows_response(request, with_body, rows, query.select);
    response.set(http::field::content_range, content_range(0, rows.size(), std::nullopt));
    return response;
}

json parse_body(const HttpRequest& request) {
    auto body = brush::readJson(request.body());
    if (!body) throw StoreError(Status::bad_request, "PGRST102", "Empty or invalid json");
    return std::move(*body);
}

HttpResponse handle(const HttpRequest& request, Service& service, const Table& table,
                    const Caller& caller, const RestQuery& query) {
    const Prefer prefer = parse_prefer(header(request, "prefer"));
    switch (request.method()) {
        case http::verb::get:
        case http::verb::head:
            return handle_select(request, service, table, caller, query, prefer);
        case http::verb::post: {
            const json body = parse_body(request);
            std::vector<json> rows;
            if (body.is_array()) {
                if (body.size() > kMaxRowsPerInsert)
                    throw StoreError(Status::payload_too_large, "PGRST413",
                                     "Too many rows in one insert");
                rows.assign(body.begin(), body.end());
            } else {
                rows.push_back(body);
            }
            // Checked before the insert, so that an unknown column is refused while nothing has
            // been written; project relies on the column being there.
            for (const std::string& column : query.select) {
                if (!table.column(column))
                    throw StoreError(Status::bad_request, "42703",
                                     "column " + table.name + "." + column + " does not exist");
            }
            const auto inserted =
                insert_rows(service, table, caller, rows, single_row_check(request, prefer));
            return written(request, Status::created, inserted, query, prefer);
        }
        case http::verb::patch:
        case http::verb::delete_: {
            // Like the hosted service, a write without a filter is refused rather than touching
            // every row.
            const bool update = request.method() == http::verb::patch;
            if (query.filters.empty()) {
                throw StoreError(
                    Status::bad_request, "21000",
                    std::string(update ? "UPDATE" : "DELETE") + " requires a WHERE clause");
            }
            // parse_body is evaluated only in the update branch, so a DELETE needs no body.
            const auto rows =
                update ? update_rows(service, table, caller, query.filters, parse_body(request),
                                     single_row_check(request, prefer))
                       : delete_rows(service, table, caller, query.filters,
                                     single_row_check(request, prefer));
            return written(request, Status::ok, rows, query, prefer);
        }
        default:
            return error_response(request, Status::method_not_allowed, "PGRST117",
                                  "Unsupported HTTP method");
    }
}

// Every refusal becomes a 401 and is told apart by its code: PGRST000 for a missing API key,
// PGRST303 for an expired token and PGRST301 for other reasons.
std::variant<Caller, HttpResponse> rest_caller(const HttpRequest& request, const Service& service) {
    auto caller = identify_caller(request, service);
    if (const auto* refused = std::get_if<CallerRefused>(&caller)) {
        if (refused->code == "no_api_key") {
            return error_response(request, Status::unauthorized, "PGRST000", refused->message, {},
                                  "No `apikey` request header or url param was found.");
        }
        return error_response(request, Status::unauthorized,
                              refused->code == "jwt_expired" ? "PGRST303" : "PGRST301",
                              refused->message);
    }
    return std::get<Caller>(caller);
}

}  // namespace

// Runs the caller check of answer_rest on its own and drops the Caller; an empty result means the
// caller was accepted.
std::optional<HttpResponse> refuse_rest_caller(const HttpRequest& request, const Service& service) {
    auto caller = rest_caller(request, service);
    if (auto* refused = std::get_if<HttpResponse>(&caller)) return std::move(*refused);
    return std::nullopt;
}

std::optional<HttpResponse> answer_rest(const HttpRequest& request, Service& service) {
    const std::string_view path = path_of(request);
    // An empty result tells that the path is not under the REST prefix and that no answer was
    // made.
    if (path.rfind(kRestPrefix, 0) != 0) return std::nullopt;
    // The caller is settled before the table lookup, so a refused one gets a 401 whether or not
    // the table exists.
    auto caller = rest_caller(request, service);
    if (auto* refused = std::get_if<HttpResponse>(&caller)) return std::move(*refused);
    const std::string table_name(path.substr(kRestPrefix.size()));
    const Table* table = find_rest_table(table_name);
    if (!table) {
        return error_response(
            request, Status::not_found, "PGRST205",
            "Could not find the table 'public." + table_name + "' in the schema cache");
    }
    auto query = parse_rest_query(query_of(request));
    if (const auto* bad = std::get_if<RestQueryError>(&query)) {
        return error_response(request, Status::bad_request, "PGRST100", bad->message, bad->details);
    }
    try {
        return handle(request, service, *table, std::get<Caller>(caller),
                      std::get<RestQuery>(query));
    } catch (const StoreError& error) {
        return error_response(request, error.status, error.code, error.what(), error.details,
                              error.hint);
    }
}

}  // namespace quillmoth::backend
