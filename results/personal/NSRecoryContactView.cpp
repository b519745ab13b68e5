#include "NSRecoryContactView.h"

#include "Appearance.h"
#include "ContactExport.h"
#include "ContactPicture.h"
#include "CsvFile.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "PlainTextLabel.h"
#include "RecoryDataType.h"

namespace {
// The pane (top-down inside it): the picture centred at the top, the name under it, then the
// phone and e-mail lines, each a caption and a value.
constexpr int kPaneWidth = 380;
constexpr int kPaneHeight = 220;
// Leaves 12 pixels under the picture, which ends at 106.
constexpr int kNameY = 118;
constexpr int kPhoneY = 158;
// The phone line ends at 158 + 22 = 180, so 6 pixels separate the lines; this one ends at 208,
// inside the pane's 220.
constexpr int kEmailY = 186;
constexpr int kLineHeight = 22;
constexpr int kCaptionWidth = 110;
// Caption and value take 110 + 260 = 370 of the pane's 380, which leaves a gap of 10 between them.
constexpr int kValueWidth = 260;
constexpr int kNamePixels = 17;
constexpr int kTextPixels = 13;
}  // namespace

NSRecoryContactView::NSRecoryContactView(QObject* parent) : NSRecoryTableView(RecoryDataType::Contact, {}, parent) {
    m_contacts = new ContactModel(this);
    SetModel(m_contacts);
}

void NSRecoryContactView::viewDidLoad() {
    // The base goes first, as the pane is then created as a child of RecoryView().
    NSRecoryTableView::viewDidLoad();
    m_InfoView = new QWidget(RecoryView());
    m_InfoView->resize(kPaneWidth, kPaneHeight);
    m_ContactImage = new QLabel(m_InfoView);
    m_ContactImage->setAlignment(Qt::AlignCenter);
    m_ContactImage->setGeometry(0, 0, kPaneWidth, ContactPicture::kHeight);
    m_ContactName = PlainTextLabel(m_InfoView, kNamePixels, true);
    m_ContactName->setAlignment(Qt::AlignCenter);
    m_ContactName->setGeometry(0, kNameY, kPaneWidth, kLineHeight + 4);
    m_ShowInfoPhoneTitle = PlainTextLabel(m_InfoView, kTextPixels);
    m_ContactPhone = PlainTextLabel(m_InfoView, kTextPixels);
    m_ShowInfoEmailTitle = PlainTextLabel(m_InfoView, kTextPixels);
    m_ContactEmail = PlainTextLabel(m_InfoView, kTextPixels);
    for (QLabel* l : {m_ShowInfoPhoneTitle.data(), m_ContactPhone.data(), m_ShowInfoEmailTitle.data(),
                      m_ContactEmail.data()}) {
        l->resize(l == m_ShowInfoPhoneTitle || l == m_ShowInfoEmailTitle ? kCaptionWidth : kValueWidth, kLineHeight);
    }
    for (QLabel* l : {m_ContactPhone.data(), m_ContactEmail.data()})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until ShowContactInfo gets a contact.
    m_InfoView->hide();
}

void NSRecoryContactView::AddRecoryFile(const RecoryResults& results) {
    m_contacts->SetRecords(SharedRecords<NSContactData>(RecoryResultsAs<Delivered<NSContactData>>(results)));
    RecordsStored();
}

std::unique_ptr<RecoryExport> NSRecoryContactView::MakeExport(const std::vector<int>& rows) const {
    return std::make_unique<ContactExport>(m_contacts->RecordsAt(rows));
}

void NSRecoryContactView::ShowDetail(int row) {
    // A negative row means no contact and hides the pane. The raw pointer is used only during this
    // call; ShowContactInfo does not store it.
    ShowContactInfo(row < 0 ? nullptr : m_contacts->RecordAt(row).get());
}

