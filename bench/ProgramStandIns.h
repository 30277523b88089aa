#pragma once

// Stand-ins the benchmarks that run the player on a generated card give the program: the card as
// the only drive, no relaunch, and boxes written to standard error instead of shown; and the card
// with its program folder as start-up finds it.
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "bench/Recordings.h"
#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/InstallSettings.h"
#include "frame/Mylog.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/UserStore.h"
#include "platform/Volumes.h"
#include "platform/media/FilterRegistry.h"
#include "tests/support/CardVolumes.h"

namespace kestrova::bench {

// The card as the only drive (the tests' fake volumes).
using CardVolumes = kestrova::test::CardVolumes;

class NoLauncher final : public kestrova::platform::IProgramLauncher {
public:
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

class NoBoxes final : public kestrova::platform::IMessageBoxPresenter {
public:
    void show(const QString&, const QString& text, kestrova::platform::BoxIcon) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
};

// A card below folder ("card": the program folder "viewer" with the player's dummy recording,
// and "DATA"), the settings below "config", installed for the player as start-up does: the card
// as the only drive, the installation's recording key, the sound into a synchronised fake sink,
// the log, and the message dialog answering yes. Made after the application object.
class PlayerCard {
public:
    explicit PlayerCard(const QString& folder)
        : card_(folder + QStringLiteral("/card")), volumes_(card_) {
        AppPath = card_ + QStringLiteral("/viewer");
        kestrova::frame::AppDriveRoot = card_;
        QDir().mkpath(AppPath + QStringLiteral("/Icon"));
        QDir().mkpath(AppPath + QStringLiteral("/FFDShow"));
        QDir().mkpath(card_ + QStringLiteral("/DATA"));
        WriteDummyRecording((AppPath + QStringLiteral("/FFDShow/DummyFile.ASF")).toStdString());
        platform::setVolumes(&volumes_);
        platform::setUserStoreFolder(folder + QStringLiteral("/config"));
        platform::setProgramLauncher(&launcher_);
        platform::setMessageBoxPresenter(&boxes_);
        frame::InstallSettings settings;
        settings.recordingKeyBase = {0x5A, 0xC3, 0x17, 0x9E};
        settings.recordingKeyMask = {0x21, 0x0F, 0xB4, 0x66};
        frame::SetInstallSettings(settings);
        media::FilterRegistry::Instance().Register(
            media::kSoundRendererName,
            media::SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
        MyLogModule = &log_;
        SDDlg = &dialog_;
        TSDDlg::SetAnswerer([](int, TSDDlg&) { return 1; });
    }
    ~PlayerCard() {
        TSDDlg::SetAnswerer(nullptr);
        SDDlg = nullptr;
        MyLogModule = nullptr;
    }
    PlayerCard(const PlayerCard&) = delete;
    PlayerCard& operator=(const PlayerCard&) = delete;

    // The card's root folder.
    [[nodiscard]] const QString& Card() const { return card_; }
    // The scramble key of the installation (base XOR mask) as the recorder uses it.
    static constexpr std::array<std::uint8_t, 4> RecordingKey{0x5A ^ 0x21, 0xC3 ^ 0x0F, 0x17 ^ 0xB4,
                                                              0x9E ^ 0x66};

private:
    QString card_;
    CardVolumes volumes_;
    NoLauncher launcher_;
    NoBoxes boxes_;
    TMyLogModule log_;
    TSDDlg dialog_;
};

}  // namespace kestrova::bench
