#pragma once
// Blocking HTTP and web-socket clients for tests: real sockets against a running platform.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

struct HttpResult {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    nlohmann::json json() const;
    std::string header(const std::string& lower_name) const;
};

struct HttpCall {
    std::string method = "GET";
    std::string target;
    std::string body;
    std::map<std::string, std::string> headers;
};

// One request on a fresh connection. Throws std::runtime_error when the connection fails.
HttpResult http_request(const std::string& host, unsigned short port, const HttpCall& call);

class WsClient {
public:
    // Connects and upgrades; throws on failure. `status_out` gets the refusal status, if any.
    WsClient(const std::string& host, unsigned short port, const std::string& target,
             const std::map<std::string, std::string>& headers = {});
    ~WsClient();
    void send(const std::string& text);
    // The next text frame, or nothing when none comes within the timeout or the socket closed.
    std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Tries the web-socket upgrade and returns the HTTP status of a refusal (101 when accepted).
int ws_upgrade_status(const std::string& host, unsigned short port, const std::string& target,
                      const std::map<std::string, std::string>& headers = {});

}  // namespace velmora::testing