void NSRecoryContactView::ShowContactInfo(const NSContactData* contact) {
    if (!m_InfoView) return;
    // Comes before everything else, also when there is no contact or no picture, so that a picture
    // still on its way for the previous contact does not land on this one.
    m_loading.Withdraw();
    if (!contact) {
        m_InfoView->hide();
        return;
    }
    m_ContactName->setText(PlainText::ShownUtf8(contact->Name));
    m_ContactPhone->setText(PlainText::ShownUtf8(contact->Phone));
    m_ContactEmail->setText(PlainText::ShownUtf8(contact->Email));
    // An empty e-mail hides its caption too; the phone caption always stays.
    m_ShowInfoEmailTitle->setVisible(!m_ContactEmail->text().isEmpty());
    // The stand-in until the picture, decoded off this thread, arrives for this same contact.
    m_picture = {};
    if (!contact->ImagePath.empty()) {
        // The path is converted here and captured by value, so the decoding work needs neither the
        // record nor a widget. Only the second callback touches the view.
        m_loading.Request(
            this, [path = CsvFile::Text(contact->ImagePath)] { return ContactPicture::Load(path); },
            [this](const QImage& picture) {
                m_picture = picture;
                ShowPicture();
            });
    }
    ShowPicture();
    m_InfoView->show();
}

void NSRecoryContactView::ShowPicture() {
    if (!m_picture.isNull()) {
        m_ContactImage->setPixmap(QPixmap::fromImage(m_picture));
        return;
    }
    QPixmap logo;
    if (Appearance::IsDark(m_ContactImage)) logo = NSImageNamed(QStringLiteral("contact_logo_black"));
    // Serves the light appearance and is also the fallback when the dark image cannot be loaded.
    if (logo.isNull()) logo = NSImageNamed(QStringLiteral("contact_logo"));
    m_ContactImage->setPixmap(logo);
}

void NSRecoryContactView::UpdateTexts() {
    m_ShowInfoPhoneTitle->setText(Localized("PhoneCell") + u':');
    m_ShowInfoEmailTitle->setText(Localized("EmailCell") + u':');
    const QColor text = Appearance::IsLight(m_InfoView) ? Qt::black : Qt::white;
    for (QLabel* l : m_InfoView->findChildren<QLabel*>()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, text);
        l->setPalette(p);
    }
    if (!m_InfoView->isHidden()) ShowPicture();
}

void NSRecoryContactView::RefreshUI() {
    if (!m_InfoView) return;
    const QRect box = ResultsBox();
    const bool rtl = RightToLeft();
    const int tableX = rtl ? box.width() - kTableWidth : 0;
    Table()->setGeometry(tableX, 0, kTableWidth, box.height());
    // The pane keeps its size, centred in the space beside the table.
    const int spaceX = rtl ? 0 : kTableWidth;
    const int space = box.width() - kTableWidth;
    // For a box of 1000 by 600 the space is 790, so the pane lands at x = 210 + (790 - 380) / 2 =
    // 415 and y = 190. Right to left, the table moves to 790 and the pane to x = 205.
    m_InfoView->move(spaceX + (space - kPaneWidth) / 2, (box.height() - kPaneHeight) / 2);
    // Captions and values swap sides (and alignment) for right-to-left languages.
    const int captionX = rtl ? kPaneWidth - kCaptionWidth : 0;
    // Left to right, captions cover 0 to 110 and values 120 to 380; right to left, values cover 0
    // to 260 and captions 270 to 380.
    const int valueX = rtl ? 0 : kPaneWidth - kValueWidth;
    const Qt::Alignment captionAlign = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    const Qt::Alignment valueAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    m_ShowInfoPhoneTitle->move(captionX, kPhoneY);
    m_ShowInfoEmailTitle->move(captionX, kEmailY);
    m_ContactPhone->move(valueX, kPhoneY);
    m_ContactEmail->move(valueX, kEmailY);
    for (QLabel* l : {m_ShowInfoPhoneTitle.data(), m_ShowInfoEmailTitle.data()}) l->setAlignment(captionAlign);
    for (QLabel* l : {m_ContactPhone.data(), m_ContactEmail.data()}) l->setAlignment(valueAlign);
}
