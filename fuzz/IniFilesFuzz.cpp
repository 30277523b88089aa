// Feeds arbitrary bytes to the settings file reader as the program's settings file ("view":
// screen, event thresholds, the stored password's hex) and as the installation file.
#include "FuzzSupport.h"
#include "catalogue/EventThresholds.h"
#include "frame/InstallSettings.h"
#include "frame/Password.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using kestrova::fuzz::check;
using kestrova::platform::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString appPath = [] {
        const QString path = kestrova::fuzz::scratchFolder() + QStringLiteral("/app");
        QDir().mkpath(path + QStringLiteral("/Icon"));
        // A complete installation, so the stored password is unscrambled with a real key.
        kestrova::frame::InstallSettings install;
        install.defaultPassword = "default";
        install.passwordScrambleKey = "K3y-0f-tw3nty-chars!";
        kestrova::frame::SetInstallSettings(install);
        return path;
    }();
    const QString view = appPath + QStringLiteral("/Icon/view");
    const QString installPath = appPath + QStringLiteral("/Icon/install");
    const std::string_view text = kestrova::fuzz::asText(data, size);
    if (!kestrova::fuzz::writeBytes(view, text) || !kestrova::fuzz::writeBytes(installPath, text)) {
        return 0;
    }

    // The installation file: complete and well-formed, or nothing at all.
    kestrova::frame::InstallSettings install;
    if (kestrova::frame::LoadInstallSettings(appPath, install)) {
        check(kestrova::frame::InstallSettingsValid(install),
              "loaded installation values are valid");
    } else {
        check(install.defaultPassword.empty() && install.passwordScrambleKey.empty(),
              "a refused installation file leaves the values empty");
    }

    IniFile settings(view);
    (void)settings.readInteger("SYSTEM", "screen", 4);
    (void)settings.readFloat("SYSTEM", "KASOKU", 0.5);
    (void)kestrova::catalogue::ReadEventThresholds(settings);
    (void)settings.sectionExists("VIEWER_VER");
    std::vector<std::uint8_t> bytes;
    if (settings.readBinary("SYSTEM", "p_m", bytes)) {
        const std::string hex = settings.readString("SYSTEM", "p_m", "");
        check(bytes.size() <= hex.size() / 2, "two hex digits per byte");
    }
    const std::string stored = kestrova::frame::StoredPasswordText(settings);
    check(stored.find('\0') == std::string::npos, "the stored text ends before a zero byte");
    (void)kestrova::frame::ReadStoredPassword(settings);

    // Whatever else the file holds, a value written is the value read, also after a reload.
    if (settings.writeString("SYSTEM", "screen", "2")) {
        check(settings.readInteger("SYSTEM", "screen", 4) == 2, "a written value reads back");
        IniFile again(view);
        check(again.readInteger("SYSTEM", "screen", 4) == 2, "a written value is in the file");
    }
    if (kestrova::frame::WriteStoredPassword(settings, "secret")) {
        const IniFile again(view);
        check(kestrova::frame::ReadStoredPassword(again) == "secret",
              "a written password reads back");
    }
    return 0;
}
