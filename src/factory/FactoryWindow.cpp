#include "factory/FactoryWindow.h"

#include <QCloseEvent>
#include <QPushButton>

#include "factory/FactoryActions.h"
#include "factory/FactoryCore.h"
#include "filewindow/FileSelectWindow.h"
#include "platform/Printing.h"
#include "ui/ButtonFace.h"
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
// The room between a button's edge and its caption, in pixels.
constexpr int kButtonPadding = 1;

// A button's look: the back colour of `back`, the text colour of the
// button's design face (a procedure's colour change keeps the design's text
// colour); Face::None is the system's button face.
ui::ButtonFace buttonFace(Face back, Face design) {
    ui::ButtonFace face;
    face.verticalPadding = kButtonPadding;
    face.horizontalPadding = kButtonPadding;
    switch (back) {
        case Face::MeterAction:
            face.back = ui::kDarkBlueFace;
            break;
        case Face::FileOrWindow:
            face.back = ui::kOrangeFace;
            break;
        case Face::Red:
            face.back = QColor(255, 0, 0);
            break;
        case Face::Yellow:
            face.back = QColor(255, 255, 0);
            break;
        case Face::Green:
            face.back = QColor(0, 255, 0);
            break;
        case Face::Orange:
            face.back = QColor(255, 128, 0);
            break;
        case Face::None:
            break;
    }
    const bool whiteText = design == Face::MeterAction || design == Face::FileOrWindow;
    face.text = whiteText ? QColor(Qt::white) : QColor(Qt::black);
    return face;
}

void dressButton(QWidget *control, Face back, Face design) {
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        ui::setButtonFace(button, buttonFace(back, design));
    }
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
        dressButton(control, Face(spec.face), Face(spec.face));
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
    dressButton(control(ctl), face, designFace(ctl));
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
