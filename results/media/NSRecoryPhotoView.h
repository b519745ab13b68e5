// NSRecoryPhotoView: the photos of the backup (kind 0): one grid of thumbnails that open the picture preview;
// saved into the folder "Photo". Everything else is the shared media view. Main thread only.
#pragma once

#include "NSRecoryMediaView.h"

class NSRecoryPhotoView : public NSRecoryMediaView {
    Q_OBJECT
public:
    explicit NSRecoryPhotoView(QObject* parent = nullptr);
};
