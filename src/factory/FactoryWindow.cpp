#include "factory/FactoryWindow.h"

#include <QCloseEvent>

#include "factory/FactoryActions.h"
#include "factory/FactoryCore.h"
#include "filewindow/FileSelectWindow.h"
#include "platform/Printing.h"
#include "ui/ControlAccess.h"
#include "ui/DesignFont.h"
#include "ui/MainWindowControl.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::factory {

using ui::setBackground;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QColor kWindowBackground(250, 250, 250);

// The design's window font (the controls' are in the table).
constexpr double kWindowPoints = 9.75;
const QString kWindowFamily = QStringLiteral("MS Sans Serif");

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
    : ui::ControlTableWindow(WindowNames::FactoryConfigure), core_(new FactoryCore(*this, this)) {
    bindLife(core_->life());
    setProductCaption(QStringLiteral("Configure"));
    setFixedBorder();
    setFixedSizeTwips(kWindowWidthTwips, kWindowHeightTwips);
    setBackground(this, kWindowBackground);
    setFont(ui::designFont(kWindowFamily, kWindowPoints));
    buildControls(controlTable(), [](int ctl) { return listItems(ctl); });
    ui::fitTexts(this);
    // "Print Form": the window's image as drawn now, on the default printer.
    core_->setClickHandler(Ctl::Check_print, [this] { platform::printWindowImage(*this); });
    if (FactoryActions *actions = FactoryActions::of(*core_)) {
        actions->setFileChooser(&filewindow::SelectFilename);
    }
    core_->created();
}

FactoryWindow::~FactoryWindow() = default;

void FactoryWindow::dressControl(QWidget *control, const ui::ControlSpec &spec) {
    if (spec.kind == ControlKind::Button || spec.kind == ControlKind::Command) {
        control->setStyleSheet(faceStyle(Face(spec.face), Face(spec.face)));
    }
}

void FactoryWindow::controlClicked(int ctl) {
    core_->clicked(ctl);
}

void FactoryWindow::listChosen(int ctl, int index) {
    core_->chosen(ctl, index);
}

// ---- FactoryView ----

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
    control(ctl)->setStyleSheet(faceStyle(face, designFace(ctl)));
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

// ---- Events ----

void FactoryWindow::firstShown() {
    centreOnScreen();
}

void FactoryWindow::load() {
    core_->load();
}

void FactoryWindow::closeBox(QCloseEvent *event) {
    // The window leaves at once (a route meanwhile makes a fresh one); it is
    // deleted once the work that runs in it, the close's own login included,
    // has ended.
    event->accept();
    core_->closeBox();
}

}  // namespace kestiva::factory
