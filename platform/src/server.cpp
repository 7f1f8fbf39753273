/*
 * Server owns the application state and the network loops through Impl. The constructor prepares
 * directories, builds Impl, applies migrations, routes channel authentication to the token service
 * and lets the caller register routes. start opens one API listener per configured host, plus an
 * optional loopback control listener, and runs each io_context on its own threads; stop drains the
 * connections and joins those threads. app_mutex is shared by the services, the API dispatcher and
 * the hub authenticator, while the control side uses neither the hub nor that mutex.
 */
#include "server.hpp"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>

#include "dispatcher.hpp"
#include "host_states.hpp"
#include "json_util.hpp"
#include "listener.hpp"

namespace velmora {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct Server::Impl {
    // Members are built in declaration order, not initializer order. app_mutex, db, code_sink, hub
    // and the routers are declared before the objects that hold references to them, so each one
    // already exists when it is passed in.
    explicit Impl(const ServerConfig& config)
        : db(config.db_path),
          tokens(db, config.access_ttl_seconds, config.refresh_ttl_seconds),
          code_sink(config.codes_file),
          codes(db, [this](const CodeDelivery& delivery) { code_sink(delivery); }),
          services{db, tokens, codes, hub, config, app_mutex},
          api_dispatcher(api_router, &host_states, config.allowed_origins, &app_mutex),
          control_dispatcher(control_router, nullptr, {}, nullptr) {}

    std::mutex app_mutex;
    Database db;
    TokenService tokens;
    TerminalCodeSink code_sink;
    CodeService codes;
    ChannelHub hub;
    Services services;
    Router api_router;
    Router control_router;
    HostStates host_states;
    Dispatcher api_dispatcher;
    Dispatcher control_dispatcher;

    net::io_context ioc;
    net::io_context control_ioc;  // separate, so control requests never wait behind API work
    // The guards keep run() from returning while there are no pending handlers; they are optional
    // so stop can release them.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> control_work;
    std::vector<std::thread> threads;

    std::mutex listeners_mutex;
    std::map<std::string, std::shared_ptr<Listener>> listeners;  // by host address
    std::shared_ptr<Listener> control_listener;
    // After start this holds the port actually bound by the API listeners.
    unsigned short port = 0;
    bool running = false;

    std::shared_ptr<Listener> make_listener(net::io_context& context, const std::string& address,
                                            unsigned short listen_port, const Dispatcher& dispatcher,
                                            ChannelHub* channels) {
        // Each listener gets its own ConnectionSet, so stop can shut down and count open
        // connections per listener.
        SessionContext session_context;
        session_context.dispatcher = &dispatcher;
        session_context.hub = channels;
        session_context.local_address = address;
        session_context.connections = std::make_shared<ConnectionSet>();
        tcp::endpoint endpoint(net::ip::make_address(address), listen_port);
        return std::make_shared<Listener>(context, endpoint, std::move(session_context));
    }

    Response set_host_mode(const std::string& address, HostMode mode) {
        // Holding listeners_mutex serialises mode changes with each other and with stop's walk
        // over the listeners.
        std::lock_guard lock(listeners_mutex);
        auto it = listeners.find(address);
        if (it == listeners.end()) return detail_response(404, "Unknown host.");
        // The down mode closes the listener with true; every other mode reopens it. host_states is
        // updated only after the listener has changed.
        if (mode == HostMode::down) {
            it->second->close_async_wait(true);
        } else {
            it->second->open_async_wait();
        }
        host_states.set(address, mode);
        return json_response(200, json{{"host", address}, {"mode", host_mode_name(mode)}});
    }

