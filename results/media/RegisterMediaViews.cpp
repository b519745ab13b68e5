/*
 * Maps each media data type to a lambda that makes a fresh view, so nothing is built until the
 * factory runs one.
 */
#include "RegisterMediaViews.h"

#include "NSRecoryAttachmentView.h"
#include "NSRecoryMusicView.h"
#include "NSRecoryPhotoView.h"
#include "NSRecoryVideoView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterMediaViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::Photo, [](qint64) { return std::make_unique<NSRecoryPhotoView>(); });
    factory.Register(RecoryDataType::Video, [](qint64) { return std::make_unique<NSRecoryVideoView>(); });
    factory.Register(RecoryDataType::Music, [](qint64) { return std::make_unique<NSRecoryMusicView>(); });
    // One view class serves all four kinds, so it needs the kind the factory passes in; the
    // single-kind lambdas above ignore that argument.
    for (qint64 kind : {RecoryDataType::SMSAttachment, RecoryDataType::MemoAttachment, RecoryDataType::WXAttachment,
                        RecoryDataType::WhatsAppAttachment})
        factory.Register(kind, [](qint64 k) { return std::make_unique<NSRecoryAttachmentView>(k); });
}
