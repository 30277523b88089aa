#include "catalogue/CopyJob.h"

#include "catalogue/SafeFile.h"
#include "frame/JobRunner.h"
#include "frame/Mylog.h"
#include "platform/Codepage.h"

#include <exception>

namespace kestrova::catalogue {

namespace {

std::string ansi(const char* utf8) { return kestrova::platform::toAnsi(QString::fromUtf8(utf8)); }

}  // namespace

CopyExit RunCopyJob(const IJobRows& rows, RowSelection selection, const std::string& destination,
                    int maximum, QString& lastTarget, const std::function<void()>& repaint) {
    kestrova::frame::JobRunner job(ansi("コピー中...."));
    try {
        int copied = 0;
        QString day;
        std::string folder;
        for (int i = 0; i < rows.JobRowCount(); ++i) {
            if (job.Step(copied, maximum)) {
                job.Hide();
                repaint();
                return CopyExit::Stopped;
            }
            JobRow row;
            if (!rows.JobRowAt(i, row) || !Selected(row, selection)) continue;
            const QString rowDay = row.dateText.left(10);
            if (rowDay != day || folder.empty()) {
                day = rowDay;
                const std::string digits = DayDigits(rowDay);
                folder = digits.empty() ? std::string() : safefile::Join(destination, digits);
                if (folder.empty() || !safefile::MakeFolder(folder)) {
                    job.Hide();
                    ShowJobMessage(9);
                    ShowJobMessage(21);
                    repaint();
                    return CopyExit::FolderFailed;
                }
            }
            const std::string& source = row.nativePath;
            const std::string target = safefile::Join(folder, safefile::FileNamePart(source));
            bool replace = false;
            if (safefile::Exists(target)) {
                if (safefile::SameFile(source, target)) {
                    // Copying a copy onto itself: nothing to do, and nothing may be deleted.
                    kestrova::frame::LogInfoLine("copy skipped, source and target are one file: " +
                                                 target);
                    continue;
                }
                lastTarget = safefile::ToText(target);
                if (ShowJobMessage(10) != 1) continue;
                if (!safefile::Replaceable(target)) {
                    // Only this file is left out; the others are still copied.
                    kestrova::frame::LogErrorLine(
                        "copy skipped, the old target cannot be replaced: " + target);
                    ShowJobMessage(11);
                    continue;
                }
                replace = true;
            }
            std::string error;
            const safefile::CopyResult result =
                job.RunOffThread<safefile::CopyResult>([&source, &target, &error, replace] {
                    return replace ? safefile::CopyReplace(source, target, error)
                                   : safefile::CopyNew(source, target, error);
                });
            if (result == safefile::CopyResult::NotReplaced) {
                kestrova::frame::LogErrorLine("copy skipped, the old target cannot be replaced: " +
                                              error);
                ShowJobMessage(11);
                continue;
            }
            if (result != safefile::CopyResult::Copied) {
                kestrova::frame::LogErrorLine("copy failed: " + (error.empty() ? target : error));
                job.Hide();
                ShowJobMessage(9);
                return CopyExit::CopyFailed;
            }
            ++copied;
        }
        job.Hide();
        ShowJobMessage(21);
        repaint();
        return CopyExit::Done;
    } catch (const std::exception& e) {
        job.Hide();
        kestrova::frame::LogBoxLine(ansi("ファイルのコピーが失敗しました。 ERROR:") + e.what(), 2);
        return CopyExit::Exception;
    }
}

}  // namespace kestrova::catalogue
