// The card in one folder as the only drive of the machine, for the tests and benchmarks that give
// the program a card: a path below the root is on the card, and it is ready while the card is
// present and the path is not one of those whose drive has gone.
#pragma once

#include <QSet>
#include <QString>
#include <utility>

#include "platform/Volumes.h"

namespace kestrova::test {

class CardVolumes : public platform::IVolumes {
public:
    CardVolumes() = default;
    explicit CardVolumes(QString cardRoot) : root(std::move(cardRoot)) {}

    [[nodiscard]] QString driveRootOf(const QString& path) const override {
        return path.startsWith(root) ? root : QString();
    }
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override {
        return present && !root.isEmpty() && path.startsWith(root) && !gone.contains(path);
    }

    QString root;
    // False: the card is pulled.
    bool present = true;
    // Paths on a drive that is no longer there, while the rest of the card stays.
    QSet<QString> gone;
};

// The card's volumes in place of the machine's while the object lives.
class InstalledCardVolumes final : public CardVolumes {
public:
    explicit InstalledCardVolumes(QString cardRoot) : CardVolumes(std::move(cardRoot)) {
        platform::setVolumes(this);
    }
    ~InstalledCardVolumes() override { platform::setVolumes(nullptr); }
    InstalledCardVolumes(const InstalledCardVolumes&) = delete;
    InstalledCardVolumes& operator=(const InstalledCardVolumes&) = delete;
};

}  // namespace kestrova::test
