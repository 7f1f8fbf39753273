#pragma once
// How each listener address behaves, as set through the test control port.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class HostMode { up, down, error, health_204 };

std::optional<HostMode> parse_host_mode(std::string_view text);
const char* host_mode_name(HostMode mode);

class HostStates {
public:
    void set(const std::string& address, HostMode mode);
    HostMode get(const std::string& address) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, HostMode, std::less<>> modes_;
};

}  // namespace velmora
