/*
 * Builds the chart setup window from a design measured in twips, wires its controls to the
 * ChartSetup core and shows whatever the core reports through the ChartSetupView methods. The core
 * is constructed with the window itself, so it can call the show methods. The constructor places
 * every control and hooks the five text boxes with an event filter. Enter or a focus move inside
 * the window sends a box's text to core_.checkBox, and list and option clicks go to the core
 * through ui::connectUserAction. It then sizes and places the window and calls core_.load().
 * resizeEvent keeps the preview anchored to the right and bottom edges, and UpdateChart asks the
 * core for one preview sample.
 */
#include "charts/ChartSetupWindow.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "ui/ButtonFace.h"
#include "ui/PushCheckButton.h"
#include "ui/StripChartView.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"

namespace kestiva::charts {

namespace {

using ui::pixelsFromTwips;
using ui::twipsFromPixels;

// The design: 9300 x 5970 twips; under the frame the preview, 9135 x 3675 at
// 0, 1800, and its caption, 9255 x 255 at 0, 5520.
constexpr int kWidthTwips = 9300;
constexpr int kHeightTwips = 5970;
constexpr int kPreviewTopTwips = 1800;
constexpr int kPreviewWidthTwips = 9135;
constexpr int kPreviewHeightTwips = 3675;
constexpr int kCaptionTopTwips = 5520;
constexpr int kCaptionWidthTwips = 9255;
constexpr int kCaptionHeightTwips = 255;
constexpr int kLoadTopTwips = 30;
constexpr int kLoadLeftTwips = 30;

// With both width and height positive the control gets the whole rectangle, converted to pixels.
// Otherwise it keeps its natural size from adjustSize and is only moved, which is how label()
// places its captions.
void placeTwips(QWidget *w, int left, int top, int width = 0, int height = 0) {
    if (width > 0 && height > 0) {
        w->setGeometry(pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
                       pixelsFromTwips(height));
    } else {
        w->adjustSize();
        w->move(pixelsFromTwips(left), pixelsFromTwips(top));
    }
}

QLabel *label(const QString &text, QWidget *parent, int left, int top) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    placeTwips(l, left, top);
    return l;
}

QLineEdit *textBox(const QString &text, QWidget *parent, int left, int top, int width) {
    auto *box = new QLineEdit(text, parent);
    box->setAlignment(Qt::AlignCenter);
    placeTwips(box, left, top, width, 285);
    return box;
}

// An option button of the design's size, wider when its caption needs it.
QRadioButton *option(const QString &caption, QWidget *parent, int left, int top, int width) {
    // The width is the larger of the design width and the caption's size hint in twips. For
    // example, "% Scale" at 972 twips grows if its font needs more, rather than clipping; the
    // height is always 312.
    auto *button = new QRadioButton(caption, parent);
    placeTwips(button, left, top, std::max(width, twipsFromPixels(button->sizeHint().width())),
               312);
    return button;
}

void verticalLine(QWidget *parent, int x, int height) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line is 30 twips wide and starts 240 down. With the frame's 1575 it is 1575 - 330 = 1245
    // tall, ending at 1485.
    placeTwips(line, x, 240, 30, height - 330);
}

// The font is taken by value, so the caller's font is left unchanged.
QFont withPointSize(QFont font, double points, bool bold = false) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

