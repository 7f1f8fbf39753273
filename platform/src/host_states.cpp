#include "host_states.hpp"

namespace velmora {

std::optional<HostMode> parse_host_mode(std::string_view text) {
    if (text == "up") return HostMode::up;
    if (text == "down") return HostMode::down;
    if (text == "error") return HostMode::error;
    if (text == "health-204") return HostMode::health_204;
    return std::nullopt;
}

void HostStates::set(const std::string& address, HostMode mode) {
    std::lock_guard lock(mutex_);
    modes_[address] = mode;
}

HostMode HostStates::get(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = modes_.find(address);
    return it == modes_.end() ? HostMode::up : it->second;
}

}  // namespace velmora
