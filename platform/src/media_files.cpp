/*
 * Helpers for stored media: display names, content types from declared types or extensions,
 * picture sizes read from file headers, generated storage names, external ffmpeg and ffprobe runs,
 * Range headers and demo PNGs. Type lookup funnels through by_extension, which maps aliases onto
 * the kKnownTypes table; anything unmatched becomes an octet-stream download. make_png builds its
 * own zlib stream with deflate_runs, crc32 and an Adler-32 sum. run_program is the single path to
 * child processes; convert_to_mp4, video_size and program_available only supply argument vectors
 * and read its result.
 */
#include "media_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "auth.hpp"

extern char** environ;

namespace velmora {

namespace {

// kind is one of image, video, audio or file; inline_safe false marks types served only as
// downloads.
struct KnownType {
    const char* extension;
    const char* content_type;
    const char* kind;
    bool inline_safe;
};

// Everything else is served as a download of application/octet-stream.
constexpr std::array<KnownType, 27> kKnownTypes = {{
    {"jpg", "image/jpeg", "image", true},         {"png", "image/png", "image", true},
    {"gif", "image/gif", "image", true},          {"webp", "image/webp", "image", true},
    {"bmp", "image/bmp", "image", true},          {"avif", "image/avif", "image", true},
    {"heic", "image/heic", "image", true},        {"mp4", "video/mp4", "video", true},
    {"webm", "video/webm", "video", true},        {"mov", "video/quicktime", "video", true},
    {"mkv", "video/x-matroska", "video", true},   {"avi", "video/x-msvideo", "video", true},
    {"ogv", "video/ogg", "video", true},          {"3gp", "video/3gpp", "video", true},
    {"mpg", "video/mpeg", "video", true},         {"mp3", "audio/mpeg", "audio", true},
    {"wav", "audio/wav", "audio", true},          {"ogg", "audio/ogg", "audio", true},
    {"m4a", "audio/mp4", "audio", true},          {"aac", "audio/aac", "audio", true},
    {"flac", "audio/flac", "audio", true},        {"opus", "audio/opus", "audio", true},
    {"weba", "audio/webm", "audio", true},        {"pdf", "application/pdf", "file", true},
    {"txt", "text/plain; charset=utf-8", "file", true},
    {"zip", "application/zip", "file", false},    {"bin", "application/octet-stream", "file", false},
}};

struct Alias {
    const char* name;
    const char* extension;
};
// Aliases cover both alternate extensions and MIME subtypes, since media_type looks up the part
// after the slash here. "mpeg" maps to mp3, so a declared video/mpeg finds audio/mpeg, fails the
// top-level check in media_type and falls back to the file name.
constexpr std::array<Alias, 18> kAliases = {{
    {"jpeg", "jpg"}, {"jpe", "jpg"}, {"pjpeg", "jpg"}, {"m4v", "mp4"}, {"quicktime", "mov"}, {"x-matroska", "mkv"},
    {"x-msvideo", "avi"}, {"3gpp", "3gp"}, {"mpeg", "mp3"}, {"x-wav", "wav"}, {"wave", "wav"}, {"oga", "ogg"},
    {"x-m4a", "m4a"}, {"plain", "txt"}, {"text", "txt"}, {"x-flac", "flac"}, {"mpga", "mp3"}, {"mpeg4", "mp4"},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Case-insensitive: aliases rewrite the lowered name first, then the table is scanned for an exact
// extension.
const KnownType* by_extension(std::string_view extension) {
    auto name = lower(extension);
    for (const auto& alias : kAliases)
        if (name == alias.name) name = alias.extension;
    for (const auto& type : kKnownTypes)
        if (name == type.extension) return &type;
    return nullptr;
}

MediaType from_known(const KnownType& type) { return {type.content_type, type.extension, type.kind, type.inline_safe}; }

// Reads `bytes` bytes (at most 4) most significant first; 00 00 01 E0 gives 480.
std::uint32_t big_endian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// Least significant byte first; E0 01 gives 480.
std::uint32_t little_endian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The reflected CRC-32 that PNG chunks use, table built on the first call; passing an earlier
// result as crc continues a running checksum.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A chunk is the data length, the 4-character type, the data, then the CRC over type and data but
// not the length; type must point at 4 characters.
void png_chunk(std::string& out, const char* type, const std::string& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put_be32(out, crc32(reinterpret_cast<const unsigned char*>(typed.data()), typed.size()));
}

// Deflate with the fixed codes, matching only runs of the previous pixel: enough for the flat
// demo pictures, and no compression library to depend on.
std::string deflate_runs(const std::string& raw) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    // Bits fill `bits` from its low end and leave byte by byte; count stays below 8 between calls
    // and no value here is longer than 9 bits, so the 32-bit buffer never overflows.
    auto put = [&](std::uint32_t value, int length) {  // least significant bit first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    auto put_code = [&](std::uint32_t code, int length) {  // Huffman codes go most significant bit first
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
        put(reversed, length);
    };
    // Deflate's fixed literal/length code: 0-143 are 8 bits from 0x30, 144-255 are 9 bits from
    // 0x190, 256-279 are 7 bits from 0, 280-287 are 8 bits from 0xC0; literal 65 becomes code 0x71
    // in 8 bits.
    auto put_symbol = [&](int symbol) {
        if (symbol < 144) put_code(0x30 + symbol, 8);
        else if (symbol < 256) put_code(0x190 + symbol - 144, 9);
        else if (symbol < 280) put_code(symbol - 256, 7);
        else put_code(0xC0 + symbol - 280, 8);
    };
    // Base length and extra-bit count for length symbols 257-285. A run of 20 ends the search
    // below at index 12 (base 19, 2 extra bits) and is written as symbol 269 followed by extra
    // value 1.
    static constexpr int kBase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    put(1, 1);  // final block
    put(1, 2);  // fixed codes
    constexpr std::size_t distance = 3;  // one RGB pixel back
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t run = 0;
        // Each byte is compared with the one three back, and a run may reach into bytes it is
        // itself copying, which deflate allows; the cap of 258 is the longest length deflate
        // encodes. Runs cross row boundaries, which decodes the same bytes either way.
        if (i >= distance)
            while (run < 258 && i + run < raw.size() && raw[i + run] == raw[i + run - distance]) ++run;
        // Runs shorter than 3 go out as one literal, since deflate's shortest match is 3 bytes.
        if (run < 3) {
            put_symbol(static_cast<unsigned char>(raw[i]));
            ++i;
            continue;
        }
        // Steps down from the last entry to the largest base not above the run.
        int code = 28;
        while (kBase[code] > static_cast<int>(run)) --code;
        put_symbol(257 + code);
        put(static_cast<std::uint32_t>(run - static_cast<std::size_t>(kBase[code])), kExtra[code]);
        put_code(2, 5);  // distance code 2: distance 3, no extra bits
        i += run;
    }
    // End-of-block symbol, then the last partial byte padded with zero bits.
    put_symbol(256);
    if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
    return out;
}

}  // namespace

// Example: "C:\docs\..report .pdf " keeps the part after the last backslash, drops the leading
// dots and space and the trailing space, giving "report .pdf". Only bytes below 0x20 and 0x7F are
// removed, so UTF-8 text passes through.
std::string clean_filename(std::string_view name) {
    auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) continue;
        out.push_back(static_cast<char>(c));
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 200) {
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
        out.resize(cut);
    }
    // A name that cleans to nothing, such as "..." or one ending in a slash, becomes "file".
    return out.empty() ? "file" : out;
}

