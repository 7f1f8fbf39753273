// The storage helpers without a server: picture headers, names, types and byte ranges.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "media_files.hpp"

namespace velmora {
namespace {

// Narrows each integer to a char, so values such as 0xFF become raw bytes inside the string.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out.push_back(static_cast<char>(value));
    return out;
}

TEST(PictureSize, ReadsTheHeadersOfTheCommonFormats) {
    auto png = make_png(37, 21, 10, 20, 30);
    // Each picture_size call is checked as present before it is dereferenced, so a failed parse
    // ends the test instead of reading an empty optional.
    ASSERT_TRUE(picture_size(png));
    EXPECT_EQ(picture_size(png)->width, 37);
    EXPECT_EQ(picture_size(png)->height, 21);

    auto gif = std::string("GIF89a") + bytes({0x40, 0x01, 0xF0, 0x00}) + std::string(8, '\0');
    // The test expects 320 by 240 from the four size bytes that follow the GIF89a signature.
    EXPECT_EQ(picture_size(gif)->width, 320);
    EXPECT_EQ(picture_size(gif)->height, 240);

    // A JFIF segment first, then the frame header with height 480 and width 640.
    auto jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'j') +
                bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03}) + std::string(16, '\0');
    // The reader has to step past the first segment, using its length field, to reach the frame
    // header that holds the size.
    ASSERT_TRUE(picture_size(jpeg));
    EXPECT_EQ(picture_size(jpeg)->width, 640);
    EXPECT_EQ(picture_size(jpeg)->height, 480);

    auto webp = std::string("RIFF") + bytes({0, 0, 0, 0}) + "WEBPVP8X" + bytes({10, 0, 0, 0, 0, 0, 0, 0}) +
                bytes({0x7F, 0x07, 0x00, 0x37, 0x04, 0x00}) + std::string(8, '\0');
    // A RIFF container carrying the extended VP8X chunk, whose six size bytes are expected to give
    // 1920 by 1080.
    ASSERT_TRUE(picture_size(webp));
    EXPECT_EQ(picture_size(webp)->width, 1920);
    EXPECT_EQ(picture_size(webp)->height, 1080);

    // Plain text, a bare three-byte JPEG start, and a JPEG start followed only by zeros all give
    // no size.
    EXPECT_FALSE(picture_size("plain text, not a picture"));
    EXPECT_FALSE(picture_size(bytes({0xFF, 0xD8, 0xFF})));
    EXPECT_FALSE(picture_size(bytes({0xFF, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})));
}

TEST(StoredNames, CarryHeightAndWidthAsFieldsFourAndFive) {
    // With a size given, the name splits on dots into six fields: height at index 3, width at
    // index 4, and the extension last.
    auto name = stored_name(media_type_of_extension("jpg"), 1700000000, PictureSize{1920, 1080});
    std::vector<std::string> fields;
    std::stringstream split(name);
    for (std::string field; std::getline(split, field, '.');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 6u) << name;
    EXPECT_EQ(fields[3], "1080");
    EXPECT_EQ(fields[4], "1920");
    EXPECT_EQ(fields[5], "jpg");
    EXPECT_TRUE(valid_stored_name(name));

    // Without a size the name has three fields, so two dots. Two calls with identical inputs still
    // give different names, so some field changes from call to call.
    auto plain = stored_name(media_type_of_extension("zip"), 1700000000, std::nullopt);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '.'), 2) << plain;
    EXPECT_NE(stored_name(media_type_of_extension("png"), 1, std::nullopt), stored_name(media_type_of_extension("png"), 1, std::nullopt));
    // Empty names, names starting with a dot, path separators, spaces and percent escapes are all
    // refused.
    for (const char* bad : {"", ".partial", "../x", "a/b", "a b", "x%2f"}) EXPECT_FALSE(valid_stored_name(bad)) << bad;
}

TEST(FileNames, AreCleanedToADisplayName) {
    // Only the last path component is kept, for both slash and backslash separators. Leading dots
    // and control characters are stripped, and an empty result, as with "dir/", falls back to
    // file.
    EXPECT_EQ(clean_filename("../../etc/passwd"), "passwd");
    EXPECT_EQ(clean_filename("C:\\Users\\me\\photo.jpg"), "photo.jpg");
    EXPECT_EQ(clean_filename("...hidden"), "hidden");
    EXPECT_EQ(clean_filename("a\r\nb\x01.txt"), "ab.txt");
    EXPECT_EQ(clean_filename(""), "file");
    EXPECT_EQ(clean_filename("dir/"), "file");
    // A 300-byte name is cut down to 200 bytes.
    EXPECT_EQ(clean_filename(std::string(300, 'x')).size(), 200u);
    // A cut never splits a multi-byte character.
    std::string accented;
    // é takes two bytes in UTF-8, so 150 of them make 300 bytes. A cut of even length shows that
    // no character was split in half.
    for (int i = 0; i < 150; ++i) accented += "é";
    auto cut = clean_filename(accented);
    EXPECT_EQ(cut.size() % 2, 0u);
}

