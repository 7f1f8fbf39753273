// Delivery of one chat message to many open "messages" channels, against a running platform
// seeded with `--seed large`: signs in userNNNN, puts them in one chat with alice, opens one
// channel per user, then times each frame from the moment alice sends until it arrives.
// usage: velmora-channel-bench HOST PORT CODES_FILE [USERS] [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Measures how long one chat message takes to reach many open WebSocket channels. It signs
// accounts in over HTTP, has the first account create a chat with the rest, and opens one
// authenticated channel per other account. Each round it sends a message and records, for each
// frame, the milliseconds since the send began. One io_context thread keeps a self-rearming read
// on every channel and appends latencies under a mutex. The main thread sends, waits until an
// atomic count of outstanding frames reaches zero or 10 s pass, and counts the rest as missing.
// host and port are set once from the command line.
std::string host;
unsigned short port = 0;

// Makes one blocking HTTP/1.1 call on a fresh connection, with a single 30 s deadline covering
// connect, write and read. host must be a literal IP address, as make_address does not resolve
// names. A null body sends no content type, and an empty token sends no Authorization header. Any
// status but 200 throws with method, target, status and body. A 64 MiB body limit lets large JSON
// answers through. The 200 body must parse as JSON, or json::parse throws.
json request(const std::string& method, const std::string& target, const json& body = nullptr, const std::string& token = {}) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(30));
    stream.connect(tcp::endpoint(net::ip::make_address(host), port));
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, host);
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    if (!body.is_null()) {
        req.set(http::field::content_type, "application/json");
        req.body() = body.dump();
    }
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    http::read(stream, buffer, parser);
    auto status = parser.get().result_int();
    if (status != 200) throw std::runtime_error(method + " " + target + " -> " + std::to_string(status) + " " + parser.get().body());
    return json::parse(parser.get().body());
}

// Maps each address to its code, taking "to" and "code" from one JSON object per line. Lines that
// are not objects are skipped because parse is told not to throw. A later line for the same
// address overwrites an earlier one. A missing file yields an empty map.
std::map<std::string, std::string> read_codes(const std::string& file) {
    std::map<std::string, std::string> codes;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        auto entry = json::parse(line, nullptr, false);
        if (entry.is_object()) codes[entry.value("to", "")] = entry.value("code", "");
    }
    return codes;
}

// Signs in every address: all codes are asked for first, then read from the codes file once.
std::vector<std::string> sign_in(const std::vector<std::string>& emails, const std::string& codes_file) {
    std::vector<std::string> verify_ids;
    for (const auto& email : emails)
        verify_ids.push_back(request("POST", "/api-general/auth/v1/login-email/", {{"data", email}})["verify_id"]);
    auto codes = read_codes(codes_file);
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < emails.size(); ++i) {
        // An address without a code sends an empty verify_token, since operator[] inserts an empty
        // string. tokens keeps the order of emails, so tokens[0] is the sender's.
        auto pair = request("POST", "/api-general/auth/v1/login-email/confirm/",
                            {{"verify_id", verify_ids[i]}, {"verify_token", codes[emails[i]]},
                             {"session_name", "bench"}, {"device_id", "bench"}});
        tokens.push_back(pair["access"]);
    }
    return tokens;
}

