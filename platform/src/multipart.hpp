#pragma once
// multipart/form-data bodies: bounded, copy-free parsing into named parts.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct FormPart {
    std::string name;
    std::string filename;  // as sent (not cleaned); empty when the part had none
    bool has_filename = false;
    std::string content_type;
    std::string_view data;  // a view into the request body
};

inline constexpr std::size_t kMaxFormParts = 100;

// Splits the body into its parts. Throws HttpError 400 for anything malformed: a missing or bad
// boundary, a part without the blank line after its headers, an unterminated part, too many parts.
std::vector<FormPart> parse_multipart(std::string_view content_type, std::string_view body);

}  // namespace velmora
