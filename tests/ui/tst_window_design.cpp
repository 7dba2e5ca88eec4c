// Windows as they were designed, drawn: the password dialog, of a fixed
// size, and its three controls at their design places (twips, 15 a pixel)
// once shown; the zero verification window's settings boxes and Browse File
// where they are whether "Set Field Baseline" shows or not; the coloured
// buttons of the verification, factory and data logger windows filled with
// their exact colour, flat, whatever the style would draw; a coloured face
// darker while pressed and with a grey caption while disabled.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "charts/ChartSetupWindow.h"
#include "config/curves/CurveWindow.h"
#include "factory/FactoryWindow.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "paramtable/ParamTableWindow.h"
#include "shared/SharedState.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"
#include "ui/ButtonFace.h"
#include "ui/PushCheckButton.h"
#include "ui/Twips.h"
#include "verify/ZeroCheckWindow.h"

using namespace kestiva;

namespace {

QRect pixelsFromTwips(int left, int top, int width, int height) {
    return {ui::pixelsFromTwips(left), ui::pixelsFromTwips(top), ui::pixelsFromTwips(width),
            ui::pixelsFromTwips(height)};
}

// How many pixels of image are colour, each of red, green and blue within
// tolerance of it.
int pixelsOf(const QImage &image, const QColor &colour, int tolerance = 0) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            count += near(qRed(p), colour.red()) && near(qGreen(p), colour.green()) &&
                             near(qBlue(p), colour.blue())
                         ? 1
                         : 0;
        }
    }
    return count;
}

// A small caption is drawn smoothed: its strokes come near its colour.
constexpr int kCaptionTolerance = 40;

