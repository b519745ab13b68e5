// NSRecoryVideoView: the videos of the backup (kind 1): one grid of play images that open the video preview;
// saved into the folder "Video". Everything else is the shared media view. Main thread only.
#pragma once

#include "NSRecoryMediaView.h"

class NSRecoryVideoView : public NSRecoryMediaView {
    Q_OBJECT
public:
    explicit NSRecoryVideoView(QObject* parent = nullptr);
};
