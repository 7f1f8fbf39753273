// What the page may do outside itself: which addresses stay in the window and which device
// requests are granted. Plain C++ so the rules are tested without a web engine.
#pragma once

#include <string_view>

namespace velmora {

struct Origin {
    std::string_view scheme;
    std::string_view host;
    int port = -1;  // -1: none given
};

// True only for velmora://localhost, the origin the asset table is served under.
bool is_app_origin(const Origin& origin);

enum class DeviceRequest { microphone, camera, camera_and_microphone, screen, screen_and_audio, other };

// Camera, microphone and screen capture for our own origin; nothing for anyone else, and no
// other device or feature (location, notifications, pointer lock) for anyone.
bool grants_device_request(DeviceRequest request, const Origin& requester);

}  // namespace velmora