ChartSetupWindow::ChartSetupWindow(int chartIndex)
    : ui::TopLevelWindow((chartIndex & 1) == 0 ? ui::WindowNames::Chart1 : ui::WindowNames::Chart2),
      core_(chartIndex, *this) {
    bindLife(core_.life());
    const ChartWindowKind &kind = core_.kind();
    setFont(withPointSize(font(), 8.25));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setAutoFillBackground(true);

    Label_Flow = new QLabel(kind.setupCaption, this);
    Label_Flow->setFont(withPointSize(font(), 9.75, true));
    placeTwips(Label_Flow, 120, 0);

    Frame1 = new QGroupBox(this);
    placeTwips(Frame1, 120, 225, 8895, 1575);
    label(QStringLiteral("Total Points"), Frame1, 240, 360);
    txtNumPoints = textBox(QStringLiteral("300"), Frame1, 1560, 360, 855);
    label(QStringLiteral("Update Rate (s)"), Frame1, 240, 720);
    txtSampleRate = textBox(QStringLiteral("0.5"), Frame1, 1560, 720, 852);
    label(QStringLiteral("Parameter"), Frame1, 240, 1080);
    cmbDataDisplayed = new QComboBox(Frame1);
    cmbDataDisplayed->addItems(
        {QStringLiteral("Flow"), QStringLiteral("Total"), QStringLiteral("Temperature")});
    placeTwips(cmbDataDisplayed, 1560, 1080, 1572, 315);
    verticalLine(Frame1, 3360, 1575);

    // Option1 is indexed by scale mode number (1 is "Manual Settings"), not by left-to-right
    // position, so showScaleMode and the click lambda's k can index it directly.
    Option1[1] = option(QStringLiteral("Manual Settings"), Frame1, 3720, 360, 1575);
    label(QStringLiteral("Min"), Frame1, 3480, 720);
    txtMin = textBox(QStringLiteral("0"), Frame1, 3960, 720, 1452);
    label(QStringLiteral("Max"), Frame1, 3480, 1080);
    txtMax = textBox(QStringLiteral("100"), Frame1, 3960, 1080, 1452);
    // The range boxes start disabled; only the core's enableBox turns them on.
    txtMin->setEnabled(false);
    txtMax->setEnabled(false);
    verticalLine(Frame1, 5640, 1575);

    Option1[0] = option(QStringLiteral("% Scale"), Frame1, 5820, 360, 972);
    txtVerticalMargin = textBox(QStringLiteral("2.0"), Frame1, 6000, 720, 612);
    verticalLine(Frame1, 6960, 1575);

    Option1[2] = option(QStringLiteral("Auto"), Frame1, 7200, 360, 732);
    Check_Save = new ui::PushCheckButton(QStringLiteral("Save Settings"), Frame1);
    QFont saveFont = Check_Save->font();
    saveFont.setBold(true);
    Check_Save->setFont(saveFont);
    ui::setButtonFace(Check_Save, {ui::kDarkBlueFace});
    placeTwips(Check_Save, 7200, 720, 1455, 615);

    chartSetup = new ui::StripChartView(&core_.preview(), this);
    chartSetup->fillView();
    placeTwips(chartSetup, 0, kPreviewTopTwips, kPreviewWidthTwips, kPreviewHeightTwips);
    lbl_XAxis = new QLabel(QStringLiteral("X Axis Label"), this);
    lbl_XAxis->setTextFormat(Qt::PlainText);
    lbl_XAxis->setAlignment(Qt::AlignCenter);
    lbl_XAxis->setFont(withPointSize(font(), 9.75, true));
    placeTwips(lbl_XAxis, 0, kCaptionTopTwips, kCaptionWidthTwips, kCaptionHeightTwips);
    ui::showCaption(lbl_XAxis, &core_.preview());

    // This order must match the Box enum, since box() and eventFilter convert between an index
    // here and a Box.
    boxes_ = {txtNumPoints, txtSampleRate, txtMin, txtMax, txtVerticalMargin};
    for (QLineEdit *edit : boxes_) {
        edit->installEventFilter(this);
    }
    ui::connectUserAction(cmbDataDisplayed, &QComboBox::activated, this,
                          [this](int index) { core_.chooseDataType(index); });
    for (int k = 0; k < int(Option1.size()); ++k) {
        // k is captured by value, so each option reports its own mode number to the core.
        ui::connectUserAction(Option1[size_t(k)], &QRadioButton::clicked, this,
                              [this, k] { core_.chooseScaleMode(k); });
    }
    connect(Check_Save, &ui::PushCheckButton::activated, this,
            [this] { core_.SaveChartSettings(); });

    // The load.
    setVersionCaption(kind.caption);
    setFixedBorder();
    setFixedSizeTwips(kWidthTwips, kHeightTwips);
    int left = kLoadLeftTwips;
    // Only the second chart (kind.index 1) is shifted right, by half the primary screen's width in
    // twips. Without a primary screen it stays 30 twips in.
    if (kind.index == 1) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            left += twipsFromPixels(screen->geometry().width()) / 2;
        }
    }
    moveTwips(left, kLoadTopTwips);
    // load runs only after boxes_ is filled, because the core may set texts and enabled states
    // through box(). fitTexts follows so it measures the final texts.
    core_.load();
    ui::fitTexts(this);
}

