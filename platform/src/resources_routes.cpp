// The resources host: the default avatars the front end shows for users and chats without one.
// Each embedded file is one literal route, so nothing from the request ever names a file.
#include "embedded_resources.hpp"
#include "families.hpp"
#include "media_files.hpp"

namespace velmora {

namespace {

// The files never change within a build; a new picture would come with a new build and name.
constexpr const char* kCacheControl = "public, max-age=31536000, immutable";

Response resource_response(const EmbeddedResource& resource) {
    Response response;
    auto dot = resource.path.rfind('.');
    response.content_type = media_type_of_extension(resource.path.substr(dot + 1)).content_type;
    response.body = std::string(resource.bytes);
    response.headers.emplace_back("Cache-Control", kCacheControl);
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
}

}  // namespace

void register_resources_routes(Routes& routes) {
    for (const auto& resource : embedded_resources()) {
        std::string path = "/";
        path += resource.path;
        auto handler = [&resource](Request&) { return resource_response(resource); };
        routes.api.add("GET", path, handler);
        routes.api.add("HEAD", path, handler);
    }
}

}  // namespace velmora
