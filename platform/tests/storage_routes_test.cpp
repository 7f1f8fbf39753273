// Storage over real sockets: single-shot and chunked uploads, conversion with ffmpeg, served
// files with ranges and safe types, the file store and its bin, malformed bodies and hostile names.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "auth.hpp"
#include "media_files.hpp"
#include "support/case_name.hpp"
#include "support/messaging_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// One multipart part as form_body writes it. An empty filename or content_type leaves that
// attribute or header out, and data is copied in unchanged, so it may hold any bytes.
struct Part {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string data;
};

// Every upload helper uses this boundary, and form_body does not search part data for it, so test
// data must not contain this string.
constexpr const char* kBoundary = "----velmora-test-boundary";

// Writes each part as --boundary, a Content-Disposition line with the name and an optional
// filename, an optional Content-Type line, a blank line, the data and CRLF, then the closing
// --boundary--. Names are inserted raw, so a CRLF inside a filename reaches the server as a header
// break, which one case below relies on.
std::string form_body(const std::vector<Part>& parts) {
    std::string body;
    for (const auto& part : parts) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
        if (!part.filename.empty()) body += "; filename=\"" + part.filename + "\"";
        body += "\r\n";
        if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
        body += "\r\n" + part.data + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

// Deterministic filler: one linear congruential step per byte, keeping the top eight bits of the
// 32-bit state. The same size and seed always give the same bytes, which lets tests compare hashes
// against the original.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

class Storage : public MessagingTest {
protected:
    HttpResult upload(const std::string& target, const std::vector<Part>& parts, const SignedIn& user,
                      const std::string& method = "POST") {
        return send_body(target, form_body(parts), std::string("multipart/form-data; boundary=") + kBoundary, user, method);
    }
    HttpResult send_body(const std::string& target, const std::string& body, const std::string& content_type,
                         const SignedIn& user, const std::string& method = "POST") {
        HttpCall request;
        request.method = method;
        request.target = target;
        request.body = body;
        request.headers["Content-Type"] = content_type;
        // An empty access token sends no Authorization header at all, which is how SignedIn{}
        // tests the anonymous 401.
        if (!user.access.empty()) request.headers["Authorization"] = "Bearer " + user.access;
        return raw(request);
    }
    HttpResult send_chunk(const std::string& filename, int chunk, int total, const std::string& data,
                          bool convert = false) {
        std::string encoded;
        percent_encode(filename, encoded);
        // Targets upload-chunks, or convert/upload-chunks when convert is set, with filename,
        // chunk_num and total_chunks in the query. Chunk 1 of 3 of holiday.bin gives
        // ...?filename=holiday.bin&chunk_num=1&total_chunks=3. Chunks are always sent as alice_.
        auto target = std::string("/api-sfs/v1/app-media/") + (convert ? "convert/" : "") + "upload-chunks/?filename=" +
                      encoded + "&chunk_num=" + std::to_string(chunk) + "&total_chunks=" + std::to_string(total);
        return upload(target, {{"uploadfile", filename, "application/octet-stream", data}}, alice_);
    }
    // Percent-encodes every byte except letters, digits, dot, hyphen and underscore, so ../x.bin
    // becomes ..%2Fx.bin. It appends to out rather than replacing its contents.
    static void percent_encode(const std::string& text, std::string& out) {
        for (unsigned char c : text) {
            // c is an unsigned char, which keeps std::isalnum defined for bytes above 127.
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
                out.push_back(static_cast<char>(c));
            } else {
                char hex[4];
                // Four bytes hold the percent sign, two hex digits and the terminator.
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
    }
    // The served file behind an absolute link.
    HttpResult fetch(const std::string& link, const std::map<std::string, std::string>& headers = {}) {
        // Links are absolute URLs with host and port. Only the path from the first /api- onward is
        // sent, so the host part of the link plays no role.
        auto path_start = link.find("/api-");
        EXPECT_NE(path_start, std::string::npos) << link;
        HttpCall request;
        request.target = link.substr(path_start);
        request.headers = headers;
        return raw(request);
    }
    // Returns the last path segment, the stored file name. A link with no slash gives the whole
    // string, since npos + 1 wraps to 0.
    static std::string name_of(const std::string& link) { return link.substr(link.rfind('/') + 1); }
    // Stored files live here under the fixture's directory dir_; the path and destroy checks look
    // inside it.
    std::filesystem::path files_dir() { return dir_ / "files"; }
};

TEST_F(Storage, SingleUploadStoresThePictureWithItsSize) {
    auto picture = make_png(640, 480, 30, 90, 200);
    auto result = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "velmora.png", "image/png", picture}}, alice_);
    ASSERT_EQ(result.status, 200) << result.body;
    auto record = result.json();
    auto link = record["link"].get<std::string>();
    EXPECT_TRUE(link.starts_with("http://127.0.0.1:" + std::to_string(server_->port()) + "/api-sfs/files/")) << link;
    EXPECT_EQ(record["filename"], "velmora.png");
    EXPECT_EQ(record["size"], picture.size());

    // Fields 4 and 5 of the name are the height and the width.
    std::vector<std::string> fields;
    // The stored name is split on dots. For the 640x480 picture, fields[3] is the height 480,
    // fields[4] is the width 640, and the last field is the extension.
    std::stringstream name(name_of(link));
    for (std::string field; std::getline(name, field, '.');) fields.push_back(field);
    ASSERT_GT(fields.size(), 4u) << link;
    EXPECT_EQ(fields[3], "480");
    EXPECT_EQ(fields[4], "640");
    EXPECT_EQ(fields.back(), "png");

    auto served = fetch(link);
    ASSERT_EQ(served.status, 200);
    EXPECT_EQ(served.header("content-type"), "image/png");
    EXPECT_EQ(served.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(sha256_hex(served.body), sha256_hex(picture));

    auto unnamed = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "notes.txt", "text/plain", "just words"}}, alice_);
    ASSERT_EQ(unnamed.status, 200);
    std::string plain = name_of(unnamed.json()["link"]);
    // A non-picture carries no dimensions, so its stored name has at most four dot-separated
    // fields.
    EXPECT_LE(std::count(plain.begin(), plain.end(), '.') + 1, 4) << plain;

    // SignedIn{} has an empty token, so no Authorization header is sent and the upload is refused
    // with 401.
    EXPECT_EQ(upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "a.png", "image/png", picture}}, SignedIn{}).status, 401);

    // An edited video comes back through the update path as a new file.
    auto edited = upload("/api-sfs/v1/file/update", {{"uploadfile", "edited.mp4", "video/mp4", "not really a movie"}}, alice_, "PUT");
    // The update route stores the bytes under a new link and serves them back unchanged, even
    // though they are not a real video.
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_NE(edited.json()["link"], link);
    EXPECT_EQ(fetch(edited.json()["link"]).body, "not really a movie");
}

