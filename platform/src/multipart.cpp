/*
 * Splits a multipart/form-data request body into FormPart records without copying part data.
 * parse_multipart checks the media type, takes the boundary through header_parameter, then walks
 * the body from one delimiter to the next. For each part it reads the header block up to the blank
 * line and takes the name and optional filename from Content-Disposition, plus any Content-Type.
 * It stores the data as a view into the body, so the body must outlive the returned parts. Every
 * structural failure goes through malformed, which throws a 400 detail_error and ends parsing at
 * once.
 */
#include "multipart.hpp"

#include <algorithm>
#include <cctype>

#include "json_util.hpp"

namespace velmora {

namespace {

// Upper bound in bytes on one part's header block, counted from after the boundary line to the
// blank line. A larger block is rejected with the same message as a missing terminator.
constexpr std::size_t kMaxPartHeaders = 8 * 1024;

// Never returns, so each error path can call it where a return or throw would otherwise be needed.
[[noreturn]] void malformed(std::string_view why) {
    throw detail_error(400, "Malformed multipart body: " + std::string(why) + ".");
}

// ASCII case-insensitive comparison. Sizes are compared first so std::equal never reads past b,
// and each char is cast to unsigned char because tolower on a negative char value is undefined.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips only spaces and tabs, not CR or LF; header lines have already been split at CRLF before
// they get here.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `key` among the "; key=value" parameters of a header value (quoted or not).
bool header_parameter(std::string_view value, std::string_view key, std::string& out) {
    // Scanning starts at the first ';', so the leading media type or disposition type is never
    // mistaken for a parameter.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::size_t start = at + 1;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\t')) ++start;
        std::size_t eq = value.find('=', start);
        // A parameter without '=' ends the search with no match, even if the key appears later in
        // the value.
        if (eq == std::string_view::npos) return false;
        auto name = trim(value.substr(start, eq - start));
        std::size_t pos = eq + 1;
        std::string parsed;
        // Quoted value: a backslash takes the next character literally and an unescaped quote ends
        // the value, so name="a\"b" yields a"b. Any text between the closing quote and the next
        // ';' is skipped.
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < value.size()) {
                char c = value[pos++];
                if (c == '\\' && pos < value.size()) {
                    parsed.push_back(value[pos++]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    parsed.push_back(c);
                }
            }
            // Thrown even when the unterminated parameter is not the key being searched for.
            if (!closed) malformed("unterminated quoted parameter");
            at = value.find(';', pos);
        } else {
            std::size_t end = value.find(';', pos);
            // An unquoted value runs to the next ';' or to the end, and is trimmed.
            parsed = std::string(trim(value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
            at = end;
        }
        // Keys match case-insensitively and the first match wins, so "form-data; name=a; NAME=b"
        // gives "a".
        if (iequals(name, key)) {
            out = std::move(parsed);
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<FormPart> parse_multipart(std::string_view content_type, std::string_view body) {
    auto semicolon = content_type.find(';');
    if (!iequals(trim(content_type.substr(0, semicolon)), "multipart/form-data"))
        throw detail_error(400, "Expected a multipart/form-data body.");
    std::string boundary;
    // The boundary must be 1 to 70 characters long; an empty boundary would make the delimiter
    // just "--".
    if (!header_parameter(content_type, "boundary", boundary) || boundary.empty() || boundary.size() > 70)
        malformed("missing or invalid boundary");

    const std::string delimiter = "--" + boundary;
    std::vector<FormPart> parts;
    std::size_t pos = body.find(delimiter);
    // The first delimiter must start the body or follow a CRLF; a preamble before it is allowed.
    // The pos < 2 test rejects a delimiter found at offset 1 before substr(pos - 2) could be
    // reached with too small a pos.
    if (pos == std::string_view::npos || (pos != 0 && (pos < 2 || body.substr(pos - 2, 2) != "\r\n")))
        malformed("no opening boundary");
    pos += delimiter.size();
    while (true) {
        // After each delimiter, "--" means the closing boundary and anything after it is ignored.
        // A body that ends right after a delimiter gives an empty view, which fails the CRLF test
        // below.
        if (body.substr(pos, 2) == "--") return parts;  // the closing boundary
        if (body.substr(pos, 2) != "\r\n") malformed("boundary not followed by a line break");
        pos += 2;
        // The count is checked before a part is parsed, so with kMaxFormParts = 100 the 101st part
        // fails.
        if (parts.size() >= kMaxFormParts) malformed("too many parts");

        auto headers_end = body.find("\r\n\r\n", pos);
        if (headers_end == std::string_view::npos || headers_end - pos > kMaxPartHeaders)
            malformed("part headers not terminated");
        FormPart part;
        bool disposition = false;
        auto headers = body.substr(pos, headers_end - pos);
        // Splits the block into CRLF lines. The last line has no CRLF because the block stops
        // before the blank-line terminator.
        while (!headers.empty()) {
            auto line_end = headers.find("\r\n");
            auto line = headers.substr(0, line_end);
            headers = line_end == std::string_view::npos ? std::string_view() : headers.substr(line_end + 2);
            auto colon = line.find(':');
            if (colon == std::string_view::npos) malformed("part header without a colon");
            auto name = trim(line.substr(0, colon));
            auto value = trim(line.substr(colon + 1));
            if (iequals(name, "Content-Disposition")) {
                if (!iequals(trim(value.substr(0, value.find(';'))), "form-data")) malformed("part is not form-data");
                if (!header_parameter(value, "name", part.name)) malformed("part without a name");
                // Also true for filename="", so an empty filename can still be told apart from an
                // absent one.
                part.has_filename = header_parameter(value, "filename", part.filename);
                disposition = true;
            } else if (iequals(name, "Content-Type")) {
                // A later Content-Type header overwrites an earlier one; the value is kept trimmed
                // but otherwise as sent, including any parameters.
                part.content_type = std::string(value);
            }
        }
        if (!disposition) malformed("part without Content-Disposition");
        // Skips the four bytes of CRLF CRLF that end the headers.
        pos = headers_end + 4;

        // Data ends at the CRLF before the next delimiter, and that CRLF belongs to the delimiter.
        // A delimiter string inside the data that is not preceded by CRLF does not end the part.
        auto end = body.find("\r\n" + delimiter, pos);
        if (end == std::string_view::npos) malformed("unterminated part");
        part.data = body.substr(pos, end - pos);
        parts.push_back(std::move(part));
        // Leaves pos just past the next delimiter, where the loop checks for "--" or CRLF.
        pos = end + 2 + delimiter.size();
    }
}

}  // namespace velmora
