/*
 * Blocking clients on Boost.Beast. http_request opens a connection for each call, sends one
 * request, reads the whole answer and shuts the socket, while WsClient keeps one web-socket open
 * across calls. WsClient keeps its io_context, stream and read buffer in Impl; receive drives one
 * asynchronous read on that context until it completes or the deadline passes, and
 * closed_by_server polls the closed flag that receive sets.
 */
#include "support/test_client.hpp"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace velmora::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

nlohmann::json HttpResult::json() const {
    // With allow_exceptions false, a body that is not JSON, empty included, gives a discarded
    // value instead of throwing.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    return parsed;
}

std::string HttpResult::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

static std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

HttpResult http_request(const std::string& host, unsigned short port, const HttpCall& call) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    // One 10-second deadline covers connect, write and read together, so a stalled server makes
    // the call throw instead of hanging the test.
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(net::ip::make_address(host), port));
    http::request<http::string_body> request{http::string_to_verb(call.method), call.target, 11};
    request.set(http::field::host, host);
    for (const auto& [name, value] : call.headers) request.set(name, value);
    // POST, PATCH and PUT always get a body, so an empty one still carries Content-Length: 0 after
    // prepare_payload; Content-Type defaults to JSON only when the caller set none.
    if (!call.body.empty() || call.method == "POST" || call.method == "PATCH" || call.method == "PUT") {
        request.body() = call.body;
        if (request.find(http::field::content_type) == request.end())
            request.set(http::field::content_type, "application/json");
    }
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Answers up to 64 MiB are read whole; a larger body makes the read throw.
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(call.method == "HEAD");  // the answer announces a length but carries no body
    http::read(stream, buffer, parser);
    auto& response = parser.get();
    HttpResult result;
    result.status = static_cast<int>(response.result_int());
    result.body = response.body();
    // Names are lower-cased to match header(); when a name repeats, the last value wins.
    for (const auto& field : response) result.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return result;
}

struct WsClient::Impl {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    bool closed = false;
};

WsClient::WsClient(const std::string& host, unsigned short port, const std::string& target,
                   const std::map<std::string, std::string>& headers)
    : impl_(std::make_unique<Impl>()) {
    auto& lowest = beast::get_lowest_layer(impl_->ws);
    // This deadline covers connect and handshake only; expires_never afterwards leaves each
    // receive to set its own.
    lowest.expires_after(std::chrono::seconds(5));
    lowest.connect(tcp::endpoint(net::ip::make_address(host), port));
    impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const auto& [name, value] : headers) request.set(name, value);
    }));
    impl_->ws.handshake(host + ":" + std::to_string(port), target);
    lowest.expires_never();
}

WsClient::~WsClient() {
    beast::error_code ignored;
    beast::get_lowest_layer(impl_->ws).socket().close(ignored);
}

void WsClient::send(const std::string& text) {
    impl_->ws.text(true);
    impl_->ws.write(net::buffer(text));
}

std::optional<std::string> WsClient::receive(std::chrono::milliseconds timeout) {
    if (impl_->closed) return std::nullopt;
    std::optional<std::string> message;
    impl_->buffer.clear();
    // A timeout ends the read with error::timeout and leaves closed unset, so a later call tries
    // again; any other error sets closed, and every later call returns nothing at once.
    beast::get_lowest_layer(impl_->ws).expires_after(timeout);
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
        if (ec) {
            if (ec != beast::error::timeout) impl_->closed = true;
            return;
        }
        message = beast::buffers_to_string(impl_->buffer.data());
    });
    // run() leaves the context stopped once its work is done, so restart is needed before each
    // run; run returns after the single read handler has finished.
    impl_->ioc.restart();
    impl_->ioc.run();
    return message;
}

bool WsClient::closed_by_server(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!impl_->closed && std::chrono::steady_clock::now() < deadline) {
        // Frames that arrive meanwhile are read and discarded; with the 3000 ms default, a server
        // that keeps the socket open makes this return false after about three seconds.
        receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    }
    return impl_->closed;
}

int ws_upgrade_status(const std::string& host, unsigned short port, const std::string& target,
                      const std::map<std::string, std::string>& headers) {
    HttpCall upgrade;
    upgrade.target = target;
    upgrade.headers = headers;
    upgrade.headers["Connection"] = "Upgrade";
    upgrade.headers["Upgrade"] = "websocket";
    upgrade.headers["Sec-WebSocket-Version"] = "13";
    upgrade.headers["Sec-WebSocket-Key"] = "dGhlIHNhbXBsZSBub25jZQ==";
    // The upgrade goes as a plain HTTP call, so its status line is read whatever the server
    // answers, 101 included, and the connection is then shut.
    return http_request(host, port, upgrade).status;
}

}  // namespace velmora::testing
