// The real binary as scripts start it: command line, ready line, codes on the terminal, SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_client.hpp"

namespace velmora::testing {
namespace {

// A child process whose stdout and stderr are read through one pipe.
class PlatformProcess {
public:
    // The child points both stdout and stderr at the pipe's write end and then execs the binary.
    // 127 is the conventional exit code when exec fails. The parent closes its copy of the write
    // end so that reads see end of file once the child exits. Without that, drain would block
    // forever.
    explicit PlatformProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            std::vector<char*> argv;
            // execv needs non-const char*, so the path is kept in a string whose data() can be
            // passed. Each argument points into the child's copy of `args`.
            static std::string binary = VELMORA_PLATFORM_BINARY;
            argv.push_back(binary.data());
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    // A process still running when the test ends, for example after a failed ASSERT, is killed and
    // reaped rather than left serving on its port.
    ~PlatformProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    // Reads output until it contains `text` or the time is up.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            // The remaining time is recomputed on every pass, so several partial reads share one
            // deadline.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd descriptor{out_, POLLIN, 0};
            // Returns false on timeout or on a poll error.
            if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            auto got = read(out_, buffer, sizeof buffer);
            // A read of 0 means the child closed the pipe, so nothing more can arrive. Whatever
            // output has already been collected decides the result.
            if (got <= 0) return output_.find(text) != std::string::npos;
            output_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    int stop(int signal_number) {
        kill(pid_, signal_number);
        return wait_exit();
    }
    // Blocks until the child exits and then reads the rest of the pipe. The write end is closed by
    // then, so drain stops at end of file. A child killed by a signal is reported shell style as
    // 128 plus the signal number, so SIGTERM (15) gives 143. The tests' expected 0 therefore means
    // the binary handled the signal and exited normally.
    int wait_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& output() const { return output_; }

private:
    void drain() {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(got));
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

// Below the kernel's ephemeral range (32768 and up), where the in-process tests' port-0 listeners
// and client connections take their ports, so a parallel test cannot take this one first.
unsigned short free_port() {
    // 20000 + random() % 12000 falls in 20000..31999, below the 32768 bound named above.
    std::random_device random;
    return static_cast<unsigned short>(20000 + random() % 12000);
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own randomly named temporary directory, so the database, files and
        // codes file never carry over between tests.
        dir_ = std::filesystem::temp_directory_path() / ("velmora-cli-test-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Two --host flags make the server listen on both loopback addresses. Index 7 is the --db
    // value, which PortInUseIsReportedAndExits replaces.
    std::vector<std::string> arguments(unsigned short port) {
        return {"--host", "127.0.0.1", "--host", "127.0.0.3", "--port", std::to_string(port),
                "--db", (dir_ / "run" / "platform.sqlite").string(), "--files", (dir_ / "run" / "files").string(),
                "--codes-file", (dir_ / "run" / "codes.jsonl").string()};
    }
    std::filesystem::path dir_;
};

TEST_F(Cli, StartsAnswersPrintsCodesAndStopsOnSigterm) {
    auto port = free_port();
    PlatformProcess platform(arguments(port));
    ASSERT_TRUE(platform.wait_for("platform: ready")) << platform.output();
    EXPECT_NE(platform.output().find("platform: listening on http://127.0.0.1:" + std::to_string(port)), std::string::npos);
    EXPECT_NE(platform.output().find("platform: listening on http://127.0.0.3:" + std::to_string(port)), std::string::npos);

    for (const char* host : {"127.0.0.1", "127.0.0.3"}) {
        HttpCall health;
        health.target = "/api-general/utils/v1/health-check/";
        EXPECT_EQ(http_request(host, port, health).status, 200) << host;
    }
    HttpCall send_code;
    send_code.method = "POST";
    send_code.target = "/api-general/auth/v1/login-email/";
    send_code.body = R"({"data": "carol@velmora.local"})";
    ASSERT_EQ(http_request("127.0.0.1", port, send_code).status, 200);
    // The login code is printed on the terminal and also written to the codes file.
    EXPECT_TRUE(platform.wait_for("platform: code for carol@velmora.local: ")) << platform.output();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "run" / "codes.jsonl"));

    // SIGTERM must end the process with exit code 0 and a "platform: stopped" line.
    EXPECT_EQ(platform.stop(SIGTERM), 0);
    EXPECT_NE(platform.output().find("platform: stopped"), std::string::npos) << platform.output();
}

TEST_F(Cli, SigintStopsToo) {
    auto port = free_port();
    PlatformProcess platform(arguments(port));
    ASSERT_TRUE(platform.wait_for("platform: ready")) << platform.output();
    EXPECT_EQ(platform.stop(SIGINT), 0);
}

TEST_F(Cli, BadArgumentsExitWithUsage) {
    // A non-numeric port, an unknown --seed value, an unknown flag and --host with no value must
    // each exit with code 2 and print usage. wait_exit has already drained the pipe, so the
    // following wait_for only checks what was read.
    for (std::vector<std::string> args : {std::vector<std::string>{"--port", "http"},
                                          std::vector<std::string>{"--seed", "everything"},
                                          std::vector<std::string>{"--frobnicate", "1"},
                                          std::vector<std::string>{"--host"}}) {
        PlatformProcess platform(args);
        EXPECT_EQ(platform.wait_exit(), 2) << args[0];
        platform.wait_for("usage:", std::chrono::milliseconds(500));
        EXPECT_NE(platform.output().find("usage:"), std::string::npos) << args[0];
    }
}

TEST_F(Cli, PortInUseIsReportedAndExits) {
    auto port = free_port();
    PlatformProcess first(arguments(port));
    ASSERT_TRUE(first.wait_for("platform: ready")) << first.output();
    // The second instance uses its own database, so the only conflict is the port. It must exit
    // with code 1 and report "cannot start".
    auto args = arguments(port);
    args[7] = (dir_ / "other.sqlite").string();
    PlatformProcess second(args);
    EXPECT_EQ(second.wait_exit(), 1);
    second.wait_for("cannot start", std::chrono::milliseconds(500));
    EXPECT_NE(second.output().find("cannot start"), std::string::npos) << second.output();
}

}  // namespace
}  // namespace velmora::testing
