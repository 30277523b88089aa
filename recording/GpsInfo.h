#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One GPS sample ("$GPRMC"). Texts are 8-bit (CP932) as the reader formatted them.
struct TGpsInfo {
    std::uint32_t Time = 0;       // presentation time of the sample in ms, as stored
    std::string Latitude = "0";   // signed decimal degrees, north positive
    std::string Longitude = "0";  // signed decimal degrees, east positive
    std::string Speed;            // km/h as text; empty when the sample gives no speed
    float Direction = 0.0F;       // course over ground in degrees
};

// One G-sensor sample ("$GX"), in G.
struct TGSensorInfo {
    std::uint32_t Time = 0;
    float GX = 0.0F;  // vertical
    float GY = 0.0F;  // lateral (steering)
    float GZ = 0.0F;  // longitudinal (acceleration and braking)
};

// A list that owns its items, in insertion order. Slots may be null after Put(i, nullptr).
template <typename T>
class TContainerList {
public:
    TContainerList() = default;
    virtual ~TContainerList() { ClearItems(); }
    TContainerList(const TContainerList&) = delete;
    TContainerList& operator=(const TContainerList&) = delete;

    [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] T* Get(int index) const {
        return items_.at(static_cast<std::size_t>(index)).get();
    }
    T* operator[](int index) const { return Get(index); }
    // Replaces the item at index; the old one is deleted.
    void Put(int index, std::unique_ptr<T> item) {
        items_.at(static_cast<std::size_t>(index)) = std::move(item);
    }
    // Appends and returns the new index.
    int AddItem(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Deletes every item (null slots are skipped), then empties the list.
    void ClearItems() {
        for (auto& item : items_) {
            item.reset();
        }
        items_.clear();
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<std::unique_ptr<T>>& items() { return items_; }

private:
    std::vector<std::unique_ptr<T>> items_;
};

class TGpsInfoList : public TContainerList<TGpsInfo> {
public:
    virtual int Add(std::unique_ptr<TGpsInfo> info) { return AddItem(std::move(info)); }
};

class TGSensorInfoList : public TContainerList<TGSensorInfo> {
public:
    virtual int Add(std::unique_ptr<TGSensorInfo> info) { return AddItem(std::move(info)); }
};

// The telemetry of one recording.
class TAsfFileInfo {
public:
    TAsfFileInfo();
    ~TAsfFileInfo();
    TAsfFileInfo(const TAsfFileInfo&) = delete;
    TAsfFileInfo& operator=(const TAsfFileInfo&) = delete;

    int AddGpsInfo(std::unique_ptr<TGpsInfo> info);
    int AddGSensorInfo(std::unique_ptr<TGSensorInfo> info);

    std::unique_ptr<TGpsInfoList> GpsInfoList;
    std::unique_ptr<TGSensorInfoList> GSensorInfoList;
    QString FileName;
    // FileName in the file system's own bytes when known (a name need not be valid text); empty:
    // FileName's bytes.
    std::string NativeFileName;
    bool Loaded = false;
    std::int32_t GpsIndex = 0;
    // The earliest presentation time (ms, as stored) of the picture and sound: where the player's
    // position 0 lies on the telemetry's time line (the demuxer starts its times there).
    std::int32_t MediaStartMs = 0;
};

class TAsfFileInfoList : public TContainerList<TAsfFileInfo> {
public:
    virtual int Add(std::unique_ptr<TAsfFileInfo> info) { return AddItem(std::move(info)); }
};