TEST_F(Storage, ChunksAssembleInOrderIdempotentlyAndCompleteOnce) {
    // Chunks are 2 MiB and the file is two full chunks plus 12345 bytes, so the last chunk is
    // shorter than the others.
    const std::size_t chunk_size = 2 * 1024 * 1024;
    auto file = random_bytes(2 * chunk_size + 12345, 7);
    // substr clips at the end of the string, so piece(2) returns only the 12345-byte tail.
    auto piece = [&](int i) { return file.substr(i * chunk_size, chunk_size); };

    auto first = send_chunk("holiday.bin", 0, 3, piece(0));
    ASSERT_EQ(first.status, 200) << first.body;
    // received counts the chunks stored so far for this file.
    EXPECT_EQ(first.json()["received"], 1);
    // A chunk after a gap is refused and names what is missing.
    auto gap = send_chunk("holiday.bin", 2, 3, piece(2));
    EXPECT_EQ(gap.status, 400);
    ASSERT_TRUE(gap.json().contains("chunk_num")) << gap.body;
    // The error names the first missing chunk: with only chunk 0 stored, sending chunk 2 reports
    // Chunk 1.
    EXPECT_NE(gap.json()["chunk_num"][0].get<std::string>().find("Chunk 1"), std::string::npos);
    // The same chunk again changes nothing.
    auto repeated = send_chunk("holiday.bin", 0, 3, piece(0));
    ASSERT_EQ(repeated.status, 200);
    // A repeated chunk returns exactly the same body as the first time, received count included.
    EXPECT_EQ(repeated.json(), first.json());
    ASSERT_EQ(send_chunk("holiday.bin", 1, 3, piece(1)).status, 200);
    // Chunk 1 is sent twice, and the duplicate must not disturb completion when chunk 2 arrives.
    ASSERT_EQ(send_chunk("holiday.bin", 1, 3, piece(1)).status, 200);
    auto last = send_chunk("holiday.bin", 2, 3, piece(2));
    ASSERT_EQ(last.status, 200) << last.body;
    // Only the answer to the final chunk carries the link of the assembled file.
    auto link = last.json()["link"].get<std::string>();

    auto served = fetch(link);
    ASSERT_EQ(served.status, 200);
    EXPECT_EQ(served.body.size(), file.size());
    EXPECT_EQ(sha256_hex(served.body), sha256_hex(file));

    // A client that lost the last answer sends its chunks again and gets the same link.
    EXPECT_EQ(send_chunk("holiday.bin", 1, 3, piece(1)).status, 200);
    auto again = send_chunk("holiday.bin", 2, 3, piece(2));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.json()["link"], link);

    // Other bytes under the same name start another file.
    auto other = random_bytes(1000, 9);
    // With total_chunks 1, chunk 0 is also the last one, so this single request completes a new
    // file. The earlier file must still serve its own bytes.
    auto fresh = send_chunk("holiday.bin", 0, 1, other);
    ASSERT_EQ(fresh.status, 200);
    EXPECT_NE(fresh.json()["link"], link);
    EXPECT_EQ(sha256_hex(fetch(fresh.json()["link"]).body), sha256_hex(other));
    EXPECT_EQ(sha256_hex(fetch(link).body), sha256_hex(file));
}