ChartSetupWindow::~ChartSetupWindow() {
    // Deleted without its close (a window of the same chart made meanwhile
    // keeps its flags).
    QWidget *current = ui::windows().loaded(windowName());
    // The core is told of the close only when the registry holds no window under this name or
    // holds this one. A newer window for the same chart therefore keeps its state.
    if (current == nullptr || current == this) {
        core_.closeRequested();
    }
}

void ChartSetupWindow::showBoxText(Box which, const QString &text) {
    box(which)->setText(text);
}

void ChartSetupWindow::enableBox(Box which, bool enabled) {
    box(which)->setEnabled(enabled);
}

void ChartSetupWindow::showDataType(int dataType) {
    // setCurrentIndex does not emit QComboBox::activated, so showing the core's choice never loops
    // back into chooseDataType.
    cmbDataDisplayed->setCurrentIndex(dataType);
}

void ChartSetupWindow::showScaleMode(int mode) {
    // mode must be 0 to 2. setChecked does not emit clicked, so this never calls chooseScaleMode
    // again.
    Option1[size_t(mode)]->setChecked(true);
}

void ChartSetupWindow::check(Box which, CheckOn on) {
    core_.checkBox(which, box(which)->text(), on);
}

bool ChartSetupWindow::eventFilter(QObject *watched, QEvent *event) {
    const auto it = std::find(boxes_.begin(), boxes_.end(), watched);
    if (it != boxes_.end()) {
        // The box's position in boxes_ is its Box value.
        const Box which = static_cast<Box>(it - boxes_.begin());
        if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Auto-repeat releases are skipped, so holding Enter checks the box once.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !key->isAutoRepeat()) {
                check(which, CheckOn::Enter);
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Focus that moves to another control; not a switch to another
            // window or a context menu.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                check(which, CheckOn::FocusLoss);
            }
        }
    }
    // Events are only observed, never consumed; every event still goes to the base filter.
    return ui::TopLevelWindow::eventFilter(watched, event);
}

// A resize keeps the preview's and the caption's distances from the
// window's right and bottom edges, so that at the design's size both stand
// where they were designed (the window's border is fixed at that size).
void ChartSetupWindow::resizeEvent(QResizeEvent *event) {
    ui::TopLevelWindow::resizeEvent(event);
    // Resize events can arrive before the constructor creates these two; both start as null.
    if (lbl_XAxis == nullptr || chartSetup == nullptr) {
        return;
    }
    // For example, a window 600 twips wider and 300 taller than the design gives a caption 9855
    // wide at 5820 and a preview 9735 x 3975.
    const int wider = twipsFromPixels(width()) - kWidthTwips;
    const int taller = twipsFromPixels(height()) - kHeightTwips;
    placeTwips(lbl_XAxis, 0, kCaptionTopTwips + taller, kCaptionWidthTwips + wider,
               kCaptionHeightTwips);
    const int previewWidth = kPreviewWidthTwips + wider;
    const int previewHeight = kPreviewHeightTwips + taller;
    // A preview shrunk to zero or less is left as it was, since placeTwips would otherwise fall
    // back to adjustSize.
    if (previewWidth > 0 && previewHeight > 0) {
        placeTwips(chartSetup, 0, kPreviewTopTwips, previewWidth, previewHeight);
    }
}

void ChartSetupWindow::UpdateChart() {
    // A hidden or unloading window takes no sample.
    if (!isVisible() || unloading()) {
        return;
    }
    core_.sample();
}

}  // namespace kestiva::charts
