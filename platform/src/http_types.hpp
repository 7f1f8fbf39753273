#pragma once
// The request and response that route handlers see: plain data, no networking types.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

struct Request {
    std::string method;        // "GET", "POST", ...
    std::string path;          // decoded target without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> params;  // filled by the router from `{name}` segments
    std::string body;
    std::string authorization;
    std::string content_type;
    std::string origin;
    std::string access_control_request_method;
    std::string remote_address;
    std::string local_address;  // the listener address the request arrived on
};

struct Response {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

constexpr std::string_view kGeneralBase = "/api-general";
constexpr std::string_view kStorageBase = "/api-sfs";
constexpr std::string_view kDistributedBase = "/api-dfs";
constexpr std::string_view kHealthCheckPath = "/api-general/utils/v1/health-check/";

inline std::string general_path(std::string_view rest) { return std::string(kGeneralBase) + std::string(rest); }

}  // namespace velmora
