// What the player's files share (graph, rendering, transport and messages): the test seams, texts
// for the log and the drive check. Inside the player only.
#pragma once

#include <QDir>
#include <QString>
#include <cstdarg>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/FilterGraph.h"
#include "recording/DataLoad.h"

namespace kestrova::player {

inline constexpr media::HRESULT kNoInterface = media::MakeResult(0x80004002u);

// The seams of TPlayControl::SetDebugOutput, SetGraphFactory and SetTelemetryReader.
std::function<void(const std::string&)>& debugOutput();
std::function<std::shared_ptr<media::FilterGraph>()>& graphFactory();
GInfoReader& telemetryReader();

// 8-bit log text of a text.
std::string ansi(const QString& text);
std::string ansi(const char8_t* text);
// Puts the arguments in place of the "%s" and "%d" of a fixed text, in order.
std::string fill(const std::string& text, std::initializer_list<std::string> arguments);
// printf-style text (at most 1023 bytes) as a debug line of the log, while the drive is there
// (TPlayControl::RetailOutput).
void retailOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void retailOutputList(const char* format, std::va_list arguments);
// The application is asked to end; start-up runs on and the loop ends as soon as it starts.
void endProgram();
// The program's drive is there.
bool driveReady();
std::string what(const std::exception& e);
// The entry of a folder whose name matches case-insensitively; the wanted name when none does.
QString findEntry(const QString& folder, const QString& name, QDir::Filters kind);
// Runs the registration tool of the program folder, when there is one, and waits for its end.
void runRegistrationTool();
// The media types of a pin as three texts each: the type's name, its fields and the whole caps.
struct TypeTexts {
    std::string major, sub, format;
};
std::vector<TypeTexts> typeTexts(const media::MediaPin& pin);
// Writes the pin's media types with the three texts to the debug log.
void dumpTypes(const media::MediaPin& pin, const char8_t* major, const char8_t* sub,
               const char8_t* format);

}  // namespace kestrova::player
