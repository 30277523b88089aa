// Every caption of every form holds its text: the main window in its four layouts, the list, the
// report and its period dialog, the threshold dialog, the numbered messages, the progress box and
// the password prompt. A caption is a label or a button (push, check or radio); its text, set in
// its own font, must fit the box the widget draws it in, in width and in height, and every glyph
// of it must come from an IPA face (never from a Latin fallback face).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/EventDetector.h"
#include "catalogue/FileList.h"
#include "frame/Dlg.h"
#include "frame/Passinput.h"
#include "frame/ProgBar.h"
#include "library/ListView.h"
#include "mainwindow/PassChange.h"
#include "mainwindow/PlayRates.h"
#include "platform/Codepage.h"
#include "reports/NitijiSitei.h"
#include "reports/ReportBuild.h"
#include "reports/TimerSet.h"
#include "reports/Tyouhyou.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/ReportRequest.h"

namespace {

using kestrova::reports::ReportProgress;
using kestrova::reports::SetReportProgress;

using kestrova::tests::MainWindowFixture;

// One caption that does not hold its text.
struct Misfit {
    std::string where;
    QSize need;
    QSize room;
};

std::ostream& operator<<(std::ostream& out, const Misfit& m) {
    return out << m.where << ": needs " << m.need.width() << " x " << m.need.height() << ", has "
               << m.room.width() << " x " << m.room.height();
}

std::string Describe(const QString& form, const QWidget& widget, const QString& text) {
    const QString name = widget.objectName().isEmpty()
                             ? QString::fromLatin1(widget.metaObject()->className())
                             : widget.objectName();
    return (form + u' ' + name + QStringLiteral(" \"") + text + u'"').toStdString();
}

bool IsIpaFamily(const QString& family) {
    return family.startsWith(QStringLiteral("IPA"), Qt::CaseInsensitive);
}

// The families Qt sets the text with in that font.
QStringList GlyphFamilies(const QFont& font, const QString& text) {
    QTextLayout layout(QString(text).replace(u'\n', u' '), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
    return families;
}

// The room a label draws its text in: its contents less its margin and indent.
QRect TextRoom(const QLabel& label) {
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                               -label.margin());
    if (label.indent() > 0) {
        const Qt::Alignment align = label.alignment();
        if (align & Qt::AlignLeft) room.setLeft(room.left() + label.indent());
        if (align & Qt::AlignRight) room.setRight(room.right() - label.indent());
        if (align & Qt::AlignTop) room.setTop(room.top() + label.indent());
        if (align & Qt::AlignBottom) room.setBottom(room.bottom() - label.indent());
    }
    return room;
}

// The room a button draws its caption in, as its style lays it out.
QRect TextRoom(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        element = QStyle::SE_RadioButtonContents;
    }
    return button.style()->subElementRect(element, &option, &button);
}

// The size the text takes in the font; a word-wrapped label breaks it at its room's width.
QSize TextNeed(const QFontMetrics& metrics, const QString& text, int flags, int wrapWidth) {
    if (wrapWidth > 0) {
        return metrics
            .boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 2), flags | Qt::TextWordWrap, text)
            .size();
    }
    return metrics.size(flags, text);
}

void CheckCaption(const QString& form, const QWidget& widget, const QString& text, QRect room,
                  int flags, bool wrap, std::vector<Misfit>& misfits) {
    if (text.isEmpty()) return;
    const QFontMetrics metrics(widget.font());
    QSize need = TextNeed(metrics, text, flags, wrap ? room.width() : 0);
    // A word-wrapped text takes the room's width by definition; only its height can overflow.
    if (wrap) need.setWidth(std::min(need.width(), room.width()));
    const std::string where = Describe(form, widget, text);
    if (need.width() > room.width() || need.height() > room.height()) {
        misfits.push_back({where, need, room.size()});
    }
    const QString resolved = QFontInfo(widget.font()).family();
    if (!IsIpaFamily(resolved)) {
        misfits.push_back({where + " in " + resolved.toStdString(), need, room.size()});
    }
    for (const QString& family : GlyphFamilies(widget.font(), text)) {
        if (!IsIpaFamily(family)) {
            misfits.push_back({where + " glyphs from " + family.toStdString(), need, room.size()});
        }
    }
}

