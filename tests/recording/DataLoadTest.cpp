/*
 * Checks the message protocol of TDataLoad against recordings that the tests build themselves. A
 * plan becomes a file, the file's name goes into a TAsfFileInfo holder, and NotifyLoadGInfo has a
 * reader fill that holder on another thread. The answer and the idle message reach AnswerWindow
 * while the test runs events. Gate stops a reader at its start, which makes the overlap of a load
 * with a second request or a vanishing window repeatable. A holder belongs to the load from the
 * accepted request until the loader is idle, so the tests change its fields only outside that
 * span.
 */
#include "LogCapture.h"
#include "platform/WindowMessage.h"
#include "recording/DataLoad.h"
#include "recording/Getgpsfromasf.h"
#include "tests/support/TestApplication.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ab = kestrova::asfbuild;
using kestrova::testing::processEventsUntil;
using kestrova::testing::testApplication;

namespace {

// What a player window sees of the protocol: every answer with what the holder held at the
// moment it was handled.
class AnswerWindow final : public QObject {
public:
    // The values are copied out while the message is handled, because the holder may have changed
    // by the time a test looks at them. gpsCount stays -1 when a message carried no answer data,
    // whereas 0 means a holder without records.
    struct Answer {
        unsigned message = 0;
        kestrova::platform::WPARAM wParam = 0;
        QString fileName;  // from the answer
        bool loaded = false;
        int gpsCount = -1;
        bool busy = false;  // the loader, while the answer was handled
    };

    // The loader may be left out: a test that destroys its loader before the window passes none,
    // so event() has no dangling pointer to ask.
    explicit AnswerWindow(const TDataLoad* loader = nullptr) : loader_(loader) {}

    bool event(QEvent* event) override {
        if (event->type() != kestrova::platform::WindowMessage::Type()) {
            return QObject::event(event);
        }
        // The cast relies on the type check above; other Qt events have already gone to QObject.
        const auto& message = static_cast<const kestrova::platform::WindowMessage&>(*event);
        // Counted apart from the answers, since the idle message also follows a load that threw
        // and answered nothing. waitIdle builds on this count.
        if (message.Msg == WM_GINFO_LOAD_IDLE) {
            ++idles;
            return true;
        }
        Answer answer;
        answer.message = message.Msg;
        answer.wParam = message.WParam;
        // Without an LParam the file name stays empty and the count stays -1, so a test comparing
        // them fails instead of reading through a null pointer.
        if (const auto* data = reinterpret_cast<const GInfoLoadAnswer*>(message.LParam)) {
            answer.fileName = data->FileName;
            answer.loaded = data->Target->Loaded;
            answer.gpsCount = data->Target->GpsInfoList->Count();
        }
        // Asked inside the handler, because the test wants the state before the loader learns that
        // the answer was handled. Without a loader the field stays false.
        answer.busy = loader_ != nullptr && loader_->Busy();
        answers.push_back(answer);
        return true;
    }

    std::vector<Answer> answers;
    int idles = 0;

private:
    // Not owned. Where it is set, the loader is declared before the window and is therefore
    // destroyed after it.
    const TDataLoad* loader_;
};

// A reader that waits at its start until the test opens the gate, then reads the file.
class Gate {
public:
    // The returned function captures this gate, so the gate has to outlive the loader that runs
    // it. The tests get this by declaring the gate before the loader.
    GInfoReader reader() {
        return [this](const QString& path, TAsfFileInfo& info) {
            {
                std::unique_lock lock(mutex_);
                // Counted before the wait and under the mutex, so waitEntered can see a reader
                // that is still held here.
                ++entered_;
                // Readers and the test wait on the same condition variable for different
                // conditions, so everyone is woken and checks its own.
                changed_.notify_all();
                // The wait gives up the mutex, which lets open() take it. If the gate is already
                // open, the condition holds at once and the reader passes without stopping.
                changed_.wait(lock, [this] { return open_; });
            }
            // The lock ended with the block above, so a long read holds up neither open() nor
            // waitEntered().
            TGetGPSFromASF reader;
            return reader.GetGpsInfo(path, info);
        };
    }
    void open() {
        const std::lock_guard lock(mutex_);
        // Never set back, so every later read through this gate passes too. A test can therefore
        // make a second request with the same loader.
        open_ = true;
        changed_.notify_all();
    }
    // Waits (without handling events) until a reader is at the gate; generous limit for hangs.
    bool waitEntered(int count = 1) {
        std::unique_lock lock(mutex_);
        // entered_ only grows, so count means readers since the gate was made, not readers waiting
        // now. The result is false when the time runs out.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// Recordings made by the recording builder: a drive, and the plan's own record counts.
class DataLoadTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }

