/*
 * Delivers text messages from the server to live subscriber connections grouped by named channel.
 * join records a member and runs the channel's on_open hook, receive signs in members of token
 * channels from a JSON message, and the publish calls pick signed-in members by channel and user
 * and send each of them a shared copy. members_ is keyed by subscriber pointer and holds weak
 * references, so a closed connection is skipped until leave removes it; clients_ maps QR client
 * ids to members. Each access to members_ and clients_ holds mutex_, and sends, closes and the
 * authenticator run after it is released.
 */
#include "channel_hub.hpp"

#include <vector>

namespace velmora {

namespace {
std::shared_ptr<const std::string> shared_text(std::string_view text) {
    return std::make_shared<const std::string>(text);
}
}  // namespace

void ChannelHub::define(std::string name, ChannelSpec spec) { specs_[std::move(name)] = std::move(spec); }

bool ChannelHub::has(std::string_view name) const { return specs_.find(name) != specs_.end(); }

void ChannelHub::set_authenticator(Authenticator authenticator) { authenticator_ = std::move(authenticator); }

// An unknown channel closes the subscriber at once and no member entry is made. Joining again with
// the same subscriber replaces its entry and clears its earlier sign-in.
void ChannelHub::join(const std::shared_ptr<ChannelSubscriber>& subscriber, std::string_view channel) {
    auto spec = specs_.find(channel);
    if (spec == specs_.end()) {
        subscriber->close();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        Member member;
        member.subscriber = subscriber;
        member.channel = std::string(channel);
        members_[subscriber.get()] = std::move(member);
    }
    // on_open runs after the lock is released because hooks call back into the hub, as the
    // qr-login hook does with add_client, which takes mutex_ itself.
    if (spec->second.on_open) spec->second.on_open(*this, subscriber);
}

// Messages are acted on only in channels that need a token. Anything else sent by a member is
// ignored.
void ChannelHub::receive(const std::shared_ptr<ChannelSubscriber>& subscriber, std::string_view text) {
    std::string channel;
    {
        std::lock_guard lock(mutex_);
        auto it = members_.find(subscriber.get());
        if (it == members_.end()) return;
        channel = it->second.channel;
    }
    auto spec = specs_.find(channel);
    if (spec == specs_.end() || !spec->second.needs_token) return;

    // Parsing does not throw. Malformed text gives a non-object value and is answered as an
    // invalid token.
    auto message = nlohmann::json::parse(text, nullptr, false);
    std::optional<Principal> principal;
    if (message.is_object() && message.contains("token") && message["token"].is_string() && authenticator_) {
        // The authenticator reads the database: call it without holding the hub's lock.
        principal = authenticator_(message["token"].get_ref<const std::string&>());
    }
    if (!principal) {
        subscriber->send(shared_text(kTokenInvalid));
        return;
    }
    // The token is removed, and the rest of the message is kept as the member's params for publish
    // filters.
    message.erase("token");
    {
        std::lock_guard lock(mutex_);
        // The member is looked up again because it may have left while the lock was released.
        auto it = members_.find(subscriber.get());
        if (it == members_.end()) return;
        it->second.authenticated = true;
        it->second.user_id = principal->user_id;
        it->second.session_id = principal->session_id;
        it->second.params = std::move(message);
    }
    subscriber->send(shared_text(kAuthSuccessful));
}

void ChannelHub::leave(const ChannelSubscriber* subscriber) {
    std::lock_guard lock(mutex_);
    auto it = members_.find(subscriber);
    if (it == members_.end()) return;
    if (!it->second.client_id.empty()) clients_.erase(it->second.client_id);
    members_.erase(it);
}

// Sends to the signed-in members of one channel and user whose params pass the filter, if a filter
// is given. Returns how many members were sent to.
std::size_t ChannelHub::publish(std::string_view channel, std::int64_t user_id, const std::string& message,
                                const SubscriptionFilter& filter) {
    std::vector<std::shared_ptr<ChannelSubscriber>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, member] : members_) {
            if (!member.authenticated || member.user_id != user_id || member.channel != channel) continue;
            if (filter && !filter(member.params)) continue;
            // Members whose connection has gone are skipped here but stay in members_ until leave.
            if (auto subscriber = member.subscriber.lock()) receivers.push_back(std::move(subscriber));
        }
    }
    // One immutable copy of the text for every receiver, sent outside the lock.
    auto shared = std::make_shared<const std::string>(message);
    for (const auto& receiver : receivers) receiver->send(shared);
    return receivers.size();
}

