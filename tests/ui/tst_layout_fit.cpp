// Text that fits its control, in every window: each window built offscreen
// as it is made, its labels, captions, box texts, list entries and grid
// headings measured in the font its control draws with against the room
// inside the control; then again with every control that the window hides at
// first shown (the rows a load shows at a higher access level). The fit rule
// itself on a window of its own: a text a little too long steps its font down
// in half points, a text that cannot fit stops at 7 points and is reported,
// a lengthened caption in a real window is reported by its control's name.

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "charts/ChartSetupWindow.h"
#include "config/ConfigureWindow.h"
#include "config/DisplayWindow.h"
#include "config/SerialComWindow.h"
#include "config/SimulationWindow.h"
#include "config/curves/CurveWindow.h"
#include "factory/FactoryWindow.h"
#include "filewindow/FileSelectWindow.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/ErrorListWindow.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordDialog.h"
#include "mainwindow/Routing.h"
#include "paramtable/ParamTableWindow.h"
#include "portwindow/PortWindow.h"
#include "shared/SharedState.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"
#include "ui/DesignFont.h"
#include "ui/TextFit.h"
#include "ui/TopLevelWindow.h"
#include "ui/Twips.h"
#include "verify/SenQWindow.h"
#include "verify/VerifyLogWindow.h"
#include "verify/ZeroCheckWindow.h"

using namespace kestiva;

namespace {

struct WindowMaker {
    const char *name;
    std::function<QWidget *()> make;
};

QWidget *passwordDialog() {
    mainwindow::PasswordDialog::Start_Dialog(0, 8);
    return mainwindow::PasswordDialog::current();
}

const std::vector<WindowMaker> &everyWindow() {
    static const std::vector<WindowMaker> makers = {
        {"main window", [] { return new mainwindow::MainWindow; }},
        {"port window", [] { return new portwindow::PortWindow; }},
        {"file window", [] { return new filewindow::FileSelectWindow; }},
        {"password dialog", passwordDialog},
        {"error code list", [] { return new mainwindow::ErrorListWindow; }},
        {"user configuration", [] { return new config::ConfigureWindow; }},
        {"field bus", [] { return new config::SerialComWindow; }},
        {"display lines", [] { return new config::DisplayWindow; }},
        {"simulation", [] { return new config::SimulationWindow; }},
        {"curve 1", [] { return new config::CurveWindow(1); }},
        {"curve 2", [] { return new config::CurveWindow(2); }},
        {"curve 3", [] { return new config::CurveWindow(3); }},
        {"chart 1 setup", [] { return new charts::ChartSetupWindow(0); }},
        {"chart 2 setup", [] { return new charts::ChartSetupWindow(1); }},
        {"data logger", [] { return new logger::DataLoggerWindow; }},
        {"SEN-Q", [] { return new verify::SenQWindow; }},
        {"zero verification", [] { return new verify::ZeroCheckWindow; }},
        {"verification log", [] { return new verify::VerifyLogWindow; }},
        {"factory", [] { return new factory::FactoryWindow; }},
        {"parameter table", [] { return new paramtable::ParamTableWindow; }},
    };
    return makers;
}

QStringList described(const QList<ui::TextMisfit> &misfits, const QString &window) {
    QStringList lines;
    for (const ui::TextMisfit &m : misfits) {
        lines << window + u'/' + m.describe();
    }
    return lines;
}

// Shows every control the window hides at first (not the window itself).
void showEveryControl(QWidget *window) {
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isHidden() && !w->isWindow() && w->parentWidget() != nullptr &&
            qobject_cast<QComboBox *>(w->parentWidget()) == nullptr) {
            w->setVisible(true);
        }
    }
}

// A window of the test's own: one button, one label, one list, at design sizes.
class FitWindow : public ui::TopLevelWindow {
public:
    FitWindow() : ui::TopLevelWindow(QString()) {
        setFixedSizeTwips(6000, 3000);
        button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Check_button"));
        button->setFont(ui::designFont(QStringLiteral("Segoe UI Semibold"), 9.75, true));
        ui::setTwipsGeometry(button, 120, 120, 1935, 495);
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label_centred"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(ui::designFont(QStringLiteral("Segoe UI"), 9.75, true));
        ui::setTwipsGeometry(label, 120, 720, 1935, 255);
        list = new QComboBox(this);
        list->setObjectName(QStringLiteral("Combo_list"));
        ui::setTwipsGeometry(list, 120, 1080, 1935, 315);
    }
    QPushButton *button;
    QLabel *label;
    QComboBox *list;
};

