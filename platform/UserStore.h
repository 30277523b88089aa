#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// Per-user values in place of the registry key of the original: one small file per value in
// the user's configuration folder ($XDG_CONFIG_HOME/Kestrova, else ~/.config/Kestrova).

// The folder in use; tests may point it elsewhere (an empty text returns to the default).
QString userStoreFolder();
void setUserStoreFolder(const QString& folder);

// The stored text of a value: empty when the value is missing; nothing when the store cannot
// be opened (its folder cannot be created).
std::optional<std::string> readUserValue(std::string_view name);
// Stores the text (atomically, creating the folder); false when it could not be written.
bool writeUserValue(std::string_view name, std::string_view value);

}  // namespace kestrova::platform
