// NSRecoryNull: the empty and finished page of the results container (tab 17): a card with a
// title picture and three lines of guidance, and the scanned phone's name, model, system version
// and serial number. While a scan runs line 1 reads "OperationText" in red; within one tick of
// its 1.0 s timer after the scan's end it reads "CompleteScanText" in green and the picture
// changes. Owned by the container; main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "NSViewColor.h"
#include "ViewController.h"

class NSRecoryNull : public ViewController {
    Q_OBJECT
public:
    explicit NSRecoryNull(QObject* parent = nullptr);

    // A new scan: the device's values, line 1 red, the running picture, the timer started.
    void SetDeviceInfo(const QString& name, const QString& productType, const QString& sysVersion,
                       const QString& serialNumber);
    // The scan has ended; the next timer tick shows it.
    void ScanEndText() { m_isScanComplete = true; }
    void UpdateLanguage();
    // The name a product type is shown by; unknown types unchanged.
    static QString deviceVersion(const QString& productType);

    bool isScanComplete() const { return m_isScanComplete; }
    bool isTimerRunning() const { return m_ScanCompleteTimer.isActive(); }
    QLabel* OperationText1() const { return m_OperationText1.data(); }
    QLabel* TextProductType() const { return m_TextProductType.data(); }
    QString TitleImageName() const { return m_titleImage; }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateScanCompleteTimer();
    void SetTitleImage(const QString& name);
    void SetLine1();
    void Layout();

    bool m_isScanComplete = false;
    QTimer m_ScanCompleteTimer;
    QString m_titleImage = QStringLiteral("default_title2");
    QPointer<NSViewColor> m_OperationView;
    QPointer<QLabel> m_TitleImage;
    QPointer<QLabel> m_OperationText1, m_OperationText2, m_OperationText3;
    QPointer<QLabel> m_AppleIocn;
    QPointer<QLabel> m_DeviceName, m_DeviceNumber, m_DeviceVersion, m_SerialNumber;
    QPointer<QLabel> m_TextDeviceName, m_TextProductType, m_TextSysVersion, m_TextSerialNumber;
};
