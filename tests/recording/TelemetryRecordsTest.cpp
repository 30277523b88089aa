/*
 * Pins down the telemetry record types and the lists that own them: start values, the index an add
 * call returns, deletion of owned items and storage order. Records are handed over as unique
 * pointers and read back from the holder's lists by index. A small type that counts its live
 * instances makes deletions visible from outside the list.
 */
#include "recording/GpsInfo.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances so ownership can be observed.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};

TEST(TelemetryRecords, NewHolderIsEmpty) {
    const TAsfFileInfo info;
    // Asserted rather than expected, because the lines below dereference both lists.
    ASSERT_NE(info.GpsInfoList, nullptr);
    ASSERT_NE(info.GSensorInfoList, nullptr);
    EXPECT_EQ(info.GpsInfoList->Count(), 0);
    EXPECT_EQ(info.GSensorInfoList->Count(), 0);
    EXPECT_TRUE(info.FileName.isEmpty());
    EXPECT_FALSE(info.Loaded);
    EXPECT_EQ(info.GpsIndex, 0);
}

TEST(TelemetryRecords, NewRecordsHaveTheirStartValues) {
    const TGpsInfo gps;
    EXPECT_EQ(gps.Time, 0U);
    EXPECT_EQ(gps.Latitude, "0");
    EXPECT_EQ(gps.Longitude, "0");
    EXPECT_EQ(gps.Speed, "");
    EXPECT_EQ(gps.Direction, 0.0F);
    const TGSensorInfo g;
    EXPECT_EQ(g.Time, 0U);
    EXPECT_EQ(g.GX, 0.0F);
    EXPECT_EQ(g.GY, 0.0F);
    EXPECT_EQ(g.GZ, 0.0F);
}

TEST(TelemetryRecords, AddReturnsConsecutiveIndices) {
    TAsfFileInfo info;
    for (int i = 0; i < 3; ++i) {
        // Each list numbers its own items, so both calls return 0, 1 and 2 instead of sharing one
        // sequence.
        EXPECT_EQ(info.AddGpsInfo(std::make_unique<TGpsInfo>()), i);
        EXPECT_EQ(info.AddGSensorInfo(std::make_unique<TGSensorInfo>()), i);
    }
    TAsfFileInfoList holders;
    EXPECT_EQ(holders.Add(std::make_unique<TAsfFileInfo>()), 0);
    EXPECT_EQ(holders.Add(std::make_unique<TAsfFileInfo>()), 1);
}

TEST(TelemetryRecords, ListOwnsItsItems) {
    // The counter is static and outlives a test, so it starts from a known value here.
    Tracked::alive = 0;
    {
        TContainerList<Tracked> list;
        list.ClearItems();  // clearing an empty list changes nothing
        EXPECT_EQ(list.Count(), 0);
        for (int i = 0; i < 4; ++i) {
            list.AddItem(std::make_unique<Tracked>());
        }
        // Overwriting slot 1 deletes the item it held, which takes the live count from 4 to 3.
        list.Put(1, nullptr);  // a null slot is skipped when clearing
        EXPECT_EQ(Tracked::alive, 3);
        list.ClearItems();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(Tracked::alive, 0);
        list.ClearItems();  // twice is harmless
        list.AddItem(std::make_unique<Tracked>());
        list.AddItem(std::make_unique<Tracked>());
    }
    EXPECT_EQ(Tracked::alive, 0);  // the destructor deletes what is left
}

TEST(TelemetryRecords, RecordsKeepInsertionOrder) {
    TAsfFileInfo info;
    // The times are out of order on purpose: a list sorted by time would give back 100, 300, 500.
    for (std::uint32_t t : {500U, 100U, 300U}) {
        auto g = std::make_unique<TGSensorInfo>();
        g->Time = t;
        info.AddGSensorInfo(std::move(g));
    }
    ASSERT_EQ(info.GSensorInfoList->Count(), 3);
    EXPECT_EQ(info.GSensorInfoList->Get(0)->Time, 500U);
    EXPECT_EQ(info.GSensorInfoList->Get(1)->Time, 100U);
    EXPECT_EQ(info.GSensorInfoList->Get(2)->Time, 300U);
}

} // namespace
