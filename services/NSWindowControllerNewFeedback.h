// NSWindowControllerNewFeedback: the feedback window of the Chinese edition: one of three kinds,
// a message and up to five pictures, sent as one multipart form to the edition's feedback address,
// signed with the MD5 of the form's fields, the server's time and the feedback key (a setting).
// The server time is fetched first; nothing waits for either request. Every opening resets the
// form; its texts are the window's own (Chinese), only the alerts are looked up. Main thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QPlainTextEdit>
#include <array>
#include <functional>

#include "NSButton.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class NSWindowControllerNewFeedback : public ShellWindowController,
                                      public SharedInstance<NSWindowControllerNewFeedback> {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;
    static constexpr int kMaxPictures = 5;
    static constexpr qsizetype kMaxJpegBytes = 10486783;
    using OpenPanel = std::function<QStringList(QWidget* window)>;

    void Show();
    void InitData();
    void SelectTypeBtEvent(int index);
    void AddPhoto1BtEvent(int tag);
    void DeletePhotoBtEvent(int tag);
    void SubmitBtEvent();

    // JPEG of the picture, its longer side at most 1080, quality 0.9 halved until it is small enough.
    static QByteArray imageTo1080(const QImage& image);
    static int getRandomNumber(int low, int high);
    // The form's bytes for these values (boundary "BOUNDARY").
    static QByteArray FormBody(int typeId, const QString& content, const QString& ts, const QString& token,
                               const QList<QByteArray>& jpegs);
    static QString Token(int typeId, const QString& ts, const QString& key);
    // Tests choose the pictures instead of the file dialog.
    static void SetOpenPanel(OpenPanel panel);

    int nSelectType() const { return m_nSelectType; }
    const QList<QImage>& SelectImageArr() const { return m_selectImageArr; }
    void setSelectImageArr(const QList<QImage>& images);
    NSButton* SelectTypeBt(int index) const { return m_selectTypeBt.at(size_t(index)); }
    NSButton* SelectPhotoBt(int index) const { return m_selectPhotoBt.at(size_t(index)); }
    NSButton* DeletePhotoBt(int index) const { return m_deletePhotoBt.at(size_t(index)); }
    NSButton* SubmitBt() const { return m_submitBt; }
    QPlainTextEdit* ContentTextField() const { return m_contentTextField; }

protected:
    void windowDidLoad() override;

private:
    friend class SharedInstance<NSWindowControllerNewFeedback>;
    NSWindowControllerNewFeedback() : ShellWindowController("NSWindowControllerNewFeedback", {kWidth, kHeight}) {}

    // What the user submitted, taken at the click: the reply of the time request only adds the time.
    struct Submission {
        int typeId = 1;
        QString content;
        QList<QImage> pictures;
    };

    void ShowSlots();
    void Upload(int r, const QString& ts, const Submission& submission);
    void Tell(const QString& text, bool closeAfter = false);

    int m_nSelectType = 1;
    QList<QImage> m_selectImageArr;
    std::array<NSButton*, 3> m_selectTypeBt{};
    std::array<NSButton*, kMaxPictures> m_selectPhotoBt{};
    std::array<NSButton*, kMaxPictures> m_deletePhotoBt{};
    NSButton* m_submitBt = nullptr;
    QPlainTextEdit* m_contentTextField = nullptr;
};
