// The resources host over real sockets: the built-in default avatars, their HEAD answers and
// caching, and paths that only look like them.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/case_name.hpp"
#include "support/platform_fixture.hpp"

namespace velmora::testing {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

// Reads a seed file as raw bytes from the VELMORA_SEED_RESOURCES folder, in binary mode so no
// newline translation happens. A missing file gives an empty string instead of an exception, and
// the caller's size check catches that.
std::string seed_file(const std::string& relative) {
    std::ifstream file(std::filesystem::path(VELMORA_SEED_RESOURCES) / relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class Resources : public PlatformTest {
protected:
    // Starts the server with seed "none", so the avatars checked here have to be served without
    // any seeded data.
    ServerConfig make_config() override {
        auto config = PlatformTest::make_config();
        config.seed = "none";
        return config;
    }
};

struct AvatarCase {
    std::string name;
    std::string path;
    // Prints only the case name, so gtest failure messages name the case instead of dumping the
    // struct.
    friend void PrintTo(const AvatarCase& test, std::ostream* os) { *os << test.name; }
};

class DefaultAvatars : public Resources, public ::testing::WithParamInterface<AvatarCase> {};

TEST_P(DefaultAvatars, AreServedAsTheSeedFilesWithoutAToken) {
    auto expected = seed_file(GetParam().path);
    // Reading fewer than 100 bytes is taken to mean the seed file was not found, which stops the
    // test before comparing bytes.
    ASSERT_GT(expected.size(), 100u) << "seed file missing: " << GetParam().path;

    HttpCall request;
    request.target = "/" + GetParam().path;
    request.headers["Origin"] = "http://localhost:5173";
    auto answer = raw(request);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("content-type"), "image/webp");
    // Uses EXPECT_TRUE on == instead of EXPECT_EQ, so binary image bytes are not printed when the
    // check fails.
    EXPECT_TRUE(answer.body == expected) << "served bytes differ from the seed file";
    // The cache lifetime is checked as a substring, so other cache-control directives may appear
    // alongside it.
    EXPECT_NE(answer.header("cache-control").find("max-age=31536000"), std::string::npos);
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(answer.header("access-control-allow-origin"), "http://localhost:5173");

    // Sends the same request again as HEAD. It must keep the content type, report the GET body's
    // length in content-length, and carry no body.
    request.method = "HEAD";
    auto head = raw(request);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-type"), "image/webp");
    EXPECT_EQ(head.header("content-length"), std::to_string(expected.size()));
    EXPECT_TRUE(head.body.empty());
}

// Runs one instance for each of the three served sizes (45, 150 and 420).
INSTANTIATE_TEST_SUITE_P(Sizes, DefaultAvatars,
                         ::testing::Values(AvatarCase{"size_45", "avatars/default-avatar-45.webp"},
                                           AvatarCase{"size_150", "avatars/default-avatar-150.webp"},
                                           AvatarCase{"size_420", "avatars/default-avatar-420.webp"}),
                         CaseName());

struct MissCase {
    std::string name;
    std::string target;
    friend void PrintTo(const MissCase& test, std::ostream* os) { *os << test.name; }
};

class NotAnAvatar : public Resources, public ::testing::WithParamInterface<MissCase> {};

TEST_P(NotAnAvatar, IsA404WithADetail) {
    // Each target must give 404 to both methods. Only the GET body is checked for the JSON detail,
    // since a HEAD answer has no body.
    for (const char* method : {"GET", "HEAD"}) {
        HttpCall request;
        request.method = method;
        request.target = GetParam().target;
        auto answer = raw(request);
        EXPECT_EQ(answer.status, 404) << method << " " << GetParam().target;
        if (request.method == "GET") {
            ASSERT_TRUE(answer.json().is_object()) << answer.body;
            EXPECT_EQ(answer.json().value("detail", ""), "Not found.");
        }
    }
}

// Near misses: a size that is not served, another extension, the folder itself, a trailing slash,
// raw and percent-encoded dot-dot segments, encoded slashes and the seed folder path. Several of
// these would resolve to a real avatar file, yet each must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAnAvatar,
    ::testing::Values(MissCase{"unknown_size", "/avatars/default-avatar-64.webp"},
                      MissCase{"other_extension", "/avatars/default-avatar-45.png"},
                      MissCase{"folder", "/avatars/"},
                      MissCase{"trailing_slash", "/avatars/default-avatar-45.webp/"},
                      MissCase{"dot_dot", "/avatars/../avatars/default-avatar-45.webp"},
                      MissCase{"dot_dot_out", "/avatars/../../CMakeLists.txt"},
                      MissCase{"encoded_dot_dot", "/avatars/%2e%2e/avatars/default-avatar-45.webp"},
                      MissCase{"encoded_slash", "/avatars%2Fdefault-avatar-45.webp"},
                      MissCase{"encoded_slash_in_name", "/avatars/..%2Fresources%2Favatars%2Fdefault-avatar-45.webp"},
                      MissCase{"encoded_slash_after_name", "/avatars/default-avatar-45.webp%2F"},
                      MissCase{"seed_folder", "/resources/avatars/default-avatar-45.webp"}),
    CaseName());

// Any method other than GET and HEAD gets 405, with Allow listing exactly those two.
TEST_F(Resources, OtherMethodsAreRefusedWithTheAllowedOnes) {
    auto answer = post("/avatars/default-avatar-45.webp", nlohmann::json::object());
    EXPECT_EQ(answer.status, 405);
    EXPECT_EQ(answer.header("allow"), "GET, HEAD");
}

// A HEAD answer that carried its body would be read as the start of the next answer: the
// second request on the same connection must still get its own, whole answer.
TEST_F(Resources, HeadSendsNoBodyOnAKeptAliveConnection) {
    // Both requests are written before anything is read, so the two answers arrive back to back on
    // one kept-alive connection.
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
    const std::string path = "/avatars/default-avatar-150.webp";
    for (auto verb : {http::verb::head, http::verb::get}) {
        // 11 is Beast's way of writing HTTP/1.1, which keeps the connection alive by default.
        // keep_alive(true) states it explicitly.
        http::request<http::empty_body> request{verb, path, 11};
        request.set(http::field::host, "127.0.0.1");
        request.keep_alive(true);
        http::write(stream, request);
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> head;
    // skip(true) tells the parser that this answer belongs to a HEAD request, so it reads no body
    // despite content-length. If the server had sent a body anyway, its bytes would stay in the
    // buffer and break the next read.
    head.skip(true);
    http::read(stream, buffer, head);
    EXPECT_EQ(head.get().result_int(), 200u);

    http::response_parser<http::string_body> get;
    // Caps the GET body at 1 MiB, which is enough for the avatar being compared.
    get.body_limit(1024 * 1024);
    beast::error_code ec;
    // The error code is captured so that a garbled second answer, such as stray HEAD body bytes
    // where a status line should be, is reported as a failure message instead of an exception.
    http::read(stream, buffer, get, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(get.get().result_int(), 200u);
    EXPECT_TRUE(get.get().body() == seed_file("avatars/default-avatar-150.webp"));
}

}  // namespace
}  // namespace velmora::testing
