// "/utils/v1/": the health check that clients probe hosts with.
#include "families.hpp"
#include "json_util.hpp"

namespace velmora {

void register_utils_routes(Routes& routes) {
    routes.api.add("GET", general_path("/utils/v1/health-check/"),
                   [](Request&) { return json_response(200, json{{"status", "ok"}}); });
}

}  // namespace velmora
