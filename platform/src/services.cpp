/*
 * Helpers that route handlers call before their own work: they authenticate the bearer and record
 * the session's use, build the origin that links in answers start with from the listener the
 * request came to, and turn path or query text into a numeric id or a 404.
 */
#include "services.hpp"

#include <algorithm>

#include "json_util.hpp"

namespace velmora {

Principal require_user(Services& services, const Request& request) {
    // A missing header and a token that does not authenticate give different 401 messages.
    if (request.authorization.empty()) throw detail_error(401, "Authentication credentials were not provided.");
    auto token = bearer_token(request.authorization);
    auto principal = services.tokens.authenticate(token);
    if (!principal) throw detail_error(401, "Given token not valid for any token type");
    // The session's use is recorded only after the token has authenticated.
    services.tokens.touch_session(principal->session_id, request.remote_address);
    return *principal;
}

std::string request_origin(const Request& request) {
    auto host = request.local_address.empty() ? std::string("127.0.0.1") : request.local_address;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(request.local_port);
}

std::int64_t path_id(const std::string& text, std::string_view what) {
    // Only plain digits pass, so signs, spaces and empty text give the 404. At most 18 digits
    // keeps stoll in range: 999999999999999999 is below 2^63−1.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw detail_error(404, what);
    return std::stoll(text);
}

}  // namespace velmora
