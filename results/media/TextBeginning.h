// TextBeginning: the beginning of a text file as the text preview shows it, in whatever encoding
// the file is written: by its byte-order mark (UTF-8, UTF-16 or UTF-32, either byte order), else
// as UTF-8 when its bytes are UTF-8, else as Latin-1 (every byte a character), so a text never
// shows as nothing. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace TextBeginning {

struct Text {
    QString text;
    bool cut = false;  // the file goes on past the text
};

// The text of `bytes`, the file's first bytes (up to maxBytes + 1 of them: one more than is shown
// tells that the file goes on): of a longer file, at most maxBytes, cut where no character of the
// encoding is split.
Text Decode(const QByteArray& bytes, qsizetype maxBytes);

}  // namespace TextBeginning