void CheckWidget(const QString& name, const QWidget& widget, std::vector<Misfit>& misfits) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (!label->pixmap().isNull()) return;
        const int flags =
            Qt::TextExpandTabs | (label->buddy() != nullptr ? Qt::TextShowMnemonic : 0);
        CheckCaption(name, *label, label->text(), TextRoom(*label), flags, label->wordWrap(),
                     misfits);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        CheckCaption(name, *button, button->text(), TextRoom(*button), Qt::TextShowMnemonic, false,
                     misfits);
    }
}

// The labels and buttons of the form that a user can see (those the form hides are skipped).
std::vector<Misfit> Misfits(const QString& name, const QWidget& form) {
    std::vector<Misfit> misfits;
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&form)) CheckWidget(name, *widget, misfits);
    }
    return misfits;
}

// Captions whose boxes, as the forms' own sizes make them, cannot hold their texts in the faces
// that stand in for the forms' fonts. Each is a fault of its own, left for its owner; the test
// keeps them listed (and fails when one of them fits, so that the list stays true).
struct Noted {
    const char* where;
    const char* why;
};
constexpr const char* narrowTransport =
    "the layout's caption width is narrower than its text in the layout's window font (the "
    "Windows proportional Gothic sets these kana as wide as IPA P Gothic does)";
constexpr const char* lowTimeLabel =
    "the layout's time label height, scaled from the design's 14, is lower than a line of the "
    "layout's window font";
const Noted notedMisfits[] = {
    {"main window 0 QLabel \"スピード再生\"", narrowTransport},
    {"main window 1 QLabel \"スロー再生\"", narrowTransport},
    {"main window 1 QLabel \"スピード再生\"", narrowTransport},
    {"main window 1 QLabel \"00:00:12/00:01:00\"", lowTimeLabel},
    {"main window 2 QLabel \"スロー再生\"", narrowTransport},
    {"main window 2 QLabel \"スピード再生\"", narrowTransport},
    {"main window 2 QLabel \"00:00:12/00:01:00\"", lowTimeLabel},
    {"main window 3 QLabel \"コマ戻し\"", narrowTransport},
    {"main window 3 QLabel \"スロー再生\"", narrowTransport},
    {"main window 3 QLabel \"スピード再生\"", narrowTransport},
    {"main window 3 QLabel \"00:00:12/00:01:00\"", lowTimeLabel},
    {"main window 3 hovered LabelIcon_2 \"４画面表示\"",
     "the enlarged caption of the smallest layout (10 pixels, bold, synthetic in both faces) is a "
     "pixel wider than the right part of its cell (46)"},
    {"list 3 date cell \"2023/05/01 23:58:59\"",
     "the date column of the smallest layout (panel width - 42 = 122) is sized for the Windows "
     "face's digits; IPA P Gothic's are 0.63 of the cell height"},
    {"message 10 NGLabel \"キャンセル\"",
     "the second button is 79 wide; five full-width characters of 16 pixels take 80, in the "
     "Windows fixed Gothic as in IPA Gothic"},
    {"message 24 NGLabel \"キャンセル\"",
     "the second button is 79 wide; five full-width characters of 16 pixels take 80, in the "
     "Windows fixed Gothic as in IPA Gothic"},
};

// Fails on every misfit that is not noted; at its end, on every noted misfit of its forms (those
// whose description starts with the prefix) that did not occur.
class MisfitLedger {
public:
    explicit MisfitLedger(std::string prefix) : prefix_(std::move(prefix)) {}
    MisfitLedger(const MisfitLedger&) = delete;
    MisfitLedger& operator=(const MisfitLedger&) = delete;
    ~MisfitLedger() {
        for (const Noted& noted : notedMisfits) {
            const std::string where = noted.where;
            if (where.rfind(prefix_, 0) == 0 && seen_.count(where) == 0) {
                ADD_FAILURE() << "noted misfit no longer occurs (remove it from the list): "
                              << where;
            }
        }
    }

    void Add(const std::vector<Misfit>& misfits) {
        for (const Misfit& misfit : misfits) {
            const auto noted =
                std::find_if(std::begin(notedMisfits), std::end(notedMisfits),
                             [&](const Noted& n) { return misfit.where == n.where; });
            if (noted == std::end(notedMisfits)) {
                ADD_FAILURE() << misfit;
            } else if (seen_.insert(misfit.where).second) {
                std::cout << "[   NOTE   ] " << misfit << " (" << noted->why << ")\n";
            }
        }
    }

private:
    std::string prefix_;
    std::set<std::string> seen_;
};

class CaptionFit : public MainWindowFixture {};

