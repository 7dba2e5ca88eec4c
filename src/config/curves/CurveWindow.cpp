/*
 * Builds one calibration curve window from its curve number, places its widgets in twips and acts
 * as the CurveView of the CurveCore it owns, so the core reaches cells and boxes only through the
 * overrides below. Curve 1 gets the two curve buttons, hidden until its load shows them, and a
 * framed K factor box. Curves 2 and 3 put their label and reference temperature box in Frame1 and
 * differ only in a few sizes. Grid clicks, print clicks, curve button clicks and releases over the
 * read-only boxes all go straight to the core's handlers.
 */
#include "config/curves/CurveWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "platform/Printing.h"
#include "ui/ButtonFace.h"
#include "ui/CellGrid.h"
#include "ui/ControlAccess.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

namespace kestiva::config {

using ui::setTwipsGeometry;

namespace {

const QColor &kOrange = ui::kOrangeFace;
const QColor &kDarkBlue = ui::kDarkBlueFace;
const QColor kBackground(250, 250, 250);

ui::PushCheckButton *button(const QString &caption, const QString &name, const QColor &face,
                            QWidget *parent) {
    auto *b = new ui::PushCheckButton(caption, parent);
    b->setObjectName(name);
    b->setFont(ui::designFont(QStringLiteral("Segoe UI"), 9.75));
    ui::setButtonFace(b, {face});
    return b;
}

QLabel *label(const QString &caption, QWidget *parent) {
    auto *l = new QLabel(caption, parent);
    l->setFont(ui::designFont(QStringLiteral("Segoe UI"), 8.25));
    return l;
}

// Read-only and never focused, so a value changes only when a core handler writes it; a click on
// the box reaches the core through boxClicks_ instead of editing.
QLineEdit *valueBox(const QString &name, const QString &text, QWidget *parent) {
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QFrame *borderlessFrame(const QString &name, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

}  // namespace

QString CurveWindow::nameOf(int curve) {
    // Goes through curveDesign, so a number outside 1 to 3 names curve 1's window, the same
    // fallback the core uses.
    switch (curveDesign(curve).curve) {
        case 2:
            return ui::WindowNames::CalCurve2;
        case 3:
            return ui::WindowNames::CalCurve3;
        default:
            return ui::WindowNames::CalCurve1;
    }
}

// core_ is made in the initializer list before any widget exists, so the core's constructor must
// not touch the view; the widgets it reaches through CurveView are created in the body below.
CurveWindow::CurveWindow(int curve)
    : ui::LoadedWindow(nameOf(curve)),
      core_(new CurveCore(curve, *this, this)),
      boxClicks_(new ui::ClickOnRelease(
          [this](QWidget *box) {
              // Only watched boxes reach here; Text_kfact is null on curves 2 and 3 and is watched
              // only on curve 1.
              if (box == Text_temp) {
                  core_->refTempClicked();
              } else if (box == Text_kfact) {
                  core_->kFactorClicked();
              }
          },
          this)) {
    // Ties this window's hiding and deletion to the core's close rule.
    bindLife(core_->life());
    const int n = core_->curve();
    setVersionCaption(CurveCore::caption(n));
    setFixedBorder();
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    setAutoFillBackground(true);

    // 21 rows: row 0 holds the headings that setColumn writes, rows 1 to 20 the points; two
    // columns.
    MSFlexGrid1 = new ui::CellGrid(CurveCore::kPoints + 1, 2, 1, 0, this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    const QString boxName = QStringLiteral("Text_temp%1_C").arg(n);
    if (n == 1) {
        setFixedSizeTwips(6765, 6330);
        MSFlexGrid1->setGeometryTwips(120, 120, 5175, 5175);
        Check_Curve2 =
            button(QStringLiteral("Curve #2"), QStringLiteral("Check_Curve2"), kOrange, this);
        setTwipsGeometry(Check_Curve2, 5400, 120, 1215, 615);
        Check_Curve2->setVisible(false);
        Check_Curve3 =
            button(QStringLiteral("Curve #3"), QStringLiteral("Check_Curve3"), kOrange, this);
        setTwipsGeometry(Check_Curve3, 5400, 960, 1215, 615);
        Check_Curve3->setVisible(false);
        Label1 = label(QStringLiteral("Ref1 Temp C"), this);
        setTwipsGeometry(Label1, 120, 5520, 1335, 375);
        Text_temp = valueBox(boxName, QStringLiteral("0"), this);
        setTwipsGeometry(Text_temp, 120, 5760, 1095, 375);
        Frame_kfact = borderlessFrame(QStringLiteral("Frame_kfact"), this);
        setTwipsGeometry(Frame_kfact, 1560, 5520, 1215, 615);
        Label2 = label(QStringLiteral("Kfact"), Frame_kfact);
        setTwipsGeometry(Label2, 0, 0, 735, 375);
        Text_kfact = valueBox(QStringLiteral("Text_kfact"), QStringLiteral(" "), Frame_kfact);
        setTwipsGeometry(Text_kfact, 0, 240, 1215, 375);
        // Only curve 1 watches a K factor box; every curve's reference temperature box is watched
        // after the branch.
        boxClicks_->watch(Text_kfact);
        Check_Print =
            button(QStringLiteral("Print Form"), QStringLiteral("Check_Print"), kDarkBlue, this);
        setTwipsGeometry(Check_Print, 3360, 5520, 1935, 615);
        connect(Check_Curve2, &ui::PushCheckButton::activated, this,
                [this] { core_->curveButtonClicked(2); });
        connect(Check_Curve3, &ui::PushCheckButton::activated, this,
                [this] { core_->curveButtonClicked(3); });
    } else {
        setFixedSizeTwips(5580, 6330);
        MSFlexGrid1->setGeometryTwips(120, n == 3 ? 121 : 120, 5295, 5175);
        Frame1 = borderlessFrame(QStringLiteral("Frame1"), this);
        // Indexed by n - 2, so curve 2 takes the first row and curve 3 the second; this holds only
        // while n here is 2 or 3.
        const int frameSize[2][2] = {{1335, 735}, {1212, 732}};
        setTwipsGeometry(Frame1, 120, 5520, frameSize[n - 2][0], frameSize[n - 2][1]);
        Label1 = label(QStringLiteral("Ref%1 Temp C").arg(n), Frame1);
        setTwipsGeometry(Label1, 120, 0, 1215, 255);
        // Curve 3's box starts empty, while curves 1 and 2 start at "0".
        Text_temp = valueBox(boxName, n == 2 ? QStringLiteral("0") : QString(), Frame1);
        if (n == 2) {
            setTwipsGeometry(Text_temp, 120, 240, 1092, 405);
        } else {
            setTwipsGeometry(Text_temp, 120, 240, 972, 372);
        }
        Check_Print =
            button(QStringLiteral("Print Form"), QStringLiteral("Check_Print"), kDarkBlue, this);
        setTwipsGeometry(Check_Print, 3480, 5520, 1935, 615);
    }
    Text_temp->setAlignment(Qt::AlignCenter);
    boxClicks_->watch(Text_temp);
    // Runs after every widget exists, so each text is fitted to its final geometry.
    ui::fitTexts(this);
    centreOnScreen();

    connect(MSFlexGrid1, &ui::CellGrid::cellClicked, this,
            [this](int row, int column) { core_->cellClicked(row, column); });
    connect(Check_Print, &ui::PushCheckButton::activated, this, [this] { core_->printClicked(); });
}

// ---- CurveView ----

QWidget *CurveWindow::control(Control c) const {
    // Curves 2 and 3 have no curve buttons or K factor box, so those cases give null there, and
    // the methods below allow for it.
    switch (c) {
        case CurveView::Check_Curve2:
            return Check_Curve2;
        case CurveView::Check_Curve3:
            return Check_Curve3;
        case CurveView::Text_temp:
            return Text_temp;
        case CurveView::Text_kfact:
            return Text_kfact;
    }
    return nullptr;
}

void CurveWindow::setColumn(int column, int widthTwips, const QString &heading) {
    MSFlexGrid1->setColumnWidthTwips(column, widthTwips);
    MSFlexGrid1->setText(0, column, heading);
}

void CurveWindow::setCell(int row, int column, const QString &text) {
    MSFlexGrid1->setText(row, column, text);
}

QString CurveWindow::cell(int row, int column) const {
    return MSFlexGrid1->text(row, column);
}

void CurveWindow::setControlText(Control c, const QString &text) {
    QWidget *w = control(c);
    // qobject_cast of a null pointer gives null, so a missing control falls through both branches
    // and the text is dropped.
    if (auto *box = qobject_cast<QLineEdit *>(w)) {
        box->setText(text);
        // Cursor to the start, so a value longer than the box shows its leading characters.
        box->setCursorPosition(0);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->setText(text);
    }
}

QString CurveWindow::controlText(Control c) const {
    QWidget *w = control(c);
    if (auto *box = qobject_cast<QLineEdit *>(w)) {
        return box->text();
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        return b->text();
    }
    return QString();
}

void CurveWindow::showControl(Control c, bool shown) {
    if (QWidget *w = control(c)) {
        w->setVisible(shown);
    }
}

bool CurveWindow::controlShown(Control c) const {
    const QWidget *w = control(c);
    // isHidden rather than isVisible, so a control shown during the load counts as shown while the
    // window itself is not yet on screen.
    return w != nullptr && !w->isHidden();
}

QImage CurveWindow::gridPicture() {
    return MSFlexGrid1->picture();
}

void CurveWindow::print(const platform::PrintDocument &document) {
    platform::printDocument(document);
}

void CurveWindow::openCurveWindow(int curve) {
    ui::windows().show(nameOf(curve));  // nothing when that window is not plugged in
}

}  // namespace kestiva::config