    // Video, audio and telemetry share one duration. Tests vary the duration to get different
    // record counts and the latitude to get different positions, so a mix-up of two files shows in
    // the holder.
    static ab::RecordingPlan drivePlan(std::uint32_t durationMs, double latitude) {
        ab::RecordingPlan plan;
        plan.durationMs = durationMs;
        plan.creationFileTime = ab::fileTimeFromCivil({});
        plan.fps = 10;
        plan.video = ab::syntheticVideo(durationMs, plan.fps, 3000, 10);
        plan.audio = ab::toneAudio(durationMs, 8000);
        ab::DriveOptions drive;
        drive.durationMs = durationMs;
        drive.latitude = latitude;
        plan.telemetry = ab::driveTelemetry(drive);
        return plan;
    }
    static int countOf(const ab::RecordingPlan& plan, const std::string& prefix) {
        int count = 0;
        for (const auto& sample : plan.telemetry) {
            // rfind with position 0 can match only at the start of the text, so this is a prefix
            // test that does not search the rest of the sample.
            if (sample.text.rfind(prefix, 0) == 0) ++count;
        }
        return count;
    }
    QString write(const ab::BuiltRecording& built, const QString& name) {
        const QString path = QDir(dir_.path()).filePath(name);
        // EXPECT does not stop the test, so the path is returned even if writing failed; the load
        // then fails later on that path.
        EXPECT_TRUE(ab::writeFile(path.toStdString(), built.bytes));
        return path;
    }
    // Runs events until the loader is idle again after an accepted request.
    static bool waitIdle(const AnswerWindow& window, int idles) {
        // idles is the total since the window was made, not the number still to come: a test
        // passes 1 after its first request and 2 after its second.
        return processEventsUntil([&] { return window.idles >= idles; });
    }

