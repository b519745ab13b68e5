// PhotoPreView: the one picture preview window of the process. Shows a picture (an image, or an
// image file read whole) scaled to fit, and appends its size to the title the caller set
// ("IMG_0001.JPG (1024x768)"); without a picture it shows the text of key "NotResources".
// Main thread only.
#pragma once

#include <QLabel>

#include "BackupFilePath.h"
#include "PreviewWindow.h"
#include "SharedInstance.h"

class PhotoPreView : public PreviewWindow, public SharedInstance<PhotoPreView> {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{640, 480};

    void ShowPhotoPreview(const QImage& image);
    void ShowPhotoFilePreview(const BackupFilePath& file);

    QLabel* PhotoView() { return (window(), m_photo.data()); }
    QLabel* Text() { return (window(), m_text.data()); }

protected:
    void windowDidLoad() override;
    void ContentResized() override;

private:
    friend class SharedInstance<PhotoPreView>;
    PhotoPreView() : PreviewWindow("PhotoPreView", kContentSize) {}
    void ShowScaled();

    QPointer<QLabel> m_photo;
    QPointer<QLabel> m_text;
    QImage m_image;
};
