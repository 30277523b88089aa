// What the player's files share: the test seams, texts for the log, the drive check.
#include "player/PlayerCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <initializer_list>

#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "platform/Application.h"
#include "platform/Codepage.h"

using namespace kestrova::media;
using kestrova::frame::AppDriveRoot;
using kestrova::frame::Guarded;
using kestrova::frame::LogDebugLine;

namespace kestrova::player {

std::function<void(const std::string&)>& debugOutput() {
    static std::function<void(const std::string&)> output;
    return output;
}
std::function<std::shared_ptr<FilterGraph>()>& graphFactory() {
    static std::function<std::shared_ptr<FilterGraph>()> factory;
    return factory;
}
GInfoReader& telemetryReader() {
    static GInfoReader reader;
    return reader;
}

std::string ansi(const QString& text) { return platform::toAnsi(text); }
std::string ansi(const char8_t* text) {
    return platform::toAnsi(QString::fromUtf8(reinterpret_cast<const char*>(text)));
}

// Puts the arguments in place of the "%s" and "%d" of a fixed text, in order.
std::string fill(const std::string& text, std::initializer_list<std::string> arguments) {
    std::string out;
    auto argument = arguments.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
            argument != arguments.end()) {
            out += *argument++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The application is asked to end; start-up runs on and the loop ends as soon as it starts.
void retailOutputList(const char* format, std::va_list arguments) {
    if (!driveReady()) return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    Guarded("TPlayControl::RetailOutput", [&] {
        if (debugOutput()) {
            debugOutput()(buffer);
            return;
        }
        // The log ends each line itself.
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        LogDebugLine(line);
    });
}

void retailOutput(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    retailOutputList(format, arguments);
    va_end(arguments);
}

void endProgram() {
    if (platform::Application* application = platform::Application::instance())
        application->Terminate();
}

bool driveReady() { return IsDriveReady(AppDriveRoot); }

std::string what(const std::exception& e) { return e.what(); }

// The entry of a folder whose name matches case-insensitively; the wanted name when none does.
QString findEntry(const QString& folder, const QString& name, QDir::Filters kind) {
    const QDir dir(folder);
    if (dir.exists(name)) return dir.filePath(name);
    for (const QString& entry : dir.entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

// Runs the registration tool of the program folder, when there is one, and waits for its end.
void runRegistrationTool() {
    const QString tool = AppPath + QStringLiteral("/FFDShowRegTool");
    const QFileInfo info(tool);
    if (!info.isFile() || !info.isExecutable()) return;
    QProcess process;
    process.setProgram(tool);
    process.setArguments({});
    process.setWorkingDirectory(AppPath);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) return;
    process.waitForFinished(-1);
}

std::vector<TypeTexts> typeTexts(const MediaPin& pin) {
    std::vector<TypeTexts> texts;
    for (const std::string& caps : pin.MediaTypes()) {
        const auto comma = caps.find(',');
        TypeTexts t;
        t.major = caps.substr(0, comma);
        t.sub = comma == std::string::npos ? std::string() : caps.substr(comma + 1);
        t.format = caps;
        texts.push_back(std::move(t));
    }
    return texts;
}

void dumpTypes(const MediaPin& pin, const char8_t* major, const char8_t* sub,
               const char8_t* format) {
    int number = 1;
    for (const TypeTexts& t : typeTexts(pin)) {
        const std::string n = std::to_string(number++);
        LogDebugLine(fill(ansi(major), {n, t.major, "Dummy"}));
        LogDebugLine(fill(ansi(sub), {n, t.sub, "Dummy"}));
        LogDebugLine(fill(ansi(format), {n, t.format, "Dummy"}));
    }
}

}  // namespace kestrova::player
