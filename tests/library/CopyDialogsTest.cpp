#include "library/FileCopy1.h"
#include "library/Filecopy2.h"

#include "Fixtures.h"
#include "JobFixtures.h"
#include "frame/AppGlobals.h"
#include "frame/LongJob.h"
#include "frame/Passinput.h"
#include "library/ListView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

using libtest::FakeProgress;
using libtest::RecordedBoxes;
using libtest::ScriptedMessages;

constexpr std::uint64_t Base = 133171022450000000ULL;  // 2023/01/02 03:04:05
constexpr std::uint64_t Day = 864000000000ULL;

// A scanned list of three recordings on two days, the second an event recording, and the copy
// dialogs over it; the copy icon's state as the dialogs set it.
class CopyDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::tests::guiApp();
        ASSERT_TRUE(card_.isValid());
        data_ = card_.path() + "/DATA";
        out_ = card_.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(data_));
        ASSERT_TRUE(QDir().mkpath(out_));
        const std::uint64_t times[] = {Base, Base + 600000000ULL, Base + Day};
        const char* const names[] = {"a_0001.asf", "b_0002_SAVE.asf", "c_0003.asf"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(libtest::writeBytes(data_ + "/" + names[i],
                                            libtest::recording({{20, 0, 0}}, times[i]).bytes));
        }
        savedAppPath_ = AppPath;
        savedDriveRoot_ = kestrova::frame::AppDriveRoot;
        AppPath = card_.path() + "/Viewer";
        kestrova::frame::AppDriveRoot = card_.path();
        list_ = std::make_unique<TListControl>();
        list_->ListRefresh(data_);
        ASSERT_EQ(list_->Model->RowCount(), 3);
        // The event recording's kind, as the classifier would have found it.
        list_->recordingList.Get(list_->Model->FileId(1))->EventText =
            QString::fromUtf8("急ブレーキ");
        form1_ = std::make_unique<TCopyFileForm1>();
        QObject::connect(form1_.get(), &TCopyFileForm1::copyIconEnabledChanged,
                         [this](bool enabled) { icon_.push_back(enabled); });
        TListControl::SetFolderChooser([this](const QString& title, const QString&) {
            chooserTitles_ << title;
            return chosen_;
        });
    }
    void TearDown() override {
        TListControl::SetFolderChooser({});
        form1_.reset();
        list_.reset();
        AppPath = savedAppPath_;
        kestrova::frame::AppDriveRoot = savedDriveRoot_;
    }
    QStringList filesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir card_;
    QString data_, out_, savedAppPath_, savedDriveRoot_;
    std::unique_ptr<TListControl> list_;
    std::unique_ptr<TCopyFileForm1> form1_;
    FakeProgress progress_;
    ScriptedMessages messages_;
    RecordedBoxes boxes_;
    std::vector<bool> icon_;
    QStringList chooserTitles_;
    QString chosen_;
};

// The checked rows through the copy-mode dialog: it stays open, and nothing checked is 19.
TEST_F(CopyDialogsTest, CheckedRowsThroughTheCopyModeDialog) {
    form1_->show();
    chosen_ = out_;
    form1_->Button1->click();
    EXPECT_EQ(messages_.shown, std::vector<int>{19});
    EXPECT_TRUE(chooserTitles_.isEmpty());

    list_->Model->SetChecked(0, true);
    list_->Model->SetChecked(2, true);
    messages_.shown.clear();
    form1_->Button1->click();
    EXPECT_EQ(chooserTitles_, QStringList{QString::fromUtf8("コピー先フォルダを選択")});
    EXPECT_EQ(messages_.shown, std::vector<int>{21});
    EXPECT_EQ(filesIn(out_ + "/20230102"), QStringList{"a_0001.asf"});
    EXPECT_EQ(filesIn(out_ + "/20230103"), QStringList{"c_0003.asf"});
    EXPECT_TRUE(form1_->isVisible());
    EXPECT_TRUE(form1_->Button1->isEnabled());
    form1_->Button2->click();
    EXPECT_EQ(icon_, (std::vector<bool>{false, true}));

    // Conversion with nothing checked: 43, no chooser.
    list_->Model->SetAllChecked(false);
    messages_.shown.clear();
    form1_->CheckBox1->setChecked(true);
    form1_->Button1->click();
    EXPECT_EQ(messages_.shown, std::vector<int>{43});
}

