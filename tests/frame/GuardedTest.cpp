#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"

namespace {

const std::string errorTag = " [E  R  R  O  R]   ";

// A log of the test's own program folder; the error lines' texts as the ring keeps them.
class GuardedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        savedAppPath_ = AppPath;
        AppPath = root_.path();
        savedLog_ = MyLogModule;
        log_ = std::make_unique<TMyLogModule>();
        MyLogModule = log_.get();
    }
    void TearDown() override {
        MyLogModule = savedLog_;
        log_.reset();
        AppPath = savedAppPath_;
    }
    [[nodiscard]] std::vector<std::string> errorTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : log_->lines()) {
            const std::size_t at = line.find(errorTag);
            if (at != std::string::npos) texts.push_back(line.substr(at + errorTag.size()));
        }
        return texts;
    }

    QTemporaryDir root_;
    QString savedAppPath_;
    TMyLogModule* savedLog_ = nullptr;
    std::unique_ptr<TMyLogModule> log_;
};

TEST_F(GuardedTest, AResultIsTheBodysOrAfterTheErrorLineTheFailedOne) {
    EXPECT_EQ(kestrova::frame::GuardedOr("T::Good", -1, [] { return 7; }), 7);
    EXPECT_EQ(kestrova::frame::GuardedOr(
                  "T::Bad", -1, []() -> int { throw std::runtime_error("the disk is gone"); }),
              -1);
    EXPECT_EQ(kestrova::frame::GuardedOr("T::Odd", -2, []() -> int { throw 5; }), -2);
    // A callable fallback runs after the line is written, and gives the result.
    std::size_t linesWhenUndone = 0;
    EXPECT_EQ(kestrova::frame::GuardedOr(
                  "T::Undo",
                  [&] {
                      linesWhenUndone = errorTexts().size();
                      return -3;
                  },
                  []() -> int { throw std::logic_error("half done"); }),
              -3);
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"T::Bad ERROR:the disk is gone",
                                                      "T::Odd ERROR:", "T::Undo ERROR:half done"}));
    EXPECT_EQ(linesWhenUndone, 3u);
}

TEST_F(GuardedTest, AFailureFoundByTheMethodItselfHasTheSameForm) {
    bool ran = false;
    kestrova::frame::Guarded("T::Fine", [&] { ran = true; });
    kestrova::frame::LogMethodError("T::Seek", std::string("seek to 5 failed"));
    EXPECT_TRUE(ran);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"T::Seek ERROR:seek to 5 failed"});
}

}  // namespace
