/*
 * Gives each test its own platform server. SetUp makes a fresh temporary folder, make_config
 * points the database, files folder and codes file into it, and start_platform runs the server on
 * ports the system picks. Every HTTP helper reaches server_'s current port, so start_platform must
 * have run first. sign_in chains two calls through the codes file the server writes, and TearDown
 * stops the server before it deletes the folder.
 */
#include "support/platform_fixture.hpp"

#include <fstream>
#include <random>

#include "services.hpp"

namespace velmora::testing {

void PlatformTest::SetUp() {
    std::random_device random;
    // A random suffix keeps tests that run at the same time, or folders left by an earlier run,
    // from sharing a database.
    dir_ = std::filesystem::temp_directory_path() / ("velmora-platform-test-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    start_platform();
}

void PlatformTest::TearDown() {
    stop_platform();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

ServerConfig PlatformTest::make_config() {
    ServerConfig config;
    config.hosts = {"127.0.0.1", "127.0.0.2"};
    // Port 0 lets the system pick a free port; the helpers read the real ones back from
    // server_->port() and control_port().
    config.port = 0;
    config.control_port = 0;
    config.db_path = (dir_ / "platform.sqlite").string();
    config.files_dir = (dir_ / "files").string();
    config.codes_file = (dir_ / "codes.jsonl").string();
    config.threads = 2;
    return config;
}

void PlatformTest::start_platform() {
    server_ = std::make_unique<Server>(make_config(), configure_platform);
    server_->start();
}

void PlatformTest::stop_platform() {
    if (server_) server_->stop();
    // Resetting leaves server_ null, so a second stop_platform in a row does nothing.
    server_.reset();
}

void PlatformTest::restart_platform() {
    stop_platform();
    start_platform();
}

HttpResult PlatformTest::raw(const HttpCall& request, const std::string& host) {
    return http_request(host, server_->port(), request);
}

HttpResult PlatformTest::call(const std::string& method, const std::string& path, const nlohmann::json& body,
                              const std::string& access, const std::string& host) {
    HttpCall request;
    request.method = method;
    request.target = path;
    if (!body.is_null()) request.body = body.dump();
    // An empty access token sends no Authorization header at all, and a null body sends no body.
    if (!access.empty()) request.headers["Authorization"] = "Bearer " + access;
    return raw(request, host);
}

HttpResult PlatformTest::control(const std::string& method, const std::string& path, const nlohmann::json& body) {
    HttpCall request;
    request.method = method;
    request.target = path;
    if (!body.is_null()) request.body = body.dump();
    return http_request("127.0.0.1", server_->control_port(), request);
}

std::string PlatformTest::last_code_for(const std::string& destination) {
    std::ifstream file(dir_ / "codes.jsonl");
    std::string line, code;
    while (std::getline(file, line)) {
        // Lines that are not valid JSON parse to a discarded value, which is not an object, so
        // they are skipped; a later match overwrites an earlier one, and the result is empty when
        // nothing matches.
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("to", "") == destination) code = entry.value("code", "");
    }
    return code;
}

SignedIn PlatformTest::sign_in(const std::string& email, const std::string& session_name) {
    auto sent = post("/api-general/auth/v1/login-email/", {{"data", email}});
    // EXPECT rather than ASSERT: a failed step marks the test failed without ending it here.
    EXPECT_EQ(sent.status, 200) << sent.body;
    auto confirmed = post("/api-general/auth/v1/login-email/confirm/",
                          {{"verify_id", sent.json().value("verify_id", "")},
                           {"verify_token", last_code_for(email)},
                           {"session_name", session_name},
                           {"device_id", "dev_web_1"}});
    EXPECT_EQ(confirmed.status, 200) << confirmed.body;
    auto body = confirmed.json();
    return {body.value("access", ""), body.value("refresh", "")};
}

std::unique_ptr<WsClient> PlatformTest::open_channel(const std::string& name) {
    return std::make_unique<WsClient>("127.0.0.1", server_->port(), "/ws/" + name + "/");
}

}  // namespace velmora::testing
