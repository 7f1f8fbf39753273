/*
 * Runs one HTTP connection as a chain of asynchronous steps: do_read reads the header, on_header
 * picks the body limit from the target and reads the body, and on_read builds a Request. on_read
 * then either hands a web-socket upgrade to a new WebsocketSession or passes the request to the
 * dispatcher. respond turns the Response into a string or file body, answer writes it, and
 * on_write loops back to do_read. Each step holds a shared_from_this pointer, so the session lives
 * while an operation is pending. The flags busy_, close_after_write_ and discard_rest_ decide
 * whether shut closes at once, closes after the current answer, or the session first drains a
 * refused upload.
 */
#include "http_session.hpp"

#include <chrono>
#include <iostream>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/file.hpp>
#include <boost/beast/http/basic_file_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "channel_hub.hpp"
#include "dispatcher.hpp"
#include "http_types.hpp"
#include "json_util.hpp"
#include "router.hpp"
#include "websocket_session.hpp"

namespace velmora {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

// The codes listed below end the chain quietly, and any other code is logged to stderr; in both
// cases the callers here schedule nothing further.
void fail(beast::error_code ec, const char* what) {
    // Closed and aborted connections are everyday events, not errors.
    if (ec == net::error::operation_aborted || ec == beast::error::timeout || ec == net::error::connection_reset ||
        ec == net::error::eof || ec == http::error::end_of_stream || ec == net::error::bad_descriptor ||
        ec == net::error::broken_pipe || ec == net::error::not_connected)
        return;
    std::cerr << "platform: http " << what << ": " << ec.message() << std::endl;
}

// An absent header becomes an empty string, which the dispatcher treats as not sent, for example
// for Origin.
std::string header(const http::request<http::string_body>& request, http::field field) {
    auto it = request.find(field);
    return it == request.end() ? std::string() : std::string(it->value());
}

// Splits on '&' and then on the first '=', percent-decoding both parts. An empty pair, or one that
// fails decoding, is skipped. A pair without '=' gets an empty value, and a repeated key keeps its
// last value: "a=1&&b&a=2" gives a=2 and b="".
void parse_query(std::string_view text, std::map<std::string, std::string>& query) {
    while (!text.empty()) {
        auto amp = text.find('&');
        auto pair = text.substr(0, amp);
        // When no '&' remains, the rest is emptied so that the loop ends after this pair.
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        std::string key, value;
        if (!percent_decode(pair.substr(0, eq), key, true)) continue;
        if (eq != std::string_view::npos && !percent_decode(pair.substr(eq + 1), value, true)) continue;
        query[key] = value;
    }
}

// A window of a file for Beast's file body: reads stop at the slice's end.
class FileWindow {
public:
    using native_handle_type = beast::file::native_handle_type;

    bool is_open() const { return file_.is_open(); }
    void close(beast::error_code& ec) { file_.close(ec); }
    void open(char const* path, beast::file_mode mode, beast::error_code& ec) { file_.open(path, mode, ec); }
    // Reports the window's length, not the file's, so Beast's file body sizes the payload to the
    // slice only.
    std::uint64_t size(beast::error_code& ec) const {
        ec = {};
        return length_;
    }
    // The position counts from the window's start, as seek and read do.
    std::uint64_t pos(beast::error_code& ec) const {
        ec = {};
        return position_;
    }
    // Offsets arrive relative to the window and are shifted by offset_ before they reach the real
    // file; position_ moves only if the seek succeeded.
    void seek(std::uint64_t offset, beast::error_code& ec) {
        file_.seek(offset_ + offset, ec);
        if (!ec) position_ = offset;
    }
    // Caps each read at what remains of the window: with length 50 and 30 bytes already read, a
    // request for 4096 bytes asks the file for only 20.
    std::size_t read(void* buffer, std::size_t n, beast::error_code& ec) {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - position_));
        auto got = file_.read(buffer, n, ec);
        position_ += got;
        return got;
    }
    // The window only sends; every write attempt fails with operation_not_supported.
    std::size_t write(void const*, std::size_t, beast::error_code& ec) {
        ec = make_error_code(beast::errc::operation_not_supported);
        return 0;
    }
    native_handle_type native_handle() const { return file_.native_handle(); }
    void native_handle(native_handle_type handle) { file_.native_handle(handle); }
    // Narrows the open file to `length` bytes from `offset`.
    void window(std::uint64_t offset, std::uint64_t length, beast::error_code& ec) {
        // Resets the position and seeks the real file to the slice start, so the first read begins
        // there without a separate seek.
        offset_ = offset;
        length_ = length;
        position_ = 0;
        file_.seek(offset, ec);
    }

private:
    beast::file file_;
    // offset_ is where the slice starts in the real file; length_ and position_ count within the
    // window.
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
};

using FileResponse = http::response<http::basic_file_body<FileWindow>>;

