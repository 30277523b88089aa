#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include "platform/FormReference.h"

class QLabel;
class QPushButton;

namespace kestrova::frame {

// One fixed message: number, text (LF between lines), first and second button captions and
// window title; an empty second caption means a single button, an empty title keeps the title.
struct SDDlgMessage {
    int number;
    const char* text;
    const char* first;
    const char* second;
    const char* title;
};

// Messages 2 to 43 in number order.
extern const std::array<SDDlgMessage, 42> SDDlgMessages;

}  // namespace kestrova::frame

// The numbered message dialog: ShowMsg(n) shows message n (2..43) modally and returns 1 for the
// first button, 2 for the second (or for a close, a re-entrant call, Esc, or a failure).
// Tests answer it through TSDDlg::SetAnswerer instead of a real modal loop.
class TSDDlg;
// Null while the form does not exist.
extern TSDDlg* SDDlg;

class TSDDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 267;
    static constexpr int DesignClientHeight = 122;

    explicit TSDDlg(QWidget* owner = nullptr);
    ~TSDDlg() override;
    TSDDlg(const TSDDlg&) = delete;
    TSDDlg& operator=(const TSDDlg&) = delete;

    // Never throws; failures give 2.
    int ShowMsg(int number);

    // Hides both buttons and empties the three captions (the window title stays).
    void ClearControls();

    // Called in place of the modal loop with the dialog filled and placed; what it returns is
    // the modal result, unless a re-entrant ShowMsg closed the message meanwhile (then 2). It may
    // press the buttons (OKSDLabel->click() and then return result()). Null restores the loop.
    using Answerer = std::function<int(int number, TSDDlg& dialog)>;
    static void SetAnswerer(Answerer answerer);

    // Where message 10 takes the last copy or conversion target from (the recording list sets
    // it). Without a source the target is empty.
    using TargetSource = std::function<QString()>;
    static void SetLastTargetSource(TargetSource source);

    // The text after the last '\', '/' or ':' of a path.
    static QString FileNamePart(const QString& path);

    QLabel* Line2Label = nullptr;
    QPushButton* OKSDLabel = nullptr;
    QPushButton* NGLabel = nullptr;
    bool InShowMsg = false;

public slots:
    void OKSDLabelClick();
    void NGLabelClick();

public:
    // Esc and the system close command end the message with the second button's result.
    void reject() override;

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void Fill(int number);
    void PlaceOverMainForm();

    bool closedByNextMessage_ = false;

private:
    const kestrova::platform::FormReference<TSDDlg> reference_{SDDlg, this};
};
