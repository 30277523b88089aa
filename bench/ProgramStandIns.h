#pragma once

// Stand-ins the benchmarks that run the player on a generated card give the program: the card as
// the only drive, no relaunch, and boxes written to standard error instead of shown.
#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "tests/support/CardVolumes.h"

namespace kestrova::bench {

// The card as the only drive (the tests' fake volumes).
using CardVolumes = kestrova::test::CardVolumes;

class NoLauncher final : public kestrova::platform::IProgramLauncher {
public:
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

class NoBoxes final : public kestrova::platform::IMessageBoxPresenter {
public:
    void show(const QString&, const QString& text, kestrova::platform::BoxIcon) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
};

}  // namespace kestrova::bench