// Shared by string and file answers. Content-Type is set unless it is empty or the status is 204.
// The extra headers use set, so a later header with the same name replaces an earlier one.
template <class Message>
void copy_head(Response& result, Message& response, bool keep_alive) {
    if (!result.content_type.empty() && result.status != 204) response.set(http::field::content_type, result.content_type);
    for (auto& [name, value] : result.headers) response.set(name, value);
    response.keep_alive(keep_alive);
}

// The file answer, or nothing when the file cannot be opened any more.
std::optional<FileResponse> to_file_http(Response& result, unsigned version, bool keep_alive) {
    beast::error_code ec;
    FileWindow file;
    // The file is opened and narrowed before any response exists, so a file that is gone or
    // unreadable yields nullopt and the caller can answer differently.
    file.open(result.file->path.c_str(), beast::file_mode::scan, ec);
    if (!ec) file.window(result.file->offset, result.file->length, ec);
    if (ec) return std::nullopt;
    FileResponse response{static_cast<http::status>(result.status), version};
    copy_head(result, response, keep_alive);
    // reset hands the window to the body, which takes its size from the window; prepare_payload
    // then sets Content-Length to the slice length.
    response.body().reset(std::move(file), ec);
    if (ec) return std::nullopt;
    response.prepare_payload();
    return response;
}

http::response<http::string_body> to_http(Response&& result, unsigned version, bool keep_alive) {
    http::response<http::string_body> response{static_cast<http::status>(result.status), version};
    copy_head(result, response, keep_alive);
    // A 204 goes out with an empty body whatever the handler put in it.
    if (result.status != 204) response.body() = std::move(result.body);
    response.prepare_payload();
    return response;
}

std::size_t body_limit_for(std::string_view target) {
    // Storage and distributed-storage targets get the 256 MiB upload limit, and everything else
    // gets the 1 MiB JSON limit; the raw target is matched by prefix.
    if (target.starts_with(kStorageBase) || target.starts_with(kDistributedBase)) return kUploadBodyLimit;
    return kJsonBodyLimit;
}

// "/ws/<name>/" -> name, or empty.
std::string channel_name(std::string_view path) {
    constexpr std::string_view prefix = "/ws/";
    // Only a single non-empty segment between "/ws/" and a trailing slash counts: "/ws/chat/"
    // gives "chat", while "/ws//", "/ws/a/b/" and "/ws/chat" give an empty name.
    if (!path.starts_with(prefix) || !path.ends_with('/') || path.size() <= prefix.size() + 1) return {};
    auto name = path.substr(prefix.size(), path.size() - prefix.size() - 1);
    if (name.find('/') != std::string_view::npos) return {};
    return std::string(name);
}

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket&& socket, SessionContext context)
    : stream_(std::move(socket)), context_(std::move(context)) {
    // The endpoints are read once; on error the address stays empty and the port stays 0 instead
    // of failing the session.
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_address_ = remote.address().to_string();
    auto local = stream_.socket().local_endpoint(ec);
    if (!ec) local_port_ = local.port();
}

void HttpSession::run() {
    // dispatch starts the read chain on the stream's executor.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->do_read(); });
}

void HttpSession::shut(bool hard) {
    // The work is posted to the stream's executor, where the read and write steps change these
    // flags. A soft shut during a request only marks close_after_write_, so the current answer is
    // still written and on_write then closes.
    net::post(stream_.get_executor(), [self = shared_from_this(), hard] {
        if (hard || !self->busy_) {
            self->do_close();
        } else {
            self->close_after_write_ = true;
        }
    });
}

void HttpSession::do_close() {
    beast::error_code ignored;
    // Errors are ignored because the peer may already have closed the socket.
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void HttpSession::do_read() {
    // Once a soft shut has been asked for, no further request is read.
    if (close_after_write_) return do_close();
    // A Beast parser handles one message, so each request gets a fresh one, and its limits are set
    // before reading starts.
    parser_.emplace();
    parser_->header_limit(32 * 1024);
    // The header check of the declared length uses this limit; on_header applies the route's own.
    parser_->body_limit(kUploadBodyLimit);
    // This single deadline covers reading both the header and the body; a timeout reaches fail,
    // which stays silent about it.
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read_header(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_header,
                                                                                  shared_from_this()));
}

