// Feeds arbitrary bytes to the relaunch counter as the stored per-user value.
#include "FuzzSupport.h"
#include "frame/DriveCheck.h"
#include "platform/Exception.h"
#include "platform/UserStore.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using kestrova::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initialiser runs for the first input alone, so the store folder is set once and later
    // inputs overwrite the same value in it.
    static const QString store = [] {
        const QString folder = kestrova::fuzz::scratchFolder() + QStringLiteral("/config");
        kestrova::platform::setUserStoreFolder(folder);
        return folder;
    }();
    const std::string_view text = kestrova::fuzz::asText(data, size);
    // With no stored value there would be nothing to compare, so a refused write ends this input.
    if (!kestrova::platform::writeUserValue("restart_cnt", text)) {
        return 0;
    }
    const std::optional<std::string> stored = kestrova::platform::readUserValue("restart_cnt");
    check(stored && *stored == text, "the store gives back what it holds");
    try {
        (void)GetRestartCount();
    } catch (const kestrova::platform::EConvertError&) {
        // A stored text that is no integer.
    }
    // The count runs from 0 to 4: a 13-byte input writes 3. It replaces the arbitrary text, so the
    // check does not depend on that text.
    const auto n = static_cast<std::int32_t>(size % 5);
    check(SetRestartCount(n) == n && GetRestartCount() == n, "a stored counter reads back");
    (void)store;
    return 0;
}