MediaType media_type_of_extension(std::string_view extension) {
    if (const auto* known = by_extension(extension)) return from_known(*known);
    return {"application/octet-stream", "bin", "file", false};
}

// Parameters after ';' and trailing spaces are removed, then the subtype is looked up and kept
// only when its top-level type matches. "Image/JPEG; q=1" becomes image/jpeg and is accepted;
// "application/mp4" finds mp4, but its type starts with "video", so the file name decides.
MediaType media_type(std::string_view declared_type, std::string_view filename) {
    auto declared = lower(declared_type.substr(0, declared_type.find(';')));
    while (!declared.empty() && declared.back() == ' ') declared.pop_back();
    auto slash = declared.find('/');
    if (slash != std::string::npos) {
        const auto* known = by_extension(declared.substr(slash + 1));
        if (known && declared.substr(0, slash) == std::string(known->content_type).substr(0, slash)) return from_known(*known);
    }
    auto dot = filename.rfind('.');
    if (dot != std::string_view::npos) return media_type_of_extension(filename.substr(dot + 1));
    // A name without a dot falls through to the octet-stream default.
    return media_type_of_extension("");
}

// Each format is recognised by its signature and read at fixed header offsets; a recognised file
// that is too short or malformed gives nullopt, and a zero size can come back, which stored_name
// then leaves out.
std::optional<PictureSize> picture_size(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto n = bytes.size();
    // Width and height are the first two big-endian words of the IHDR data, at offsets 16 and 20.
    if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return PictureSize{static_cast<int>(big_endian(p + 16, 4)), static_cast<int>(big_endian(p + 20, 4))};
    if (n >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return PictureSize{static_cast<int>(little_endian(p + 6, 2)), static_cast<int>(little_endian(p + 8, 2))};
    // VP8X stores width-1 and height-1 in 24-bit fields; VP8L packs 14-bit width-1 and height-1
    // after its 0x2F byte; lossy VP8 keeps 14-bit sizes after the bytes 9D 01 2A.
    if (n >= 30 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        if (std::memcmp(p + 12, "VP8X", 4) == 0)
            return PictureSize{static_cast<int>(little_endian(p + 24, 3) + 1), static_cast<int>(little_endian(p + 27, 3) + 1)};
        if (std::memcmp(p + 12, "VP8L", 4) == 0 && p[20] == 0x2F) {
            std::uint32_t bits = little_endian(p + 21, 4);
            return PictureSize{static_cast<int>((bits & 0x3FFF) + 1), static_cast<int>(((bits >> 14) & 0x3FFF) + 1)};
        }
        if (std::memcmp(p + 12, "VP8 ", 4) == 0 && p[23] == 0x9D && p[24] == 0x01 && p[25] == 0x2A)
            return PictureSize{static_cast<int>(little_endian(p + 26, 2) & 0x3FFF), static_cast<int>(little_endian(p + 28, 2) & 0x3FFF)};
        return std::nullopt;
    }
    // Walks marker segments after the start marker: each is FF, the marker, then a 2-byte length
    // that counts itself, so the next begins at i + 2 + length; padding FF bytes are skipped. i +
    // 9 < n keeps the frame-header reads inside the buffer.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        std::size_t i = 2;
        while (i + 9 < n) {
            if (p[i] != 0xFF) return std::nullopt;
            unsigned char marker = p[i + 1];
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            std::size_t length = big_endian(p + i + 2, 2);
            // Start-of-frame markers C0-CF except C4, C8 and CC carry the height at offset 5 and
            // the width at 7.
            bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame)
                return PictureSize{static_cast<int>(big_endian(p + i + 7, 2)), static_cast<int>(big_endian(p + i + 5, 2))};
            // A length below 2 would not move past this segment, so the search ends.
            if (length < 2) return std::nullopt;
            i += 2 + length;
        }
    }
    return std::nullopt;
}