    // Both members are made anew for each test and outlive the locals of the test body, so a
    // loader is gone before its files and the log are.
    QTemporaryDir dir_;
    LogCapture log_;
};

TEST_F(DataLoadTest, AnswersWithTheReadersResultAndLeavesTheHolderAsTheReaderFilledIt) {
    const auto plan = drivePlan(4000, 35.5);
    const QString good = write(ab::buildRecording(plan), "good.asf");
    auto cut = ab::buildRecording(plan);
    // The cut lies 1234 bytes past the start of the middle packet, so the packets before it are
    // complete and the reader has something to deliver before it fails.
    ab::truncate(cut, cut.packets[cut.packetCount / 2].offset + 1234);
    const QString damaged = write(cut, "damaged.asf");
    const QString missing = QDir(dir_.path()).filePath("missing.asf");

    struct Case {
        const char* label;
        QString path;
        bool fails;
    };
    for (const auto& c : {Case{"good", good, false}, Case{"damaged", damaged, true},
                          Case{"missing", missing, true}}) {
        SCOPED_TRACE(c.label);
        // What the reader alone makes of the file.
        TAsfFileInfo direct;
        // The reader called directly gives the expected code and records, so the test need not
        // know which code a damaged or missing file yields.
        const int code = TGetGPSFromASF().GetGpsInfo(c.path, direct);
        ASSERT_EQ(code != TGetGPSFromASF::Ok, c.fails);

        TDataLoad loader;  // a request right after creation is carried out
        AnswerWindow window(&loader);
        TAsfFileInfo holder;
        holder.FileName = c.path;
        // The holder starts with leftovers: an index, the Loaded mark and one record in each list.
        // If the loader did not clear them, the index would stay 7 and the counts would be one too
        // high.
        holder.GpsIndex = 7;
        holder.Loaded = true;
        holder.AddGpsInfo(std::make_unique<TGpsInfo>());
        holder.AddGSensorInfo(std::make_unique<TGSensorInfo>());

        ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
        // No events have run since the request, so the answer cannot have been handled yet and the
        // loader has to be busy, however fast the read was.
        EXPECT_TRUE(loader.Busy());
        ASSERT_TRUE(waitIdle(window, 1));
        EXPECT_FALSE(loader.Busy());

        ASSERT_EQ(window.answers.size(), 1U);
        const auto& answer = window.answers.front();
        EXPECT_EQ(answer.fileName, c.path);
        EXPECT_TRUE(answer.busy) << "busy until the answer has been handled";
        if (code == TGetGPSFromASF::Ok) {
            EXPECT_EQ(answer.message, WM_GINFO_LOAD_END);
            // WParam carries the reader's code: 0 with the end message, the failing code with the
            // error message.
            EXPECT_EQ(answer.wParam, 0U);
            EXPECT_TRUE(answer.loaded);
            EXPECT_TRUE(holder.Loaded);
            EXPECT_EQ(holder.GpsInfoList->Count(), countOf(plan, "$GPRMC"));
            EXPECT_EQ(holder.GSensorInfoList->Count(), countOf(plan, "$GX"));
        } else {
            EXPECT_EQ(answer.message, WM_GINFO_LOAD_ERROR);
            EXPECT_EQ(answer.wParam, static_cast<kestrova::platform::WPARAM>(code));
            EXPECT_FALSE(answer.loaded);
            EXPECT_FALSE(holder.Loaded);
        }
        EXPECT_EQ(holder.GpsIndex, 0);
        EXPECT_EQ(holder.FileName, c.path);
        // Exactly this recording's records: the earlier ones are gone, those read before a
        // failure stay.
        ASSERT_EQ(holder.GpsInfoList->Count(), direct.GpsInfoList->Count());
        // ASSERT rather than EXPECT, because the loop below indexes both holders with the same i
        // and needs equal counts.
        ASSERT_EQ(holder.GSensorInfoList->Count(), direct.GSensorInfoList->Count());
        for (int i = 0; i < holder.GpsInfoList->Count(); ++i) {
            EXPECT_EQ(holder.GpsInfoList->Get(i)->Time, direct.GpsInfoList->Get(i)->Time);
            EXPECT_EQ(holder.GpsInfoList->Get(i)->Latitude, direct.GpsInfoList->Get(i)->Latitude);
        }
    }
}

// A recording whose name is no valid text (0xFF never occurs in UTF-8): its text cannot give
// the name's bytes back, so the loader opens it by the bytes the holder carries.
TEST_F(DataLoadTest, ANameThatIsNoValidTextIsReadByItsBytes) {
    const auto plan = drivePlan(3000, 35.5);
    // The hexadecimal escape ends at the dot, as a dot is no hexadecimal digit, so exactly one
    // byte 0xFF goes into the name.
    const std::string native = QFile::encodeName(dir_.path()).toStdString() + "/drive\xff.asf";
    ASSERT_TRUE(ab::writeFile(native, ab::buildRecording(plan).bytes));
    // Removes the file by its bytes even when an ASSERT leaves the test early. Declared before the
    // loader, it runs after the loader is gone.
    struct Removed {
        std::string path;
        ~Removed() { ::remove(path.c_str()); }
    } const removed{native};

    TDataLoad loader;
    AnswerWindow window(&loader);
    TAsfFileInfo holder;
    holder.FileName = QFile::decodeName(native.c_str());
    // The condition the test rests on: if the text did give the bytes back, opening by FileName
    // would work too and the test would show nothing about NativeFileName.
    ASSERT_NE(QFile::encodeName(holder.FileName).toStdString(), native);
    holder.NativeFileName = native;
    ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
    ASSERT_TRUE(waitIdle(window, 1));
    ASSERT_EQ(window.answers.size(), 1U);
    EXPECT_EQ(window.answers.front().message, WM_GINFO_LOAD_END);
    EXPECT_TRUE(holder.Loaded);
    EXPECT_EQ(holder.GpsInfoList->Count(), countOf(plan, "$GPRMC"));
    EXPECT_EQ(holder.GSensorInfoList->Count(), countOf(plan, "$GX"));
    EXPECT_FALSE(log_.contains("Cannot open file"));
}

TEST_F(DataLoadTest, ARequestWhileBusyIsRefusedAndChangesNothing) {
    const auto first = drivePlan(3000, 35.1);
    const QString firstPath = write(ab::buildRecording(first), "first.asf");
    const QString secondPath = write(ab::buildRecording(drivePlan(5000, 35.2)), "second.asf");

    Gate gate;
    TDataLoad loader(gate.reader());
    AnswerWindow window(&loader);
    TAsfFileInfo holder;
    holder.FileName = firstPath;
    TAsfFileInfo other;
    other.FileName = secondPath;
    // Values a load would change. After the refusals they have to be intact, which shows that the
    // holder is not cleared before the busy check.
    other.Loaded = true;
    other.GpsIndex = 3;
    other.AddGpsInfo(std::make_unique<TGpsInfo>());

    ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
    // Makes sure the load is really under way; the closed gate then keeps it there during the
    // three refusals.
    ASSERT_TRUE(gate.waitEntered());
    EXPECT_TRUE(loader.Busy());
    EXPECT_FALSE(loader.NotifyLoadGInfo(other, &window));
    EXPECT_FALSE(loader.NotifyLoadGInfo(holder, &window));
    // Being busy counts before the missing window: an idle loader accepts a request without a
    // window and only logs it.
    EXPECT_FALSE(loader.NotifyLoadGInfo(other, nullptr));
    gate.open();
    ASSERT_TRUE(waitIdle(window, 1));

    ASSERT_EQ(window.answers.size(), 1U);
    EXPECT_EQ(window.answers[0].message, WM_GINFO_LOAD_END);
    EXPECT_EQ(window.answers[0].fileName, firstPath);
    EXPECT_EQ(holder.GpsInfoList->Count(), countOf(first, "$GPRMC"));
    // The refused holder is as it was.
    EXPECT_EQ(other.FileName, secondPath);
    EXPECT_TRUE(other.Loaded);
    EXPECT_EQ(other.GpsIndex, 3);
    EXPECT_EQ(other.GpsInfoList->Count(), 1);
    EXPECT_EQ(other.GSensorInfoList->Count(), 0);

    // Idle again: the next request is taken.
    ASSERT_TRUE(loader.NotifyLoadGInfo(other, &window));
    ASSERT_TRUE(waitIdle(window, 2));
    ASSERT_EQ(window.answers.size(), 2U);
    EXPECT_EQ(window.answers[1].fileName, secondPath);
    EXPECT_TRUE(other.Loaded);
}

TEST_F(DataLoadTest, AnExceptionInTheLoadIsLoggedAndAnswersNothing) {
    const QString path = write(ab::buildRecording(drivePlan(2000, 35.3)), "clip.asf");
    // Adds a record before throwing, so the load breaks off with the holder partly filled.
    TDataLoad loader([](const QString&, TAsfFileInfo& info) -> int {
        info.AddGpsInfo(std::make_unique<TGpsInfo>());
        throw std::runtime_error("card pulled");
    });
    AnswerWindow window(&loader);
    TAsfFileInfo holder;
    holder.FileName = path;
    holder.Loaded = true;

    ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
    // The idle message comes although no answer was sent, so a window waiting for it is not left
    // hanging by a failed load.
    ASSERT_TRUE(waitIdle(window, 1));
    EXPECT_TRUE(window.answers.empty());
    EXPECT_FALSE(holder.Loaded);
    EXPECT_FALSE(loader.Busy());
    EXPECT_TRUE(log_.contains("TGInfoLoadThread::OnGInfoLoad ERROR:card pulled"));

    // The loader goes on working.
    TDataLoad plain;
    // The same window now serves a second loader, and its count goes on: the first load gave idle
    // message 1, this one gives 2.
    ASSERT_TRUE(plain.NotifyLoadGInfo(holder, &window));
    ASSERT_TRUE(waitIdle(window, 2));
    ASSERT_EQ(window.answers.size(), 1U);
    EXPECT_EQ(window.answers[0].message, WM_GINFO_LOAD_END);
}

TEST_F(DataLoadTest, ARequestWithoutAnswerWindowIsLoggedAndLeavesTheLoaderIdle) {
    // Atomic because a reader runs on the loader's thread while the test reads the count here.
    std::atomic<int> reads{0};
    TDataLoad loader([&](const QString&, TAsfFileInfo&) {
        ++reads;
        return 0;
    });
    TAsfFileInfo holder;
    holder.FileName = "x.asf";
    // The request is accepted all the same; the missing window shows only in the log. With no
    // window there is no idle message either, so the test waits for the log line.
    EXPECT_TRUE(loader.NotifyLoadGInfo(holder, nullptr));
    ASSERT_TRUE(processEventsUntil([&] { return log_.contains("No m_hWnd"); }));
    EXPECT_TRUE(log_.contains("TGInfoLoadThread::OnGInfoLoad ERROR:No m_hWnd"));
    EXPECT_FALSE(loader.Busy());
    EXPECT_EQ(reads.load(), 0);
}

TEST_F(DataLoadTest, ManyRequestsInARowAreEachAnsweredForTheirOwnFile) {
    const auto shortPlan = drivePlan(2000, 35.4);
    const auto longPlan = drivePlan(6000, 35.6);
    const QString paths[] = {write(ab::buildRecording(shortPlan), "a.asf"),
                             write(ab::buildRecording(longPlan), "b.asf"),
                             QDir(dir_.path()).filePath("gone.asf")};
    // The missing file has to leave 0 records. As it always follows b.asf, this also shows that
    // the records of the previous load are cleared.
    const int gpsCounts[] = {countOf(shortPlan, "$GPRMC"), countOf(longPlan, "$GPRMC"), 0};

    TDataLoad loader;
    AnswerWindow window(&loader);
    TAsfFileInfo holder;
    constexpr int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        // For i = 4 this gives 1: b.asf is loaded, and the window must then have seen 5 idle
        // messages and 5 answers.
        const int which = i % 3;
        holder.FileName = paths[which];
        holder.Loaded = false;
        ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window)) << i;
        ASSERT_TRUE(waitIdle(window, i + 1)) << i;
        ASSERT_EQ(window.answers.size(), static_cast<std::size_t>(i + 1));
        const auto& answer = window.answers.back();
        EXPECT_EQ(answer.fileName, paths[which]) << i;
        EXPECT_EQ(answer.message, which == 2 ? WM_GINFO_LOAD_ERROR : WM_GINFO_LOAD_END) << i;
        EXPECT_EQ(answer.gpsCount, gpsCounts[which]) << i;
        EXPECT_EQ(holder.GpsInfoList->Count(), gpsCounts[which]) << i;
    }
}

