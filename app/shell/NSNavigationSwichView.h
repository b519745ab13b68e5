// NSNavigationSwichView: the home window's two-tab switch between recovery from the connected
// phone (the device side) and from a backup already on the computer (the backups side). Each
// half shows an image, a title and a prompt; the selected half its selected image, its title in
// the accent colour, a bar along the bottom edge and a small arrow. A click on the other half
// selects it and calls the owner's handler. Follows the appearance and mirrors itself for
// right-to-left languages. Owned by its parent view; main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <functional>

#include "NSViewColor.h"

class NSNavigationSwichView : public QWidget {
    Q_OBJECT
public:
    // One half: image, title, prompt, selection bar, arrow and the invisible button on top.
    struct Half {
        NSViewColor* view = nullptr;
        QLabel* image = nullptr;
        QLabel* title = nullptr;
        QLabel* subTitle = nullptr;
        NSViewColor* selectView = nullptr;
        QLabel* arrowImage = nullptr;
        QPushButton* button = nullptr;
    };

    explicit NSNavigationSwichView(QWidget* parent = nullptr);

    bool isDeviceOriTunes() const { return m_isDeviceOriTunes; }
    // Restyles both halves; never calls the handler.
    void setIsDeviceOriTunes(bool device);
    // Called with true for the device side, false for the backups side, after a click changed it.
    void setHandler(std::function<void(bool)> handler) { m_handler = std::move(handler); }

    void UpdateLanguage();
    void UpdateUI();
    void DeviceBtEvent();
    void iTunesBtBtEvent();
    // Colours and images for the appearance in use.
    void viewDidChangeEffectiveAppearance();

    const Half& Device() const { return m_device; }
    const Half& iTunes() const { return m_iTunes; }
    NSViewColor* LineView() const { return m_lineView; }
    QLabel* CenterLineImage() const { return m_centerLineImage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Half MakeHalf(const QString& image, void (NSNavigationSwichView::*action)());
    void LayoutHalf(const Half& half, bool rightToLeft);
    bool Dark() const;

    bool m_isDeviceOriTunes = true;
    std::function<void(bool)> m_handler;
    NSViewColor* m_lineView = nullptr;
    Half m_device;
    QLabel* m_centerLineImage = nullptr;
    Half m_iTunes;
};