    void register_core_control_routes() {
        control_router.add("GET", "/control/health", [](Request&) { return json_response(200, json{{"status", "ok"}}); });
        control_router.add("POST", "/control/host/{address}/{mode}", [this](Request& request) {
            // A mode text that parse_host_mode does not recognise answers 404 before any host is
            // looked up.
            auto mode = parse_host_mode(request.params["mode"]);
            if (!mode) return detail_response(404, "Unknown host mode.");
            return set_host_mode(request.params["address"], *mode);
        });
    }
};

Server::Server(ServerConfig config, const Configure& configure) : config_(std::move(config)) {
    // With no hosts configured, the server listens on loopback only.
    if (config_.hosts.empty()) config_.hosts.push_back("127.0.0.1");
    auto create_parent = [](const std::string& file) {
        auto parent = std::filesystem::path(file).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
    };
    // ":memory:" names no file, so no directory is created for it.
    if (config_.db_path != ":memory:") create_parent(config_.db_path);
    if (!config_.codes_file.empty()) create_parent(config_.codes_file);
    if (!config_.files_dir.empty()) std::filesystem::create_directories(config_.files_dir);
    impl_ = std::make_unique<Impl>(config_);
    // Migrations run before configure, so route setup already sees the migrated schema.
    apply_migrations(impl_->db);
    impl_->hub.set_authenticator([impl = impl_.get()](std::string_view token) -> std::optional<Principal> {
        // Takes app_mutex around authenticate because the hub calls this outside the dispatcher.
        std::lock_guard lock(impl->app_mutex);
        return impl->tokens.authenticate(token);
    });
    impl_->register_core_control_routes();
    Routes routes{impl_->api_router, impl_->control_router, impl_->services};
    // The callback is optional; it gets both routers and the services to register its routes.
    if (configure) configure(routes);
}

// stop returns at once when the server was never started.
Server::~Server() { stop(); }

Services& Server::services() { return impl_->services; }

void Server::start() {
    auto& impl = *impl_;
    // A second start while running does nothing.
    if (impl.running) return;
    unsigned short listen_port = config_.port;
    for (const auto& host : config_.hosts) {
        auto listener = impl.make_listener(impl.ioc, host, listen_port, impl.api_dispatcher, &impl.hub);
        listener->open();
        listen_port = listener->port();  // with port 0, the first host picks; the others share it
        impl.listeners[host] = listener;
    }
    impl.port = listen_port;
    if (config_.control_port) {
        impl.control_listener =
            impl.make_listener(impl.control_ioc, "127.0.0.1", *config_.control_port, impl.control_dispatcher, nullptr);
        impl.control_listener->open();
    }
    // The guards are in place before the threads start, so run() does not return early on an idle
    // context.
    impl.work.emplace(impl.ioc.get_executor());
    impl.control_work.emplace(impl.control_ioc.get_executor());
    // At least one API thread runs even if threads is zero or negative, plus one thread for the
    // control context.
    int count = std::max(1, config_.threads);
    for (int i = 0; i < count; ++i) impl.threads.emplace_back([&impl] { impl.ioc.run(); });
    impl.threads.emplace_back([&impl] { impl.control_ioc.run(); });
    impl.running = true;
}

void Server::stop() {
    auto& impl = *impl_;
    if (!impl.running) return;
    // running is cleared first, so a repeated stop, including the one in the destructor, returns
    // early.
    impl.running = false;
    if (impl.control_listener) impl.control_listener->close_async_wait(true);
    std::vector<std::shared_ptr<ConnectionSet>> open_sets;
    {
        std::lock_guard lock(impl.listeners_mutex);
        for (auto& [address, listener] : impl.listeners) {
            // First a pass with false on every API listener and its connections; a shut_all(true)
            // follows once the wait below ends.
            listener->close_async_wait(false);
            listener->context().connections->shut_all(false);
            open_sets.push_back(listener->context().connections);
        }
    }
    // Give answers in progress and channel close handshakes a moment, then stop hard.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Checks every set, so the wait lasts until all are empty or the 2 s deadline passes, polling
    // every 20 ms.
    auto still_open = [&] {
        for (auto& set : open_sets)
            if (set->open_count() > 0) return true;
        return false;
    };
    while (still_open() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& set : open_sets) set->shut_all(true);
    // The guards are released and both contexts stopped before joining, so every run() call
    // returns.
    impl.work.reset();
    impl.control_work.reset();
    impl.ioc.stop();
    impl.control_ioc.stop();
    for (auto& thread : impl.threads) thread.join();
    // The thread list is emptied so a later start begins with fresh threads.
    impl.threads.clear();
}

unsigned short Server::port() const { return impl_->port; }

unsigned short Server::control_port() const {
    // Returns 0 when no control listener was created.
    return impl_->control_listener ? impl_->control_listener->port() : 0;
}

}  // namespace velmora
