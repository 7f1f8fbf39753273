// velmora-platform: the local stand-in of the velmora servers (see docs/local-platform.md).
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: velmora-platform --host ADDRESS [--host ADDRESS ...] --port PORT\n"
    "                        --db FILE --files DIR --codes-file FILE [--seed demo|large|none]\n"
    "                        [--control-port PORT] [--allow-origin ORIGIN ...] [--access-ttl SECONDS]\n"
    "                        [--threads N]\n";

[[noreturn]] void usage_error(const std::string& message) {
    std::cerr << "velmora-platform: " << message << "\n" << kUsage;
    std::exit(2);
}

// The whole text must be a number: stol stops at the first non-digit, so "80x" leaves used at 2
// and is rejected, as are values out of range and text stol cannot read; every failure exits with
// status 2 through usage_error.
long parse_number(std::string_view option, const std::string& text, long min, long max) {
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used);
        if (used == text.size() && value >= min && value <= max) return value;
    } catch (const std::exception&) {
    }
    usage_error(std::string(option) + " expects a number from " + std::to_string(min) + " to " + std::to_string(max));
}

// Every option except --help takes exactly one value from the next argument; a repeated option
// overwrites the earlier one, except --host and --allow-origin, which collect their values.
velmora::ServerConfig parse_arguments(int argc, char** argv) {
    velmora::ServerConfig config;
    bool origins_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) usage_error(std::string(option) + " needs a value");
        std::string value = argv[++i];
        if (option == "--host") {
            config.hosts.push_back(value);
        } else if (option == "--port") {
            config.port = static_cast<unsigned short>(parse_number(option, value, 0, 65535));
        } else if (option == "--db") {
            config.db_path = value;
        } else if (option == "--files") {
            config.files_dir = value;
        } else if (option == "--codes-file") {
            config.codes_file = value;
        } else if (option == "--seed") {
            if (value != "demo" && value != "large" && value != "none") usage_error("--seed is demo, large or none");
            config.seed = value;
        } else if (option == "--control-port") {
            config.control_port = static_cast<unsigned short>(parse_number(option, value, 0, 65535));
        } else if (option == "--allow-origin") {
            // The first --allow-origin replaces the default list in ServerConfig; later ones add
            // to it.
            if (!origins_given) config.allowed_origins.clear();
            origins_given = true;
            config.allowed_origins.push_back(value);
        } else if (option == "--access-ttl") {
            // One second up to 365 days, which is 31,536,000 seconds.
            config.access_ttl_seconds = parse_number(option, value, 1, 365L * 24 * 3600);
        } else if (option == "--threads") {
            config.threads = static_cast<int>(parse_number(option, value, 1, 64));
        } else {
            usage_error("unknown option " + std::string(option));
        }
    }
    // With no --host given, only the loopback address is listened on.
    if (config.hosts.empty()) config.hosts.push_back("127.0.0.1");
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    auto config = parse_arguments(argc, argv);

    // Block the stop signals in every thread; the main thread waits for them below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before the server starts, so threads created afterwards inherit the mask and the two
    // signals stay pending until sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a peer that has closed would otherwise end the process with SIGPIPE; ignored, the
    // write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    // optional lets the server be built inside the try block and still be used after it for
    // stop().
    std::optional<velmora::Server> server;
    try {
        server.emplace(config, velmora::configure_platform);
        server->start();
    } catch (const std::exception& error) {
        std::cerr << "velmora-platform: cannot start: " << error.what() << std::endl;
        return 1;
    }
    // Prints the port actually bound, which differs from --port when 0 let the system choose one.
    for (const auto& host : server->config().hosts)
        std::cout << "platform: listening on http://" << host << ":" << server->port() << "\n";
    if (config.control_port)
        std::cout << "platform: test control on http://127.0.0.1:" << server->control_port() << "\n";
    std::cout << "platform: ready" << std::endl;

    int received = 0;
    // Returns once SIGINT or SIGTERM is pending; since only those two are in the set, any value
    // other than SIGINT is printed as SIGTERM.
    sigwait(&stop_signals, &received);
    std::cout << "platform: stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    server->stop();
    std::cout << "platform: stopped" << std::endl;
    return 0;
}
