#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/WindowMessage.h"
#include "tests/support/TestApplication.h"

namespace kestrova::platform {

namespace {

using kestrova::testing::processEventsUntil;
using kestrova::testing::testApplication;

// A receiver in the style of the program's windows: it overrides event() for window messages.
class Receiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != platform::WindowMessage::Type()) return QObject::event(event);
        auto* message = static_cast<platform::WindowMessage*>(event);
        received.push_back(message->Msg);
        handledOnThread = QThread::currentThread();
        // Read while the message is still being handled: a sender that really waits cannot have
        // set its flag yet.
        senderDoneWhenHandled = senderDone != nullptr && senderDone->load();
        message->Result = static_cast<platform::LRESULT>(message->WParam) + message->LParam;
        return true;
    }
    std::vector<unsigned> received;
    QThread* handledOnThread = nullptr;
    const std::atomic<bool>* senderDone = nullptr;
    // Starts true, so that EXPECT_FALSE on it can pass only after event() has run.
    bool senderDoneWhenHandled = true;
};

TEST(WindowMessage, PostedMessagesArriveInOrderWithTheirParameters) {
    testApplication();
    Receiver receiver;
    for (unsigned message = 0x8001; message <= 0x8009; message += 2) {
        platform::PostMessage(&receiver, message, 1, 2);
    }
    EXPECT_TRUE(receiver.received.empty());  // nothing before the loop runs
    ASSERT_TRUE(processEventsUntil([&] { return receiver.received.size() == 5; }));
    EXPECT_EQ(receiver.received, (std::vector<unsigned>{0x8001, 0x8003, 0x8005, 0x8007, 0x8009}));
}

TEST(WindowMessage, SendOnTheReceiversThreadIsHandledAtOnce) {
    testApplication();
    Receiver receiver;
    EXPECT_EQ(platform::SendMessage(&receiver, 0x8009, 40, 2), 42);
    EXPECT_EQ(receiver.received, std::vector<unsigned>{0x8009});
}

TEST(WindowMessage, SendFromAnotherThreadWaitsUntilTheGuiThreadHandledIt) {
    testApplication();
    Receiver receiver;
    std::atomic<bool> senderDone{false};
    receiver.senderDone = &senderDone;
    platform::LRESULT result = 0;
    std::thread loader([&] {
        result = platform::SendMessage(&receiver, 0x8009, 7, 5);
        senderDone = true;
    });
    // The events must be processed before the join: the sender is blocked until this thread
    // handles its message, so joining first would never end.
    ASSERT_TRUE(processEventsUntil([&] { return senderDone.load(); }));
    loader.join();
    EXPECT_EQ(result, 12);
    EXPECT_EQ(receiver.received, std::vector<unsigned>{0x8009});
    EXPECT_EQ(receiver.handledOnThread, QThread::currentThread());
    EXPECT_FALSE(receiver.senderDoneWhenHandled);
}

TEST(WindowMessage, CancellationEndsTheWaitOfABlockedSenderAndDropsItsMessage) {
    testApplication();
    Receiver receiver;
    platform::SendCancellation cancellation;
    std::atomic<bool> sending{false};
    // Neither the 0 of a cancelled send nor the 2 that a handled one would give (1 + 1).
    platform::LRESULT result = -1;
    std::thread loader([&] {
        sending = true;
        result = platform::SendMessage(&receiver, 0x8009, 1, 1, &cancellation);
    });
    while (!sending) std::this_thread::yield();
    // The GUI thread handles no events here, as when it waits for the loader at shutdown.
    cancellation.Cancel();
    // No events have run since the send began, so this join returns only because Cancel() freed
    // the sender.
    loader.join();
    EXPECT_EQ(result, 0);

    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.received.empty());
    // Later sends with the same cancellation do not wait at all.
    std::thread late(
        [&] { result = platform::SendMessage(&receiver, 0x8008, 1, 1, &cancellation); });
    late.join();
    EXPECT_EQ(result, 0);
}

}  // namespace

}  // namespace kestrova::platform
