/*
 * Runs the atomic file writer and the settings file on a real FAT file system, where the mode of a
 * replaced file cannot be carried over. FatCard builds and mounts an image inside a temporary
 * folder, and the fixture makes one for each test and unmounts it afterwards. Where the tools or
 * the FUSE device are missing, the tests are skipped with the reason that FatCard recorded. The
 * mount has to be gone before the temporary folder is removed, which fixes the order of teardown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

namespace {

using kestrova::platform::IniFile;
using kestrova::platform::readWholeFile;
using kestrova::platform::writeFileAtomic;

// Compared with the f_type that statfs reports, to tell a FUSE mount from the plain folder beneath
// it.
constexpr long fuseMagic = 0x65735546;

// Searches PATH first and then the sbin folders, which an ordinary user's PATH often lacks; the
// result is empty when neither has the tool.
QString tool(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// Blocks until the shell command has ended and gives 0 only for success. The text goes through a
// shell, so callers put paths in single quotes.
int run(const QString& command) {
    return std::system((command + QStringLiteral(" >/dev/null 2>&1")).toLocal8Bit().constData());
}

// A memory card as the recorder formats it: a FAT image (mkfs.vfat) mounted through FUSE
// (fusefat), which refuses every mode change. Needs /dev/fuse and both tools.
class FatCard {
public:
    // Each step that fails records a reason and returns early with mounted_ still false, so the
    // constructor never throws for a missing tool and the destructor knows that there is nothing
    // to unmount.
    explicit FatCard(const QString& folder)
        : image_(folder + QStringLiteral("/card.img")), root_(folder + QStringLiteral("/card")) {
        const QString mkfs = tool(QStringLiteral("mkfs.vfat"));
        const QString fusefat = tool(QStringLiteral("fusefat"));
        fusermount_ = tool(QStringLiteral("fusermount"));
        if (mkfs.isEmpty() || fusefat.isEmpty() || fusermount_.isEmpty()) {
            reason_ = "mkfs.vfat, fusefat or fusermount missing";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason_ = "no usable /dev/fuse";
            return;
        }
        if (!QDir().mkpath(root_)) {
            reason_ = "cannot make the mount folder";
            return;
        }
        QFile image(image_);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(8 * 1024 * 1024)) {
            reason_ = "cannot make the image";
            return;
        }
        // Closed before mkfs.vfat opens the same file by name, so that no handle of this process
        // is left on it.
        image.close();
        if (run(QStringLiteral("'%1' '%2'").arg(mkfs, image_)) != 0) {
            reason_ = "mkfs.vfat failed";
            return;
        }
        // fusefat mounts read-only unless asked for "rw+"; it returns once the mount is there.
        if (run(QStringLiteral("'%1' -o rw+ '%2' '%3'").arg(fusefat, image_, root_)) != 0) {
            reason_ = "fusefat could not mount the image";
            return;
        }
        struct statfs info {};
        // An exit code of 0 is not taken as proof: without a mount, root_ would be an ordinary
        // folder and the tests would pass without touching FAT.
        mounted_ =
            ::statfs(QFile::encodeName(root_).constData(), &info) == 0 && info.f_type == fuseMagic;
        if (!mounted_) reason_ = "the image did not appear as a FUSE mount";
    }
    ~FatCard() {
        if (!mounted_) return;
        // A plain unmount fails while something still uses the mount; the lazy one (-z) then
        // detaches it at once and finishes when the last user is gone.
        if (run(QStringLiteral("'%1' -u '%2'").arg(fusermount_, root_)) != 0) {
            run(QStringLiteral("'%1' -u -z '%2'").arg(fusermount_, root_));
        }
    }
    FatCard(const FatCard&) = delete;
    FatCard& operator=(const FatCard&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& reason() const { return reason_; }
    [[nodiscard]] const QString& root() const { return root_; }

private:
    QString image_;
    QString root_;
    QString fusermount_;
    bool mounted_ = false;
    std::string reason_;
};

class FatCardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        card = std::make_unique<FatCard>(dir.path());
        // A skip in SetUp keeps the test body from running, while TearDown still runs and releases
        // the card.
        if (!card->mounted()) GTEST_SKIP() << "no FAT card here: " << card->reason();
        ASSERT_TRUE(QDir().mkpath(card->root() + QStringLiteral("/viewer/Icon")));
    }
    void TearDown() override { card.reset(); }
    QString icon(const char* name) const {
        return card->root() + QStringLiteral("/viewer/Icon/") + QString::fromLatin1(name);
    }

    // Declared before card, so that even without TearDown the card would be destroyed, and
    // unmounted, first.
    QTemporaryDir dir;
    std::unique_ptr<FatCard> card;
};

TEST_F(FatCardTest, FilesAreReplacedAlthoughTheModeCannotBeKept) {
    const QString path = icon("Log.log");
    ASSERT_TRUE(writeFileAtomic(path, "first\r\n"));
    // The replacement of an existing file is where its mode would be carried over.
    ASSERT_TRUE(writeFileAtomic(path, "second\r\n"));
    std::string read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "second\r\n");
    EXPECT_EQ(QDir(card->root() + QStringLiteral("/viewer/Icon"))
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Log.log")});
}

TEST_F(FatCardTest, SettingsAreSavedAgainAndReadBack) {
    const QString path = icon("view");
    {
        IniFile settings(path);
        ASSERT_TRUE(settings.writeInteger("SYSTEM", "screen", 4));
        ASSERT_TRUE(settings.writeString("VIEWER_VER", "version", "Z1UZ01"));
        // Sets the same key a second time, so the settings file already exists on the card and has
        // to be replaced.
        ASSERT_TRUE(settings.writeInteger("SYSTEM", "screen", 2));
    }
    // A new object has to load the values from the card, so they cannot come from the memory of
    // the writer.
    const IniFile again(path);
    EXPECT_EQ(again.readInteger("SYSTEM", "screen", 0), 2);
    EXPECT_EQ(again.readString("VIEWER_VER", "version", ""), "Z1UZ01");
}

}  // namespace