// A 640 by 480 image with now = 1000 becomes "<24 chars>.1000.image.480.640.jpg", height before
// width; the random part is the first 24 characters of sha256_hex of a fresh random token.
std::string stored_name(const MediaType& type, std::int64_t now, const std::optional<PictureSize>& size) {
    auto random = sha256_hex(random_token(32)).substr(0, 24);
    if (size && size->width > 0 && size->height > 0)
        return random + "." + std::to_string(now) + "." + type.kind + "." + std::to_string(size->height) + "." +
               std::to_string(size->width) + "." + type.extension;
    return random + "." + std::to_string(now) + "." + type.extension;
}

// With no slashes and no leading dot, an accepted name is a single path component and never "." or
// "..".
bool valid_stored_name(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// Spawns through posix_spawnp, which searches PATH, then polls every 10 ms: drain the pipe without
// blocking, check waitpid with WNOHANG, and after the deadline kill with SIGKILL and reap. Reading
// continues past 64 KiB so the child never stalls on a full pipe, but appending stops; the size is
// checked before each append, so up to 4095 bytes more can be kept.
int run_program(const std::vector<std::string>& argv, int timeout_seconds, std::string* output) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    // Both pipe ends are close-on-exec; the dup2 onto descriptor 1 gives the child a copy without
    // that flag.
    if (output != nullptr && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Listening sockets and client connections must not live on in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once, so reading sees end of file once the child has
    // exited.
    if (output != nullptr) close(pipe_fds[1]);
    if (spawned != 0) {
        if (output != nullptr) close(pipe_fds[0]);
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    if (output != nullptr) {
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    }
    int status = 0;
    while (true) {
        if (output != nullptr) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
                if (output->size() < 64 * 1024) output->append(buffer, static_cast<std::size_t>(got));
            }
        }
        // 0 means the child is still running; a negative result ends the wait with status -1.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            status = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (output != nullptr) close(pipe_fds[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Output written just before exit is drained here, after the child is reaped.
    if (output != nullptr) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            if (output->size() < 64 * 1024) output->append(buffer, static_cast<std::size_t>(got));
        close(pipe_fds[0]);
    }
    // Death by a signal, a waitpid error or a killed run all give -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool program_available(const std::string& name) {
    // True only for exit status 0, so a program that cannot be started, or fails on -version,
    // counts as missing.
    return run_program({name, "-version"}, 10) == 0;
}

