#pragma once
// Stored media: cleaned names, content types, picture sizes, generated file names, ffmpeg runs
// and byte ranges. Plain functions, no HTTP and no database.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The client's file name reduced to a harmless display name: no folders, no control characters,
// at most 200 bytes; "file" when nothing is left.
std::string clean_filename(std::string_view name);

struct MediaType {
    std::string content_type;  // what the file is served as
    std::string extension;     // for the stored name
    std::string kind;          // image, video, audio or file
    bool inline_safe = false;  // shown in the page rather than downloaded
};
// From the part's declared type when it is a known media type, else from the name's extension.
MediaType media_type(std::string_view declared_type, std::string_view filename);
MediaType media_type_of_extension(std::string_view extension);

struct PictureSize {
    int width = 0;
    int height = 0;
};
// Reads PNG, JPEG, GIF and WebP headers.
std::optional<PictureSize> picture_size(std::string_view bytes);

// "<random>.<unix time>.<kind>.<height>.<width>.<ext>" when the size is known, else
// "<random>.<unix time>.<ext>".
std::string stored_name(const MediaType& type, std::int64_t now, const std::optional<PictureSize>& size);
// Names this platform generated: letters, digits, ".", "-", "_"; no leading dot.
bool valid_stored_name(std::string_view name);

// Runs a program with an argument vector (never a shell), stdin and stderr on /dev/null and no
// inherited descriptors. Returns its exit status, or -1 when it could not start or ran out of time.
int run_program(const std::vector<std::string>& argv, int timeout_seconds, std::string* output = nullptr);
bool program_available(const std::string& name);
// Converts a video to MP4 (H.264 and AAC) with ffmpeg; false when that fails.
bool convert_to_mp4(const std::filesystem::path& input, const std::filesystem::path& output, int timeout_seconds);
// Width and height of the first video stream, through ffprobe.
std::optional<PictureSize> video_size(const std::filesystem::path& file);

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
enum class RangeCheck { whole, partial, unsatisfiable };
// Reads a "Range: bytes=..." header for a file of `size` bytes; anything else than a single
// byte range is answered with the whole file.
RangeCheck parse_range(std::string_view header, std::uint64_t size, ByteRange& range);

// A small PNG of one colour with a lighter diagonal band (demo pictures).
std::string make_png(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace velmora
