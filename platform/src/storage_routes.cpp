// "/api-sfs" and "/api-dfs": media uploads (single-shot, chunked, converted to MP4), the file
// store with the distributed store's bin, and the stored files themselves with byte ranges.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <openssl/evp.h>

#include "families.hpp"
#include "json_util.hpp"
#include "media_files.hpp"
#include "multipart.hpp"

namespace velmora {

namespace {

namespace fs = std::filesystem;

// An unfinished chunked upload that has not been updated for 86400 seconds (one day) is forgotten.
// A chunk 0 sent later starts it over.
constexpr std::int64_t kUploadMemorySeconds = 24 * 3600;
// Upper bound for total_chunks. chunk_num is then limited to the range 0 to total−1.
constexpr std::int64_t kMaxTotalChunks = 100000;
constexpr int kConversionSeconds = 600;
// Only records from the "sfs" store carry expire_date, and it is always this fixed timestamp.
// "dfs" records have none.
constexpr const char* kNeverExpires = "9999-12-31T23:59:59.999999";

// Any store name other than "dfs" maps to the storage base.
std::string base_of(std::string_view store) { return store == "dfs" ? std::string(kDistributedBase) : std::string(kStorageBase); }

// Each digest byte becomes two lowercase hex digits, high nibble first (0xA3 gives "a3"), so
// SHA-256 yields 64 characters. The result tells a resent chunk from new bytes.
std::string sha256_of(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// Writes `data` at `offset`, dropping whatever the file held from there on.
void write_at(const fs::path& path, std::uint64_t offset, std::string_view data) {
    // The file is opened without O_TRUNC, so bytes before `offset` survive. That lets chunks
    // append one after another.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    // Truncating to `offset` drops any later bytes before writing. Take a 300-byte file, offset
    // 100 and 50 bytes of data: the result is 150 bytes. A replaced chunk therefore discards
    // everything after it.
    bool ok = ::ftruncate(fd, static_cast<off_t>(offset)) == 0;
    std::size_t written = 0;
    // pwrite may write less than asked, so the loop continues from `written`. A zero or negative
    // return stops it.
    while (ok && written < data.size()) {
        auto n = ::pwrite(fd, data.data() + written, data.size() - written, static_cast<off_t>(offset + written));
        if (n <= 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    // fsync runs even after a failed write so the descriptor is still closed. chunk_upload records
    // a chunk in the database only after this returns.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// Reads at most `bytes`. A shorter file gives a shorter string, and an unreadable one gives an
// empty string.
std::string read_head(const fs::path& path, std::size_t bytes) {
    std::ifstream file(path, std::ios::binary);
    std::string head(bytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

struct FileRow {
    std::int64_t id = 0;
    std::string filename;
    std::string stored_name;
    std::string store;
    std::int64_t size = 0;
    std::int64_t created_at = 0;
};

// The link has the same shape as the "/files/{name}" route that serve answers, under the base of
// the row's store.
json file_record(const FileRow& row, const std::string& origin) {
    json record = {{"id", row.id},
                   {"filename", row.filename},
                   {"link", origin + base_of(row.store) + "/files/" + row.stored_name},
                   {"size", row.size},
                   {"creation_date", row.created_at}};
    if (row.store == "sfs") record["expire_date"] = kNeverExpires;
    return record;
}

// Returns nullopt when no row has this id. Files in the bin are still found.
std::optional<FileRow> load_file(Database& db, std::int64_t id) {
    auto statement = db.prepare("SELECT id, filename, stored_name, store, size, created_at FROM stored_files WHERE id = ?1");
    statement.bind_all(id);
    if (!statement.step()) return std::nullopt;
    return FileRow{statement.int64(0), statement.text(1), statement.text(2), statement.text(3), statement.int64(4), statement.int64(5)};
}

class Storage {
public:
    // Stored files sit directly in root_. ".partial" holds chunked uploads being built and ".work"
    // holds files between receipt and storage.
    Storage(Services& services) : services_(services), root_(services.config.files_dir) {
        fs::create_directories(root_ / ".partial");
        fs::create_directories(root_ / ".work");
    }

    // Every route holds the storage: it lives as long as the router.
    static void register_routes(const std::shared_ptr<Storage>& storage, Router& api);

    // Mirrors a chunked_uploads row. `received` counts the chunks accepted in order, which is also
    // the next chunk number expected. `size` is the byte offset where that chunk will be written.
    // `file_id` is set once the file is stored.
    struct Upload {
        std::int64_t id = 0;
        std::int64_t received = 0;
        std::int64_t size = 0;
        std::optional<std::int64_t> file_id;
        std::int64_t updated_at = 0;
    };

    // Moves the bytes in `source` (consumed) into a stored file: converted to MP4 when asked and
    // it is another video, named with its picture size when known, and recorded for the owner.
    json finish_file(const Principal& principal, const std::string& store, bool listed, const std::string& filename,
                     MediaType type, const fs::path& source, bool convert, const std::string& origin);
    Response single_upload(Request& request, const std::string& store, bool convert, bool listed);
    Response batch_upload(Request& request, const std::string& store);
    Response chunk_upload(Request& request, bool convert);
    Response finish_chunked(const Principal& principal, const Upload& upload, const std::string& filename, bool convert,
                            const std::string& origin);
    Response serve(Request& request, const std::string& store);
    Response list_files(Request& request, const std::string& store, bool deleted);
    std::optional<Upload> find_upload(std::int64_t owner, const std::string& filename, std::int64_t total, bool convert);
    void forget_upload(std::int64_t upload_id);
    FileRow own_file(const Principal& principal, const Request& request, const std::string& store);
    void remove_file(const FileRow& row);

    // Work files are later moved into root_ with fs::rename, which fails across filesystems.
    // ".work" must therefore sit on the same filesystem as the stored files.
    fs::path work_path() const { return root_ / ".work" / (sha256_hex(random_token(16)).substr(0, 24)); }
    // One partial file per chunked upload, named by its row id. finish_chunked moves it out.
    fs::path partial_path(std::int64_t upload_id) const { return root_ / ".partial" / std::to_string(upload_id); }

    Services& services_;
    fs::path root_;
    std::mutex conversion_;             // one ffmpeg at a time: each holds a network thread
    std::set<std::int64_t> finishing_;  // chunked uploads being assembled (under the handler lock)
};

json Storage::finish_file(const Principal& principal, const std::string& store, bool listed, const std::string& filename,
                          MediaType type, const fs::path& source, bool convert, const std::string& origin) {
    // The time is read while the handler lock is still held. It names the file and dates its row.
    auto now = services_.tokens.now();
    fs::path final_source = source;
    std::optional<PictureSize> size;
    {
        // The lock is released for conversion and size probing. It is taken back at the end of the
        // scope, before the rename and the insert.
        AppUnlock unlocked(services_.app_mutex);
        if (convert && type.kind == "video" && type.extension != "mp4") {
            // try_to_lock refuses a second conversion with 503 instead of queueing another network
            // thread behind it.
            std::unique_lock conversion(conversion_, std::try_to_lock);
            if (!conversion.owns_lock()) throw detail_error(503, "Another video is being converted; try again shortly.");
            auto converted = work_path();
            converted += ".mp4";
            // On failure only the converted output is removed. `source` stays for the caller to
            // clean up or put back.
            bool ok = convert_to_mp4(source, converted, kConversionSeconds);
            std::error_code ignored;
            if (!ok) {
                fs::remove(converted, ignored);
                throw detail_error(422, "The video could not be converted to MP4.");
            }
            // After a successful conversion the original is deleted. From here on the MP4 is the
            // file, and its type decides the stored name and content_type.
            fs::remove(source, ignored);
            final_source = converted;
            type = media_type_of_extension("mp4");
        }
        // Images are measured from their first 256 KiB only. Videos are measured from the whole
        // file.
        if (type.kind == "image") size = picture_size(read_head(final_source, 256 * 1024));
        if (type.kind == "video") size = video_size(final_source);
    }
    FileRow row;
    row.filename = filename;
    row.stored_name = stored_name(type, now, size);
    row.store = store;
    // The size is taken after any conversion, so it is the size of the file actually stored.
    row.size = static_cast<std::int64_t>(fs::file_size(final_source));
    row.created_at = now;
    // After this move `source` no longer exists. The callers' cleanup of `source` then finds
    // nothing to do.
    fs::rename(final_source, root_ / row.stored_name);
    services_.db.run(
        "INSERT INTO stored_files (owner_id, store, listed, filename, stored_name, content_type, size, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        principal.user_id, store, listed, row.filename, row.stored_name, type.content_type, row.size, row.created_at);
    // The new id is read while the lock is held again, right after the insert.
    row.id = services_.db.last_insert_rowid();
    return file_record(row, origin);
}

// The first part with the name wins and later ones are ignored. Having no such part gives a 400 on
// that field.
const FormPart& file_part(const std::vector<FormPart>& parts, std::string_view name) {
    for (const auto& part : parts)
        if (part.name == name) return part;
    throw field_error(400, std::string(name), "No file was submitted.");
}

// `listed` is false for the app-media routes, and list_files returns only listed files, so those
// uploads never appear in the file lists.
Response Storage::single_upload(Request& request, const std::string& store, bool convert, bool listed) {
    auto principal = require_user(services_, request);
    auto parts = parse_multipart(request.content_type, request.body);
    const auto& part = file_part(parts, "uploadfile");
    auto filename = clean_filename(part.filename);
    auto type = media_type(part.content_type, filename);
    auto source = work_path();
    {
        // Writing the received bytes to disk needs no shared state, so it runs without the handler
        // lock.
        AppUnlock unlocked(services_.app_mutex);
        write_at(source, 0, part.data);
    }
    // Any failure removes the work file and rethrows. If finish_file already moved or deleted it,
    // the removal finds nothing.
    try {
        return json_response(200, finish_file(principal, store, listed, filename, type, source, convert, request_origin(request)));
    } catch (...) {
        std::error_code ignored;
        fs::remove(source, ignored);
        throw;
    }
}

// Each "uploadfiles" part is stored listed and unconverted, one after another. If a later part
// throws, the files stored before it stay recorded.
Response Storage::batch_upload(Request& request, const std::string& store) {
    auto principal = require_user(services_, request);
    auto parts = parse_multipart(request.content_type, request.body);
    json records = json::array();
    for (const auto& part : parts) {
        if (part.name != "uploadfiles") continue;
        auto filename = clean_filename(part.filename);
        auto source = work_path();
        {
            AppUnlock unlocked(services_.app_mutex);
            write_at(source, 0, part.data);
        }
        records.push_back(finish_file(principal, store, true, filename, media_type(part.content_type, filename), source,
                                      false, request_origin(request)));
    }
    // Parts under other names are skipped, so a body with no "uploadfiles" part gives 400.
    if (records.empty()) throw field_error(400, "uploadfiles", "No file was submitted.");
    return json_response(200, records);
}

// An upload is identified by owner, filename, total_chunks and convert together. The same name
// sent with a different chunk count is a separate upload.
std::optional<Storage::Upload> Storage::find_upload(std::int64_t owner, const std::string& filename, std::int64_t total,
                                                    bool convert) {
    auto statement = services_.db.prepare(
        "SELECT id, received, size, file_id, updated_at FROM chunked_uploads "
        "WHERE owner_id = ?1 AND filename = ?2 AND total_chunks = ?3 AND convert = ?4");
    statement.bind_all(owner, filename, total, convert);
    if (!statement.step()) return std::nullopt;
    return Upload{statement.int64(0), statement.int64(1), statement.int64(2), statement.optional_int64(3), statement.int64(4)};
}

// Removes the upload's row and its partial file.
void Storage::forget_upload(std::int64_t upload_id) {
    services_.db.run("DELETE FROM chunked_uploads WHERE id = ?1", upload_id);
    std::error_code ignored;
    fs::remove(partial_path(upload_id), ignored);
}

Response Storage::chunk_upload(Request& request, bool convert) {
    auto principal = require_user(services_, request);
    auto& db = services_.db;
    // Up to 9 digits keeps stoll in range. Empty, overlong or non-digit text becomes −1, which
    // every range here rejects because each min is at least 0. "0012" reads as 12.
    auto number = [&request](const char* name, std::int64_t min, std::int64_t max) -> std::int64_t {
        const auto& text = request.query[name];
        bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        auto value = digits ? std::stoll(text) : -1;
        if (value < min || value > max)
            throw field_error(400, name, "Expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ".");
        return value;
    };
    // The length limit applies to the raw query value, before clean_filename.
    if (request.query["filename"].empty() || request.query["filename"].size() > 255)
        throw field_error(400, "filename", "Give the file's name (at most 255 characters).");
    auto filename = clean_filename(request.query["filename"]);
    auto total = number("total_chunks", 1, kMaxTotalChunks);
    // The chunk range depends on total: with total_chunks 4, chunk_num must be 0 to 3.
    auto chunk = number("chunk_num", 0, total - 1);
    auto parts = parse_multipart(request.content_type, request.body);
    const auto& part = file_part(parts, "uploadfile");
    // An empty part is accepted only when the whole upload is a single chunk, that is, an empty
    // file.
    if (part.data.empty() && total > 1) throw field_error(400, "uploadfile", "A chunk may not be empty.");
    auto digest = sha256_of(part.data);
    auto now = services_.tokens.now();
    auto origin = request_origin(request);

    // Builds the error rather than throwing it, so each caller throws it with the chunk number it
    // expects next.
    auto gap = [](std::int64_t missing) {
        return field_error(400, "chunk_num", "Chunk " + std::to_string(missing) +
                                                 " has not been received yet; send the chunks in order from 0.");
    };
    auto progress = [&](std::int64_t received) {
        return json_response(200, json{{"chunk_num", chunk}, {"received", received}, {"total_chunks", total}});
    };
    struct StoredChunk {
        std::int64_t offset;
        std::string sha256;
    };
    auto stored_chunk = [&db](std::int64_t upload_id, std::int64_t number) -> std::optional<StoredChunk> {
        auto statement = db.prepare("SELECT offset, sha256 FROM upload_chunks WHERE upload_id = ?1 AND chunk_num = ?2");
        statement.bind_all(upload_id, number);
        if (!statement.step()) return std::nullopt;
        return StoredChunk{statement.int64(0), statement.text(1)};
    };

    auto upload = find_upload(principal.user_id, filename, total, convert);
    // A stale upload is dropped together with its partial file, so this request is handled as the
    // start of a new upload.
    if (upload && upload->updated_at < now - kUploadMemorySeconds) {
        forget_upload(upload->id);
        upload.reset();
    }
    // A finished upload answers an identical resend of its last chunk with the stored file's
    // record, and of any other chunk with full progress. A changed chunk, or a stored file that
    // has since been removed, falls through to a fresh upload.
    if (upload && upload->file_id) {
        // A finished upload answers a repeat of its own chunks the same way as before.
        auto same = stored_chunk(upload->id, chunk);
        auto file = load_file(db, *upload->file_id);
        if (same && same->sha256 == digest && file) {
            if (chunk == total - 1) return json_response(200, file_record(*file, origin));
            return progress(total);
        }
        forget_upload(upload->id);  // other bytes under the same name: a new file
        upload.reset();
    }
    if (!upload) {
        // A new upload must begin with chunk 0. If the first request is chunk 3, the answer names
        // chunk 0 as missing.
        if (chunk != 0) throw gap(0);
        // Clears the owner's other upload rows that are older than a day before adding this one.
        db.run("DELETE FROM chunked_uploads WHERE owner_id = ?1 AND updated_at < ?2", principal.user_id,
               now - kUploadMemorySeconds);
        db.run("INSERT INTO chunked_uploads (owner_id, filename, total_chunks, convert, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
               principal.user_id, filename, total, convert, now);
        // The new upload starts with nothing received and 0 bytes. The Upload value mirrors the
        // row just inserted.
        upload = Upload{db.last_insert_rowid(), 0, 0, std::nullopt, now};
    }
    // A resend of an accepted chunk with the same bytes changes nothing. If every chunk is already
    // in but no file is recorded, because an earlier finish failed, the resend retries the
    // assembly.
    if (chunk < upload->received) {
        auto same = stored_chunk(upload->id, chunk);
        if (same && same->sha256 == digest) {
            if (upload->received == total) return finish_chunked(principal, *upload, filename, convert, origin);
            return progress(upload->received);
        }
        // Other bytes for an accepted chunk replace it and everything after it.
        upload->received = chunk;
        // The write resumes at the replaced chunk's offset. With three 100-byte chunks, changing
        // chunk 1 sets received to 1 and size to 100. Chunk rows from 1 on are deleted, and
        // write_at truncates the file to 100 bytes.
        upload->size = same ? same->offset : 0;
        db.run("DELETE FROM upload_chunks WHERE upload_id = ?1 AND chunk_num >= ?2", upload->id, chunk);
    }
    // Chunks must arrive in order. With 2 received, chunk 5 is refused with an error naming chunk
    // 2.
    if (chunk > upload->received) throw gap(upload->received);

    // The bytes are written and synced before the transaction. If the write throws, no chunk row
    // or counter changes.
    write_at(partial_path(upload->id), static_cast<std::uint64_t>(upload->size), part.data);
    {
        // The chunk row and the upload's counters commit together, so `received` and `size` always
        // match the stored chunks.
        Database::Transaction transaction(db);
        db.run("INSERT OR REPLACE INTO upload_chunks (upload_id, chunk_num, offset, size, sha256) VALUES (?1, ?2, ?3, ?4, ?5)",
               upload->id, chunk, upload->size, static_cast<std::int64_t>(part.data.size()), digest);
        upload->received = chunk + 1;
        upload->size += static_cast<std::int64_t>(part.data.size());
        db.run("UPDATE chunked_uploads SET received = ?2, size = ?3, updated_at = ?4 WHERE id = ?1", upload->id,
               upload->received, upload->size, now);
        transaction.commit();
    }
    // The request that completes the upload also assembles the file, and answers with its record.
    if (upload->received == total) return finish_chunked(principal, *upload, filename, convert, origin);
    return progress(upload->received);
}

Response Storage::finish_chunked(const Principal& principal, const Upload& upload, const std::string& filename,
                                 bool convert, const std::string& origin) {
    // finish_file releases the handler lock, so another request for the same upload can arrive
    // meanwhile. `finishing_` refuses that request with 409. Done removes the id on every exit,
    // including exceptions.
    if (finishing_.contains(upload.id)) throw detail_error(409, "The file is still being assembled; try again shortly.");
    finishing_.insert(upload.id);
    struct Done {
        std::set<std::int64_t>& set;
        std::int64_t id;
        ~Done() { set.erase(id); }
    } done{finishing_, upload.id};
    // On failure the assembled file goes back, so that sending the last chunk again finishes it.
    auto source = work_path();
    // After this rename the partial file is gone. On success the upload row stays, holding
    // file_id, so later resends are answered from it.
    fs::rename(partial_path(upload.id), source);
    json record;
    try {
        // Chunked uploads are always stored in "sfs", unlisted, with their type judged from the
        // filename alone.
        record = finish_file(principal, "sfs", false, filename, media_type("", filename), source, convert, origin);
    } catch (...) {
        std::error_code ignored;
        // The file goes back only if it still exists, that is, if it was not yet moved into root_
        // or deleted by a successful conversion.
        if (fs::exists(source, ignored)) fs::rename(source, partial_path(upload.id), ignored);
        throw;
    }
    // file_id is written only after the file is stored. Until then a resend of the last chunk
    // retries the assembly.
    services_.db.run("UPDATE chunked_uploads SET file_id = ?2 WHERE id = ?1", upload.id, record["id"].get<std::int64_t>());
    return json_response(200, record);
}

// Serving does not call require_user. A file is found by its stored name within the store, and
// files in the bin give 404.
Response Storage::serve(Request& request, const std::string& store) {
    const auto& name = request.params["name"];
    // The name is validated before it is joined to root_ or looked up.
    if (!valid_stored_name(name)) throw detail_error(404, "Not found.");
    auto statement = services_.db.prepare(
        "SELECT filename FROM stored_files WHERE stored_name = ?1 AND store = ?2 AND deleted_at IS NULL");
    statement.bind_all(name, store);
    if (!statement.step()) throw detail_error(404, "Not found.");
    auto filename = statement.text(0);
    auto path = root_ / name;
    std::error_code error;
    // A row whose file is missing on disk also gives 404.
    auto size = fs::file_size(path, error);
    if (error) throw detail_error(404, "Not found.");

    // The type comes from the stored name's extension. A name with no '.' makes rfind return npos,
    // and npos + 1 is 0, so the whole name is used.
    auto type = media_type_of_extension(name.substr(name.rfind('.') + 1));
    Response response;
    response.status = 200;
    response.content_type = type.content_type;
    // Without a Range header, or when parse_range leaves it untouched, the whole file is sent.
    ByteRange range{0, size};
    auto check = parse_range(request.range, size, range);
    if (check == RangeCheck::unsatisfiable) {
        auto refused = detail_response(416, "The requested range is not satisfiable.");
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    if (check == RangeCheck::partial) {
        response.status = 206;
        // The end in Content-Range is inclusive: offset 100, length 50 and size 1000 give "bytes
        // 100-149/1000".
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.offset) + "-" +
                                                           std::to_string(range.offset + range.length - 1) + "/" +
                                                           std::to_string(size));
    }
    std::string ascii_name;
    std::string encoded_name;
    // Letters, digits, '.', '-' and '_' pass into both names. A space passes only into the quoted
    // name. Every other byte becomes '_' there (so a '"' cannot end the quoted value) and %XX in
    // filename*. For example "my file.mp4" gives "my file.mp4" and "my%20file.mp4".
    for (unsigned char c : filename) {
        bool plain = std::isalnum(c) || c == '.' || c == '-' || c == '_';
        ascii_name.push_back(plain || c == ' ' ? static_cast<char>(c) : '_');
        if (plain) {
            encoded_name.push_back(static_cast<char>(c));
        } else {
            static const char* hex = "0123456789ABCDEF";
            encoded_name += {'%', hex[c >> 4], hex[c & 15]};
        }
    }
    // Anything that a browser could run (HTML, SVG, scripts) is only ever a download.
    response.headers.emplace_back("Content-Disposition", std::string(type.inline_safe ? "inline" : "attachment") +
                                                             "; filename=\"" + ascii_name + "\"; filename*=UTF-8''" +
                                                             encoded_name);
    response.headers.emplace_back("Accept-Ranges", "bytes");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Content-Security-Policy", "sandbox");
    // Answers may be cached privately for 31536000 seconds (a year) and marked immutable.
    response.headers.emplace_back("Cache-Control", "private, max-age=31536000, immutable");
    // The body is a slice of the file on disk, given by path, offset and length, rather than bytes
    // held in the response.
    response.file = FileSlice{path.string(), range.offset, range.length};
    return response;
}

// `deleted` chooses between the bin and the live files. Only listed files are returned, newest id
// first. The SQL text varies only between two fixed fragments.
Response Storage::list_files(Request& request, const std::string& store, bool deleted) {
    auto principal = require_user(services_, request);
    auto statement = services_.db.prepare(
        std::string("SELECT id, filename, stored_name, store, size, created_at FROM stored_files WHERE owner_id = ?1 "
                    "AND store = ?2 AND listed = 1 AND deleted_at IS ") +
        (deleted ? "NOT NULL" : "NULL") + " ORDER BY id DESC");
    statement.bind_all(principal.user_id, store);
    json list = json::array();
    auto origin = request_origin(request);
    while (statement.step())
        list.push_back(file_record({statement.int64(0), statement.text(1), statement.text(2), statement.text(3),
                                    statement.int64(4), statement.int64(5)},
                                   origin));
    return json_response(200, list);
}

// The id comes from the "_id" query parameter. Ownership and store are checked, but not
// deleted_at, so files in the bin resolve too, as destroy and recover need.
FileRow Storage::own_file(const Principal& principal, const Request& request, const std::string& store) {
    auto found = request.query.find("_id");
    if (found == request.query.end()) throw field_error(400, "_id", "This parameter is required.");
    auto id = path_id(found->second, "File not found.");
    auto statement = services_.db.prepare("SELECT 1 FROM stored_files WHERE id = ?1 AND owner_id = ?2 AND store = ?3");
    statement.bind_all(id, principal.user_id, store);
    if (!statement.step()) throw detail_error(404, "File not found.");
    // The row was found just above, so load_file returns a value here.
    return *load_file(services_.db, id);
}

// Deletes the row, then the file on disk. A file that is already missing is ignored.
void Storage::remove_file(const FileRow& row) {
    services_.db.run("DELETE FROM stored_files WHERE id = ?1", row.id);
    std::error_code ignored;
    fs::remove(root_ / row.stored_name, ignored);
}

void Storage::register_routes(const std::shared_ptr<Storage>& storage, Router& api) {
    // Each handler holds its own copy of the shared_ptr, so the Storage lives as long as any
    // registered route. `storage` and `api` are captured by reference only while registering.
    auto route = [&storage, &api](const char* method, const std::string& path, auto handler) {
        api.add(method, path, [storage, handler](Request& request) { return handler(*storage, request); });
    };
    const std::string sfs(kStorageBase);
    const std::string dfs(kDistributedBase);

    // The app-media routes and "file/update" store unlisted, unconverted "sfs" files.
    // "file/update" adds a new file in the same way.
    route("POST", sfs + "/v1/app-media/upload", [](Storage& s, Request& r) { return s.single_upload(r, "sfs", false, false); });
    route("POST", sfs + "/v1/app-media/convert/upload", [](Storage& s, Request& r) { return s.single_upload(r, "sfs", true, false); });
    route("PUT", sfs + "/v1/file/update", [](Storage& s, Request& r) { return s.single_upload(r, "sfs", false, false); });
    route("POST", sfs + "/v1/app-media/upload-chunks/", [](Storage& s, Request& r) { return s.chunk_upload(r, false); });
    route("POST", sfs + "/v1/app-media/convert/upload-chunks/", [](Storage& s, Request& r) { return s.chunk_upload(r, true); });

    // The same four routes are registered for each store, with the store name captured by value.
    for (const auto& [base, store] : {std::pair{sfs, std::string("sfs")}, std::pair{dfs, std::string("dfs")}}) {
        route("GET", base + "/files/{name}", [store](Storage& s, Request& r) { return s.serve(r, store); });
        route("GET", base + "/v1/files/uploaded", [store](Storage& s, Request& r) { return s.list_files(r, store, false); });
        route("POST", base + "/v1/file/upload/batch", [store](Storage& s, Request& r) { return s.batch_upload(r, store); });
        route("DELETE", base + "/v1/file/delete", [store](Storage& s, Request& r) {
            auto principal = require_user(s.services_, r);
            auto file = s.own_file(principal, r, store);
            // In "dfs", delete moves the file to the bin. In "sfs" the row and the file are
            // removed at once.
            if (store == "dfs") {
                s.services_.db.run("UPDATE stored_files SET deleted_at = ?2 WHERE id = ?1 AND deleted_at IS NULL", file.id,
                                   s.services_.tokens.now());
            } else {
                s.remove_file(file);
            }
            return detail_response(200, "The file was deleted.");
        });
    }

    // The distributed store's bin.
    route("DELETE", dfs + "/v1/file/delete-all", [](Storage& s, Request& r) {
        auto principal = require_user(s.services_, r);
        // Only listed, live "dfs" files go to the bin. Unlisted files are untouched.
        s.services_.db.run("UPDATE stored_files SET deleted_at = ?2 WHERE owner_id = ?1 AND store = 'dfs' AND listed = 1 "
                           "AND deleted_at IS NULL",
                           principal.user_id, s.services_.tokens.now());
        return detail_response(200, "Every file was moved to the bin.");
    });
    route("GET", dfs + "/v1/files/deleted", [](Storage& s, Request& r) { return s.list_files(r, "dfs", true); });
    route("DELETE", dfs + "/v1/files/destroy", [](Storage& s, Request& r) {
        auto principal = require_user(s.services_, r);
        std::vector<std::int64_t> ids;
        auto statement = s.services_.db.prepare(
            "SELECT id FROM stored_files WHERE owner_id = ?1 AND store = 'dfs' AND deleted_at IS NOT NULL");
        statement.bind_all(principal.user_id);
        while (statement.step()) ids.push_back(statement.int64(0));
        // All ids are read before any file is removed. Each id was just selected, so load_file
        // finds it.
        for (auto id : ids) s.remove_file(*load_file(s.services_.db, id));
        return json_response(200, json{{"detail", "The bin was emptied."}, {"destroyed", ids.size()}});
    });
    route("DELETE", dfs + "/v1/file/destroy", [](Storage& s, Request& r) {
        auto principal = require_user(s.services_, r);
        auto file = s.own_file(principal, r, "dfs");
        s.remove_file(file);
        return detail_response(200, "The file was destroyed.");
    });
    route("POST", dfs + "/v1/file/recover-all", [](Storage& s, Request& r) {
        auto principal = require_user(s.services_, r);
        // Clears deleted_at on every "dfs" file of the owner, whether it is listed or not.
        s.services_.db.run("UPDATE stored_files SET deleted_at = NULL WHERE owner_id = ?1 AND store = 'dfs'", principal.user_id);
        return detail_response(200, "Every file was recovered.");
    });
    route("POST", dfs + "/v1/file/recover", [](Storage& s, Request& r) {
        auto principal = require_user(s.services_, r);
        auto file = s.own_file(principal, r, "dfs");
        // Recovering a file that is not in the bin just rewrites NULL.
        s.services_.db.run("UPDATE stored_files SET deleted_at = NULL WHERE id = ?1", file.id);
        return detail_response(200, "The file was recovered.");
    });
}

}  // namespace

void register_storage_routes(Routes& routes) {
    // A single Storage serves every storage route for the life of the router.
    Storage::register_routes(std::make_shared<Storage>(routes.services), routes.api);
}

}  // namespace velmora
