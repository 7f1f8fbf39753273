#pragma once
// The request and response that route handlers see: plain data, no networking types.
#include <cstdint>
#include <map>
#include <optional>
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
    unsigned short local_port = 0;
    std::string range;          // the Range header of file downloads
};

// A piece of a file on disk sent as the body without reading it into memory.
struct FileSlice {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Response {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<FileSlice> file;  // when set, the body is this slice instead of `body`
};

constexpr std::string_view kGeneralBase = "/api-general";
constexpr std::string_view kStorageBase = "/api-sfs";
constexpr std::string_view kDistributedBase = "/api-dfs";
constexpr std::string_view kHealthCheckPath = "/api-general/utils/v1/health-check/";

inline std::string general_path(std::string_view rest) { return std::string(kGeneralBase) + std::string(rest); }

}  // namespace velmora
