#pragma once

// What the copy and conversion tests share: rows over files in a scratch folder, a scripted
// message dialog and a progress box whose stop fires after a number of steps.
#include "catalogue/JobRows.h"
#include "frame/Dlg.h"
#include "frame/JobRunner.h"
#include "platform/MessageBox.h"
#include "tests/support/FrameGuiApp.h"

#include <QFile>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace libtest {

class FakeRows final : public kestrova::catalogue::IJobRows {
public:
    [[nodiscard]] int JobRowCount() const override { return static_cast<int>(rows.size()); }
    bool JobRowAt(int row, kestrova::catalogue::JobRow& out) const override {
        if (row < 0 || row >= JobRowCount() || rows[static_cast<std::size_t>(row)].fileId < 0)
            return false;
        out = rows[static_cast<std::size_t>(row)];
        return true;
    }
    void add(const QString& path, const QString& date, bool checked, const QString& event = {}) {
        kestrova::catalogue::JobRow row;
        row.fileId = static_cast<int>(rows.size());
        row.dateText = date;
        row.eventText = event;
        row.checked = checked;
        row.nativePath = QFile::encodeName(path).toStdString();
        rows.push_back(row);
    }
    std::vector<kestrova::catalogue::JobRow> rows;
};

// Counts the steps; presses stop after stopAfter steps (never when negative), or when stopNow.
class FakeProgress final : public kestrova::frame::IJobProgress {
public:
    FakeProgress() { kestrova::frame::setJobProgress(this); }
    ~FakeProgress() override { kestrova::frame::setJobProgress(nullptr); }
    FakeProgress(const FakeProgress&) = delete;
    FakeProgress& operator=(const FakeProgress&) = delete;
    void Start(bool, const std::string& t) override {
        title = t;
        shown = true;
        steps.clear();
    }
    void Progress(int position, int maximum, int) override {
        steps.push_back({position, maximum});
        if (stopAfter >= 0 && static_cast<int>(steps.size()) > stopAfter) stopNow = true;
    }
    [[nodiscard]] bool StopRequested() const override { return stopNow; }
    void Hide() override { shown = false; }

    int stopAfter = -1;
    bool stopNow = false;
    bool shown = false;
    std::string title;
    std::vector<std::pair<int, int>> steps;
};

// The message dialog answers by number (default 2) and records what it showed.
class ScriptedMessages {
public:
    ScriptedMessages() : app_(kestrova::tests::guiApp()) {
        SDDlg = &dialog;
        TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
            shown.push_back(number);
            if (onShow) onShow(number);
            const auto answer = answers.find(number);
            return answer == answers.end() ? 2 : answer->second;
        });
    }
    ~ScriptedMessages() { TSDDlg::SetAnswerer(nullptr); }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    QApplication& app_;
    TSDDlg dialog;
    std::map<int, int> answers;
    std::vector<int> shown;
    std::function<void(int)> onShow;
};

// The plain boxes ("Error", "Warning") are recorded, never shown.
class RecordedBoxes final : public kestrova::platform::IMessageBoxPresenter {
public:
    RecordedBoxes() { kestrova::platform::setMessageBoxPresenter(this); }
    ~RecordedBoxes() override { kestrova::platform::setMessageBoxPresenter(nullptr); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;
    void show(const QString& caption, const QString& text, kestrova::platform::BoxIcon) override {
        boxes.push_back(caption + u'|' + text);
    }
    std::vector<QString> boxes;
};

}  // namespace libtest
