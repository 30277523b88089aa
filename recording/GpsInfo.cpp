/*
 * Gives each holder its two empty lists at construction and hands appended samples, with their
 * ownership, on to them, returning the new index.
 */
#include "recording/GpsInfo.h"

TAsfFileInfo::TAsfFileInfo()
    : GpsInfoList(std::make_unique<TGpsInfoList>()),
      GSensorInfoList(std::make_unique<TGSensorInfoList>()) {}

TAsfFileInfo::~TAsfFileInfo() = default;

int TAsfFileInfo::AddGpsInfo(std::unique_ptr<TGpsInfo> info) {
    return GpsInfoList->Add(std::move(info));
}

int TAsfFileInfo::AddGSensorInfo(std::unique_ptr<TGSensorInfo> info) {
    return GSensorInfoList->Add(std::move(info));
}
