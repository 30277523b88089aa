// The real program on a demo card under Xvfb, heard through a private sound server's null sink
// (no sound card needed): the first recording's sound is the recording builder's tone (a 440 Hz
// sine of amplitude 1200). Clicking the play button after the recording stood cued for 10 s plays
// it within a second, so the sink's monitor carries that tone at its level; clicking it again
// pauses, so the monitor is silent; clicking once more plays again within a second; after dragging
// the volume knob to the middle of its area the tone is quieter by the sound server's own volume
// curve. Frequency and level are measured by tests/app/screen/tone.py from the raw monitor
// recordings, which stay in BUILD/artifacts/ with a screenshot.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

struct Heard {
    bool found = false;
    double frequency = 0;
    double rms = 0;
};

// tone.py's line for one recording of the run's output.
Heard HeardIn(const QString& output, const QString& name) {
    const QRegularExpressionMatch m =
        QRegularExpression("(?m)^" + name + R"( frequency ([0-9.]+) rms ([0-9.]+) samples (\d+)$)")
            .match(output);
    Heard heard;
    if (!m.hasMatch() || m.captured(3).toInt() < 8000) return heard;
    heard.found = true;
    heard.frequency = m.captured(1).toDouble();
    heard.rms = m.captured(2).toDouble();
    return heard;
}

}  // namespace

TEST(SoundScreen, PlayingPausingAndTheVolumeKnobAreHeardOnTheSink) {
    if (std::system("command -v xdotool >/dev/null && command -v pulseaudio >/dev/null && "
                    "command -v parec >/dev/null && command -v python3 >/dev/null") != 0)
        GTEST_SKIP() << "xdotool, pulseaudio, parec or python3 is missing";
    const LayoutRecord& r = LayoutTable[0];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    // Long enough to be still playing when the program answers late on a busy machine.
    ASSERT_TRUE(ReplaceFirstWithMovingPatterns(card, 45000));
    const QString artifacts = Artifacts();
    for (const char* name : {"sound-start.raw", "sound-playing.raw", "sound-paused.raw",
                             "sound-resume.raw", "sound-quieter.raw", "sound-playing.png"})
        QFile::remove(artifacts + "/" + name);

    const LayoutRect play = LayoutRectAt(r, layout::ImagePlay);
    const LayoutRect volume = LayoutRectAt(r, layout::ImageVolumeRect);
    const int knob = r[layout::ImageVolume + 2];
    // The knob's Left for step 15 of 30: half its span.
    const int half = volume.Left + (volume.Width - knob - knob / 2) * 15 / 30;
    const int volY = volume.Top + volume.Height / 2;
    // The script bounds every step itself; timeout is the last guard against a hang.
    const QString output = QString::fromLatin1(RunTool(
        "timeout",
        {"-k", "10", "240", "bash", KESTROVA_SOURCE_DIR "/tests/app/screen/sound.sh", card,
         artifacts, QString::number(r[layout::ClientWidth]),
         QString::number(r[layout::ClientHeight]), QString::number(play.Left + play.Width / 2),
         QString::number(play.Top + play.Height / 2), QString::number(volY),
         QString::number(volume.Left + 20), QString::number(half)}));
    ASSERT_TRUE(Geometry(output.section('\n', 0, 0)).isValid())
        << "no main window: " << output.toStdString();

    // The tone at full volume: 440 Hz, root mean square 1200 / 32768 / sqrt(2) of full scale.
    const double toneRms = 1200.0 / 32768.0 / std::sqrt(2.0);
    const Heard playing = HeardIn(output, "playing");
    ASSERT_TRUE(playing.found) << output.toStdString();
    EXPECT_NEAR(playing.frequency, 440.0, 2.0) << output.toStdString();
    EXPECT_NEAR(playing.rms, toneRms, 0.15 * toneRms) << output.toStdString();

    const Heard paused = HeardIn(output, "paused");
    ASSERT_TRUE(paused.found) << output.toStdString();
    EXPECT_LT(paused.rms, 0.0005) << output.toStdString();

    // The knob reached the sink's volume; PulseAudio's software volume scales the samples by
    // (volume / 65536) cubed.
    const QRegularExpressionMatch set = QRegularExpression(R"(volume (\d+))").match(output);
    ASSERT_TRUE(set.hasMatch()) << output.toStdString();
    const double sinkVolume = set.captured(1).toDouble();
    EXPECT_GT(sinkVolume, 0.0);
    EXPECT_LT(sinkVolume, 65536.0 * 0.75);
    const Heard quieter = HeardIn(output, "quieter");
    ASSERT_TRUE(quieter.found) << output.toStdString();
    EXPECT_NEAR(quieter.frequency, 440.0, 2.0) << output.toStdString();
    const double expected = playing.rms * std::pow(sinkVolume / 65536.0, 3.0);
    EXPECT_NEAR(quieter.rms, expected, 0.15 * expected) << output.toStdString();
    EXPECT_LT(quieter.rms, 0.5 * playing.rms);
    EXPECT_TRUE(QFile::exists(artifacts + "/sound-playing.png"));

    // From each play click to the sound on the sink: within a second, however long the
    // recording stood cued.
    for (const char* name : {"start", "resume"}) {
        SCOPED_TRACE(name);
        const QRegularExpressionMatch starts =
            QRegularExpression(QString("(?m)^") + name + R"( starts ([0-9.]+)$)").match(output);
        ASSERT_TRUE(starts.hasMatch()) << output.toStdString();
        EXPECT_LE(starts.captured(1).toDouble(), 1.0) << output.toStdString();
    }
    EXPECT_FALSE(output.contains("late:")) << output.toStdString();
}
