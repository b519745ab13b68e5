// ChatTestSupport: what the chat view tests share: a resource lookup over a temporary folder
// (device path -> file written there), pictures of a given size written as files, the check
// of the side a chat row stands on, and how a text of a shown message row or a conversation's
// name in the list beside the chat reads. Test thread only.
#pragma once

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Appearance.h"
#include "ChatCellScene.h"
#include "IResourceLookup.h"
#include "NSRecoryChatView.h"
#include "PaintedContrast.h"

class FolderLookup : public IResourceLookup {
public:
    explicit FolderLookup(QString folder) : m_folder(std::move(folder)) {}

    // Stores `bytes` as the backed-up file of `devicePath`; answers its full path.
    QString Add(const std::string& devicePath, const QByteArray& bytes) {
        const QString path = QDir(m_folder).filePath(QStringLiteral("f%1").arg(m_files.size()));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        m_files[devicePath] = path.toStdString();
        return path;
    }
    BackupFilePath SearchWXResources(std::string_view devicePath) const override { return Find(devicePath); }
    BackupFilePath SearchWhatsAppResources(std::string_view devicePath) const override {
        return Find(devicePath);
    }

private:
    BackupFilePath Find(std::string_view devicePath) const {
        const auto it = m_files.find(std::string(devicePath));
        if (it == m_files.end()) return {};
        return {it->second, m_folder.toStdString()};
    }
    QString m_folder;
    std::map<std::string, std::string> m_files;
};

// A picture of that size in one colour, in the format (PNG unless named).
inline QByteArray PictureBytes(int width, int height, QColor color = Qt::darkCyan, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A row on its side of a cell `width` wide: the sender's picture `edge` from that side, the
// bubble `gap` beyond it with its tail at the top towards the picture, and the name line between
// the picture and the far side, aligned to the picture.
inline void VerifyRowSide(const ChatCellScene& scene, double width, double edge, double gap, bool onLeft,
                          const QByteArray& where) {
    const QRectF head = scene.Part("head")->rect;
    const ChatCellPart* name = scene.Part("name");
    QVERIFY2(onLeft ? head.left() == edge : head.right() == width - edge, where);
    QVERIFY2(qAbs(onLeft ? scene.bubble.left() - (head.right() + gap) : scene.bubble.right() - (head.left() - gap)) < 1,
             where);
    QVERIFY2(scene.tail == (onLeft ? kBubbleLeftTop : kBubbleRightTop), where);
    QVERIFY2(onLeft ? name->rect.left() > head.right() : name->rect.right() < head.left(), where);
    const Qt::Alignment side = name->align & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignAbsolute);
    QVERIFY2(side == ((onLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute), where);
}

// Runs `check` in the light and then the dark appearance (forced while it runs; the first
// failure ends the round).
inline void InEachAppearance(const std::function<void(const QString& appearance)>& check) {
    for (const QString& appearance : {Appearance::kAqua, Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(appearance);
        check(appearance);
        if (QTest::currentTestFailed()) break;
    }
    Appearance::shared().SetForcedName(QString());
}

// Shows a chat view's page at 1000 x 600; answers its message list.
inline QListView& ShownMessageList(NSRecoryChatView& view) {
    view.view()->resize(1000, 600);
    view.view()->show();
    return *view.ChatTableView();
}

// A text part (by role) of the first row of a chat view's message list, as painted: its
// strongest pixel and what it stands on: the row's bubble (its commonest colour) for a text
// inside it, else the list's own background (its bottom-right corner, below the row), measured
// above the bubble. `scene` is the row's scene at the list's width.
struct PaintedText {
    QColor ink, background;
    double Ratio() const { return TextContrast::Ratio(ink, background); }
    QByteArray Describe() const {
        return QStringLiteral("%1 on %2: %3").arg(ink.name(), background.name()).arg(Ratio(), 0, 'f', 2).toUtf8();
    }
};

inline PaintedText FirstRowText(QListView& list, const ChatCellScene& scene, const char* role) {
    list.doItemsLayout();  // a batched list lays its rows out on a later turn of the event loop
    const QImage picture = list.viewport()->grab().toImage();
    QRect text = scene.Part(role)->rect.toAlignedRect();
    QColor background;
    if (scene.bubble.contains(scene.Part(role)->rect.center())) {
        text &= scene.bubble.toAlignedRect();
        std::map<QRgb, int> counts;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) ++counts[picture.pixel(x, y)];
        background = QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    } else {
        background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
        if (!scene.bubble.isEmpty()) text.setBottom(std::min(text.bottom(), int(scene.bubble.top() - scene.grow) - 2));
    }
    return {StrongestPixel(picture, text, background), background};
}

// The texts of the first row in `roles` read at 4.5:1 where they stand, and in red for a deleted
// message; `where` names the case in a failure.
inline void VerifyRowTextsRead(QListView& list, const ChatCellScene& scene,
                               const std::vector<const char*>& roles, bool deleted, const QString& where) {
    for (const char* role : roles) {
        const PaintedText text = FirstRowText(list, scene, role);
        const QByteArray what =
            QStringLiteral("%1, %2: ").arg(where, QLatin1String(role)).toUtf8() + text.Describe();
        QVERIFY2(text.Ratio() >= 4.5, what);
        if (deleted) QVERIFY2(ReadsAsRed(text.ink), what);
    }
}

// The name of conversation `row` in a shown chat view's conversation list (its cell that shows
// one of `names`), as painted: its strongest pixel against the row's own background (the name
// cell's far end, past the name); the ink stays invalid when no cell of the row shows a name.
inline PaintedText ConversationName(NSRecoryChatView& view, int row, const QStringList& names) {
    QTableView* table = view.Table();
    const QAbstractItemModel* model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        if (!names.contains(index.data().toString())) continue;
        const QImage picture = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(index);
        const QColor background = picture.pixelColor(cell.right() - 2, cell.center().y());
        return {StrongestPixel(picture, cell, background), background};
    }
    return {};
}

// Deleted conversations' names in a shown chat view's list beside the chat (row 0 chosen): each
// reads at 4.5:1 and in red.
inline void VerifyDeletedNamesRead(NSRecoryChatView& view, const QStringList& names,
                                   const QString& appearance) {
    view.Table()->selectRow(0);
    for (int row = 0; row < names.size(); ++row) {
        const PaintedText name = ConversationName(view, row, names);
        const QByteArray what =
            QStringLiteral("%1, row %2: ").arg(appearance).arg(row).toUtf8() + name.Describe();
        QVERIFY2(name.ink.isValid(), what);
        QVERIFY2(name.Ratio() >= 4.5, what);
        QVERIFY2(ReadsAsRed(name.ink), what);
    }
}