// The fault of opening a recording while the previous one still loads: the answer names the
// earlier file, and the idle message is the moment to ask for the current one.
TEST_F(DataLoadTest, AnAnswerTellsItsFileAndTheIdleMessageAllowsTheNextRequest) {
    const QString firstPath = write(ab::buildRecording(drivePlan(2000, 35.7)), "one.asf");
    const auto secondPlan = drivePlan(4000, 35.8);
    const QString secondPath = write(ab::buildRecording(secondPlan), "two.asf");

    Gate gate;
    TDataLoad loader(gate.reader());
    AnswerWindow window(&loader);
    TAsfFileInfo holder;
    holder.FileName = firstPath;
    ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
    ASSERT_TRUE(gate.waitEntered());
    const QString current = secondPath;  // opened meanwhile; the holder is left alone
    // The refused request is not queued: after the gate opens, one answer arrives, and it is for
    // the first file.
    EXPECT_FALSE(loader.NotifyLoadGInfo(holder, &window));
    gate.open();
    ASSERT_TRUE(waitIdle(window, 1));
    ASSERT_EQ(window.answers.size(), 1U);
    EXPECT_NE(window.answers[0].fileName, current);

    // The name is changed only after the idle message, when no load is using the holder any more.
    holder.FileName = current;
    ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &window));
    ASSERT_TRUE(waitIdle(window, 2));
    ASSERT_EQ(window.answers.size(), 2U);
    EXPECT_EQ(window.answers[1].fileName, current);
    EXPECT_EQ(holder.GpsInfoList->Count(), countOf(secondPlan, "$GPRMC"));
}

