#pragma once
// The real-time channels "/ws/<name>/": who is connected to which channel as which user, and
// delivery of notices. Knows nothing of sockets: a connection is a ChannelSubscriber.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "auth.hpp"

namespace velmora {

inline constexpr std::string_view kAuthSuccessful = "Authentication successful.";
inline constexpr std::string_view kTokenInvalid = "Token is invalid or expired.";

class ChannelSubscriber {
public:
    virtual ~ChannelSubscriber() = default;
    // Queues a text frame; safe from any thread.
    virtual void send(std::shared_ptr<const std::string> message) = 0;
    // Closes the connection politely; safe from any thread.
    virtual void close() = 0;
};

class ChannelHub;

struct ChannelSpec {
    bool needs_token = true;
    // Runs when a connection to the channel opens (e.g. to hand out a client id).
    std::function<void(ChannelHub&, const std::shared_ptr<ChannelSubscriber>&)> on_open;
};

using Authenticator = std::function<std::optional<Principal>(std::string_view token)>;
// Decides from a connection's first message (without its token) whether a notice concerns it.
using SubscriptionFilter = std::function<bool(const nlohmann::json& params)>;

class ChannelHub {
public:
    void define(std::string name, ChannelSpec spec);
    bool has(std::string_view name) const;
    void set_authenticator(Authenticator authenticator);

    void join(const std::shared_ptr<ChannelSubscriber>& subscriber, std::string_view channel);
    // A text frame from the connection: the token message on token channels.
    void receive(const std::shared_ptr<ChannelSubscriber>& subscriber, std::string_view text);
    void leave(const ChannelSubscriber* subscriber);

    // Sends to every authenticated connection of the user on the channel; returns how many.
    std::size_t publish(std::string_view channel, std::int64_t user_id, const std::string& message,
                        const SubscriptionFilter& filter = {});
    // One pass over the connections for many users: the same text to each of `users`...
    std::size_t publish_to_users(std::string_view channel, const std::unordered_set<std::int64_t>& users,
                                 const std::string& message);
    // ...or each user's own text.
    std::size_t publish_each(std::string_view channel,
                             const std::unordered_map<std::int64_t, std::shared_ptr<const std::string>>& messages);
    // Anonymous connections (the QR sign-in): a random client id names the connection.
    std::string add_client(const std::shared_ptr<ChannelSubscriber>& subscriber);
    // Sends to the connection holding the client id; `forget` makes the id single-use.
    bool send_to_client(std::string_view client_id, const std::string& message, bool forget);
    bool has_client(std::string_view client_id) const;

    bool session_online(std::int64_t session_id) const;
    void close_session(std::int64_t session_id);
    std::size_t connection_count() const;

private:
    struct Member {
        std::weak_ptr<ChannelSubscriber> subscriber;
        std::string channel;
        bool authenticated = false;
        std::int64_t user_id = 0;
        std::int64_t session_id = 0;
        nlohmann::json params;
        std::string client_id;
    };
    std::map<std::string, ChannelSpec, std::less<>> specs_;
    Authenticator authenticator_;
    mutable std::mutex mutex_;
    std::unordered_map<const ChannelSubscriber*, Member> members_;
    std::unordered_map<std::string, const ChannelSubscriber*> clients_;
};

}  // namespace velmora
