// A report over the list form's own rows of a scanned card: the period dialog takes the
// recordings from the real list, and the report reads every one of them, also those whose names
// are no valid text.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "ReportsFixture.h"
#include "library/ListView.h"
#include "reports/NitijiSitei.h"
#include "reports/ReportBuild.h"
#include "reports/Tyouhyou.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using reports_test::Environment;
using reports_test::QuietProgress;

TEST(ReportOverList, ARecordingWhoseNameIsNoTextIsCounted) {
    Environment env;
    env.writeSettings("[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n");
    const QuietProgress progress;
    QTemporaryDir card;
    ASSERT_TRUE(card.isValid());
    const QString data = card.path() + QStringLiteral("/DATA");
    ASSERT_TRUE(QDir().mkpath(data));
    // Bytes 0xFF and 0xFE never occur in UTF-8: the name's text gives no way back to its bytes.
    const std::string nativeData = QFile::encodeName(data).toStdString();
    const std::string badName = nativeData + "/a\xff\xfe_SAVE.asf";
    // The temporary folder's clean-up goes by text and would miss it.
    struct RemovedAtTheEnd {
        std::string path;
        ~RemovedAtTheEnd() { std::remove(path.c_str()); }
    } const removed{badName};
    // Both recordings start 2012/06/29 13:30:00.
    ASSERT_TRUE(kestrova::asfbuild::writeFile(badName, reports_test::recordingA()));
    reports_test::writeBytes(data, QStringLiteral("b.asf"), reports_test::recordingB());

    TListControl list;
    list.ListRefresh(data);
    ASSERT_EQ(list.RecordCount(), 2);

    TNitijiSiteiDlg dialog;
    dialog.SetRecordingRows(&list);
    dialog.show();
    dialog.DateTimePicker1->setDate(QDate(2012, 6, 29));
    dialog.DateTimePicker3->setDate(QDate(2012, 6, 29));
    dialog.Button1->click();
    ASSERT_NE(TyouhyouDlg, nullptr);
    ASSERT_TRUE(TyouhyouDlg->isVisible());

    // Python simulation of the report's rules: A brakes twice, steers to both sides and speeds
    // three times; B accelerates once and speeds once.
    EXPECT_EQ(TyouhyouDlg->LblKasoku->text(), QStringLiteral("1回"));
    EXPECT_EQ(TyouhyouDlg->LblBreak->text(), QStringLiteral("2回"));
    EXPECT_EQ(TyouhyouDlg->LblHandle->text(), QStringLiteral("2回"));
    EXPECT_EQ(TyouhyouDlg->LblChouka->text(), QStringLiteral("4回"));
    EXPECT_EQ(TyouhyouDlg->LblGoukei->text(), QStringLiteral("9回"));
    EXPECT_FALSE(env.logged("Cannot open file"));
    TyouhyouDlg->hide();
}

}  // namespace
