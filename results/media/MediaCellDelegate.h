// MediaCellDelegate: paints the rows of a media grid: a day header (tick box, "day (n)" and the
// drop-down mark) and the file items in one of three looks: a photo (its thumbnail, "加载中..."
// until it arrives, the "找不到资源" text when there is none), a video or other file (the play
// image or the file type's icon on a bordered panel) and a voice memo (its picture and a play
// button). Every item carries a tick box titled with its shortened name. The geometry of the
// clickable parts is here too, mirrored for right-to-left languages. Main thread only.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include "ThumbnailLoader.h"

class MediaCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Look { Photo, Video, Music };

    static constexpr int kHeaderHeight = 50;
    static constexpr int kTickSize = 16;

    MediaCellDelegate(Look look, ThumbnailLoader* thumbnails, QObject* parent = nullptr);

    Look CellLook() const { return m_look; }
    QSize ItemSize() const;

    // Parts of an item or header rectangle, in the same coordinates, for painting and clicks.
    QRect ImageRect(const QRect& item, bool rightToLeft) const;
    QRect NameRect(const QRect& item, bool rightToLeft) const;  // the tick box and the name
    static QRect HeaderBoxRect(const QRect& header, bool rightToLeft);
    static QRect HeaderTitleRect(const QRect& header, bool rightToLeft, int titleWidth);
    static int HeaderTitleWidth(const QString& title, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // True when the play image stands for the file (the play list of suffixes).
    static bool isPlaySuffix(const std::string& suffix);
    // True for the text list ("*.txt;", "*.text;").
    static bool isTextSuffix(const std::string& suffix);

private:
    void PaintHeader(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintItem(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintPicture(QPainter* p, const QRect& image, const NSFileData& file, bool light) const;
    void PaintIcon(QPainter* p, const QRect& image, const NSFileData& file) const;
    void PaintName(QPainter* p, const QRect& name, const QString& text, bool ticked, bool rightToLeft,
                   bool light) const;

    Look m_look;
    QPointer<ThumbnailLoader> m_thumbnails;
};
