// NSWhatsAppChatRecordChatCell: paints one WhatsApp message as a chat row: the date line on top,
// the sender's picture and name at the partner's side (left) or the owner's (right), and the
// content laid out by the message type in a bubble (pictures, stickers and animations as their
// thumbnails, videos with a play mark, voice, contact card, location, file, call, system line,
// text); deleted messages in red. A click on a picture, video, voice or file opens its preview.
// Paints only from the message; main thread.
#pragma once

#include "ChatCellDelegate.h"
#include "NSWhatsAppChatModel.h"

class NSWhatsAppChatRecordChatCell : public ChatCellDelegate {
    Q_OBJECT
public:
    using ChatCellDelegate::ChatCellDelegate;

    static constexpr int kRowMargin = 60;  // the row's height beyond its content

    // What the open button of a message does.
    enum class OpenAction { NotFound, Picture, Video, Audio, Unsupported };
    static OpenAction Action(const NSWhatsAppChatModel& message);
    // Opens the message's preview, or tells (an alert on `window`) why none opens.
    static void OpenBtEvent(const NSWhatsAppChatModel& message, QWidget* window);

    // The row of a message in a cell `width` wide and `height` high, in the given appearance.
    static ChatCellScene Scene(const NSWhatsAppChatModel& message, double width, double height, bool dark);
    // The row height of a message.
    static int RowHeight(const NSWhatsAppChatModel& message);

protected:
    bool SceneAt(const QModelIndex& index, const QStyleOptionViewItem& option, bool painting,
                 ChatCellScene& scene) const override;
    void OpenAt(const QModelIndex& index, QWidget* widget) override;
};
