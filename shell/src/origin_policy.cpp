/*
 * Decides whether an origin is the app's own and which device requests it gets; everything is
 * refused unless the origin matches exactly.
 */
#include "origin_policy.hpp"

#include "app_config.hpp"

namespace velmora {

bool is_app_origin(const Origin& origin) {
    return origin.scheme == app_scheme && origin.host == app_host && origin.port == -1;
}

bool grants_device_request(DeviceRequest request, const Origin& requester) {
    if (!is_app_origin(requester)) return false;
    switch (request) {
        case DeviceRequest::microphone:
        case DeviceRequest::camera:
        case DeviceRequest::camera_and_microphone:
        case DeviceRequest::screen:
        case DeviceRequest::screen_and_audio:
            return true;
        case DeviceRequest::other:
            return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

}  // namespace velmora
