/*
 * Accepts TCP connections on one endpoint and starts an HttpSession for each, registering it in
 * the connection set held by the SessionContext. All acceptor work runs on the listener's own
 * strand, while each accepted socket gets a fresh strand of its own. open_async_wait and
 * close_async_wait post onto that strand and block the caller until the step has run, so calling
 * them from a handler on that strand would never return. The accept loop re-arms itself after
 * every result until the acceptor is closed.
 */
#include "listener.hpp"

#include <future>
#include <iostream>

#include <boost/asio/post.hpp>

#include "http_session.hpp"

namespace velmora {

namespace net = boost::asio;
using tcp = net::ip::tcp;

Listener::Listener(net::io_context& ioc, tcp::endpoint endpoint, SessionContext context)
    : ioc_(ioc), strand_(net::make_strand(ioc)), acceptor_(strand_), endpoint_(endpoint), context_(std::move(context)) {}

void Listener::open() {
    acceptor_.open(endpoint_.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint_);
    acceptor_.listen(net::socket_base::max_listen_connections);
    endpoint_ = acceptor_.local_endpoint();  // learns the port when 0 was asked for
    do_accept();
}

void Listener::open_async_wait() {
    std::promise<void> done;
    // The promise lives on this stack frame and is captured by reference, which holds only because
    // get() below waits until the handler has set it.
    net::post(strand_, [self = shared_from_this(), &done] {
        try {
            if (!self->acceptor_.is_open()) self->open();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

void Listener::close_async_wait(bool drop_connections) {
    std::promise<void> done;
    net::post(strand_, [self = shared_from_this(), &done] {
        self->close_now();
        done.set_value();
    });
    done.get_future().get();
    // Sessions are shut only after the acceptor is closed, and on_accept drops any socket
    // completed after that point, so no new session joins behind the shutdown.
    if (drop_connections) context_.connections->shut_all(true);
}

void Listener::close_now() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

void Listener::do_accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [self = shared_from_this()](auto ec, tcp::socket socket) {
        self->on_accept(ec, std::move(socket));
    });
}

void Listener::on_accept(boost::system::error_code ec, tcp::socket socket) {
    // A completion already queued when the acceptor closed still arrives; returning here drops its
    // socket and ends the loop instead of re-arming a closed acceptor.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
        auto session = std::make_shared<HttpSession>(std::move(socket), context_);
        context_.connections->add(session);
        session->run();
    } else if (ec != net::error::connection_aborted) {
        std::cerr << "platform: accept on " << context_.local_address << ": " << ec.message() << std::endl;
    }
    do_accept();
}

}  // namespace velmora
