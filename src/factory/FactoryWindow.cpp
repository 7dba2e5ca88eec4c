#include "factory/FactoryWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "factory/FactoryActions.h"
#include "factory/FactoryCore.h"
#include "filewindow/FileSelectWindow.h"
#include "platform/Clock.h"
#include "platform/Printing.h"
#include "ui/ControlAccess.h"
#include "ui/DesignFont.h"
#include "ui/MainWindowControl.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::factory {

using ui::pixelsFromTwips;
using ui::setBackground;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QColor kWindowBackground(250, 250, 250);
const QColor kInfoBackground(236, 245, 245);

// A place in the window, made relative to the frame that holds the control.
QRect pixels(const TwipsRect &place, const TwipsRect &origin) {
    return {pixelsFromTwips(place.left - origin.left), pixelsFromTwips(place.top - origin.top),
            pixelsFromTwips(place.width), pixelsFromTwips(place.height)};
}

// The design's fonts: the window's, the frames' titles, the boxes and lists,
// and the buttons (at the window's size).
constexpr double kWindowPoints = 9.75;
constexpr double kTitlePoints = 9.75;
constexpr double kControlPoints = 8.25;
constexpr int kTitleHeightTwips = 255;
const QString kWindowFamily = QStringLiteral("MS Sans Serif");
const QString kControlFamily = QStringLiteral("Segoe UI");
const QString kButtonFamily = QStringLiteral("Segoe UI Semibold");

// A button's look: the back colour of `back`, the text colour of the
// button's design face (a procedure's colour change keeps the design's text
// colour); Face::None is the system's button face.
QString faceStyle(Face back, Face design) {
    const auto rgb = [](Face face) -> QString {
        switch (face) {
            case Face::MeterAction:
                return QStringLiteral("0, 50, 160");
            case Face::FileOrWindow:
                return QStringLiteral("255, 164, 0");
            case Face::Red:
                return QStringLiteral("255, 0, 0");
            case Face::Yellow:
                return QStringLiteral("255, 255, 0");
            case Face::Green:
                return QStringLiteral("0, 255, 0");
            case Face::Orange:
                return QStringLiteral("255, 128, 0");
            case Face::None:
                break;
        }
        return QString();
    };
    if (back == Face::None) {
        return QString();
    }
    const bool whiteText = design == Face::MeterAction || design == Face::FileOrWindow;
    return QStringLiteral("QPushButton { background-color: rgb(%1); color: %2; padding: 1px; }")
        .arg(rgb(back), whiteText ? QStringLiteral("white") : QStringLiteral("black"));
}

const QString &otherWindowName(OtherWindow window) {
    switch (window) {
        case OtherWindow::SerialCom:
            return WindowNames::SerialCom;
        case OtherWindow::CalCurve1:
            return WindowNames::CalCurve1;
        case OtherWindow::ErrorList:
            return WindowNames::ErrorList;
        case OtherWindow::ParamTable:
            break;
    }
    return WindowNames::ParamTable;
}

}  // namespace

FactoryWindow::FactoryWindow()
    : ui::TopLevelWindow(WindowNames::FactoryConfigure),
      core_(new FactoryCore(*this, this)),
      boxClicks_(new ui::ClickOnRelease(
          [this](QWidget *box) { core_->clicked(box->property(ui::kControlIdProperty).toInt()); },
          this)) {
    setProductCaption(QStringLiteral("Configure"));
    setFixedBorder();
    setFixedSizeTwips(kWindowWidthTwips, kWindowHeightTwips);
    setBackground(this, kWindowBackground);
    setFont(ui::designFont(kWindowFamily, kWindowPoints));
    build();
    ui::fitTexts(this);
    // "Print Form": the window's image as drawn now, on the default printer.
    core_->setClickHandler(Ctl::Check_print, [this] { platform::printWindowImage(*this); });
    if (FactoryActions *actions = FactoryActions::of(*core_)) {
        actions->setFileChooser(&filewindow::SelectFilename);
    }
    core_->created();
}

FactoryWindow::~FactoryWindow() = default;

void FactoryWindow::build() {
    for (const ControlSpec &spec : controlSpecs()) {
        QWidget *parent = spec.frame >= 0 ? control(spec.frame) : this;
        const TwipsRect origin = spec.frame >= 0 ? controlSpec(spec.frame).place : TwipsRect{};
        QWidget *w = makeControl(spec, parent);
        w->setObjectName(spec.name);
        w->setGeometry(pixels(spec.place, origin));
        w->setProperty(ui::kControlIdProperty, spec.ctl);
        if (spec.hidden) {
            w->setVisible(false);
        }
        controls_[static_cast<size_t>(spec.ctl)] = w;
    }
}

