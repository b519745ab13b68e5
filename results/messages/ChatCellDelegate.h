// ChatCellDelegate: what the WhatsApp and WeChat message cells share as list delegates: a row
// is as tall as its message says (the list's model keeps the heights) and as wide as the list;
// painting draws the row's scene; a click inside the scene's open button opens the message.
// A cell supplies the scene of a row and what opening does. Paints only; main thread.
#pragma once

#include <QStyledItemDelegate>

#include "ChatCellScene.h"
#include "ChatMessageModel.h"

class ChatCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The message of a row of a chat view's message list; null for another model or row.
    template <class Message>
    static const Message* MessageAt(const QModelIndex& index) {
        const auto* model = dynamic_cast<const ChatMessageModel<Message>*>(index.model());
        return model ? model->At(index.row()) : nullptr;
    }

protected:
    // The row's scene in the option's rectangle; false when the row shows nothing. `painting`
    // is true when the scene is about to be drawn (not for a click).
    virtual bool SceneAt(const QModelIndex& index, const QStyleOptionViewItem& option, bool painting,
                         ChatCellScene& scene) const = 0;
    // The row's open button was clicked.
    virtual void OpenAt(const QModelIndex& index, QWidget* widget) = 0;
};
