// NSRecoryMusicView: the voice memos of the backup (kind 4): one grid of items with a play button that opens
// the audio preview; saved unchanged into the folder "Music". Everything else is the shared media view. Main
// thread only.
#pragma once

#include "NSRecoryMediaView.h"

class NSRecoryMusicView : public NSRecoryMediaView {
    Q_OBJECT
public:
    explicit NSRecoryMusicView(QObject* parent = nullptr);
};