QWidget *FactoryWindow::makeControl(const ControlSpec &spec, QWidget *parent) {
    const int ctl = spec.ctl;
    switch (spec.kind) {
        case ControlKind::Frame: {
            auto *frame = new QFrame(parent);
            frame->setFrameShape(QFrame::NoFrame);
            auto *title = new QLabel(spec.text, frame);
            title->setFont(ui::designFont(kControlFamily, kTitlePoints, true));
            // Across the frame, the height of a title line.
            title->setGeometry(pixelsFromTwips(60), 0, pixelsFromTwips(spec.place.width - 120),
                               pixelsFromTwips(kTitleHeightTwips));
            return frame;
        }
        case ControlKind::Box:
        case ControlKind::InfoBox: {
            auto *box = new QLineEdit(spec.text, parent);
            box->setFont(ui::designFont(kControlFamily, kControlPoints));
            if (spec.kind == ControlKind::InfoBox) {
                box->setReadOnly(true);
                box->setFocusPolicy(Qt::NoFocus);
                setBackground(box, kInfoBackground);
            } else {
                // A setting box is set by a click; what is typed is never sent.
                boxClicks_->watch(box);
            }
            box->setCursorPosition(0);
            return box;
        }
        case ControlKind::List: {
            auto *list = new QComboBox(parent);
            list->setFont(ui::designFont(kControlFamily, kControlPoints));
            list->addItems(listItems(ctl));
            list->setPlaceholderText(spec.text);
            list->setCurrentIndex(-1);
            // Only the user's choice runs the list's handler; a selection
            // made by the program only shows the meter's value.
            ui::connectUserAction(list, &QComboBox::activated, this,
                                  [this, ctl](int index) { core_->chosen(ctl, index); });
            return list;
        }
        case ControlKind::Label: {
            return new QLabel(spec.text, parent);
        }
        case ControlKind::Button: {
            auto *button = new ui::PushCheckButton(spec.text, parent);
            button->setFont(ui::designFont(kButtonFamily, kWindowPoints, true));
            button->setStyleSheet(faceStyle(spec.face, spec.face));
            connect(button, &ui::PushCheckButton::activated, this,
                    [this, ctl] { core_->clicked(ctl); });
            return button;
        }
        case ControlKind::Command: {
            auto *button = new QPushButton(spec.text, parent);
            button->setStyleSheet(faceStyle(spec.face, spec.face));
            ui::connectUserAction(button, &QPushButton::clicked, this,
                                  [this, ctl] { core_->clicked(ctl); });
            return button;
        }
        case ControlKind::WaitMessage: {
            auto *message = new QLabel(spec.text, parent);
            message->setAlignment(Qt::AlignCenter);
            message->setWordWrap(true);
            message->setFont(ui::designFont(kControlFamily, kWaitMessagePoints));
            return message;
        }
    }
    return new QWidget(parent);
}

QLineEdit *FactoryWindow::box(int ctl) const {
    return qobject_cast<QLineEdit *>(control(ctl));
}

QComboBox *FactoryWindow::list(int ctl) const {
    return qobject_cast<QComboBox *>(control(ctl));
}

QAbstractButton *FactoryWindow::button(int ctl) const {
    return qobject_cast<QAbstractButton *>(control(ctl));
}

// ---- FactoryView ----

void FactoryWindow::setControlText(int ctl, const QString &text) {
    ui::setControlText(control(ctl), text);
}

QString FactoryWindow::controlText(int ctl) const {
    return ui::controlText(control(ctl));
}

void FactoryWindow::showControl(int ctl, bool shown) {
    control(ctl)->setVisible(shown);
}

bool FactoryWindow::controlShown(int ctl) const {
    QWidget *w = control(ctl);
    return w->isVisibleTo(w->parentWidget());
}

void FactoryWindow::enableControl(int ctl, bool enabled) {
    control(ctl)->setEnabled(enabled);
}

bool FactoryWindow::controlEnabled(int ctl) const {
    return control(ctl)->isEnabled();
}

void FactoryWindow::setFontSize(int ctl, double points) {
    QWidget *w = control(ctl);
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

double FactoryWindow::fontSize(int ctl) const {
    return control(ctl)->font().pointSizeF();
}

void FactoryWindow::setButtonFace(int ctl, Face face) {
    control(ctl)->setStyleSheet(faceStyle(face, controlSpec(ctl).face));
}

int FactoryWindow::listIndex(int ctl) const {
    return list(ctl)->currentIndex();
}

int FactoryWindow::listCount(int ctl) const {
    return list(ctl)->count();
}

void FactoryWindow::setListIndex(int ctl, int index) {
    list(ctl)->setCurrentIndex(index);  // raises no `activated`
}

bool FactoryWindow::windowPlugged(OtherWindow window) const {
    return windows().isRegistered(otherWindowName(window));
}

void FactoryWindow::showWindow(OtherWindow window) {
    windows().show(otherWindowName(window));
}

void FactoryWindow::setMainTimerEnabled(bool on) {
    if (ui::MainWindowControl *main = ui::mainWindowControl()) {
        main->mainTimer().setEnabled(on);
    }
}

bool FactoryWindow::mainTimerEnabled() const {
    ui::MainWindowControl *main = ui::mainWindowControl();
    return main != nullptr && main->mainTimer().isEnabled();
}

void FactoryWindow::setConfigureCaption(const QString &caption) {
    if (ui::MainWindowControl *main = ui::mainWindowControl()) {
        main->setConfigureCaption(caption);
    }
}

void FactoryWindow::unloadNow() {
    // From the event loop: deleted there, whatever called this.
    hide();
    platform::ClockTimer::singleShot(0, this, [this] { unload(); });
}

// ---- Events ----

void FactoryWindow::showEvent(QShowEvent *event) {
    ui::TopLevelWindow::showEvent(event);
    if (!loadQueued_) {
        loadQueued_ = true;
        centreOnScreen();
        // After the registry holds the window (its factory has returned).
        platform::ClockTimer::singleShot(0, this, [this] {
            if (!unloading()) {
                core_->load();
            }
        });
    }
}

void FactoryWindow::closeBox(QCloseEvent *event) {
    event->accept();
    if (core_->closing()) {
        return;
    }
    // The window leaves at once (a route meanwhile makes a fresh one); it is
    // deleted once the work that runs in it has ended.
    hide();
    windows().release(windowName(), this);
    core_->closeBox();
}

}  // namespace kestiva::factory