TEST_F(Storage, AChangedChunkReplacesItAndWhatFollows) {
    // b and b2 have the same length but different bytes, so the hash of a + b2 + c only matches if
    // the second chunk 1 replaced the first.
    auto a = random_bytes(3000, 1), b = random_bytes(3000, 2), c = random_bytes(500, 3), b2 = random_bytes(3000, 4);
    ASSERT_EQ(send_chunk("doc.pdf", 0, 3, a).status, 200);
    ASSERT_EQ(send_chunk("doc.pdf", 1, 3, b).status, 200);
    ASSERT_EQ(send_chunk("doc.pdf", 1, 3, b2).status, 200);
    auto done = send_chunk("doc.pdf", 2, 3, c);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(sha256_hex(fetch(done.json()["link"]).body), sha256_hex(a + b2 + c));
}

// A bad upload-chunks query, with a name that CaseName turns into the test name.
struct ChunkQueryCase {
    const char* name;
    const char* query;
    friend void PrintTo(const ChunkQueryCase& test, std::ostream* os) { *os << test.name; }
};

// Parameterises the Storage fixture, so each case runs with its own SetUp and signed-in users.
class ChunkQueries : public Storage, public ::testing::WithParamInterface<ChunkQueryCase> {};

TEST_P(ChunkQueries, AreRefused) {
    // Every case sends the same tiny part with no content type, so only the query decides the
    // outcome; the error must still be a JSON object.
    auto result = upload(std::string("/api-sfs/v1/app-media/upload-chunks/?") + GetParam().query,
                         {{"uploadfile", "x.bin", "", "data"}}, alice_);
    EXPECT_EQ(result.status, 400) << result.body;
    EXPECT_TRUE(result.json().is_object());
}

