#pragma once
// Accepts connections on one address and hands each to an http_session.
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "connections.hpp"

namespace velmora {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(boost::asio::io_context& ioc, boost::asio::ip::tcp::endpoint endpoint, SessionContext context);

    // Binds and starts accepting; throws when the address cannot be bound. Call before the
    // io_context runs, or through open_async().
    void open();
    // Thread-safe forms for the control port: run on the listener's strand, wait for it.
    void open_async_wait();
    void close_async_wait(bool drop_connections);

    unsigned short port() const { return endpoint_.port(); }
    const SessionContext& context() const { return context_; }

private:
    void do_accept();
    void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    void close_now();

    boost::asio::io_context& ioc_;
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::endpoint endpoint_;
    SessionContext context_;
};

}  // namespace velmora