QString describeColour(const QColor &c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The face of a button as drawn: at least half its pixels are exactly the
// back colour (the rest is the caption), and the caption is drawn in its
// colour.
void checkFace(QPushButton *button, const QColor &back, const QColor &caption) {
    const QImage image = button->grab().toImage();
    QVERIFY(!image.isNull());
    const int area = image.width() * image.height();
    const int face = pixelsOf(image, back);
    const QColor middle = image.pixelColor(image.width() / 2, 2);
    QVERIFY2(2 * face >= area,
             qPrintable(QStringLiteral("%1: %2 of %3 pixels are %4; the face shows %5")
                            .arg(button->text())
                            .arg(face)
                            .arg(area)
                            .arg(describeColour(back), describeColour(middle))));
    QVERIFY2(pixelsOf(image, caption, kCaptionTolerance) > 0,
             qPrintable(QStringLiteral("%1: no pixel of the caption's colour %2")
                            .arg(button->text(), describeColour(caption))));
}

struct ColouredWindow {
    const char *name;
    std::function<QWidget *()> make;
};

const std::vector<ColouredWindow> &colouredWindows() {
    static const std::vector<ColouredWindow> windows = {
        {"zero verification", [] { return new verify::ZeroCheckWindow; }},
        {"factory", [] { return new factory::FactoryWindow; }},
        {"data logger", [] { return new logger::DataLoggerWindow; }},
        {"curve", [] { return new config::CurveWindow(1); }},
        {"parameter table", [] { return new paramtable::ParamTableWindow; }},
        {"chart setup", [] { return new charts::ChartSetupWindow(0); }},
    };
    return windows;
}

enum class DialogPart { Dialog, Label, Box, Ok };

QWidget *partOf(mainwindow::PasswordDialog *dialog, DialogPart part) {
    switch (part) {
        case DialogPart::Label:
            return dialog->Label_Password_Entry;
        case DialogPart::Box:
            return dialog->Text_Password;
        case DialogPart::Ok:
            return dialog->Check_Enter;
        case DialogPart::Dialog:
            break;
    }
    return dialog;
}

// A window's button by its name, or else by its caption.
QPushButton *findButton(QWidget *window, const QString &key) {
    if (auto *named = window->findChild<QPushButton *>(key)) {
        return named;
    }
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == key) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

class WindowDesignTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        shared::resetProgramState();
        settings_ = std::make_unique<test::TempSettings>();
        prompts_ = std::make_unique<test::ScriptedPrompts>();
    }
    void cleanup() {
        delete mainwindow::PasswordDialog::current();
        prompts_.reset();
        settings_.reset();
        shared::resetProgramState();
    }

    // The dialog is 5160 x 2250 twips and cannot be resized, its label, box
    // and "OK" at their places, as shown.
    void passwordDialogKeepsItsDesign_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QRect>("place");
        QTest::newRow("dialog") << int(DialogPart::Dialog) << pixelsFromTwips(0, 0, 5160, 2250);
        QTest::newRow("label") << int(DialogPart::Label) << pixelsFromTwips(360, 540, 1335, 255);
        QTest::newRow("box") << int(DialogPart::Box) << pixelsFromTwips(1800, 480, 3000, 375);
        QTest::newRow("OK") << int(DialogPart::Ok) << pixelsFromTwips(3585, 1320, 1215, 495);
    }
    void passwordDialogKeepsItsDesign() {
        QFETCH(int, control);
        QFETCH(QRect, place);
        mainwindow::PasswordDialog::Start_Dialog(0, 8);
        mainwindow::PasswordDialog *dialog = mainwindow::PasswordDialog::current();
        QVERIFY(dialog != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QWidget *widget = partOf(dialog, DialogPart(control));
        QVERIFY(widget->isVisible());
        if (widget == dialog) {
            QCOMPARE(dialog->size(), place.size());
            // A fixed border: the user cannot resize it.
            QCOMPARE(dialog->minimumSize(), place.size());
            QCOMPARE(dialog->maximumSize(), place.size());
        } else {
            QCOMPARE(widget->geometry(), place);
        }
    }

    // "Set Field Baseline", shown or hidden by the access gate, moves none
    // of the settings boxes nor Browse File; the window keeps its size.
    void zeroWindowSettingsStayWithTheBaselineOption() {
        auto *window = new verify::ZeroCheckWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), pixelsFromTwips(0, 0, 8310, 5910).size());
        const QList<QWidget *> settings = {window->Text_performed_by, window->Text_meter_tag,
                                           window->Text_comments, window->Text_log_filename,
                                           window->Check_Browse};
        const auto places = [&] {
            QApplication::processEvents();
            QList<QRect> rects;
            for (QWidget *w : settings) {
                rects << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
            }
            return rects;
        };
        window->showBaselineOption(false);
        const QList<QRect> without = places();
        QVERIFY(!window->Option_Set_Field_Baseline->isVisible());
        window->showBaselineOption(true);
        const QList<QRect> with = places();
        QVERIFY(window->Option_Set_Field_Baseline->isVisible());
        // It stands to the right of "In Situ (In the Pipe)", in its row.
        QCOMPARE(window->Option_Set_Field_Baseline->y(), window->Option_In_Situ->y());
        QVERIFY(window->Option_Set_Field_Baseline->x() >
                window->Option_In_Situ->geometry().right());
        for (qsizetype i = 0; i < settings.size(); ++i) {
            QVERIFY2(with[i] == without[i], qPrintable(settings[i]->objectName()));
        }
        QCOMPARE(window->size(), pixelsFromTwips(0, 0, 8310, 5910).size());
        delete window;
    }

    // Each coloured button shows its exact colour, flat, with white text.
    void colouredButtonsShowTheirExactColour_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("colour");
        const auto row = [](int which, const char *button, const QColor &colour) {
            QTest::addRow("%s %s", colouredWindows()[size_t(which)].name, button)
                << which << QString::fromLatin1(button) << colour;
        };
        row(0, "Check_Start_Zero_Cal", ui::kDarkBlueFace);
        row(0, "Check_Stop_Zero_Cal", ui::kDarkBlueFace);
        row(0, "Check_log", ui::kOrangeFace);
        row(0, "Check_certificate", ui::kOrangeFace);
        row(0, "Check_Browse", ui::kOrangeFace);
        row(1, "Check_420_test", ui::kDarkBlueFace);
        row(1, "Check_save_cfg", ui::kOrangeFace);
        row(1, "Check_prm", ui::kOrangeFace);
        row(2, "Select", ui::kDarkBlueFace);
        row(3, "Check_Curve2", ui::kOrangeFace);
        row(3, "Check_Print", ui::kDarkBlueFace);
        row(4, "Check_display", ui::kDarkBlueFace);
        row(5, "Save Settings", ui::kDarkBlueFace);
    }
    void colouredButtonsShowTheirExactColour() {
        QFETCH(int, which);
        QFETCH(QString, button);
        QFETCH(QColor, colour);
        QPointer<QWidget> window = colouredWindows()[size_t(which)].make();
        QVERIFY(window != nullptr);
        QPushButton *found = findButton(window, button);
        QVERIFY2(found != nullptr, qPrintable(button));
        found->setVisible(true);  // Stop stands hidden and disabled under Start
        found->setEnabled(true);
        checkFace(found, colour, Qt::white);
        delete window.data();
    }

    // The kit's face: flat in its colour within an edge of other shades (so
    // two buttons edge to edge stay two), a shade darker while pressed, its
    // caption grey while disabled; an invalid colour leaves the style's face.
    void aFaceIsFlatDarkerPressedAndGreyDisabled() {
        QWidget window;
        window.resize(200, 100);
        auto *button = new ui::PushCheckButton(QStringLiteral("Start"), &window);
        button->setGeometry(10, 10, 120, 33);
        ui::setButtonFace(button, {ui::kOrangeFace});
        checkFace(button, ui::kOrangeFace, Qt::white);
        const QImage up = button->grab().toImage();
        for (const QPoint edge :
             {QPoint(up.width() / 2, 0), QPoint(0, up.height() / 2),
              QPoint(up.width() / 2, up.height() - 1), QPoint(up.width() - 1, up.height() / 2)}) {
            QVERIFY(up.pixelColor(edge) != ui::kOrangeFace);
        }
        button->setDown(true);
        checkFace(button, ui::kOrangeFace.darker(120), Qt::white);
        button->setDown(false);
        button->setEnabled(false);
        checkFace(button, ui::kOrangeFace, ui::kDisabledCaption);
        QCOMPARE(pixelsOf(button->grab().toImage(), Qt::white, kCaptionTolerance), 0);
        button->setEnabled(true);
        ui::setButtonFace(button, {});
        QVERIFY(button->styleSheet().isEmpty());
    }

private:
    std::unique_ptr<test::TempSettings> settings_;
    std::unique_ptr<test::ScriptedPrompts> prompts_;
};

QTEST_MAIN(WindowDesignTest)
#include "tst_window_design.moc"
