#pragma once
// Files built into the binary (platform/seed/resources, embedded by cmake/embed_resources.cmake):
// the platform serves them without touching the file system.
#include <span>
#include <string_view>

namespace velmora {

struct EmbeddedResource {
    std::string_view path;   // relative to seed/resources, e.g. "avatars/default-avatar-45.webp"
    std::string_view bytes;
};

std::span<const EmbeddedResource> embedded_resources();

}  // namespace velmora
