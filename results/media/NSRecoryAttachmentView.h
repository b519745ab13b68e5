// NSRecoryAttachmentView: the attachments of messages (kind 2), notes (3), WeChat (14) and WhatsApp (16):
// pictures on one tab, every other file on the other; saved into the kind's folder, WeChat voice converted.
// Everything else is the shared media view. Main thread only.
#pragma once

#include "NSRecoryMediaView.h"

class NSRecoryAttachmentView : public NSRecoryMediaView {
    Q_OBJECT
public:
    NSRecoryAttachmentView(qint64 kind, QObject* parent = nullptr);
};
