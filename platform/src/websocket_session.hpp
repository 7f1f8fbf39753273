/*
 * Declares the session that the hub reaches through ChannelSubscriber and that connection tracking
 * can close through Closable. It must be owned by a shared_ptr before run, send, close or shut is
 * called, because each of them calls shared_from_this.
 */
#pragma once
// One web-socket connection on a channel: its own write queue with one write in flight; what
// it receives goes to the channel hub.
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "channel_hub.hpp"
#include "connections.hpp"

namespace velmora {

class WebsocketSession : public std::enable_shared_from_this<WebsocketSession>,
                         public ChannelSubscriber,
                         public Closable {
public:
    // When this many messages wait unwritten, send cuts the connection hard instead of queueing
    // more.
    static constexpr std::size_t kMaxQueuedMessages = 1024;

    WebsocketSession(boost::asio::ip::tcp::socket&& socket, ChannelHub& hub, std::string channel);
    ~WebsocketSession() override;

    void run(boost::beast::http::request<boost::beast::http::string_body> upgrade);
    void send(std::shared_ptr<const std::string> message) override;
    void close() override;
    void shut(bool hard) override;

private:
    void on_accept(boost::beast::error_code ec);
    void do_read();
    void on_read(boost::beast::error_code ec, std::size_t);
    void do_write();
    void on_write(boost::beast::error_code ec, std::size_t);

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    // Held by reference, so the hub must outlive every session.
    ChannelHub& hub_;
    std::string channel_;
    // Set by close and shut; once set, send drops new messages.
    bool closing_ = false;
};

}  // namespace velmora