// One channel with its own receive buffer, held through unique_ptr so its address stays fixed
// while async reads and their handlers point at it.
struct Listener {
    explicit Listener(net::io_context& ioc) : ws(ioc) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: velmora-channel-bench HOST PORT CODES_FILE [USERS] [ROUNDS]\n";
        return 2;
    }
    host = argv[1];
    port = static_cast<unsigned short>(std::stoi(argv[2]));
    std::string codes_file = argv[3];
    int users = argc > 4 ? std::stoi(argv[4]) : 500;
    int rounds = argc > 5 ? std::stoi(argv[5]) : 20;
    try {
        std::vector<std::string> emails = {"alice@velmora.local"};
        std::vector<std::string> usernames;
        for (int i = 1; i <= users; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "user%04d", i);
            usernames.push_back(name);
            emails.push_back(std::string(name) + "@velmora.local");
        }
        auto tokens = sign_in(emails, codes_file);
        auto alice = tokens.front();
        auto chat = request("POST", "/api-general/chats/v1/chat/create/",
                            {{"chat_name", "Delivery bench"}, {"participants", usernames}}, alice);
        std::string chat_id = chat["chat_id"];

        net::io_context ioc;
        std::vector<std::unique_ptr<Listener>> listeners;
        // i starts at 1 so tokens[i] skips the sender's token at index 0.
        for (int i = 1; i <= users; ++i) {
            auto listener = std::make_unique<Listener>(ioc);
            auto& lowest = beast::get_lowest_layer(listener->ws);
            // This deadline guards only connect, handshake and authentication. expires_never below
            // lifts it so channels can idle between rounds without timing out.
            lowest.expires_after(std::chrono::seconds(10));
            lowest.connect(tcp::endpoint(net::ip::make_address(host), port));
            listener->ws.handshake(host, "/ws/messages/");
            // The channel expects the token as its first frame and must answer with exactly this
            // text, or the whole run aborts.
            listener->ws.write(net::buffer(json{{"token", tokens[static_cast<std::size_t>(i)]}}.dump()));
            listener->ws.read(listener->buffer);
            if (beast::buffers_to_string(listener->buffer.data()) != "Authentication successful.")
                throw std::runtime_error("a channel refused its token");
            listener->buffer.clear();
            lowest.expires_never();
            listeners.push_back(std::move(listener));
        }

        std::mutex mutex;
        std::vector<double> latencies;
        std::vector<double> answers;
        std::atomic<int> pending{0};
        Clock::time_point sent_at;
        // std::function lets the handler call arm again, so every channel always has one read
        // outstanding. The handler runs on the reader thread and reads sent_at under the mutex. It
        // decrements pending once per frame from any channel. On an error, such as the sockets
        // closing at shutdown, it returns without re-arming.
        std::function<void(Listener&)> arm = [&](Listener& listener) {
            listener.ws.async_read(listener.buffer, [&, l = &listener](beast::error_code ec, std::size_t) {
                if (ec) return;
                auto arrived = Clock::now();
                l->buffer.clear();
                {
                    std::lock_guard lock(mutex);
                    latencies.push_back(std::chrono::duration<double, std::milli>(arrived - sent_at).count());
                }
                --pending;
                arm(*l);
            });
        };
        for (auto& listener : listeners) arm(*listener);
        auto work = net::make_work_guard(ioc);
        std::thread reader([&ioc] { ioc.run(); });

        int missing = 0;
        for (int round = 0; round < rounds; ++round) {
            // Reset before sending so this round counts down from the full number of channels;
            // sent_at is written under the mutex the handlers hold when reading it.
            pending = users;
            {
                std::lock_guard lock(mutex);
                sent_at = Clock::now();
            }
            request("POST", "/api-general/messages/v1/message/" + chat_id + "/create/",
                    {{"content", {{"text", "round " + std::to_string(round)}}}}, alice);
            // Time until the POST returns to the sender, from the same sent_at; only the main
            // thread touches answers.
            answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent_at).count());
            // Polls every 1 ms for up to 10 s; whatever pending still holds then is added to
            // missing.
            auto deadline = Clock::now() + std::chrono::seconds(10);
            while (pending > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            missing += pending.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Closing the sockets ends each outstanding read with an error, so nothing re-arms; then
        // the guard is dropped, the context stopped and the reader joined before results are read.
        for (auto& listener : listeners) {
            beast::error_code ignored;
            beast::get_lowest_layer(listener->ws).socket().close(ignored);
        }
        work.reset();
        ioc.stop();
        reader.join();

        std::lock_guard lock(mutex);
        std::printf("%-44s %10s %10s %10s %10s\n", "one message to open \"messages\" channels", "p50 ms", "p99 ms", "max ms",
                    "frames");
        std::printf("%-44s %10.2f %10.2f %10.2f %10zu\n", ("send -> frame, " + std::to_string(users) + " channels").c_str(),
                    percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0), latencies.size());
        std::printf("%-44s %10.2f %10.2f %10.2f %10zu\n", "send -> answer to the sender", percentile(answers, 0.5),
                    percentile(answers, 0.99), percentile(answers, 1.0), answers.size());
        if (missing > 0) std::printf("frames missing after 10 s: %d\n", missing);
        return missing > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        std::cerr << "channel bench: " << error.what() << std::endl;
        return 1;
    }
}
