/*
 * Compares FileStream with a plain in-memory copy of the same file. The fixture writes
 * pseudo-random bytes to disk and keeps them in bytes_; the main test then mixes seeks and reads
 * and checks count, contents and position after each step against that copy. The other tests cover
 * what open refuses: paths that are not regular files, and a second exclusive open while the first
 * is held.
 */
#include "platform/FileStream.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

using kestrova::platform::FileStream;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = QDir(dir_.path()).filePath("data.bin");
        // A fixed seed gives the same bytes on every run, so a failing step can be repeated.
        std::mt19937 random(7);
        // 716923 bytes in all; the odd 123 make the file end in the middle of a 1 KiB block.
        bytes_.resize(700 * 1024 + 123);
        for (auto& b : bytes_) {
            b = static_cast<char>(random());
        }
        // The stream is a temporary that closes at the end of this statement, so the data is in
        // the file before a test opens it.
        std::ofstream(path_.toStdString(), std::ios::binary).write(bytes_.data(),
                                                                  static_cast<long>(bytes_.size()));
    }
    QTemporaryDir dir_;
    QString path_;
    std::vector<char> bytes_;
};

// Reads and seeks in every mode give the bytes the file holds at the logical position,
// whatever the read-ahead keeps behind the scenes.
TEST_F(FileStreamTest, ReadsAndSeeksMatchTheFileInEveryMode) {
    for (const auto mode : {FileStream::Mode::ReadShared, FileStream::Mode::ReadSequential,
                            FileStream::Mode::ReadWriteExclusive}) {
        std::string error;
        auto stream = FileStream::open(path_, mode, error);
        ASSERT_NE(stream, nullptr) << error;
        // Seeded anew for each mode, so all three go through the same sequence of steps.
        std::mt19937 random(11);
        std::int64_t expected = 0;
        for (int step = 0; step < 400; ++step) {
            const unsigned choice = random() % 10;
            if (choice == 0) {
                const std::int64_t target = random() % bytes_.size();
                ASSERT_TRUE(stream->seek(target, FileStream::Origin::Begin));
                expected = target;
            } else if (choice == 1) {
                const std::int64_t delta = static_cast<std::int64_t>(random() % 20000) - 10000;
                // A target before the start of the file is left out; neither the stream nor
                // expected has moved, so the next step goes on from the same position.
                if (expected + delta < 0) {
                    continue;
                }
                ASSERT_TRUE(stream->seek(delta, FileStream::Origin::Current));
                expected += delta;
            } else {
                // One choice in ten reads 300000 bytes at once, the other reads take 1 to 5000, so
                // both large and small requests meet the read-ahead.
                const std::size_t size = choice == 2 ? 300000 : 1 + random() % 5000;
                std::vector<char> got(size);
                const std::int64_t n = stream->read(got.data(), size);
                // A relative seek may go past the end, for example to 716923 + 5000; the clamp
                // then makes the expected count 0 and not -5000.
                const std::int64_t left =
                    std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes_.size()) - expected);
                // Checked before the comparison, which uses n as the length of its range.
                ASSERT_EQ(n, std::min<std::int64_t>(left, static_cast<std::int64_t>(size)));
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, bytes_.begin() + expected));
                expected += n;
            }
            ASSERT_EQ(stream->position(), expected) << "step " << step;
        }
        EXPECT_EQ(stream->size(), static_cast<std::int64_t>(bytes_.size()));
    }
}

TEST_F(FileStreamTest, OnlyRegularFilesOpen) {
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so open has to
    // refuse it without blocking.
    const QString fifo = QDir(dir_.path()).filePath("pipe.asf");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {fifo, dir_.path(), QDir(dir_.path()).filePath("missing")}) {
        std::string error;
        EXPECT_EQ(FileStream::open(path, FileStream::Mode::ReadShared, error), nullptr);
        EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;
    }
}

TEST_F(FileStreamTest, ExclusiveOpenIsRefusedWhileHeld) {
    std::string error;
    // Has to stay in scope to the end of the test, because the two opens below are judged while it
    // holds the file.
    const auto first = FileStream::open(path_, FileStream::Mode::ReadWriteExclusive, error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileStream::open(path_, FileStream::Mode::ReadWriteExclusive, error), nullptr);
    EXPECT_NE(FileStream::open(path_, FileStream::Mode::ReadShared, error), nullptr);
}

} // namespace
