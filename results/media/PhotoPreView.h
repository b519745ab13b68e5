// PhotoPreView: the one picture preview window of the process. Shows the picture of an image
// file scaled to fit, and appends its size to the title the caller set
// ("IMG_0001.JPG (1024x768)"); without a picture (none, or one its media helper could not decode)
// it shows the text of key "NotResources". An image file is decoded off the main thread
// (LatestPicture) by a media helper at no more than the window's room: the window stays empty
// until its picture arrives, and a picture asked for later replaces one still on its way. Main
// thread only.
#pragma once

#include <QLabel>

#include "BackupFilePath.h"
#include "LatestPicture.h"
#include "PreviewWindow.h"
#include "SharedInstance.h"

class PhotoPreView : public PreviewWindow, public SharedInstance<PhotoPreView> {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{640, 480};

    // A file that cannot be opened (missing, refused) shows "NotResources" at once.
    void ShowPhotoFilePreview(const BackupFilePath& file);
    // True while a file's picture is on its way.
    bool isDecoding() const { return m_decoding.Pending(); }

    QLabel* PhotoView() { return (window(), m_photo.data()); }
    QLabel* Text() { return (window(), m_text.data()); }

protected:
    void windowDidLoad() override;
    void ContentResized() override;

private:
    friend class SharedInstance<PhotoPreView>;
    PhotoPreView() : PreviewWindow("PhotoPreView", kContentSize) {}
    // The picture (null: none) of a picture that shows at `shown`.
    void ShowPicture(const QImage& image, QSize shown);
    void ShowScaled();

    QPointer<QLabel> m_photo;
    QPointer<QLabel> m_text;
    QImage m_image;
    LatestPicture m_decoding;  // the file's picture on its way
};
