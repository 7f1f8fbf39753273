#pragma once
// Three signed-in demo users and helpers to make chats, send messages and listen on channels.
#include <string>

#include "support/platform_fixture.hpp"

namespace velmora::testing {

class MessagingTest : public PlatformTest {
protected:
    void SetUp() override;

    // Creates a chat as `owner`; answers its id. Public chats are joined by `members` afterwards.
    std::string create_chat(const SignedIn& owner, const std::vector<std::string>& members, bool is_public = false);
    nlohmann::json send(const SignedIn& user, const std::string& chat_id, const nlohmann::json& content);
    nlohmann::json send_text(const SignedIn& user, const std::string& chat_id, const std::string& text) {
        return send(user, chat_id, {{"text", text}});
    }
    nlohmann::json chat_of(const SignedIn& user, const std::string& chat_id);
    nlohmann::json messages_of(const SignedIn& user, const std::string& chat_id);
    // A channel on which the token was accepted.
    std::unique_ptr<WsClient> listen(const std::string& channel, const SignedIn& user);
    // The next JSON frame of the channel, or null when none comes in time.
    static nlohmann::json next_frame(WsClient& channel, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    SignedIn alice_, bob_, carol_;
};

}  // namespace velmora::testing
