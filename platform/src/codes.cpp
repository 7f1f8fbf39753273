/*
 * Issues one-time codes, delivers them and checks them later, keeping only a hash in the
 * verification_codes table. issue writes a row keyed by a random verify_id, removes rows that
 * expired more than a day ago, and hands the plain code to the sink. consume checks a typed code
 * against the row inside a transaction, counting wrong tries and marking a right code used.
 * reissue marks an open code used and issues a new one to the same destination. TerminalCodeSink
 * is one sink: it prints each code and can also append it as a JSON line to a file.
 */
#include "codes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <iostream>

namespace velmora {

TerminalCodeSink::TerminalCodeSink(std::string codes_file) : codes_file_(std::move(codes_file)) {}

void TerminalCodeSink::operator()(const CodeDelivery& delivery) {
    // The lock keeps console output and file appends from several threads from interleaving.
    std::lock_guard lock(mutex_);
    // This is the delivery channel of the stand-in (mail and SMS), not a log.
    std::cout << "platform: code for " << delivery.to << ": " << delivery.code << std::endl;
    // With an empty path the code is only printed.
    if (codes_file_.empty()) return;
    nlohmann::json line{{"to", delivery.to}, {"code", delivery.code}, {"purpose", delivery.purpose}};
    // Indent -1 keeps the record on one line. The replace handler swaps invalid UTF-8 for a
    // replacement character instead of throwing.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // A file created here gets mode 0600, readable and writable by its owner only. O_APPEND makes
    // each write land at the current end.
    int fd = ::open(codes_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "platform: cannot append to the codes file " << codes_file_ << std::endl;
        return;
    }
    // One write per line, so concurrent readers never see half a line.
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Trims whitespace at both ends and upper-cases the rest, byte by byte. For example, " 12ab\n"
// becomes "12AB". An all-blank input becomes empty.
std::string normalise_code(std::string_view code) {
    std::size_t begin = 0;
    std::size_t end = code.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(code[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
    std::string out(code.substr(begin, end - begin));
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

CodeService::CodeService(Database& db, CodeSink sink, Clock clock)
    : db_(db), sink_(std::move(sink)), clock_(std::move(clock)) {}

// The verify_id is part of the hashed text, so the same six digits under two ids give different
// hashes.
static std::string code_hash(std::string_view verify_id, std::string_view code) {
    return sha256_hex(std::string(verify_id) + ":" + std::string(code));
}

std::string CodeService::issue(std::string_view purpose, std::string_view destination,
                               std::optional<std::int64_t> user_id, const nlohmann::json& payload) {
    auto verify_id = random_token(18);
    auto code = random_digits(6);
    // One clock reading serves both timestamps, so expires_at is always exactly kLifetimeSeconds
    // after created_at.
    auto now = clock_();
    db_.run("INSERT INTO verification_codes (verify_id, purpose, destination, code_hash, user_id, payload, "
            "created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            verify_id, purpose, destination, code_hash(verify_id, code), user_id, payload.dump(), now,
            now + kLifetimeSeconds);
    // Codes past their time are of no use to anybody; drop them as new ones come.
    db_.run("DELETE FROM verification_codes WHERE expires_at < ?1", now - 86400);
    // The sink is optional. The plain code leaves this service only through it, after the row is
    // stored.
    if (sink_) sink_(CodeDelivery{std::string(destination), code, std::string(purpose)});
    return verify_id;
}

// A row counts as open only if it is unused, has fewer than kMaxAttempts attempts, and expires
// after the cutoff. With allow_expired, the cutoff moves back 86400 seconds.
std::optional<PendingCode> CodeService::find_open(std::string_view verify_id, std::string_view purpose,
                                                  bool allow_expired) {
    auto statement = db_.prepare(
        "SELECT destination, user_id, payload FROM verification_codes "
        "WHERE verify_id = ?1 AND purpose = ?2 AND used_at IS NULL AND attempts < ?3 AND expires_at > ?4");
    statement.bind_all(verify_id, purpose, kMaxAttempts, allow_expired ? clock_() - 86400 : clock_());
    if (!statement.step()) return std::nullopt;
    PendingCode pending;
    pending.verify_id = std::string(verify_id);
    pending.purpose = std::string(purpose);
    pending.destination = statement.text(0);
    pending.user_id = statement.optional_int64(1);
    // Parsing without exceptions turns a malformed payload into a discarded value instead of
    // throwing.
    pending.payload = nlohmann::json::parse(statement.text(2), nullptr, false);
    return pending;
}

CodeCheck CodeService::consume(std::string_view verify_id, std::string_view purpose, std::string_view code,
                               PendingCode* pending) {
    // Ids that are empty or longer than 100 characters are refused before the database is touched.
    if (verify_id.empty() || verify_id.size() > 100) return CodeCheck::unknown;
    // Each early return that skips commit rolls back in the Transaction destructor. Only the
    // attempt increment and the used mark are ever committed.
    Database::Transaction transaction(db_);
    std::string stored_hash;
    std::int64_t attempts = 0;
    std::int64_t expires_at = 0;
    bool used = false;
    {
        auto statement = db_.prepare(
            "SELECT code_hash, attempts, expires_at, used_at IS NOT NULL FROM verification_codes "
            "WHERE verify_id = ?1 AND purpose = ?2");
        statement.bind_all(verify_id, purpose);
        if (!statement.step()) return CodeCheck::unknown;
        stored_hash = statement.text(0);
        attempts = statement.int64(1);
        expires_at = statement.int64(2);
        used = statement.int64(3) != 0;
    }
    // A used code is reported the same way as a missing one.
    if (used) return CodeCheck::unknown;
    if (attempts >= kMaxAttempts) return CodeCheck::too_many_attempts;
    if (expires_at <= clock_()) return CodeCheck::expired;
    // The submitted code is normalised before hashing, so it must match what issue hashed.
    if (code_hash(verify_id, normalise_code(code)) != stored_hash) {
        db_.run("UPDATE verification_codes SET attempts = attempts + 1 WHERE verify_id = ?1", verify_id);
        transaction.commit();
        // The count is checked after the increment. With 4 stored attempts, a fifth wrong try
        // returns too_many_attempts rather than wrong.
        return attempts + 1 >= kMaxAttempts ? CodeCheck::too_many_attempts : CodeCheck::wrong;
    }
    if (pending != nullptr) {
        // The row is re-read to fill pending. If nothing comes back, the call returns unknown and
        // the code stays unused.
        auto open = find_open(verify_id, purpose, false);
        if (!open) return CodeCheck::unknown;
        *pending = std::move(*open);
    }
    // Once marked, a later consume of the same id returns unknown.
    db_.run("UPDATE verification_codes SET used_at = ?2 WHERE verify_id = ?1", verify_id, clock_());
    transaction.commit();
    return CodeCheck::ok;
}

std::optional<std::string> CodeService::reissue(std::string_view verify_id, std::string_view purpose) {
    // Voiding the old row and inserting the new one commit together. issue runs inside this
    // transaction, and the sink is called before the commit.
    Database::Transaction transaction(db_);
    // A code that ran out may still be sent again: the person waited too long, nothing more.
    auto open = find_open(verify_id, purpose, true);
    if (!open) return std::nullopt;
    db_.run("UPDATE verification_codes SET used_at = ?2 WHERE verify_id = ?1", verify_id, clock_());
    // The new code gets a fresh verify_id and code, which is what the caller receives.
    auto fresh = issue(purpose, open->destination, open->user_id, open->payload);
    transaction.commit();
    return fresh;
}

}  // namespace velmora
