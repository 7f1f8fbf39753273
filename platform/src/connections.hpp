#pragma once
// Open connections of one listener, so that a host going down or a shutdown can close them.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {

class ChannelHub;
class Dispatcher;

class Closable {
public:
    virtual ~Closable() = default;
    // `hard`: drop the connection now; otherwise finish the answer in progress first.
    virtual void shut(bool hard) = 0;
};

class ConnectionSet {
public:
    void add(const std::shared_ptr<Closable>& connection) {
        std::lock_guard lock(mutex_);
        std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
        connections_.push_back(connection);
    }
    void shut_all(bool hard) {
        std::vector<std::shared_ptr<Closable>> open;
        {
            std::lock_guard lock(mutex_);
            for (auto& weak : connections_)
                if (auto connection = weak.lock()) open.push_back(std::move(connection));
        }
        for (auto& connection : open) connection->shut(hard);
    }
    std::size_t open_count() {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(connections_.begin(), connections_.end(), [](const auto& weak) { return !weak.expired(); }));
    }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<Closable>> connections_;
};

// What a connection needs from the server.
struct SessionContext {
    const Dispatcher* dispatcher = nullptr;
    ChannelHub* hub = nullptr;  // null: no web-socket channels on this listener
    std::string local_address;
    std::shared_ptr<ConnectionSet> connections;
};

}  // namespace velmora