// The cases cover missing parameters, zero and very large totals, a chunk number equal to the
// total, negative and non-numeric numbers, and a first request that is not chunk 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkQueries,
    ::testing::Values(ChunkQueryCase{"no_filename", "chunk_num=0&total_chunks=1"},
                      ChunkQueryCase{"no_total", "filename=x.bin&chunk_num=0"},
                      ChunkQueryCase{"zero_total", "filename=x.bin&chunk_num=0&total_chunks=0"},
                      ChunkQueryCase{"chunk_past_total", "filename=x.bin&chunk_num=3&total_chunks=3"},
                      ChunkQueryCase{"negative_chunk", "filename=x.bin&chunk_num=-1&total_chunks=3"},
                      ChunkQueryCase{"text_chunk", "filename=x.bin&chunk_num=one&total_chunks=3"},
                      ChunkQueryCase{"first_chunk_missing", "filename=x.bin&chunk_num=1&total_chunks=3"},
                      ChunkQueryCase{"huge_total", "filename=x.bin&chunk_num=0&total_chunks=999999999"}),
    CaseName());

// Random bytes are uploaded as an mp4, so the served type is video/mp4 while every range is
// compared with the original bytes.
TEST_F(Storage, RangesServeTheRequestedBytes) {
    auto file = random_bytes(100000, 5);
    auto stored = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "clip.mp4", "video/mp4", file}}, alice_);
    ASSERT_EQ(stored.status, 200) << stored.body;
    auto link = stored.json()["link"].get<std::string>();

    auto middle = fetch(link, {{"Range", "bytes=1000-1999"}});
    ASSERT_EQ(middle.status, 206);
    EXPECT_EQ(middle.body, file.substr(1000, 1000));
    // Range ends are inclusive: bytes=1000-1999 covers 1000 bytes and is reported as 1000-1999 out
    // of the 100000 total.
    EXPECT_EQ(middle.header("content-range"), "bytes 1000-1999/100000");
    EXPECT_EQ(middle.header("content-type"), "video/mp4");
    EXPECT_EQ(middle.header("accept-ranges"), "bytes");

    auto open_end = fetch(link, {{"Range", "bytes=99990-"}});
    EXPECT_EQ(open_end.status, 206);
    EXPECT_EQ(open_end.body, file.substr(99990));
    // A suffix range counts from the end: bytes=-10 of 100000 is bytes 99990 to 99999, the same as
    // the open-ended request above.
    auto suffix = fetch(link, {{"Range", "bytes=-10"}});
    EXPECT_EQ(suffix.body, file.substr(99990));
    auto beyond = fetch(link, {{"Range", "bytes=100000-"}});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.header("content-range"), "bytes */100000");
    // A unit other than bytes is ignored, and the whole file comes back with 200.
    auto nonsense = fetch(link, {{"Range", "lines=1-2"}});
    EXPECT_EQ(nonsense.status, 200);
    EXPECT_EQ(nonsense.body.size(), file.size());
}