// The last half-point step at or above 7 points (7 from 8.25, 7.25 from 9.75).
bool isSmallestStep(double points) {
    return points >= ui::kSmallestFitPoints && points < ui::kSmallestFitPoints + ui::kFitStepPoints;
}

double stepsBelow(double design, double points) {
    return (design - points) / ui::kFitStepPoints;
}

}  // namespace

class LayoutFitTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        shared::resetProgramState();
        settings_ = std::make_unique<test::TempSettings>();
        prompts_ = std::make_unique<test::ScriptedPrompts>();
    }
    void cleanup() {
        prompts_.reset();
        settings_.reset();
        shared::resetProgramState();
    }

    void designFontsAreInstalled() {
        // The fonts the windows are drawn in are those of the design's metrics.
        QCOMPARE(ui::installedFamily(QStringLiteral("Segoe UI")),
                 QStringLiteral("Liberation Sans"));
        QCOMPARE(ui::installedFamily(QStringLiteral("MS Sans Serif")),
                 QStringLiteral("Liberation Sans"));
        QCOMPARE(ui::installedFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
        QCOMPARE(ui::installedFamily(QStringLiteral("Courier New")),
                 QStringLiteral("Liberation Mono"));
        QCOMPARE(QFontInfo(ui::designFont(QStringLiteral("Segoe UI"), 8.25)).family(),
                 QStringLiteral("Liberation Sans"));
        QVERIFY(QFontInfo(ui::designFont(QStringLiteral("Segoe UI Semibold"), 9, true)).bold());
        // An unknown family is drawn in the system font.
        QCOMPARE(ui::installedFamily(QStringLiteral("No Such Face")),
                 QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        const QFont fixed = ui::fixedPitchFont(9);
        QCOMPARE(QFontInfo(fixed).family(), QStringLiteral("Liberation Mono"));
        QVERIFY(ui::isFixedPitch(fixed));
        QCOMPARE(fixed.pointSizeF(), 9.0);
    }

    void everyWindowFits_data() {
        QTest::addColumn<int>("which");
        for (size_t i = 0; i < everyWindow().size(); ++i) {
            QTest::newRow(everyWindow()[i].name) << int(i);
        }
    }
    void everyWindowFits() {
        QFETCH(int, which);
        const WindowMaker &maker = everyWindow()[size_t(which)];
        QPointer<QWidget> window = maker.make();
        QVERIFY(window != nullptr);
        const QString name = QString::fromLatin1(maker.name);
        QStringList misfits = described(ui::textMisfits(window), name);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));
        // Every control the window hides at first, shown.
        showEveryControl(window);
        misfits = described(ui::textMisfits(window), name + QStringLiteral(" (all shown)"));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));
        // What stepped down, for the record.
        for (QWidget *w : window->findChildren<QWidget *>()) {
            const QVariant design = w->property(ui::kDesignPointsProperty);
            if (design.isValid()) {
                qInfo("%s/%s: %.2f pt -> %.2f pt", maker.name, qPrintable(w->objectName()),
                      design.toDouble(), w->font().pointSizeF());
                QVERIFY(w->font().pointSizeF() >= ui::kSmallestFitPoints);
            }
        }
        delete window.data();
    }

    // A lengthened caption, box text or list entry in a real window is a misfit
    // named by its window's control.
    void lengthenedTextIsReported_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("button caption") << QStringLiteral("Check_display");
        QTest::newRow("title label") << QStringLiteral("Label1");
        QTest::newRow("box text") << QStringLiteral("Text1");
    }
    void lengthenedTextIsReported() {
        QFETCH(QString, control);
        auto *window = new paramtable::ParamTableWindow;
        QVERIFY(ui::textMisfits(window).isEmpty());
        auto *w = window->findChild<QWidget *>(control);
        QVERIFY(w != nullptr);
        const QString longer =
            QStringLiteral("A caption far longer than any room its control has, at any size");
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            button->setText(longer);
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            label->setText(longer);
        } else if (auto *box = qobject_cast<QLineEdit *>(w)) {
            box->setText(longer);
        }
        ui::fitTexts(window);
        const QList<ui::TextMisfit> misfits = ui::textMisfits(window);
        QCOMPARE(misfits.size(), 1);
        QCOMPARE(misfits[0].control, control);
        QCOMPARE(misfits[0].text, longer);
        QVERIFY(misfits[0].neededWidth > misfits[0].roomWidth);
        QVERIFY(isSmallestStep(w->font().pointSizeF()));
        delete window;
    }

    void aListEntryLongerThanItsListIsReported() {
        auto *window = new factory::FactoryWindow;
        QVERIFY(ui::textMisfits(window).isEmpty());
        auto *list = window->findChild<QComboBox *>();
        QVERIFY(list != nullptr);
        list->addItem(QStringLiteral("An entry far longer than the list that holds it"));
        ui::fitTexts(window);
        const QList<ui::TextMisfit> misfits = ui::textMisfits(window);
        QCOMPARE(misfits.size(), 1);
        QCOMPARE(misfits[0].control, list->objectName());
        delete window;
    }

    // A text a little too long steps its control's font down in half points
    // to the largest size that fits; its other controls keep theirs.
    void aTextALittleTooLongStepsDown_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("caption") << QStringLiteral("Check CFG Against File");
        QTest::newRow("shorter caption") << QStringLiteral("Recall CFG From File");
    }
    void aTextALittleTooLongStepsDown() {
        QFETCH(QString, text);
        FitWindow window;
        window.button->setText(text);
        window.label->setText(QStringLiteral("Short"));
        const double design = window.button->font().pointSizeF();
        QVERIFY(!ui::textMisfits(&window).isEmpty());
        const QList<ui::SteppedFont> stepped = ui::fitTexts(&window);
        QCOMPARE(stepped.size(), 1);
        QCOMPARE(stepped[0].control, QStringLiteral("Check_button"));
        QCOMPARE(stepped[0].designPoints, design);
        const double points = window.button->font().pointSizeF();
        QCOMPARE(stepped[0].points, points);
        QVERIFY(points < design);
        QVERIFY(points >= ui::kSmallestFitPoints);
        const double steps = stepsBelow(design, points);
        QCOMPARE(steps, std::round(steps));
        QVERIFY(ui::textMisfits(&window).isEmpty());
        // Half a point larger would not fit.
        QFont larger = window.button->font();
        larger.setPointSizeF(points + ui::kFitStepPoints);
        window.button->setFont(larger);
        QVERIFY(!ui::textMisfits(&window).isEmpty());
        QCOMPARE(window.label->font().pointSizeF(), 9.75);
        QCOMPARE(window.button->property(ui::kDesignPointsProperty).toDouble(), design);
    }

    // A text that cannot fit stops at 7 points and stays a misfit; a centred
    // label is then aligned to its start, so only its end is cut.
    void aTextThatCannotFitStopsAtSevenPoints() {
        FitWindow window;
        const QString tooLong = QStringLiteral("Far too long a caption for a button this size");
        window.button->setText(tooLong);
        window.label->setText(tooLong);
        window.list->addItems({QStringLiteral("Pulses"), tooLong});
        ui::fitTexts(&window);
        QVERIFY(isSmallestStep(window.button->font().pointSizeF()));
        QVERIFY(isSmallestStep(window.label->font().pointSizeF()));
        QVERIFY(isSmallestStep(window.list->font().pointSizeF()));
        QCOMPARE(window.label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QStringList names;
        for (const ui::TextMisfit &m : ui::textMisfits(&window)) {
            names << m.control;
            QCOMPARE(m.text, tooLong);
        }
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Check_button"), QStringLiteral("Combo_list"),
                                     QStringLiteral("Label_centred")}));
    }

private:
    std::unique_ptr<test::TempSettings> settings_;
    std::unique_ptr<test::ScriptedPrompts> prompts_;
};

QTEST_MAIN(LayoutFitTest)
#include "tst_layout_fit.moc"
