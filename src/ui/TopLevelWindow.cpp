/*
 * Gives each program window its twip placement, version caption, fixed border, centring and
 * unload. The constructor creates the window's own WindowLife and sets three steps on it: hide;
 * aboutToUnload and release from the registry; deleteLater. bindLife moves those steps onto
 * another WindowLife. The unload and the close box both go through that life's close, which
 * decides when each step runs. closes_ counts the closes that held user actions compare against.
 */
#include "ui/TopLevelWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include "shared/Captions.h"
#include "ui/DesignFont.h"
#include "ui/FocusKeeper.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

namespace kestiva::ui {

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) {
    // Each value is divided by 15 and truncated, so 1440 twips give 96 pixels and 100 twips give
    // 6.
    widget->setGeometry(pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
                        pixelsFromTwips(height));
}

TopLevelWindow::TopLevelWindow(const QString &name, QWidget *parent)
    : QWidget(parent), name_(name), life_(new WindowLife(this)) {
    setSteps();
    setWindowFlag(Qt::Window);
    // The design's window font; a window or control that names its own sets it.
    setFont(designWindowFont());
    if (!name.isEmpty()) {
        setObjectName(name);
    }
    // Keys never go to a control the user did not choose.
    FocusKeeper::install();
}

void TopLevelWindow::setVersionCaption(const QString &own) {
    // An empty own gives the bare version caption, with no trailing space.
    setWindowTitle(own.isEmpty() ? shared::VersionCaption()
                                 : shared::VersionCaption() + u' ' + own);
}

void TopLevelWindow::setProductCaption(const QString &own) {
    setWindowTitle(shared::productVersionCaption() + u' ' + own);
}

void TopLevelWindow::setFixedBorder(bool minimiseBox) {
    // These flags replace all the others, so leaving out the maximise hint removes that box. Qt
    // hides a shown window whose flags change, so this belongs before the show.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if (minimiseBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);
    if (layout() != nullptr) {
        // The fixed-size constraint holds the window at its layout's size hint, so the user cannot
        // resize it.
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

void TopLevelWindow::moveTwips(int left, int top) {
    move(pixelsFromTwips(left), pixelsFromTwips(top));
}

void TopLevelWindow::setFixedSizeTwips(int width, int height) {
    setFixedSize(pixelsFromTwips(width), pixelsFromTwips(height));
}

void TopLevelWindow::centreOnScreen() {
    centreOn(nullptr);
}

void TopLevelWindow::centreOn(const QWidget *other) {
    QRect area;
    if (other != nullptr) {
        area = other->frameGeometry();
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // Before the first show the frame may not be known yet, so the size is at least the widget's
    // own. For example, an area centred at (640, 400) and a 300 by 200 window move it to (490,
    // 300).
    const QSize size = frameGeometry().size().expandedTo(this->size());
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TopLevelWindow::bindLife(WindowLife &life) {
    life_ = &life;
    setSteps();
}

void TopLevelWindow::setSteps() {
    life_->setWindow(this);
    life_->setSteps({
        [this] { hide(); },
        [this] {
            aboutToUnload();
            if (!name_.isEmpty()) {
                // An unnamed window has no registry entry to release.
                windows().release(name_, this);
            }
        },
        [this] { deleteLater(); },
    });
}

void TopLevelWindow::unload() {
    if (!life_->isOpen()) {
        return;
    }
    // Counted before the close starts, so its closing signal and steps already see the new count.
    ++closes_;
    life_->close();
}

void TopLevelWindow::setVisible(bool visible) {
    if (visible) {
        // Taken back before the show, so a close that only hid the window no longer stands.
        life_->reopen();
    }
    QWidget::setVisible(visible);
}

void TopLevelWindow::closeEvent(QCloseEvent *event) {
    closeBox(event);
    // An event ignored by an overriding closeBox leaves the count as it was.
    if (event->isAccepted()) {
        ++closes_;
    }
}

void TopLevelWindow::closeBox(QCloseEvent *event) {
    event->accept();
    unload();
}

}  // namespace kestiva::ui
