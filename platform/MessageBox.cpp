/*
 * Hands out the presenter that shows message boxes: an installed one if there is one, otherwise a
 * fallback that writes to stderr, so callers never have to handle a null.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace kestrova::platform {
namespace {

// Until the widget presenter is installed, boxes are written to stderr as "caption: text".
class StderrPresenter final : public IMessageBoxPresenter {
public:
    void show(const QString& caption, const QString& text, BoxIcon /*icon*/) override {
        const QByteArray line =
            (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
};

// Not owned here: an installed presenter must outlive its use, and null selects the stderr
// fallback.
std::atomic<IMessageBoxPresenter*> installedPresenter{nullptr};

}  // namespace

IMessageBoxPresenter& messageBoxPresenter() {
    static StderrPresenter fallback;
    IMessageBoxPresenter* installed = installedPresenter.load();
    return installed != nullptr ? *installed : fallback;
}

void setMessageBoxPresenter(IMessageBoxPresenter* presenter) {
    installedPresenter.store(presenter);
}

}  // namespace kestrova::platform
