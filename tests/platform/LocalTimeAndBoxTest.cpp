/*
 * Checks the log time stamp against Qt's clock, and message boxes through the presenter they are
 * routed to. With no presenter installed, a box becomes a line on stderr, which GoogleTest
 * captures for comparison; an installed one receives the calls instead. The presenter setting
 * outlives a single call, so a test that installs its own has to remove it again before that
 * object goes out of scope.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <regex>
#include <string>

#include "platform/LocalTime.h"
#include "platform/MessageBox.h"

namespace {

using kestrova::platform::BoxIcon;

TEST(LocalTime, StampIsTheLocalTimeInTheLogFormat) {
    const std::string before =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toStdString();
    // The second may change between the readings, so equality would fail now and then: 12:00:00
    // before and 12:00:01 here is still correct.
    const std::string stamp = kestrova::platform::localTimeStamp();
    const std::string after =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toStdString();
    ASSERT_EQ(stamp.size(), 19u);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})")));
    // Bracketed by Qt's own reading of the clock (equal-width texts compare in time order).
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

TEST(MessageBox, DefaultPresenterWritesCaptionAndTextToStderr) {
    testing::internal::CaptureStderr();
    kestrova::platform::messageBoxPresenter().show(
        QStringLiteral("Error"), QStringLiteral("ビューワは既に起動しています。"), BoxIcon::Error);
    const std::string output = testing::internal::GetCapturedStderr();
    // The comparison is by UTF-8 bytes, so a conversion to another encoding would fail here. The
    // icon leaves no trace in the line.
    EXPECT_EQ(output, "Error: ビューワは既に起動しています。\n");
}

// Keeps only the latest call; count shows whether there was more than one.
class RecordingPresenter final : public kestrova::platform::IMessageBoxPresenter {
public:
    void show(const QString& caption, const QString& text, BoxIcon icon) override {
        lastCaption = caption;
        lastText = text;
        lastIcon = icon;
        ++count;
    }
    QString lastCaption;
    QString lastText;
    BoxIcon lastIcon = BoxIcon::Information;
    int count = 0;
};

TEST(MessageBox, SeamInstallsAndRemovesAPresenter) {
    RecordingPresenter recorder;
    kestrova::platform::setMessageBoxPresenter(&recorder);
    kestrova::platform::messageBoxPresenter().show(QStringLiteral("Warning"), QStringLiteral("t"),
                                                   BoxIcon::Warning);
    // Passing null brings the stderr presenter back, which the second half of the test relies on.
    kestrova::platform::setMessageBoxPresenter(nullptr);
    EXPECT_EQ(recorder.count, 1);
    EXPECT_EQ(recorder.lastCaption, QStringLiteral("Warning"));
    EXPECT_EQ(recorder.lastIcon, BoxIcon::Warning);

    testing::internal::CaptureStderr();
    kestrova::platform::messageBoxPresenter().show(QStringLiteral("A"), QStringLiteral("b"),
                                                   BoxIcon::Information);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A: b\n");
    // Still 1: the second box did not reach the removed recorder.
    EXPECT_EQ(recorder.count, 1);
}

}  // namespace
