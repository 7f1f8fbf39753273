/*
 * Tests the origin rules: only scheme "velmora", host "localhost" and no port count as the app,
 * and only capture requests from that origin are granted.
 */
#include "origin_policy.hpp"

#include <gtest/gtest.h>

using velmora::DeviceRequest;
using velmora::grants_device_request;
using velmora::is_app_origin;
using velmora::Origin;

TEST(OriginPolicy, OnlyVelmoraLocalhostWithoutPortIsTheAppsOrigin) {
    // Two-field initializers leave port at -1, the no-port value.
    EXPECT_TRUE(is_app_origin({"velmora", "localhost"}));
    EXPECT_FALSE(is_app_origin({"velmora", "localhost", 8080}));
    EXPECT_FALSE(is_app_origin({"velmora", "evil.example"}));
    EXPECT_FALSE(is_app_origin({"http", "localhost"}));
    EXPECT_FALSE(is_app_origin({"https", "localhost"}));
    EXPECT_FALSE(is_app_origin({"https", "velmora.app"}));
    EXPECT_FALSE(is_app_origin({"file", ""}));
    EXPECT_FALSE(is_app_origin({"", ""}));
}

TEST(OriginPolicy, GrantsCaptureDevicesToTheAppsOriginOnly) {
    const Origin app{"velmora", "localhost"};
    // Each of these differs from the app origin in at least one of host, scheme or port.
    const Origin others[] = {{"https", "meet.example"}, {"http", "127.0.0.1", 8470}, {"velmora", "other"}};
    for (auto request : {DeviceRequest::microphone, DeviceRequest::camera, DeviceRequest::camera_and_microphone,
                         DeviceRequest::screen, DeviceRequest::screen_and_audio}) {
        // Prints the enumerator's number, so a failure shows which request it was.
        SCOPED_TRACE(static_cast<int>(request));
        EXPECT_TRUE(grants_device_request(request, app));
        for (const auto& other : others) EXPECT_FALSE(grants_device_request(request, other));
    }
}

TEST(OriginPolicy, RefusesEveryOtherFeatureEvenToTheAppsOrigin) {
    EXPECT_FALSE(grants_device_request(DeviceRequest::other, {"velmora", "localhost"}));
}