TEST(MediaTypes, FollowDeclaredMediaTypesAndElseTheExtension) {
    // A recognised declared type wins, and quicktime maps to the mov extension. A generic
    // octet-stream type falls back to the extension, which is matched regardless of case, as MOV
    // shows.
    EXPECT_EQ(media_type("image/png", "velmora.png").content_type, "image/png");
    EXPECT_EQ(media_type("video/quicktime", "clip.quicktime").extension, "mov");
    EXPECT_EQ(media_type("audio/wav", "rec.wav").kind, "audio");
    EXPECT_EQ(media_type("application/octet-stream", "movie.MOV").content_type, "video/quicktime");
    EXPECT_EQ(media_type("", "notes.txt").content_type, "text/plain; charset=utf-8");
    // Types that a browser could run as a page or a script are served as octet-stream and never
    // inline, whether they were declared or inferred from the extension.
    for (const char* risky : {"text/html", "image/svg+xml", "application/javascript"}) {
        auto type = media_type(risky, "x");
        EXPECT_EQ(type.content_type, "application/octet-stream") << risky;
        EXPECT_FALSE(type.inline_safe) << risky;
    }
    EXPECT_FALSE(media_type("", "page.html").inline_safe);
    EXPECT_FALSE(media_type("", "drawing.svg").inline_safe);
    // A declared type that contradicts its kind does not win.
    EXPECT_EQ(media_type("video/mpeg", "a.mpg").content_type, "video/mpeg");
}

// Holds one Range header, the verdict expected for it, and the offset and length that are checked
// only for partial verdicts.
struct RangeCase {
    const char* header;
    RangeCheck expected;
    std::uint64_t offset;
    std::uint64_t length;
    // PrintTo makes gtest show the header text in the name of a failing case.
    friend void PrintTo(const RangeCase& test, std::ostream* os) { *os << '"' << test.header << '"'; }
};

class Ranges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, AreReadForAHundredByteFile) {
    ByteRange range;
    // Every case is read against a file of 100 bytes.
    EXPECT_EQ(parse_range(GetParam().header, 100, range), GetParam().expected) << GetParam().header;
    if (GetParam().expected == RangeCheck::partial) {
        EXPECT_EQ(range.offset, GetParam().offset);
        EXPECT_EQ(range.length, GetParam().length);
    }
}

// Cases for a size of 100: 90- runs to the end, giving offset 90 and length 10. -5 is the last
// five bytes, from offset 95. A suffix of 500 covers the whole file, and an end of 1000 is clamped
// to 99, giving length 50. A start at 100 and an empty suffix cannot be met. Reversed bounds,
// several ranges, non-numbers, other units and an empty header all fall back to the whole file.
INSTANTIATE_TEST_SUITE_P(Cases, Ranges,
                         ::testing::Values(RangeCase{"bytes=0-9", RangeCheck::partial, 0, 10},
                                           RangeCase{"bytes=90-", RangeCheck::partial, 90, 10},
                                           RangeCase{"bytes=-5", RangeCheck::partial, 95, 5},
                                           RangeCase{"bytes=-500", RangeCheck::partial, 0, 100},
                                           RangeCase{"bytes=50-1000", RangeCheck::partial, 50, 50},
                                           RangeCase{"bytes=100-", RangeCheck::unsatisfiable, 0, 0},
                                           RangeCase{"bytes=-0", RangeCheck::unsatisfiable, 0, 0},
                                           RangeCase{"bytes=9-3", RangeCheck::whole, 0, 0},
                                           RangeCase{"bytes=0-1,5-6", RangeCheck::whole, 0, 0},
                                           RangeCase{"bytes=a-b", RangeCheck::whole, 0, 0},
                                           RangeCase{"items=0-1", RangeCheck::whole, 0, 0},
                                           RangeCase{"", RangeCheck::whole, 0, 0}));

TEST(ChildProcesses, RunWithoutAShell) {
    std::string output;
    // A shell would expand this; an argument vector passes it through untouched.
    EXPECT_EQ(run_program({"echo", "$(touch /tmp/velmora-should-not-exist)"}, 10, &output), 0);
    EXPECT_EQ(output, "$(touch /tmp/velmora-should-not-exist)\n");
    EXPECT_FALSE(std::filesystem::exists("/tmp/velmora-should-not-exist"));
    // A non-zero exit status is returned as it is. A program that cannot be started and one still
    // running at its one-second limit both give -1.
    EXPECT_EQ(run_program({"false"}, 10), 1);
    EXPECT_EQ(run_program({"velmora-no-such-program"}, 10), -1);
    EXPECT_EQ(run_program({"sleep", "5"}, 1), -1);
}

}  // namespace
}  // namespace velmora