// The work areas of the four layouts (height, width), each just large enough.
struct LayoutArea {
    int index;
    int height;
    int width;
};
constexpr LayoutArea layoutAreas[] = {
    {0, 1080, 1920}, {1, 1050, 1920}, {2, 768, 1024}, {3, 600, 800}};

TEST_F(CaptionFit, MainWindowInEveryLayout) {
    MisfitLedger ledger("main window");
    for (const LayoutArea& area : layoutAreas) {
        SCOPED_TRACE("layout " + std::to_string(area.index));
        TMainForm& w = create(area.height, area.width);
        ASSERT_EQ(LayoutIndex, area.index);
        const QString name = QStringLiteral("main window ") + QString::number(area.index);
        // The player writes the time label: position and length in whole seconds.
        w.LabelPlayTime->setText(QStringLiteral("00:00:12/00:01:00"));
        ledger.Add(Misfits(name, w));
        std::vector<Misfit> misfits;
        // Every speed the rate label shows.
        for (const kestrova::mainwindow::PlayRateEntry& entry : kestrova::mainwindow::PlayRates) {
            w.LabelSpeed->setText(QString::fromUtf8(reinterpret_cast<const char*>(entry.Label)));
            CheckWidget(name, *w.LabelSpeed, misfits);
        }
        // The second icon's other caption.
        w.LabelIcon[1]->setText(QStringLiteral("４画面表示"));
        CheckWidget(name, *w.LabelIcon[1], misfits);
        // Each caption enlarged under the mouse.
        for (std::size_t k = 0; k < w.Icons.size(); ++k) {
            w.Icons[k]->setEnabled(true);
            w.ImageIconMouseEnter(*w.Icons[k]);
            CheckWidget(name + QStringLiteral(" hovered"), *w.LabelIcon[k], misfits);
            w.ImageIconMouseLeave(*w.Icons[k]);
        }
        ledger.Add(misfits);
        form.reset();
        MainForm = nullptr;
        LayoutIndex = -1;
    }
}

TEST_F(CaptionFit, ListInEveryLayout) {
    MisfitLedger ledger("list");
    for (const LayoutArea& area : layoutAreas) {
        SCOPED_TRACE("layout " + std::to_string(area.index));
        TMainForm& w = create(area.height, area.width);
        auto docked = std::make_unique<TListControl>(w.PanelList);
        TListControl& list = *docked;
        list.AdjustLayout();
        // Rows as a scan makes them: an event recording with every kind, and a plain one.
        for (const bool event : {true, false}) {
            auto record = std::make_unique<TFindData>();
            record->DateText = QStringLiteral("2023/05/01 23:58:59");
            record->LengthText = QStringLiteral("00:01:00");
            record->FullPath = event ? QStringLiteral("/card/DATA/0001_SAVE.asf")
                                     : QStringLiteral("/card/DATA/0002.asf");
            if (event) {
                record->EventText = kestrova::catalogue::ListEventText(
                    {kestrova::catalogue::ListEventKind::Braking,
                     kestrova::catalogue::ListEventKind::Acceleration,
                     kestrova::catalogue::ListEventKind::Steering});
            }
            list.recordingList.AddItem(std::move(record));
        }
        list.Model->SetRows({0, 1}, false);

        const QString name = QStringLiteral("list ") + QString::number(area.index);
        const QTableView& view = *list.ListView1;
        const QFontMetrics metrics(view.font());
        std::vector<Misfit> misfits;
        const auto check = [&](const QString& what, const QString& text, const QFont& font,
                               int width) {
            // A cell's or a section's text lies inside it less the item view's text margins.
            const int margin =
                2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
            const QFontMetrics fm(font);
            const QSize need(fm.horizontalAdvance(text) + margin, fm.height());
            const QSize room(width, view.rowHeight(0));
            const std::string where =
                (name + u' ' + what + QStringLiteral(" \"") + text + u'"').toStdString();
            if (need.width() > room.width() || need.height() > room.height()) {
                misfits.push_back({where, need, room});
            }
            for (const QString& family : GlyphFamilies(font, text)) {
                if (!IsIpaFamily(family))
                    misfits.push_back({where + " glyphs from " + family.toStdString(), need, room});
            }
        };
        // The date column is sized for the whole date; the event column cuts a long list of kinds
        // with an ellipsis, as the view is meant to, so only its caption is measured.
        for (int row = 0; row < list.Model->RowCount(); ++row) {
            check(QStringLiteral("date cell"), list.Model->DateText(row), view.font(),
                  view.columnWidth(kestrova::library::RecordingModel::ColumnDate));
        }
        for (const int column : {kestrova::library::RecordingModel::ColumnEvent,
                                 kestrova::library::RecordingModel::ColumnDate}) {
            check(QStringLiteral("caption"),
                  list.Model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  view.horizontalHeader()->font(), view.columnWidth(column));
        }
        ledger.Add(misfits);
        docked.reset();
        form.reset();
        MainForm = nullptr;
        LayoutIndex = -1;
    }
}

