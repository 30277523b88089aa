// How the map page's browser is shut in: its profile kept in one folder, the requests the page may
// make, and what the page's scripts may do.
#pragma once

#include <QString>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;

namespace kestrova::platform {

struct PageReach;

// The browser's profile with everything it keeps (storage, preferences, cache, downloads) inside
// storageFolder (off the record when empty); requests outside reach are refused.
[[nodiscard]] std::unique_ptr<QWebEngineProfile> CreateBrowserProfile(const QString& storageFolder,
                                                                      const PageReach& reach);

// The page's own settings: its scripts read no local file, open no window and reach no peer.
void ShutInPage(QWebEnginePage& page);

}  // namespace kestrova::platform
