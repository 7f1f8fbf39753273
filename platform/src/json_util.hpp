#pragma once
// JSON answers, error shapes and request-body reading shared by every route family.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http_types.hpp"

namespace velmora {

using json = nlohmann::json;

// Thrown by handlers and helpers; the dispatcher turns it into the response. `body` is either
// {"detail": text} or a map from field names to lists of texts.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, json body);
    int status() const { return status_; }
    const json& body() const { return body_; }

private:
    int status_;
    json body_;
};

// Compact JSON text; invalid UTF-8 (it may come with user text) is replaced rather than thrown on.
std::string json_text(const json& value);

Response json_response(int status, const json& body);
// An answer whose JSON text is already written.
Response text_response(int status, std::string body);
Response detail_response(int status, std::string_view text);
HttpError detail_error(int status, std::string_view text);
HttpError field_error(int status, std::string_view field, std::string_view text);

// Reads a JSON object body field by field, collecting every field error before failing, so
// one answer names all the problems of a request.
class FieldReader {
public:
    explicit FieldReader(const Request& request);  // throws 400 on malformed JSON or a non-object

    std::string required_text(const char* name, std::size_t max_length = 1000, bool allow_empty = false);
    std::optional<std::string> optional_text(const char* name, std::size_t max_length = 1000);
    // Accepts a string or an integer and gives it as text (identifiers coming from routes).
    std::optional<std::string> optional_id_text(const char* name, std::size_t max_length = 200);
    std::optional<std::int64_t> optional_int(const char* name, std::int64_t min, std::int64_t max);
    std::optional<bool> optional_bool(const char* name);
    bool has(const char* name) const;
    bool is_null(const char* name) const;
    const json& raw() const { return body_; }

    void add_error(std::string_view field, std::string_view text);
    bool ok() const { return errors_.empty(); }
    void finish() const;  // throws 400 with the collected field map, if any

private:
    const json* find(const char* name) const;
    json body_;
    json errors_ = json::object();
};

}  // namespace velmora
