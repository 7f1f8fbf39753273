// Build-time packer: turns every file of the front end's build folder into an entry of the
// asset table (key = "/"-rooted path, value = Brotli bytes). It writes one blob with all
// values and a C++ source holding the sorted index and the blob (through .incbin, so a 15 MB
// table costs the compiler nothing; "array" spells the bytes out for compilers without it).
//
//   pack_assets --input DIR --output-source FILE.cpp --output-blob FILE.bin --function NAME
//               [--embed incbin|array] [--cache DIR]
//
// With --cache, values are kept by content between runs: a front-end build renames most files
// (content hashes) but changes few, and quality 11 costs about 2 s per MB.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path input;
    fs::path output_source;
    fs::path output_blob;
    fs::path cache;
    std::string function_name;
    std::string embed = "incbin";
};

struct PackedFile {
    std::string key;
    fs::path path;
    std::size_t raw_size = 0;
    std::string compressed;
};

[[noreturn]] void usage_error(const std::string& message) {
    throw std::invalid_argument(message +
                                "\nusage: pack_assets --input DIR --output-source FILE.cpp --output-blob FILE.bin "
                                "--function NAME [--embed incbin|array] [--cache DIR]");
}

Options parse_options(int argc, char** argv) {
    Options options;
    std::map<std::string_view, std::string*> text_flags{{"--function", &options.function_name},
                                                         {"--embed", &options.embed}};
    std::map<std::string_view, fs::path*> path_flags{{"--input", &options.input},
                                                      {"--output-source", &options.output_source},
                                                      {"--output-blob", &options.output_blob},
                                                      {"--cache", &options.cache}};
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (i + 1 >= argc) usage_error("missing value for " + std::string(flag));
        if (auto text = text_flags.find(flag); text != text_flags.end())
            *text->second = argv[++i];
        else if (auto path = path_flags.find(flag); path != path_flags.end())
            *path->second = argv[++i];
        else
            usage_error("unknown option " + std::string(flag));
    }
    if (options.input.empty() || options.output_source.empty() || options.output_blob.empty() ||
        options.function_name.empty())
        usage_error("--input, --output-source, --output-blob and --function are required");
    if (options.embed != "incbin" && options.embed != "array") usage_error("--embed must be incbin or array");
    return options;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Stamps the front end's build leaves next to its output (dist/.built-<mode>) are not part of it.
bool is_build_stamp(const fs::path& relative) {
    return !relative.has_parent_path() && relative.filename().string().starts_with(".built");
}

bool already_compressed(const fs::path& path) {
    static const std::vector<std::string> extensions{".png", ".jpg",  ".jpeg", ".gif", ".webp", ".avif",
                                                     ".webm", ".mp4", ".mp3",  ".ogg", ".woff", ".woff2",
                                                     ".gz",  ".br",   ".zip"};
    auto extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::string brotli_compress(const std::string& raw, bool fast) {
    // Text gets the best ratio; media that is compressed already gains nothing from quality 11.
    const int quality = fast ? 5 : BROTLI_MAX_QUALITY;
    std::string out(BrotliEncoderMaxCompressedSize(raw.size()), '\0');
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, raw.size(),
                               reinterpret_cast<const uint8_t*>(raw.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("Brotli compression failed");
    out.resize(out_size);
    return out;
}

std::string key_for(const fs::path& relative) {
    std::string key = "/";
    key += relative.generic_string();
    return key;
}

std::vector<PackedFile> collect(const fs::path& root) {
    if (!fs::is_directory(root))
        throw std::runtime_error("front-end build folder not found: " + root.string() + " (build the front end first)");
    std::vector<PackedFile> files;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        const auto& path = it->path();
        if (!it->is_regular_file()) continue;
        auto relative = path.lexically_relative(root);
        if (is_build_stamp(relative)) continue;
        files.push_back({key_for(relative), path, 0, {}});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return files;
}

// Earlier values by content. A hit is decoded and compared before use, so a hash collision
// costs a recompression, never a wrong value.
class CompressionCache {
public:
    explicit CompressionCache(fs::path folder) : folder_(std::move(folder)) {
        if (!folder_.empty()) fs::create_directories(folder_);
    }

    std::optional<std::string> find(const std::string& raw, bool fast) {
        if (folder_.empty()) return std::nullopt;
        auto path = path_for(raw, fast);
        remember(path);
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return std::nullopt;
        auto compressed = read_file(path);
        std::string decoded(raw.size(), '\0');
        std::size_t decoded_size = decoded.size();
        if (BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                    &decoded_size, reinterpret_cast<uint8_t*>(decoded.data())) !=
                BROTLI_DECODER_RESULT_SUCCESS ||
            decoded_size != raw.size() || decoded != raw)
            return std::nullopt;
        return compressed;
    }

    void store(const std::string& raw, bool fast, const std::string& compressed) {
        if (!folder_.empty()) write_file(path_for(raw, fast), compressed);
    }

    // Drops the values no file of this run asked for, so the cache holds one build's worth.
    void prune() {
        if (folder_.empty()) return;
        for (const auto& item : fs::directory_iterator(folder_))
            if (!used_.contains(item.path().filename().string())) fs::remove(item.path());
    }

private:
    fs::path path_for(const std::string& raw, bool fast) const {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : raw) hash = (hash ^ c) * 1099511628211ull;
        char name[64];
        std::snprintf(name, sizeof name, "%016llx-%zu-%c.br", static_cast<unsigned long long>(hash), raw.size(),
                      fast ? 'f' : 'b');
        return folder_ / name;
    }

    void remember(const fs::path& path) {
        std::lock_guard lock(used_lock_);
        used_.insert(path.filename().string());
    }

    fs::path folder_;
    std::mutex used_lock_;
    std::set<std::string> used_;
};

