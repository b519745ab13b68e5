// TxtPreView: the one text preview window of the process: shows the text of a text file in the
// encoding its byte-order mark names, else as UTF-8, else as Latin-1 (TextBeginning), and an empty
// text for a file that cannot be read. At most kMaxBytes of a file are read (a whole text file of
// a phone is far smaller): of a longer file the beginning is shown, with a line under it that says
// the rest is not shown. Main thread only.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>

#include "BackupFilePath.h"
#include "PreviewWindow.h"
#include "SharedInstance.h"
#include "TextBeginning.h"

class TxtPreView : public PreviewWindow, public SharedInstance<TxtPreView> {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{600, 440};
    static constexpr qint64 kMaxBytes = 64 * 1024;

    // The beginning of a file as shown: its text, and whether the file goes on past it.
    using Text = TextBeginning::Text;

    void ShowTxtPreview(const BackupFilePath& file);
    QPlainTextEdit* ShowText() { return (window(), m_text.data()); }
    // The line that says the rest of the file is not shown (hidden for a whole file).
    QLabel* CutNote() { return (window(), m_cutNote.data()); }

    // The file's first kMaxBytes decoded (TextBeginning), cut back to the last whole character;
    // an empty text when the file cannot be read.
    static Text ReadText(const BackupFilePath& file);

protected:
    void windowDidLoad() override;
    void ContentResized() override;

private:
    friend class SharedInstance<TxtPreView>;
    TxtPreView() : PreviewWindow("TxtPreView", kContentSize) {}

    QPointer<QPlainTextEdit> m_text;
    QPointer<QLabel> m_cutNote;
};
