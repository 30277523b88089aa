// The real program on a demo card under Xvfb: a click on the copy icon shows the copy-mode
// dialog over the main window, and its OK with no row checked shows the numbered message that
// nothing is selected. The screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

TEST(CopyDialogScreenshot, CopyIconShowsTheCopyDialogAndItsMessage) {
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const LayoutRect icon = LayoutRectAt(r, layout::IconCells + 4 * (8 - 1));  // ImageDL
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();
    const QString dialogPng = artifacts + "/copy-dialog.png";
    const QString messagePng = artifacts + "/copy-nothing-selected.png";
    QFile::remove(dialogPng);
    QFile::remove(messagePng);

    const QStringList lines =
        RunScreenScript("copy.sh",
                        {card, dialogPng, messagePng, QString::number(width),
                         QString::number(height), QString::number(icon.Left + icon.Width / 2),
                         QString::number(icon.Top + icon.Height / 2)})
            .split('\n');
    ASSERT_GE(lines.size(), 3);
    const QRect main = Geometry(lines[0]);
    const QRect dialog = Geometry(lines[1]);
    const QRect message = Geometry(lines[2]);
    ASSERT_TRUE(main.isValid()) << "no main window";
    ASSERT_TRUE(dialog.isValid()) << "the copy icon showed no copy dialog";
    // Centred on the main window.
    EXPECT_LE(std::abs(dialog.center().x() - main.center().x()), 2);
    EXPECT_LE(std::abs(dialog.center().y() - main.center().y()), 2);
    const QImage shot(dialogPng);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(Colours(shot.copy(dialog)), 4);
    EXPECT_TRUE(message.isValid()) << "OK with nothing checked showed no message";
    EXPECT_FALSE(QImage(messagePng).isNull());
}
