// The yardstick for scripts/bench-platform: the smallest Beast HTTP server that answers every
// request with a fixed JSON body, on the same threads and keep-alive rules as the platform.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Serves HTTP by accepting connections and handing each socket, on its own strand, to a session.
// The session loops: read a request, write the same small JSON body, and read again while the
// client keeps the connection alive. Every completion handler holds a shared_ptr to its object, so
// a session stays alive while an operation is pending and goes away once its chain stops. main
// runs one io_context on THREADS threads until SIGINT or SIGTERM stops it.
class EchoSession : public std::enable_shared_from_this<EchoSession> {
public:
    explicit EchoSession(tcp::socket&& socket) : stream_(std::move(socket)) {}
    void run() { net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->do_read(); }); }

private:
    void do_read() {
        // Reset so fields and body of the previous request on a kept-alive connection do not carry
        // over; buffer_ is kept, as it may already hold bytes of the next request.
        request_ = {};
        http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->respond();
        });
    }
    void respond() {
        response_ = {http::status::ok, request_.version()};
        response_.set(http::field::content_type, "application/json");
        response_.body() = R"({"status":"ok"})";
        // Echoing the client's choice decides below whether the session reads again or ends, the
        // socket closing when the session is destroyed.
        response_.keep_alive(request_.keep_alive());
        response_.prepare_payload();
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->response_.keep_alive()) return;
            self->do_read();
        });
    }
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

class EchoListener : public std::enable_shared_from_this<EchoListener> {
public:
    // reuse_address lets the port be bound again right after a previous run; the backlog is the
    // system maximum.
    EchoListener(net::io_context& ioc, tcp::endpoint endpoint) : ioc_(ioc), acceptor_(net::make_strand(ioc)) {
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(net::socket_base::max_listen_connections);
    }
    void accept() {
        // Each accepted socket gets a fresh strand, so one connection's handlers never run
        // concurrently even with several threads. accept() re-arms after errors too.
        acceptor_.async_accept(net::make_strand(ioc_), [self = shared_from_this()](beast::error_code ec, tcp::socket s) {
            if (!ec) std::make_shared<EchoSession>(std::move(s))->run();
            self->accept();
        });
    }

private:
    net::io_context& ioc_;
    tcp::acceptor acceptor_;
};

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velmora-echo-server ADDRESS PORT [THREADS]\n";
        return 2;
    }
    // A missing count gives 2; zero, negative or non-numeric text gives 1.
    int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    net::io_context ioc(threads);
    std::make_shared<EchoListener>(ioc, tcp::endpoint(net::ip::make_address(argv[1]),
                                                      static_cast<unsigned short>(std::atoi(argv[2]))))
        ->accept();
    net::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { ioc.stop(); });
    std::cout << "echo: ready" << std::endl;
    std::vector<std::thread> pool;
    // threads - 1 workers plus the main thread call run(); with the default 2 that is one worker
    // and main.
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
    ioc.run();
    for (auto& thread : pool) thread.join();
}
