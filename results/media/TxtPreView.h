// TxtPreView: the one text preview window of the process: shows the whole content of a text
// file that decodes as UTF-8, and an empty text for any other file (unreadable, or another
// encoding). Main thread only.
#pragma once

#include <QPlainTextEdit>

#include "BackupFilePath.h"
#include "PreviewWindow.h"
#include "SharedInstance.h"

class TxtPreView : public PreviewWindow, public SharedInstance<TxtPreView> {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{600, 440};

    void ShowTxtPreview(const BackupFilePath& file);
    QPlainTextEdit* ShowText() { return (window(), m_text.data()); }

    // The file's text when it decodes as UTF-8 as a whole; empty otherwise.
    static QString ReadUtf8(const BackupFilePath& file);

protected:
    void windowDidLoad() override;
    void ContentResized() override;

private:
    friend class SharedInstance<TxtPreView>;
    TxtPreView() : PreviewWindow("TxtPreView", kContentSize) {}

    QPointer<QPlainTextEdit> m_text;
};
