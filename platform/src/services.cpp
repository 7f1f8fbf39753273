#include "services.hpp"

#include "json_util.hpp"

namespace velmora {

Principal require_user(Services& services, const Request& request) {
    if (request.authorization.empty()) throw detail_error(401, "Authentication credentials were not provided.");
    auto token = bearer_token(request.authorization);
    auto principal = services.tokens.authenticate(token);
    if (!principal) throw detail_error(401, "Given token not valid for any token type");
    services.tokens.touch_session(principal->session_id, request.remote_address);
    return *principal;
}

}  // namespace velmora
