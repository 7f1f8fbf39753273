#pragma once
// One HTTP connection: reads requests, answers them through the dispatcher, hands web-socket
// upgrades to a websocket_session.
#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "connections.hpp"
#include "http_types.hpp"

namespace velmora {

inline constexpr std::size_t kJsonBodyLimit = 1024 * 1024;          // general API
inline constexpr std::size_t kUploadBodyLimit = 256 * 1024 * 1024;  // storage uploads

class HttpSession : public std::enable_shared_from_this<HttpSession>, public Closable {
public:
    HttpSession(boost::asio::ip::tcp::socket&& socket, SessionContext context);
    void run();
    void shut(bool hard) override;

private:
    void do_read();
    void on_header(boost::beast::error_code ec, std::size_t);
    void on_read(boost::beast::error_code ec, std::size_t);
    template <class Body>
    void answer(boost::beast::http::response<Body>&& response);
    void respond(Response&& result, unsigned version, bool keep_alive, bool head);
    void on_write(bool close, boost::beast::error_code ec, std::size_t);
    void do_close();
    void drain();
    void drain_more();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::shared_ptr<void> response_;  // the answer being written (string or file body)
    SessionContext context_;
    std::string remote_address_;
    unsigned short local_port_ = 0;
    bool busy_ = false;          // between a request read and its answer written
    bool close_after_write_ = false;
    bool discard_rest_ = false;  // a refused body is still arriving
};

}  // namespace velmora