TEST_F(Storage, ConvertsOtherVideosToMp4) {
    // ffmpeg makes the input video here, so the test is skipped when the program is not found.
    if (!program_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    auto source = dir_ / "tiny.avi";
    // Generates a one-second 96x64 test pattern at 10 frames per second, encoded as MPEG-4 in an
    // AVI file, and requires exit code 0.
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10", "-t", "1", "-c:v",
                           "mpeg4", "-y", source.string()},
                          60),
              0);
    std::ifstream in(source, std::ios::binary);
    std::string video((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto converted = upload("/api-sfs/v1/app-media/convert/upload", {{"uploadfile", "tiny.avi", "video/x-msvideo", video}}, alice_);
    ASSERT_EQ(converted.status, 200) << converted.body;
    auto link = converted.json()["link"].get<std::string>();
    // A converted video ends in .video.<height>.<width>.mp4, so 96x64 gives .video.64.96.mp4.
    EXPECT_TRUE(link.ends_with(".video.64.96.mp4")) << link;
    auto served = fetch(link);
    ASSERT_EQ(served.status, 200);
    EXPECT_EQ(served.header("content-type"), "video/mp4");
    // An MP4 file starts with a 4-byte box size followed by the ftyp box type, so bytes 4 to 7
    // read ftyp.
    EXPECT_EQ(served.body.substr(4, 4), "ftyp");

    // The chunked converting upload does the same with the assembled file.
    auto half = video.size() / 2;
    ASSERT_EQ(send_chunk("tiny.avi", 0, 2, video.substr(0, half), true).status, 200);
    auto done = send_chunk("tiny.avi", 1, 2, video.substr(half), true);
    ASSERT_EQ(done.status, 200) << done.body;
    // Only the extension is checked for the chunked conversion.
    EXPECT_TRUE(done.json()["link"].get<std::string>().ends_with(".mp4"));

    // Not a video at all: refused, nothing stored.
    auto broken = upload("/api-sfs/v1/app-media/convert/upload", {{"uploadfile", "broken.mov", "video/quicktime", "not a movie"}}, alice_);
    // Bytes that do not decode as video are answered with 422.
    EXPECT_EQ(broken.status, 422) << broken.body;
    // Pictures pass through unconverted.
    auto picture = upload("/api-sfs/v1/app-media/convert/upload", {{"uploadfile", "p.png", "image/png", make_png(8, 4, 1, 2, 3)}}, alice_);
    ASSERT_EQ(picture.status, 200);
    // A picture keeps its format and dimensions, height before width: the 8x4 PNG ends in
    // .4.8.png.
    EXPECT_TRUE(picture.json()["link"].get<std::string>().ends_with(".4.8.png"));
}

// A raw body and Content-Type pair fed to the multipart parser. body is a std::string so that
// cases can hold built or concatenated bodies.
struct MultipartCase {
    const char* name;
    const char* content_type;
    std::string body;
    friend void PrintTo(const MultipartCase& test, std::ostream* os) { *os << test.name; }
};

class MalformedMultipart : public Storage, public ::testing::WithParamInterface<MultipartCase> {};

// After each malformed request the health check must still answer 200, showing the server keeps
// serving.
TEST_P(MalformedMultipart, IsA400AndThePlatformCarriesOn) {
    auto result = send_body("/api-sfs/v1/app-media/upload", GetParam().body, GetParam().content_type, alice_);
    EXPECT_EQ(result.status, 400) << result.body;
    // The error may be a general detail or one attached to the uploadfile field.
    EXPECT_TRUE(result.json().contains("detail") || result.json().contains("uploadfile")) << result.body;
    EXPECT_EQ(get("/api-general/utils/v1/health-check/").status, 200);
}

// The opening of a valid uploadfile part with boundary b, up to where its data starts; the cases
// append data and, in some cases, the close.
const std::string kOpen = "--b\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"a.bin\"\r\n\r\n";

// Each body breaks one thing: the content type, the boundary (missing, empty or over-long), the
// part headers or quoting, the field name, the whole body being empty, or the part count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedMultipart,
    ::testing::Values(
        MultipartCase{"json_body", "application/json", "{}"},
        MultipartCase{"no_boundary", "multipart/form-data", kOpen + "x\r\n--b--\r\n"},
        MultipartCase{"empty_boundary", "multipart/form-data; boundary=", kOpen + "x\r\n--b--\r\n"},
        MultipartCase{"long_boundary", "multipart/form-data; boundary=bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", kOpen},
        MultipartCase{"no_opening_boundary", "multipart/form-data; boundary=b", "garbage only"},
        MultipartCase{"unterminated_part", "multipart/form-data; boundary=b", kOpen + "data without an end"},
        MultipartCase{"headers_never_end", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; name=\"uploadfile\""},
        MultipartCase{"header_without_colon", "multipart/form-data; boundary=b", "--b\r\nnonsense\r\n\r\nx\r\n--b--\r\n"},
        MultipartCase{"part_without_name", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--\r\n"},
        MultipartCase{"unclosed_quote", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; name=\"uploadfile\r\n\r\nx\r\n--b--\r\n"},
        MultipartCase{"wrong_field", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\nx\r\n--b--\r\n"},
        MultipartCase{"empty_body", "multipart/form-data; boundary=b", ""},
        MultipartCase{"too_many_parts", "multipart/form-data; boundary=b", [] {
                          std::string body;
                          // Builds 101 small parts named p, none of them uploadfile.
                          for (int i = 0; i < 101; ++i) body += "--b\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\nx\r\n";
                          return body + "--b--\r\n";
                      }()}),
    CaseName());

// Each name tries path separators, parent directories, an absolute path, a leading dot or control
// bytes. The upload must still succeed, with a cleaned display name and a stored name the server
// generates.
TEST_F(Storage, HostileNamesNeverChooseThePath) {
    for (const char* hostile : {"../../escape.png", "..\\..\\escape.png", "/etc/passwd", "....//x.png", ".hidden.png",
                                "tab\there\x7f.png", "nul\x01.png"}) {
        auto result = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", hostile, "image/png", make_png(2, 2, 0, 0, 0)}}, alice_);
        ASSERT_EQ(result.status, 200) << hostile << ": " << result.body;
        auto record = result.json();
        auto filename = record["filename"].get<std::string>();
        EXPECT_EQ(filename.find('/'), std::string::npos) << filename;
        EXPECT_EQ(filename.find('\\'), std::string::npos) << filename;
        EXPECT_FALSE(filename.starts_with(".")) << filename;
        // With a signed char, bytes above 127 are negative and pass, so only the values 0 to 0x1f
        // count as control bytes in this check.
        EXPECT_TRUE(std::none_of(filename.begin(), filename.end(), [](char c) { return c >= 0 && c < 0x20; })) << filename;
        EXPECT_TRUE(valid_stored_name(name_of(record["link"]))) << record["link"];
        EXPECT_TRUE(std::filesystem::exists(files_dir() / name_of(record["link"])));
    }
    // A line break inside the part's headers is no name at all: the body is malformed.
    EXPECT_EQ(upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "a\r\nContent-Type: text/html.png", "", "x"}}, alice_).status, 400);
    // No escape.png may appear beside or inside dir_, whatever separators the names used.
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.png"));
    auto chunk = send_chunk("../../../chunk-escape.bin", 0, 1, "abc");
    ASSERT_EQ(chunk.status, 200) << chunk.body;
    // The chunked route reports only the last segment of the name, and nothing is written above
    // dir_.
    EXPECT_EQ(chunk.json()["filename"], "chunk-escape.bin");
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "chunk-escape.bin"));

    // Served names are only ever generated ones.
    for (const char* target : {"/api-sfs/files/..%2Fplatform.sqlite", "/api-sfs/files/.partial", "/api-sfs/files/%2e%2e",
                               "/api-sfs/files/../platform.sqlite", "/api-dfs/files/codes.jsonl"})
        EXPECT_EQ(get(target).status, 404) << target;
}