// Builds nothing: the report's steps only count.
class QuietProgress final : public ReportProgress {
public:
    void Start() override {}
    bool StepStopRequested(int, int) override { return false; }
    void Finish() override {}
};

TEST_F(CaptionFit, ReportAndItsPeriodDialog) {
    MisfitLedger ledger("report");
    QuietProgress progress;
    SetReportProgress(&progress);
    TSDDlg messages;
    SDDlg = &messages;
    {
        TTyouhyouDlg report;
        ledger.Add(Misfits(QStringLiteral("report as designed"), report));
        // A whole day, as a period without hours gives it, over one recording that is gone.
        kestrova::tests::AskForReport(
            report, kestrova::platform::CivilDateTime{2023, 5, 1, 0, 0, 0},
            kestrova::platform::CivilDateTime{2023, 5, 1, 23, 59, 59},
            {AppPath + QStringLiteral("/gone.asf")}, {QStringLiteral("2023/05/01 08:00:00")});
        report.show();
        ASSERT_EQ(report.LblDateTimeFrom->text(), QStringLiteral("2023年05月01日 00時"));
        ASSERT_EQ(report.LblTimeTo->text(), QStringLiteral("24:00"));
        ledger.Add(Misfits(QStringLiteral("report of a day"), report));
        // Counts of a busy period, as a report file brings them in.
        report.hide();
        for (QLabel* count : {report.LblKasoku, report.LblBreak, report.LblHandle, report.LblChouka,
                              report.LblGoukei}) {
            count->setText(QStringLiteral("888回"));
        }
        report.mode = TTyouhyouDlg::ModeLoad;
        report.show();
        ledger.Add(Misfits(QStringLiteral("report with counts"), report));
    }
    {
        TNitijiSiteiDlg period;
        ledger.Add(Misfits(QStringLiteral("period dialog"), period));
    }
    SDDlg = nullptr;
    SetReportProgress(nullptr);
}

TEST_F(CaptionFit, ThresholdDialogLoadedAndEmpty) {
    MisfitLedger ledger("threshold");
    TTimeSet thresholds;
    ledger.Add(Misfits(QStringLiteral("threshold dialog"), thresholds));
    thresholds.FormShow();
    ledger.Add(Misfits(QStringLiteral("threshold dialog loaded"), thresholds));
}

TEST_F(CaptionFit, EveryNumberedMessage) {
    MisfitLedger ledger("message");
    TSDDlg dialog;
    TSDDlg::SetAnswerer([&](int number, TSDDlg& shown) {
        ledger.Add(Misfits(QStringLiteral("message ") + QString::number(number), shown));
        return 1;
    });
    TSDDlg::SetLastTargetSource(
        [] { return QStringLiteral("/media/card/DATA/20230501_235859_SAVE.asf"); });
    for (int number = 1; number <= 44; ++number) dialog.ShowMsg(number);
    TSDDlg::SetAnswerer(nullptr);
    TSDDlg::SetLastTargetSource(nullptr);
}

TEST_F(CaptionFit, ProgressBoxOfEveryKind) {
    MisfitLedger ledger("progress");
    TProgForm box;
    box.StartProgress(true);
    box.SetTitle(kestrova::platform::toAnsi(QStringLiteral("読込み中....")));
    ledger.Add(Misfits(QStringLiteral("progress title"), box));
    box.SetProgress(99999, 99999, 3);
    ledger.Add(Misfits(QStringLiteral("progress kind 3"), box));
    box.SetProgress(9999, 9999, 1);
    ledger.Add(Misfits(QStringLiteral("progress kind 1"), box));
    box.hide();
}

TEST_F(CaptionFit, PasswordPrompt) {
    MisfitLedger ledger("password");
    TPassWordInput prompt;
    ledger.Add(Misfits(QStringLiteral("password prompt"), prompt));
}

TEST_F(CaptionFit, PasswordChangeDialog) {
    MisfitLedger ledger("password change");
    TPWChange dialog;
    ledger.Add(Misfits(QStringLiteral("password change"), dialog));
}

}  // namespace