// The event recordings: a new event-copy dialog per press (the old one released), the driver's
// folder, and the dialog closes after the copy; closing it clears the conversion choice.
TEST_F(CopyDialogsTest, EventRowsThroughTheEventCopyDialog) {
    const QPointer<TCopyFileForm2> first = CopyFileForm2;
    ASSERT_FALSE(first.isNull());
    form1_->show();
    form1_->RadioButton2->setChecked(true);
    form1_->CheckBox1->setChecked(true);
    form1_->Button1->click();
    EXPECT_FALSE(form1_->isVisible());
    EXPECT_TRUE(form1_->convertToAvi);
    TCopyFileForm2* const form2 = CopyFileForm2;
    ASSERT_NE(form2, first.data());
    EXPECT_TRUE(form2->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    form2->close();
    EXPECT_FALSE(form1_->convertToAvi);
    EXPECT_EQ(icon_, (std::vector<bool>{false, true, false, true}));

    // Copy (not convert) into out/driver.
    form1_->CheckBox1->setChecked(false);
    form1_->show();
    form1_->Button1->click();
    TCopyFileForm2* const copyForm = CopyFileForm2;
    copyForm->Edit1->insert(QStringLiteral("driver123456"));
    EXPECT_EQ(copyForm->Edit1->text(), QStringLiteral("driver12"));
    chosen_ = out_;
    copyForm->Button1->click();
    EXPECT_EQ(copyForm->Edit2->text(), out_);
    copyForm->Button2->click();
    EXPECT_EQ(messages_.shown, std::vector<int>{21});
    EXPECT_EQ(filesIn(out_ + "/driver12/20230102"), QStringList{"b_0002_SAVE.asf"});
    EXPECT_FALSE(copyForm->isVisible());
}

// The event-copy dialog refuses an empty folder and a driver's name that is not one folder.
TEST_F(CopyDialogsTest, EventCopyDialogRefusals) {
    form1_->RadioButton2->setChecked(true);
    form1_->show();
    form1_->Button1->click();
    TCopyFileForm2* const form2 = CopyFileForm2;
    form2->Button2->click();
    ASSERT_EQ(boxes_.boxes.size(), 1U);
    EXPECT_EQ(boxes_.boxes[0], QString::fromUtf8("Error|保存先フォルダを入力してください。"));

    form2->Edit2->setText(out_);
    for (const char* name : {"..", "a/b", "."}) {
        form2->Edit1->setText(QString::fromUtf8(name));
        form2->Button2->click();
    }
    EXPECT_EQ(boxes_.boxes.size(), 4U);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(QDir(out_).isEmpty());
    EXPECT_TRUE(QDir(card_.path()).exists("DATA/b_0002_SAVE.asf"));
    EXPECT_TRUE(form2->isVisible());

    // An empty driver's name puts the day folders right below the chosen folder.
    form2->Edit1->clear();
    form2->Button2->click();
    EXPECT_EQ(filesIn(out_ + "/20230102"), QStringList{"b_0002_SAVE.asf"});
}

// While a job runs, the dialogs' buttons start nothing.
TEST_F(CopyDialogsTest, NothingStartsWhileAJobRuns) {
    list_->Model->SetAllChecked(true);
    chosen_ = out_;
    {
        const kestrova::frame::LongJob other;
        form1_->Button1->click();
        list_->ImageDownLoadClick();
        list_->ConvertCheckedToAvi();
    }
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(chooserTitles_.isEmpty());
    EXPECT_TRUE(QDir(out_).isEmpty());
}

}  // namespace
