#include "NSiTunesListSelectCell.h"

#include "NSLanguage.h"

namespace {
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
}  // namespace

NSiTunesListSelectCell::NSiTunesListSelectCell(QWidget* parent) : QWidget(parent), m_selectBt(new QPushButton(this)) {
    m_selectBt->setFocusPolicy(Qt::NoFocus);
    m_selectBt->setCursor(Qt::PointingHandCursor);
    connect(m_selectBt, &QPushButton::clicked, this, [this] { SelectEvent(); });
    setLanguage();
}

void NSiTunesListSelectCell::setLanguage() { m_selectBt->setText(Localized("iTunesSelectBt")); }

void NSiTunesListSelectCell::SelectEvent() {
    if (NSiTunesListSelectCellDelegate* receiver = m_delegate.get()) receiver->SelectDeviceInfo(m_deviceInfo);
}

// The button stays centred in the cell as the column changes width.
void NSiTunesListSelectCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_selectBt->setGeometry((width() - kButtonWidth) / 2, (height() - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
}