// Destroying the loader at any moment of a load: it returns, and the answer is never handled.
TEST_F(DataLoadTest, DestroyingTheLoaderDuringALoadNeitherHangsNorDeliversTheAnswer) {
    const QString path = write(ab::buildRecording(drivePlan(20000, 36.0)), "long.asf");
    AnswerWindow window;
    TAsfFileInfo holder;
    holder.FileName = path;
    // Waits of 0..9 ms after the reader started spread the destruction over the read, the send
    // and its wait.
    for (int pause = 0; pause < 10; ++pause) {
        Gate gate;
        // Opened beforehand, so the reader is not held. The gate serves here only to tell when the
        // reader has started.
        gate.open();
        auto loader = std::make_unique<TDataLoad>(gate.reader());
        ASSERT_TRUE(loader->NotifyLoadGInfo(holder, &window));
        ASSERT_TRUE(gate.waitEntered());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // No events have run since the request, so this thread has not handled an answer. The
        // destructor must return even if the loader's thread is waiting for that.
        loader.reset();
    }
    // Delivers whatever may still be queued for the window; without this, an answer left in the
    // queue would go unnoticed.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window.answers.empty());
}

// The answer window going away during a load: the loader no longer touches it and goes on.
TEST_F(DataLoadTest, AWindowDestroyedDuringALoadGetsNothingAndTheLoaderGoesOn) {
    const auto plan = drivePlan(3000, 36.1);
    const QString path = write(ab::buildRecording(plan), "clip.asf");
    TAsfFileInfo holder;
    holder.FileName = path;

    {  // destroyed while the reader runs
        Gate gate;
        TDataLoad loader(gate.reader());
        auto window = std::make_unique<AnswerWindow>(&loader);
        ASSERT_TRUE(loader.NotifyLoadGInfo(holder, window.get()));
        ASSERT_TRUE(gate.waitEntered());
        // The reader is still held at the gate, so the window is certainly gone before the load
        // can finish.
        window.reset();
        gate.open();
        // The window that would have counted the idle message no longer exists, so the test
        // watches Busy() instead.
        ASSERT_TRUE(processEventsUntil([&] { return !loader.Busy(); }));

        AnswerWindow next(&loader);
        ASSERT_TRUE(loader.NotifyLoadGInfo(holder, &next));
        ASSERT_TRUE(waitIdle(next, 1));
        ASSERT_EQ(next.answers.size(), 1U);
        EXPECT_EQ(next.answers[0].message, WM_GINFO_LOAD_END);
        EXPECT_EQ(holder.GpsInfoList->Count(), countOf(plan, "$GPRMC"));
    }
    // Destroyed while the answer waits to be handled (or just before it is sent).
    for (int pause = 0; pause < 5; ++pause) {
        Gate gate;
        gate.open();
        TDataLoad loader(gate.reader());
        auto window = std::make_unique<AnswerWindow>(&loader);
        ASSERT_TRUE(loader.NotifyLoadGInfo(holder, window.get()));
        ASSERT_TRUE(gate.waitEntered());
        // Waits of 0, 2, 4, 6 and 8 ms move the destruction from the read towards the time when
        // the answer is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * pause));
        window.reset();
        ASSERT_TRUE(processEventsUntil([&] { return !loader.Busy(); }));
    }
}

}  // namespace