void HttpSession::on_header(beast::error_code ec, std::size_t) {
    // A peer that closes cleanly between requests ends the session without logging.
    if (ec == http::error::end_of_stream) return do_close();
    if (ec) return fail(ec, "read");
    // From here until on_write, shut(false) defers the close.
    busy_ = true;
    auto target = parser_->get().target();
    auto limit = body_limit_for(std::string_view(target.data(), target.size()));
    auto declared = parser_->content_length();
    // A declared Content-Length over the route's limit is refused before any body byte is read,
    // through the same path as a limit that is hit partway through the body.
    if (declared && *declared > limit) return on_read(http::error::body_limit, 0);
    // With the route's own limit, a body without a declared length fails with body_limit once it
    // passes that limit, for example a JSON body over 1 MiB.
    parser_->body_limit(limit);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code ec, std::size_t) {
    // This answer bypasses Dispatcher::handle, so CORS is added here. It is sent with keep-alive
    // off, and discard_rest_ makes on_write drain the unread upload instead of reading another
    // request.
    if (ec == http::error::body_limit) {
        discard_rest_ = true;
        auto refused = detail_response(413, "Request body is too large.");
        context_.dispatcher->add_cors(header(parser_->get(), http::field::origin), refused);
        return answer(to_http(std::move(refused), parser_->get().version(), false));
    }
    if (ec) return fail(ec, "read");

    // release moves the message out of the parser; the next do_read emplaces a new one.
    auto message = parser_->release();
    std::string_view target(message.target().data(), message.target().size());
    // The path is everything before the first '?' and is taken as sent; only the query's keys and
    // values are percent-decoded here.
    auto question = target.find('?');

    Request request;
    request.method = std::string(message.method_string());
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) parse_query(target.substr(question + 1), request.query);
    request.authorization = header(message, http::field::authorization);
    request.content_type = header(message, http::field::content_type);
    request.origin = header(message, http::field::origin);
    request.access_control_request_method = header(message, http::field::access_control_request_method);
    request.range = header(message, http::field::range);
    request.remote_address = remote_address_;
    request.local_address = context_.local_address;
    request.local_port = local_port_;

    // Upgrades never reach handle: a missing hub or an unknown channel gives 404, and otherwise
    // refuse_upgrade may refuse by host mode or origin.
    if (beast::websocket::is_upgrade(message)) {
        std::optional<Response> refusal;
        auto name = channel_name(request.path);
        if (context_.hub == nullptr || name.empty() || !context_.hub->has(name)) {
            refusal = detail_response(404, "Not found.");
        } else {
            refusal = context_.dispatcher->refuse_upgrade(request);
        }
        if (!refusal) {
            // With busy_ cleared, a later shut of this session closes at once instead of waiting
            // for an answer it will never write; the socket and the handshake message pass to the
            // WebsocketSession.
            busy_ = false;
            stream_.expires_never();
            auto session =
                std::make_shared<WebsocketSession>(stream_.release_socket(), *context_.hub, std::move(name));
            context_.connections->add(session);
            session->run(std::move(message));
            return;
        }
        // A refused upgrade is answered and the connection is then closed.
        return answer(to_http(std::move(*refusal), message.version(), false));
    }

    request.body = std::move(message.body());
    // HEAD goes in as a flag so that respond can strip the body; keep-alive follows the client's
    // request.
    respond(context_.dispatcher->handle(request), message.version(), message.keep_alive(),
            message.method() == http::verb::head);
}

void HttpSession::respond(Response&& result, unsigned version, bool keep_alive, bool head) {
    if (head) {
        // The answer to HEAD announces the length of the body it stands for and sends none: a
        // body here would be read as the start of the next answer on a kept-alive connection.
        auto length = result.file ? result.file->length : result.body.size();
        // The file is dropped, so a HEAD never opens it.
        result.file.reset();
        auto response = to_http(std::move(result), version, keep_alive);
        response.body().clear();
        // A 204 gets no Content-Length.
        if (response.result() != http::status::no_content) response.content_length(length);
        return answer(std::move(response));
    }
    if (result.file) {
        if (auto response = to_file_http(result, version, keep_alive)) return answer(std::move(*response));
        // If the file cannot be opened any more, the answer becomes a JSON 404 sent as a string
        // body.
        result = detail_response(404, "Not found.");
    }
    answer(to_http(std::move(result), version, keep_alive));
}

template <class Body>
void HttpSession::answer(http::response<Body>&& response) {
    // The response lives on the heap and is held in the type-erased response_, so it outlives
    // async_write whatever its body type.
    auto shared = std::make_shared<http::response<Body>>(std::move(response));
    response_ = shared;
    // need_eof tells on_write whether the connection must close after this answer, for example an
    // HTTP/1.0 request without keep-alive or an answer built with keep-alive off.
    bool close = shared->need_eof();
    http::async_write(stream_, *shared, beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), close));
}

void HttpSession::on_write(bool close, beast::error_code ec, std::size_t) {
    // busy_ is cleared even on error, so a later shut closes at once.
    busy_ = false;
    if (ec) return fail(ec, "write");
    response_.reset();
    // A refused upload is drained before anything else, even when close is set.
    if (discard_rest_) return drain();
    if (close || close_after_write_) return do_close();
    do_read();
}

// After refusing a body mid-upload: stop sending, read and drop what the client still sends, so
// that closing does not reset the connection before the client has read the answer.
void HttpSession::drain() {
    beast::error_code ignored;
    // Shutting the send side marks the answer as complete for the client, and the 5-second timer
    // bounds how long leftover upload bytes are swallowed.
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(5));
    // Bytes already buffered belong to the refused body and are dropped.
    buffer_.clear();
    drain_more();
}

void HttpSession::drain_more() {
    // Each read fills the same prepared 64 KiB area without committing it, so nothing accumulates.
    // Any error, including the timeout or the client's end of stream, closes the socket.
    stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->do_close();
        self->drain_more();
    });
}

}  // namespace velmora