// Keeps the first video stream and the first audio stream if there is one, encodes H.264 in
// yuv420p with sizes rounded down to even (641 by 361 becomes 640 by 360) and AAC audio,
// overwrites any existing output and moves the index to the front of the file.
bool convert_to_mp4(const std::filesystem::path& input, const std::filesystem::path& output, int timeout_seconds) {
    // "file:" keeps ffmpeg from reading either path as an option or another protocol.
    std::vector<std::string> argv = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "file:" + input.string(),
        "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-preset", "veryfast", "-crf", "23",
        "-pix_fmt", "yuv420p", "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:a", "aac", "-b:a", "128k",
        "-movflags", "+faststart", "-f", "mp4", "file:" + output.string()};
    std::error_code ignored;
    return run_program(argv, timeout_seconds) == 0 && std::filesystem::file_size(output, ignored) > 0;
}

std::optional<PictureSize> video_size(const std::filesystem::path& file) {
    std::string output;
    if (run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                     "csv=s=x:p=0", "file:" + file.string()},
                    30, &output) != 0)
        return std::nullopt;
    PictureSize size;
    // ffprobe prints "WIDTHxHEIGHT", such as "1920x1080"; any other text or a size that is not
    // positive gives nullopt.
    if (std::sscanf(output.c_str(), "%dx%d", &size.width, &size.height) != 2 || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return size;
}

// For size 1000: "bytes=-200" gives offset 800, length 200; "bytes=900-" gives 900, 100;
// "bytes=500-5000" clips the end to 999, length 500; "bytes=1000-" is unsatisfiable, and so is a
// zero suffix or an empty file. Lists, unreadable numbers and first > last get the whole file.
RangeCheck parse_range(std::string_view header, std::uint64_t size, ByteRange& range) {
    constexpr std::string_view prefix = "bytes=";
    if (!header.starts_with(prefix) || header.find(',') != std::string_view::npos) return RangeCheck::whole;
    auto spec = header.substr(prefix.size());
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeCheck::whole;
    auto number = [](std::string_view text, std::uint64_t& out) {
        // At most 18 digits keeps the value below 10^18, so out * 10 cannot overflow 64 bits.
        if (text.empty() || text.size() > 18) return false;
        out = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return true;
    };
    std::uint64_t first = 0, last = 0;
    bool has_first = number(spec.substr(0, dash), first);
    bool has_last = number(spec.substr(dash + 1), last);
    if (!has_first && !has_last) return RangeCheck::whole;
    if (!has_first) {  // the last `last` bytes
        if (last == 0 || size == 0) return RangeCheck::unsatisfiable;
        range.length = std::min(last, size);
        range.offset = size - range.length;
        return RangeCheck::partial;
    }
    // An end that is present but not a number, as in "5-x", is not a range.
    if (!spec.substr(dash + 1).empty() && !has_last) return RangeCheck::whole;
    if (first >= size) return RangeCheck::unsatisfiable;
    if (!has_last || last >= size) last = size - 1;
    if (last < first) return RangeCheck::whole;
    range.offset = first;
    range.length = last - first + 1;
    return RangeCheck::partial;
}

// Each row is filter byte 0 then RGB triples; the band lifts each channel halfway to 255 (100
// becomes 177). The zlib stream is the two-byte header, the deflate data and the Adler-32 of the
// raw bytes, big-endian.
std::string make_png(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            // For an 8 by 8 picture the threshold is 8/8 + 1 = 2, so pixels with |x - y| < 2 form
            // the band.
            bool band = std::abs(x * height / std::max(width, 1) - y) < height / 8 + 1;
            auto lift = [band](std::uint8_t c) { return static_cast<char>(band ? c + (255 - c) / 2 : c); };
            raw.push_back(lift(red));
            raw.push_back(lift(green));
            raw.push_back(lift(blue));
        }
    }
    std::string zlib = "\x78\x01" + deflate_runs(raw);
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(zlib, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    png_chunk(png, "IHDR", header);
    png_chunk(png, "IDAT", zlib);
    // The closing chunk has no data, only its length, type and CRC.
    png_chunk(png, "IEND", "");
    return png;
}

}  // namespace velmora
