/*
 * Converts host modes to and from their control-port text, and keeps a mutex-guarded map from
 * listener address to mode so that set and get may be called from different threads.
 */
#include "host_states.hpp"

namespace velmora {

std::optional<HostMode> parse_host_mode(std::string_view text) {
    if (text == "up") return HostMode::up;
    if (text == "down") return HostMode::down;
    if (text == "error") return HostMode::error;
    if (text == "health-204") return HostMode::health_204;
    return std::nullopt;
}

const char* host_mode_name(HostMode mode) {
    switch (mode) {
        case HostMode::up: return "up";
        case HostMode::down: return "down";
        case HostMode::error: return "error";
        case HostMode::health_204: return "health-204";
    }
    return "up";
}

void HostStates::set(const std::string& address, HostMode mode) {
    std::lock_guard lock(mutex_);
    modes_[address] = mode;
}

HostMode HostStates::get(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = modes_.find(address);
    // An address that was never set reads as up, so a listener behaves normally until the control
    // port changes it.
    return it == modes_.end() ? HostMode::up : it->second;
}

}  // namespace velmora
