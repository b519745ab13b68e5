// NSWXChatRecordContentCell: paints one WeChat message as a chat row: the sender's picture and
// a name line (time and nick) at the top, the message below in a white bubble, on the right for
// the account's own messages and on the left for received ones, laid out by message kind
// (picture, video, voice, call, link and contact cards, red packet, location, file, text).
// Deleted messages in red. Remote pictures (head images, link and card pictures) come through
// the shared RemoteImageLoader: asked once per address, never per paint, painted when they are
// there. A click on a picture, voice or video opens its preview. Main thread.
#pragma once

#include "ChatCellDelegate.h"
#include "NSWxChatModel.h"

class NSWXChatRecordContentCell : public ChatCellDelegate {
    Q_OBJECT
public:
    using ChatCellDelegate::ChatCellDelegate;

    // The row of a message in a cell `width` wide, on the message list of the light or the dark
    // appearance. Remote pictures are taken from the loader's cache; the addresses the row would
    // show are added to `wanted` when given.
    static ChatCellScene Scene(const NSWxChatModel& message, double width, QStringList* wanted = nullptr,
                               bool dark = false);
    static int RowHeight(const NSWxChatModel& message);
    // Opens the message's preview (pictures, voice, videos); false for other kinds.
    static bool SelectEvent(const NSWxChatModel& message);

protected:
    bool SceneAt(const QModelIndex& index, const QStyleOptionViewItem& option, bool painting,
                 ChatCellScene& scene) const override;
    void OpenAt(const QModelIndex& index, QWidget* widget) override;
};
