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

// A private PipeWire with its PulseAudio server and one null sink, the sound server of a Debian
// 12 desktop: PipeWire, its session manager WirePlumber and a session bus of their own, all in a
// private runtime folder, stopped by their pids when the object goes. Unlike SoundServer it
// changes nothing in this process's environment: a client reaches it through PulseServer().
class PipeWireServer {
public:
    static constexpr const char* SinkName = "kestrova_pw";

    // Starts it; Running() tells whether that worked (pipewire or wireplumber not installed:
    // it did not).
    PipeWireServer() {
        if (std::system("command -v pipewire >/dev/null 2>&1 && command -v wireplumber "
                        ">/dev/null 2>&1 && command -v dbus-daemon >/dev/null 2>&1 && command "
                        "-v pactl >/dev/null 2>&1") != 0)
            return;
        char pattern[] = "/tmp/kestrova-pipewire.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        {
            // The daemon's own modules, its pulse server (at RUNTIME/pulse/native) and the sink.
            std::ofstream conf(folder_ + "/pipewire.conf");
            conf << "context.properties = { core.daemon = true core.name = pipewire-0 "
                    "link.max-buffers = 16 default.clock.min-quantum = 16 }\n"
                    "context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert "
                    "support.* = support/libspa-support }\n"
                    "context.modules = [\n"
                    "  { name = libpipewire-module-protocol-native }\n"
                    "  { name = libpipewire-module-metadata }\n"
                    "  { name = libpipewire-module-spa-node-factory }\n"
                    "  { name = libpipewire-module-client-node }\n"
                    "  { name = libpipewire-module-client-device }\n"
                    "  { name = libpipewire-module-access }\n"
                    "  { name = libpipewire-module-adapter }\n"
                    "  { name = libpipewire-module-link-factory }\n"
                    "  { name = libpipewire-module-session-manager }\n"
                    "  { name = libpipewire-module-protocol-pulse\n"
                    "    args = { server.address = [ \"unix:native\" ] } }\n"
                    "]\n"
                    "context.objects = [\n"
                    "  { factory = spa-node-factory args = { factory.name = support.node.driver "
                    "node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = "
                    "20000 } }\n"
                    "  { factory = spa-node-factory args = { factory.name = support.node.driver "
                    "node.name = Freewheel-Driver priority.driver = 19000 node.group = "
                    "pipewire.freewheel node.freewheel = true } }\n"
                    "  { factory = adapter args = { factory.name = support.null-audio-sink "
                    "node.name = "
                 << SinkName
                 << " node.description = \"Kestrova test sink\" media.class = Audio/Sink "
                    "audio.position = [ FL FR ] } }\n"
                    "]\n";
        }
        const std::string env =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER "
            "XDG_RUNTIME_DIR=" +
            folder_ + " PIPEWIRE_RUNTIME_DIR=" + folder_ + " HOME=" + folder_ +
            " XDG_CONFIG_HOME=" + folder_ + "/config XDG_STATE_HOME=" + folder_ +
            "/state DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_ + "/bus ";
        if (std::system((env + "dbus-daemon --session --fork --address=unix:path=" + folder_ +
                         "/bus --print-pid=1 >" + folder_ + "/bus.pid 2>" + folder_ + "/bus.log")
                            .c_str()) != 0)
            return;
        busPid_ = PidIn(folder_ + "/bus.pid");
        std::system((env + "pipewire -c " + folder_ + "/pipewire.conf >" + folder_ +
                     "/pipewire.log 2>&1 & echo $! >" + folder_ + "/pipewire.pid")
                        .c_str());
        daemonPid_ = PidIn(folder_ + "/pipewire.pid");
        for (int i = 0; i < 100 && !std::filesystem::exists(folder_ + "/pulse/native"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::system((env + "wireplumber >" + folder_ + "/wireplumber.log 2>&1 & echo $! >" +
                     folder_ + "/wireplumber.pid")
                        .c_str());
        sessionPid_ = PidIn(folder_ + "/wireplumber.pid");
        // Ready once the session manager has made the null sink the default.
        for (int i = 0; i < 100; ++i) {
            if (Output("pactl -s " + PulseServer() + " info 2>/dev/null")
                    .find(std::string("Default Sink: ") + SinkName) != std::string::npos) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~PipeWireServer() {
        for (const long pid : {sessionPid_, daemonPid_, busPid_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    [[nodiscard]] bool Running() const {
        return ready_ && kill(daemonPid_, 0) == 0 && kill(sessionPid_, 0) == 0;
    }
    // The address of its PulseAudio server, for PULSE_SERVER or a client's server property.
    [[nodiscard]] std::string PulseServer() const { return "unix:" + folder_ + "/pulse/native"; }

private:
    static long PidIn(const std::string& file) {
        long pid = 0;
        std::ifstream in(file);
        in >> pid;
        return pid;
    }
    static std::string Output(const std::string& command) { return SoundServer::Output(command); }

    std::string folder_;
    long busPid_ = 0;
    long daemonPid_ = 0;
    long sessionPid_ = 0;
    bool ready_ = false;
};

}  // namespace kestrova::test
