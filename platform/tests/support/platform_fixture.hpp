#pragma once
// Starts the real platform in-process on free ports, with its database and codes file in a
// fresh temporary folder, and talks to it over real sockets.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server.hpp"
#include "support/test_client.hpp"

namespace velmora::testing {

struct SignedIn {
    std::string access;
    std::string refresh;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual ServerConfig make_config();
    void start_platform();
    void stop_platform();
    void restart_platform();  // same database file

    HttpResult call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                    const std::string& access = {}, const std::string& host = "127.0.0.1");
    HttpResult get(const std::string& path, const std::string& access = {}) { return call("GET", path, nullptr, access); }
    HttpResult post(const std::string& path, const nlohmann::json& body, const std::string& access = {}) {
        return call("POST", path, body, access);
    }
    HttpResult raw(const HttpCall& request, const std::string& host = "127.0.0.1");
    HttpResult control(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

    // The newest code delivered to that address (from the codes file).
    std::string last_code_for(const std::string& destination);
    SignedIn sign_in(const std::string& email, const std::string& session_name = "1700000000000_dev_web_1");
    std::unique_ptr<WsClient> open_channel(const std::string& name);

    std::filesystem::path dir_;
    std::unique_ptr<Server> server_;
};

}  // namespace velmora::testing