void compress_all(std::vector<PackedFile>& files, CompressionCache& cache) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto worker = [&] {
        try {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                auto raw = read_file(files[i].path);
                const bool fast = already_compressed(files[i].path);
                files[i].raw_size = raw.size();
                if (auto cached = cache.find(raw, fast)) {
                    files[i].compressed = std::move(*cached);
                    continue;
                }
                files[i].compressed = brotli_compress(raw, fast);
                cache.store(raw, fast, files[i].compressed);
            }
        } catch (...) {
            std::lock_guard lock(failure_lock);
            failure = std::current_exception();
        }
    };
    unsigned thread_count = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < thread_count; ++t) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

// A C++ string literal for any bytes; octal escapes, since hex ones swallow following digits.
std::string cpp_literal(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Quotes a path for the assembler's .incbin directive.
std::string assembler_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string blob_definition(const Options& options, const std::string& blob_symbol, std::string_view blob) {
    std::ostringstream out;
    if (options.embed == "incbin") {
        auto incbin = ".incbin " + assembler_string(fs::absolute(options.output_blob).generic_string()) + "\n";
        // One byte past the end keeps the symbol valid for an empty table.
        auto elf = ".pushsection .rodata,\"a\"\n.balign 16\n.globl " + blob_symbol + "\n.hidden " + blob_symbol +
                   "\n" + blob_symbol + ":\n" + incbin + ".byte 0\n.popsection\n";
        auto macho = ".section __TEXT,__const\n.p2align 4\n.private_extern _" + blob_symbol + "\n_" + blob_symbol +
                     ":\n" + incbin + ".byte 0\n.text\n";
        out << "// The values live in " << options.output_blob.filename().string()
            << ", which the assembler pulls in.\n"
            << "#if defined(__APPLE__)\n__asm__(" << cpp_literal(macho) << ");\n#else\n__asm__("
            << cpp_literal(elf) << ");\n#endif\n"
            << "extern \"C\" const unsigned char " << blob_symbol << "[];\n";
    } else {
        out << "alignas(16) static const unsigned char " << blob_symbol << "[] = {";
        for (std::size_t i = 0; i < blob.size(); ++i)
            out << (i % 24 == 0 ? "\n" : "") << static_cast<unsigned>(static_cast<unsigned char>(blob[i])) << ',';
        out << "0};\n";
    }
    return out.str();
}

std::string table_source(const Options& options, const std::vector<PackedFile>& files, std::string_view blob) {
    const std::string blob_symbol = "velmora_asset_blob_" + options.function_name;
    std::ostringstream out;
    out << "// Generated by pack_assets from the front end's build folder; do not edit.\n"
        << "#include <array>\n\n#include \"asset_table.hpp\"\n\n"
        << blob_definition(options, blob_symbol, blob) << "\nnamespace velmora {\nnamespace {\n\n"
        << "constexpr std::array<AssetEntry, " << files.size() << "> entries{{\n";
    std::size_t offset = 0;
    for (const auto& file : files) {
        out << "    {" << cpp_literal(file.key) << ", " << offset << "u, " << file.compressed.size() << "u, "
            << file.raw_size << "u},\n";
        offset += file.compressed.size();
    }
    out << "}};\n\n}  // namespace\n\n"
        << "const AssetTable& " << options.function_name << "() {\n"
        << "    static const AssetTable table{entries, " << blob_symbol << "};\n"
        << "    return table;\n}\n\n}  // namespace velmora\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        auto options = parse_options(argc, argv);
        auto files = collect(options.input);
        CompressionCache cache(options.cache);
        compress_all(files, cache);
        cache.prune();

        std::string blob;
        for (const auto& file : files) blob += file.compressed;
        write_file(options.output_blob, blob);
        write_file(options.output_source, table_source(options, files, blob));

        std::size_t raw_total = 0;
        for (const auto& file : files) raw_total += file.raw_size;
        std::cout << "pack_assets: " << files.size() << " files, " << raw_total << " bytes -> " << blob.size()
                  << " bytes Brotli\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "pack_assets: " << error.what() << "\n";
        return 1;
    }
}
