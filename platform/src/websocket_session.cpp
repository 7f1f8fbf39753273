/*
 * Runs one server-side web-socket connection. run does the handshake, then a chain of reads passes
 * each message to the hub. send queues outgoing text, which is written one message at a time.
 * Every pending handler holds a shared_ptr to the session, which keeps it alive while any
 * operation is outstanding. queue_ and closing_ change only in work posted to, or completing on,
 * the stream's executor.
 */
#include "websocket_session.hpp"

#include <iostream>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

namespace velmora {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {
void fail(beast::error_code ec, const char* what) {
    // Ordinary disconnects, timeouts and cancellations are dropped silently; only other errors are
    // written to stderr.
    if (ec == net::error::operation_aborted || ec == websocket::error::closed || ec == beast::error::timeout ||
        ec == net::error::connection_reset || ec == net::error::eof || ec == net::error::bad_descriptor ||
        ec == net::error::broken_pipe || ec == net::error::not_connected)
        return;
    std::cerr << "platform: websocket " << what << ": " << ec.message() << std::endl;
}
}  // namespace

WebsocketSession::WebsocketSession(net::ip::tcp::socket&& socket, ChannelHub& hub, std::string channel)
    : ws_(std::move(socket)), hub_(hub), channel_(std::move(channel)) {}

// leave also runs in on_read, so a session whose read failed leaves the hub twice.
WebsocketSession::~WebsocketSession() { hub_.leave(this); }

void WebsocketSession::run(beast::http::request<beast::http::string_body> upgrade) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(64 * 1024);
    // The request moves into a shared_ptr that the accept handler captures, so it outlives the
    // asynchronous handshake that reads it.
    auto request = std::make_shared<beast::http::request<beast::http::string_body>>(std::move(upgrade));
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), request] {
        self->ws_.async_accept(*request, [self, request](beast::error_code ec) { self->on_accept(ec); });
    });
}

void WebsocketSession::on_accept(beast::error_code ec) {
    if (ec) return fail(ec, "accept");
    // The session joins only after a good handshake, which keeps failed upgrades out of the hub.
    hub_.join(shared_from_this(), channel_);
    do_read();
}

void WebsocketSession::do_read() {
    ws_.async_read(buffer_, beast::bind_front_handler(&WebsocketSession::on_read, shared_from_this()));
}

void WebsocketSession::on_read(beast::error_code ec, std::size_t) {
    if (ec) {
        hub_.leave(this);
        return fail(ec, "read");
    }
    auto text = beast::buffers_to_string(buffer_.data());
    // Emptying the buffer stops the next message from being appended to this one.
    buffer_.consume(buffer_.size());
    hub_.receive(shared_from_this(), text);
    do_read();
}

void WebsocketSession::send(std::shared_ptr<const std::string> message) {
    net::post(ws_.get_executor(), [self = shared_from_this(), message = std::move(message)]() mutable {
        // Once close or shut has started, new messages are dropped.
        if (self->closing_) return;
        if (self->queue_.size() >= kMaxQueuedMessages) {
            // A reader this far behind is gone or stuck; dropping it protects everyone else.
            self->shut(true);
            return;
        }
        self->queue_.push_back(std::move(message));
        // A size of one means no write was in flight, so one starts here; otherwise on_write
        // reaches this message later.
        if (self->queue_.size() == 1) self->do_write();
    });
}

void WebsocketSession::do_write() {
    ws_.text(true);
    // The buffer points into the string owned by queue_.front(), which stays queued until on_write
    // pops it.
    ws_.async_write(net::buffer(*queue_.front()),
                    beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::on_write(beast::error_code ec, std::size_t) {
    // On error the write chain stops and the rest of the queue stays unsent.
    if (ec) return fail(ec, "write");
    queue_.pop_front();
    if (!queue_.empty()) do_write();
}

void WebsocketSession::close() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        // closing_ makes repeated calls do nothing.
        if (self->closing_ || !self->ws_.is_open()) return;
        self->closing_ = true;
        self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code ec) {
            if (ec) fail(ec, "close");
        });
    });
}

void WebsocketSession::shut(bool hard) {
    if (!hard) return close();
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        self->closing_ = true;
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(self->ws_).socket();
        // Closing the socket makes pending reads and writes complete with errors that fail
        // filters, which ends their handler chains.
        socket.shutdown(net::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    });
}

}  // namespace velmora