// HTML and SVG uploads are served as application/octet-stream with an attachment disposition,
// whatever type they were declared with.
TEST_F(Storage, PagesAndScriptsAreOnlyDownloads) {
    auto page = upload("/api-sfs/v1/app-media/upload",
                       {{"uploadfile", "page.html", "text/html", "<script>alert(1)</script>"}}, alice_);
    ASSERT_EQ(page.status, 200);
    auto served = fetch(page.json()["link"]);
    EXPECT_EQ(served.header("content-type"), "application/octet-stream");
    EXPECT_TRUE(served.header("content-disposition").starts_with("attachment")) << served.header("content-disposition");
    auto svg = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "x.svg", "image/svg+xml", "<svg onload=alert(1)/>"}}, alice_);
    EXPECT_EQ(fetch(svg.json()["link"]).header("content-type"), "application/octet-stream");
    // A declared picture is served as one, and the browser is told not to guess.
    auto disguised = upload("/api-sfs/v1/app-media/upload", {{"uploadfile", "x.html", "image/png", "<html>"}}, alice_);
    auto shown = fetch(disguised.json()["link"]);
    EXPECT_EQ(shown.header("content-type"), "image/png");
    EXPECT_EQ(shown.header("x-content-type-options"), "nosniff");
}

// Walks the dfs store through upload, per-user and per-store listing, delete into the deleted
// list, recover, delete-all and destroy. It then checks the sfs store's expiry field and its
// argument errors.
TEST_F(Storage, FileStoresListDeleteAndRecover) {
    auto batch = upload("/api-dfs/v1/file/upload/batch",
                        {{"uploadfiles", "one.txt", "text/plain", "1"}, {"uploadfiles", "two.pdf", "application/pdf", "%PDF-"}}, alice_);
    ASSERT_EQ(batch.status, 200) << batch.body;
    ASSERT_EQ(batch.json().size(), 2u);
    // dfs records carry no expire_date, while the sfs batch below has one.
    EXPECT_FALSE(batch.json()[0].contains("expire_date"));
    auto listed = [&](const std::string& path, const SignedIn& user) { return get(path, user.access).json(); };
    EXPECT_EQ(listed("/api-dfs/v1/files/uploaded", alice_).size(), 2u);
    EXPECT_TRUE(listed("/api-dfs/v1/files/uploaded", bob_).empty());
    // The two stores keep separate lists, so Alice's dfs files do not appear in the sfs list.
    EXPECT_TRUE(listed("/api-sfs/v1/files/uploaded", alice_).empty());

    // The id arrives as a JSON int and is sent as text in the _id query parameter.
    auto id = std::to_string(batch.json()[0]["id"].get<int>());
    // Bob deleting Alice's file gets 404, the same as an unknown id.
    EXPECT_EQ(call("DELETE", "/api-dfs/v1/file/delete?_id=" + id, nullptr, bob_.access).status, 404);
    ASSERT_EQ(call("DELETE", "/api-dfs/v1/file/delete?_id=" + id, nullptr, alice_.access).status, 200);
    EXPECT_EQ(listed("/api-dfs/v1/files/uploaded", alice_).size(), 1u);
    EXPECT_EQ(listed("/api-dfs/v1/files/deleted", alice_).size(), 1u);
    // A deleted file is no longer served, and it is served again after recover.
    EXPECT_EQ(fetch(batch.json()[0]["link"]).status, 404);
    ASSERT_EQ(post("/api-dfs/v1/file/recover?_id=" + id, nullptr, alice_.access).status, 200);
    EXPECT_EQ(fetch(batch.json()[0]["link"]).status, 200);
    ASSERT_EQ(call("DELETE", "/api-dfs/v1/file/delete-all", nullptr, alice_.access).status, 200);
    EXPECT_EQ(listed("/api-dfs/v1/files/deleted", alice_).size(), 2u);
    ASSERT_EQ(call("DELETE", "/api-dfs/v1/files/destroy", nullptr, alice_.access).status, 200);
    EXPECT_TRUE(listed("/api-dfs/v1/files/deleted", alice_).empty());
    // Destroy removes the stored bytes from files_dir as well as the records.
    EXPECT_FALSE(std::filesystem::exists(files_dir() / name_of(batch.json()[1]["link"])));

    auto simple = upload("/api-sfs/v1/file/upload/batch", {{"uploadfiles", "s.txt", "text/plain", "s"}}, alice_);
    ASSERT_EQ(simple.status, 200);
    // sfs uploads here carry this fixed far-future timestamp string as their expiry.
    EXPECT_EQ(simple.json()[0]["expire_date"], "9999-12-31T23:59:59.999999");
    auto simple_id = std::to_string(simple.json()[0]["id"].get<int>());
    ASSERT_EQ(call("DELETE", "/api-sfs/v1/file/delete?_id=" + simple_id, nullptr, alice_.access).status, 200);
    EXPECT_EQ(fetch(simple.json()[0]["link"]).status, 404);
    // A delete without _id is 400, and so is a batch whose parts are not named uploadfiles.
    EXPECT_EQ(call("DELETE", "/api-sfs/v1/file/delete", nullptr, alice_.access).status, 400);
    EXPECT_EQ(upload("/api-sfs/v1/file/upload/batch", {{"other", "s.txt", "", "s"}}, alice_).status, 400);
}

}  // namespace
}  // namespace velmora::testing
