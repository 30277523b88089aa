// A private user-space PulseAudio sound server with one null sink, for tests on a machine without
// a sound card: ALSA's "default" device of this process is pointed at it, and the server is
// stopped by its pid when the object goes.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace kestrova::test {

class SoundServer {
public:
    static constexpr const char* SinkName = "kestrova_test";

    // Starts it; Running() tells whether that worked (no pulseaudio installed: it did not).
    SoundServer() {
        if (std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null "
                        "2>&1") != 0)
            return;
        char pattern[] = "/tmp/kestrova-sound.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        // Every process this test starts talks to this server only.
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("HOME", folder_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + folder_ + "/pulse/native").c_str(), 1);
        {
            std::ofstream conf(folder_ + "/asound.conf");
            conf << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
        }
        setenv("ALSA_CONFIG_PATH",
               ("/usr/share/alsa/alsa.conf:" + folder_ + "/asound.conf").c_str(), 1);
        const std::string start =
            "pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes "
            "--load=\"module-null-sink sink_name=" +
            std::string(SinkName) + "\" --load=module-native-protocol-unix >" + folder_ +
            "/server.log 2>&1";
        if (std::system(start.c_str()) != 0) return;
        for (int i = 0; i < 100 && pid_ <= 0; ++i) {
            std::ifstream pidFile(folder_ + "/pulse/pid");
            pidFile >> pid_;
            if (pid_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~SoundServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    [[nodiscard]] bool Running() const { return pid_ > 0 && kill(pid_, 0) == 0; }
    [[nodiscard]] const std::string& Folder() const { return folder_; }

    // The standard output of a command (run through the shell).
    static std::string Output(const std::string& command) {
        std::string text;
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) return text;
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
            text += buffer.data();
        return text;
    }
    // The sink's front-left volume as pactl reports it (raw value), -1 when unreadable.
    static long SinkVolume() {
        const std::string text =
            Output(std::string("pactl get-sink-volume ") + SinkName + " 2>/dev/null");
        const std::size_t at = text.find("front-left:");
        if (at == std::string::npos) return -1;
        return std::strtol(text.c_str() + at + 11, nullptr, 10);
    }
    static bool SetSinkVolume(long value) {
        return std::system(
                   ("pactl set-sink-volume " + std::string(SinkName) + " " + std::to_string(value))
                       .c_str()) == 0;
    }

private:
    std::string folder_;
    long pid_ = 0;
};

}  // namespace kestrova::test
