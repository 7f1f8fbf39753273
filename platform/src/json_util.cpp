/*
 * Builds JSON answers and errors for handlers, and checks JSON request bodies field by field. A
 * handler either returns a Response from json_response, text_response or detail_response, or
 * throws an HttpError carrying a status and a JSON body, which the dispatcher turns into the
 * answer. FieldReader parses the body once. Each reader method records problems under the field's
 * name and returns an empty value, and finish throws all of them as one 400. Callers therefore
 * call finish before relying on what they read.
 */
#include "json_util.hpp"

namespace velmora {

HttpError::HttpError(int status, json body)
    : std::runtime_error("http error " + std::to_string(status)), status_(status), body_(std::move(body)) {}

// Dumps without indentation, and invalid UTF-8 inside strings is replaced rather than thrown, so
// building an answer from odd input text does not itself fail.
std::string json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

Response json_response(int status, const json& body) { return text_response(status, json_text(body)); }

// The Response keeps its default application/json content type.
Response text_response(int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

Response detail_response(int status, std::string_view text) {
    return json_response(status, json{{"detail", text}});
}

HttpError detail_error(int status, std::string_view text) { return HttpError(status, json{{"detail", text}}); }

// Shapes one error as {field: [text]}, the same shape that FieldReader::finish throws.
HttpError field_error(int status, std::string_view field, std::string_view text) {
    return HttpError(status, json{{std::string(field), json::array({text})}});
}

FieldReader::FieldReader(const Request& request) {
    // An empty body reads as an empty object, so optional fields come back absent and required
    // fields report that they are missing.
    if (request.body.empty()) {
        body_ = json::object();
        return;
    }
    // Parsing without exceptions yields a discarded value on bad JSON; that, and a body that is
    // valid JSON but not an object, become a 400.
    body_ = json::parse(request.body, nullptr, false);
    if (body_.is_discarded()) throw detail_error(400, "JSON parse error: the request body is not valid JSON.");
    if (!body_.is_object()) throw detail_error(400, "The request body must be a JSON object.");
}

const json* FieldReader::find(const char* name) const {
    auto it = body_.find(name);
    return it == body_.end() ? nullptr : &*it;
}

bool FieldReader::has(const char* name) const {
    const json* value = find(name);
    // An explicit null counts as absent here; is_null below lets callers tell a sent null apart.
    return value != nullptr && !value->is_null();
}

bool FieldReader::is_null(const char* name) const {
    const json* value = find(name);
    return value != nullptr && value->is_null();
}

void FieldReader::add_error(std::string_view field, std::string_view text) {
    std::string key(field);
    // Errors for the same field accumulate in one array.
    if (!errors_.contains(key)) errors_[key] = json::array();
    errors_[key].push_back(text);
}

// The checks run in order and stop at the first failure: missing or null, not a string, blank
// unless allowed, then longer than max_length bytes. With max_length 3, "abcd" records one error
// and returns an empty string.
std::string FieldReader::required_text(const char* name, std::size_t max_length, bool allow_empty) {
    const json* value = find(name);
    if (value == nullptr || value->is_null()) {
        add_error(name, "This field is required.");
        return {};
    }
    if (!value->is_string()) {
        add_error(name, "Not a valid string.");
        return {};
    }
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty() && !allow_empty) {
        add_error(name, "This field may not be blank.");
        return {};
    }
    if (text.size() > max_length) {
        add_error(name, "Ensure this field has no more than " + std::to_string(max_length) + " characters.");
        return {};
    }
    return text;
}

std::optional<std::string> FieldReader::optional_text(const char* name, std::size_t max_length) {
    if (!has(name)) return std::nullopt;
    const json& value = *find(name);
    if (!value.is_string()) {
        add_error(name, "Not a valid string.");
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > max_length) {
        add_error(name, "Ensure this field has no more than " + std::to_string(max_length) + " characters.");
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> FieldReader::optional_id_text(const char* name, std::size_t max_length) {
    if (!has(name)) return std::nullopt;
    const json& value = *find(name);
    // An integer id is accepted too and returned as decimal text, so 42 becomes "42"; any other
    // value goes through optional_text's checks.
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    return optional_text(name, max_length);
}

std::optional<std::int64_t> FieldReader::optional_int(const char* name, std::int64_t min, std::int64_t max) {
    if (!has(name)) return std::nullopt;
    const json& value = *find(name);
    // Only JSON integers pass, so 3.0 is refused.
    if (!value.is_number_integer()) {
        add_error(name, "A valid integer is required.");
        return std::nullopt;
    }
    auto number = value.get<std::int64_t>();
    // The bounds are inclusive: with min 1 and max 10, both 1 and 10 pass.
    if (number < min || number > max) {
        add_error(name, "Ensure this value is between " + std::to_string(min) + " and " + std::to_string(max) + ".");
        return std::nullopt;
    }
    return number;
}

std::optional<bool> FieldReader::optional_bool(const char* name) {
    if (!has(name)) return std::nullopt;
    const json& value = *find(name);
    if (!value.is_boolean()) {
        add_error(name, "Must be a valid boolean.");
        return std::nullopt;
    }
    return value.get<bool>();
}

void FieldReader::finish() const {
    // All collected field errors are thrown at once as a 400 whose body maps each field to its
    // messages; with no errors, nothing happens.
    if (!errors_.empty()) throw HttpError(400, errors_);
}

}  // namespace velmora
