#include "MediaBackend.h"

#include <QMediaDevices>
#include <cstdlib>

#include "NSLanguage.h"

namespace {
constexpr const char* kVariable = "QT_MEDIA_BACKEND";

// Set when the program loads: Qt Multimedia reads the variable once, when it is first used.
[[maybe_unused]] const bool kChosen = [] { return setenv(kVariable, "ffmpeg", 0) == 0; }();
}  // namespace

namespace MediaBackend {

QString Name() { return qEnvironmentVariable(kVariable); }

QAudioDevice DefaultOutput(QString* whyNot) {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() && whyNot) *whyNot = Localized(QStringLiteral("AudioNoOutput"));
    return output;
}

}  // namespace MediaBackend
