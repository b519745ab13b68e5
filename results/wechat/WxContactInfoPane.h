// WxContactInfoPane: the detail pane of the WeChat contacts view (RightView): at the top a band
// (NameView) with the contact's avatar and nickname as one centred pair, and centred below it
// seven lines of caption and value (nickname, remark name, id, default id, address, phone,
// signature). Texts from the backup are plain text. The pane keeps its width; left to right the
// captions stand right-aligned before their values, right to left the mirror. Owned by the
// view's results box; main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <array>

#include "NSViewColor.h"

struct NSWxChatAddressBookModel;

class WxContactInfoPane : public NSViewColor {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kNameViewHeight = 80;
    static constexpr int kHeadSize = 50;
    enum Line { NickName, RemarkName, WxId, WxDefaultId, Address, Phone, Signature, LineCount };

    explicit WxContactInfoPane(QWidget* parent);

    // Fills the texts of the contact (all empty first); null hides the name band and the lines.
    void ShowWxAddressInfo(const NSWxChatAddressBookModel* contact);
    void SetHeadImage(const QPixmap& picture);
    // The captions in the current language and the colours of the appearance in use.
    void UpdateTexts();
    // Places the inner parts for the pane's height and the reading direction.
    void RefreshUI(bool rightToLeft);

    NSViewColor* NameView() const { return m_NameView; }
    QWidget* InfoView() const { return m_InfoView; }
    QLabel* HeadImage() const { return m_HeadImage; }
    QLabel* HeadName() const { return m_HeadName; }
    QLabel* Title(Line line) const { return m_titles[size_t(line)]; }
    QLabel* Value(Line line) const { return m_values[size_t(line)]; }

private:
    QPointer<NSViewColor> m_NameView;
    QPointer<QWidget> m_InfoView;
    QPointer<QLabel> m_HeadImage, m_HeadName;
    std::array<QPointer<QLabel>, LineCount> m_titles, m_values;
};
