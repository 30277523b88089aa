// A program folder with the dummy recording, a recording log, boxes and messages caught, a card
// that can be pulled, and recordings made by the builder, for the player's tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Volumes.h"
#include "platform/media/VideoSurface.h"
#include "player/VideoView.h"
#include "tests/support/CardVolumes.h"

namespace kestrova::test {

platform::Application& App();
// Runs events until the condition holds; the limit only guards against a hang.
bool RunUntil(const std::function<bool()>& condition, int limitMs = 30000);

struct Recordings {
    std::filesystem::path plain;   // 2 s, 320x240, sound
    std::filesystem::path silent;  // 2 s, no sound stream
    std::filesystem::path shortA;  // 1 s, sound
    std::filesystem::path shortB;  // 1 s, sound
    std::filesystem::path notAsf;
    std::filesystem::path dummy;  // 1 s of black, plain key frames, silence
};
const Recordings& TestRecordings();

class Launcher final : public platform::IProgramLauncher {
public:
    bool startDetached(const QString& program, const QStringList&, const QString&) override {
        starts.push_back(program);
        return true;
    }
    std::vector<QString> starts;
};

class Boxes final : public platform::IMessageBoxPresenter {
public:
    void show(const QString&, const QString& text, platform::BoxIcon) override {
        texts.push_back(text);
    }
    std::vector<QString> texts;
};

// The recording list the player sees: a real list form whose rows are the given recordings (no
// scan), wrapping at both ends as the list does; what it asks of the player goes to the player.
class TestList {
public:
    void Make(TPlayControl& player);
    void Reset() { form.reset(); }
    // The rows, none selected; nothing is opened.
    void SetRows(const std::vector<QString>& rows);
    // Makes row the selected one without opening it (-1: none).
    void Select(int row);
    [[nodiscard]] int Index() const { return form ? form->SelectedRow() : -1; }

    std::unique_ptr<TListControl> form;
    bool folderChange = true;
    int opened = 0;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the player as start-up does, with the test list (withList) or without any.
    void MakePlayer(bool withList = true);
    // The log lines written since the player was made, as UTF-8.
    std::vector<std::string> Lines() const;
    bool HasLine(const std::string& utf8) const;
    // Index of the first line equal to the text after `from`; -1 when none.
    int LineIndex(const std::string& utf8, int from = 0) const;
    std::uint64_t Frames() const;
    bool WaitFrame(std::uint64_t seen) const;
    static QString Path(const std::filesystem::path& p) {
        return QString::fromStdString(p.string());
    }

    QTemporaryDir dir;
    QString appPath;
    CardVolumes volumes;
    Launcher launcher;
    Boxes boxes;
    std::unique_ptr<TMyLogModule> log;
    std::unique_ptr<TSDDlg> dialog;
    std::vector<int> messages;
    std::unique_ptr<TPlayControl> player;
    TestList list;
    std::size_t firstLine = 0;
};

}  // namespace kestrova::test
