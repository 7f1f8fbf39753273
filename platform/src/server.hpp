#pragma once
// The whole platform in one object: storage, services, routers, the listeners of every host
// and of the control port, and the threads that run them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config.hpp"
#include "services.hpp"

namespace velmora {

class Server {
public:
    using Configure = std::function<void(Routes&)>;

    // Opens and migrates the database and lets `configure` seed it and register routes.
    Server(ServerConfig config, const Configure& configure);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds every listener (throws if one cannot be bound) and starts the threads.
    void start();
    // Stops accepting, lets answers in progress finish, closes channels, joins the threads.
    void stop();

    unsigned short port() const;
    unsigned short control_port() const;
    const ServerConfig& config() const { return config_; }
    Services& services();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ServerConfig config_;
};

}  // namespace velmora