std::size_t ChannelHub::publish_to_users(std::string_view channel, const std::unordered_set<std::int64_t>& users,
                                         const std::string& message) {
    if (users.empty()) return 0;
    std::vector<std::shared_ptr<ChannelSubscriber>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, member] : members_) {
            if (!member.authenticated || member.channel != channel || !users.contains(member.user_id)) continue;
            if (auto subscriber = member.subscriber.lock()) receivers.push_back(std::move(subscriber));
        }
    }
    auto shared = std::make_shared<const std::string>(message);
    for (const auto& receiver : receivers) receiver->send(shared);
    return receivers.size();
}

// Gives each user its own prepared message. Members whose user has no entry in the map get
// nothing.
std::size_t ChannelHub::publish_each(
    std::string_view channel, const std::unordered_map<std::int64_t, std::shared_ptr<const std::string>>& messages) {
    if (messages.empty()) return 0;
    std::vector<std::pair<std::shared_ptr<ChannelSubscriber>, std::shared_ptr<const std::string>>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, member] : members_) {
            if (!member.authenticated || member.channel != channel) continue;
            auto text = messages.find(member.user_id);
            if (text == messages.end()) continue;
            if (auto subscriber = member.subscriber.lock()) receivers.emplace_back(std::move(subscriber), text->second);
        }
    }
    for (const auto& [receiver, text] : receivers) receiver->send(text);
    return receivers.size();
}

std::string ChannelHub::add_client(const std::shared_ptr<ChannelSubscriber>& subscriber) {
    // Hex only: the id travels inside "$"-separated QR payloads and must never read as a token message.
    auto client_id = sha256_hex(random_token(32)).substr(0, 40);
    std::lock_guard lock(mutex_);
    auto it = members_.find(subscriber.get());
    // An empty id is returned when the subscriber is not a member, and then nothing is recorded.
    if (it == members_.end()) return {};
    it->second.client_id = client_id;
    clients_[client_id] = subscriber.get();
    return client_id;
}

// Delivers one message to a QR client. forget drops the id from both the member and clients_, and
// an id whose connection is gone is dropped as well.
bool ChannelHub::send_to_client(std::string_view client_id, const std::string& message, bool forget) {
    std::shared_ptr<ChannelSubscriber> receiver;
    {
        std::lock_guard lock(mutex_);
        auto client = clients_.find(std::string(client_id));
        if (client == clients_.end()) return false;
        auto member = members_.find(client->second);
        if (member != members_.end()) {
            receiver = member->second.subscriber.lock();
            if (forget) member->second.client_id.clear();
        }
        if (forget || !receiver) clients_.erase(client);
    }
    if (!receiver) return false;
    receiver->send(std::make_shared<const std::string>(message));
    return true;
}

bool ChannelHub::has_client(std::string_view client_id) const {
    std::lock_guard lock(mutex_);
    auto client = clients_.find(std::string(client_id));
    if (client == clients_.end()) return false;
    auto member = members_.find(client->second);
    // True only while the connection is still alive. A later send_to_client can still fail if it
    // closes in between.
    return member != members_.end() && !member->second.subscriber.expired();
}

// Scans every member; a session counts as online while any of its signed-in connections is alive.
bool ChannelHub::session_online(std::int64_t session_id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, member] : members_) {
        if (member.authenticated && member.session_id == session_id && !member.subscriber.expired()) return true;
    }
    return false;
}

void ChannelHub::close_session(std::int64_t session_id) {
    std::vector<std::shared_ptr<ChannelSubscriber>> closing;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, member] : members_) {
            if (member.authenticated && member.session_id == session_id) {
                if (auto subscriber = member.subscriber.lock()) closing.push_back(std::move(subscriber));
            }
        }
    }
    // Closing happens outside the lock. Each closed subscriber is expected to leave through leave.
    for (const auto& subscriber : closing) subscriber->close();
}

std::size_t ChannelHub::connection_count() const {
    std::lock_guard lock(mutex_);
    // Counts every member entry, including signed-out ones and entries whose connection has gone
    // but has not left yet.
    return members_.size();
}

}  // namespace velmora
