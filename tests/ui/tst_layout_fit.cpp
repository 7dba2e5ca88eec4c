// Text that fits its control, in every window: each window built offscreen
// as it is made, its labels, captions, box texts, list entries, and its grids'
// headings, cells and the texts they are told they will show, measured in the
// font its control draws with against the room inside the control; then again with every control
// that the window hides at first shown (the rows a load shows at a higher access level). The fit
// rule itself on a window of its own: a text a little too long steps its font down in half points,
// a text that cannot fit stops at 7 points and is reported, a lengthened caption in a real window
// is reported by its control's name. The same rule on a grid of the test's own: a cell's text, a
// text it is told it will show (in its weight) or a heading steps the grid's font, headings with
// it, rows unchanged; a text that cannot fit stops it at 7 points and is reported by its column.
// The chart setup windows' preview and caption at their designed places, the chart drawn to the
// preview's edges.

#include <QChart>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextLayout>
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
#include "platform/EventLoop.h"
#include "portwindow/PortWindow.h"
#include "shared/SharedState.h"
#include "support/LaidOutText.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"
#include "ui/DesignFont.h"
#include "ui/StripChartView.h"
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

// A window of the test's own with one grid: two columns, rows of the design's
// height, no headings unless a case shows them.
class GridWindow : public ui::TopLevelWindow {
public:
    GridWindow() : ui::TopLevelWindow(QString()) {
        setFixedSizeTwips(6000, 3000);
        grid = new QTableWidget(3, 2, this);
        grid->setObjectName(QStringLiteral("Grid"));
        grid->setFont(ui::designFont(QStringLiteral("Segoe UI"), 8.25));
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        for (int r = 0; r < grid->rowCount(); ++r) {
            grid->setRowHeight(r, ui::pixelsFromTwips(240));
        }
        ui::setTwipsGeometry(grid, 120, 120, 4500, 1500);
    }
    QTableWidget *grid;
};

using test::laidOutWidth;

// The room of a cell's text: the column less the grid line and the style's
// margin either side.
int cellRoom(const QTableWidget *grid, int column) {
    return grid->columnWidth(column) - 1 -
           2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

// The last step: 7 points, whatever the design's size (a half-point step that
// would pass it stops there).
bool isSmallestStep(double points) {
    return points == ui::kSmallestFitPoints;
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
        const QString longer = QStringLiteral(
            "A caption far longer than any room its control has, at any size it may take, "
            "even at its smallest");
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

    // A grid whose text does not fit its column steps its font down in half
    // points to the largest size at which it fits: a text its cells hold, a
    // text it is told it may show (in its weight), a heading.
    void aGridStepsDownToItsTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("columnWidth");
        const QString name = QStringLiteral("ElapsedTime[Hrs] [Hrs]");
        QTest::newRow("a cell's text") << name << QStringLiteral("cell") << 100;
        QTest::newRow("a text told") << name << QStringLiteral("told") << 100;
        QTest::newRow("a bold text told")
            << QStringLiteral("ElapsedTime[Hrs]") << QStringLiteral("told bold") << 97;
        QTest::newRow("a heading") << name << QStringLiteral("heading") << 100;
    }
    void aGridStepsDownToItsTexts() {
        QFETCH(QString, text);
        QFETCH(QString, where);
        QFETCH(int, columnWidth);
        GridWindow window;
        QTableWidget *grid = window.grid;
        grid->setColumnWidth(1, columnWidth);
        const bool bold = where == QLatin1String("told bold");
        if (where == QLatin1String("cell")) {
            grid->setItem(1, 1, new QTableWidgetItem(text));
        } else if (where == QLatin1String("heading")) {
            grid->horizontalHeader()->show();
            grid->horizontalHeader()->setFixedHeight(ui::pixelsFromTwips(240));
            grid->setHorizontalHeaderItem(1, new QTableWidgetItem(text));
        } else {
            ui::addGridTexts(grid, 0, {QStringLiteral("0")});
            ui::addGridTexts(grid, 1, {QStringLiteral("Flow [SCFM]"), text}, bold);
        }
        const double design = grid->font().pointSizeF();
        QFont drawn = grid->font();
        drawn.setBold(bold);
        if (where != QLatin1String("heading")) {
            QVERIFY(laidOutWidth(text, drawn) > cellRoom(grid, 1));
        }
        QVERIFY(!ui::textMisfits(&window).isEmpty());
        if (bold) {
            // In its own weight the same text would fit.
            GridWindow plain;
            plain.grid->setColumnWidth(1, columnWidth);
            ui::addGridTexts(plain.grid, 1, {text});
            QVERIFY(ui::textMisfits(&plain).isEmpty());
        }
        const QList<ui::SteppedFont> stepped = ui::fitTexts(&window);
        QCOMPARE(stepped.size(), 1);
        QCOMPARE(stepped[0].control, QStringLiteral("Grid"));
        QCOMPARE(stepped[0].designPoints, design);
        const double points = grid->font().pointSizeF();
        QCOMPARE(stepped[0].points, points);
        QVERIFY(points < design && points >= ui::kSmallestFitPoints);
        QVERIFY(stepsBelow(design, points) == std::round(stepsBelow(design, points)) ||
                isSmallestStep(points));
        QVERIFY(ui::textMisfits(&window).isEmpty());
        QCOMPARE(grid->property(ui::kDesignPointsProperty).toDouble(), design);
        // The headings step with the cells; the rows keep their height.
        QCOMPARE(grid->horizontalHeader()->font().pointSizeF(), points);
        QCOMPARE(grid->rowHeight(1), ui::pixelsFromTwips(240));
        if (where != QLatin1String("heading")) {
            drawn.setPointSizeF(points);
            QVERIFY(laidOutWidth(text, drawn) <= cellRoom(grid, 1));
        }
        // Half a point larger would not fit.
        QFont larger = grid->font();
        larger.setPointSizeF(points + ui::kFitStepPoints);
        grid->setFont(larger);
        grid->horizontalHeader()->setFont(larger);
        QVERIFY(!ui::textMisfits(&window).isEmpty());
    }

    // A grid text that cannot fit stops the grid at 7 points and is reported
    // by the grid's name and column.
    void aGridTextThatCannotFitStopsAtSevenPoints() {
        GridWindow window;
        const QString tooLong = QStringLiteral("Far too long a name for a column this narrow");
        ui::addGridTexts(window.grid, 1, {tooLong});
        ui::fitTexts(&window);
        QVERIFY(isSmallestStep(window.grid->font().pointSizeF()));
        const QList<ui::TextMisfit> misfits = ui::textMisfits(&window);
        QCOMPARE(misfits.size(), 1);
        QCOMPARE(misfits[0].control, QStringLiteral("Grid column 1"));
        QCOMPARE(misfits[0].text, tooLong);
        QCOMPARE(misfits[0].roomWidth, cellRoom(window.grid, 1));
        QVERIFY(misfits[0].neededWidth > misfits[0].roomWidth);
    }

    // The chart setup windows' preview and the caption under it stand where
    // they were designed once the window shows at its design size: the
    // preview 9135 x 3675 twips at 0, 1800, its chart drawn to its edges, and
    // the caption 9255 x 255 at 0, 5520.
    void chartPreviewAndCaptionAsDesigned_data() {
        QTest::addColumn<int>("chart");
        QTest::newRow("chart 1") << 0;
        QTest::newRow("chart 2") << 1;
    }
    void chartPreviewAndCaptionAsDesigned() {
        QFETCH(int, chart);
        auto window = std::make_unique<charts::ChartSetupWindow>(chart);
        window->show();
        platform::pumpPending();
        QCOMPARE(window->size(), QSize(ui::pixelsFromTwips(9300), ui::pixelsFromTwips(5970)));
        const QRect preview(0, ui::pixelsFromTwips(1800), ui::pixelsFromTwips(9135),
                            ui::pixelsFromTwips(3675));
        QCOMPARE(window->chartSetup->geometry(), preview);
        QCOMPARE(window->lbl_XAxis->geometry(),
                 QRect(0, ui::pixelsFromTwips(5520), ui::pixelsFromTwips(9255),
                       ui::pixelsFromTwips(255)));
        QCOMPARE(window->lbl_XAxis->text().left(6), QStringLiteral("TIME ("));
        // The chart's own background (as it shows inside the plot area)
        // reaches every corner of the preview.
        QChart *drawn = window->chartSetup->chart();
        QCOMPARE(drawn->geometry().toRect(), QRect(QPoint(0, 0), preview.size()));
        const QImage picture = window->chartSetup->grab().toImage();
        const QColor background =
            picture.pixelColor(drawn->plotArea().topLeft().toPoint() + QPoint(3, 3));
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1),
              QPoint(picture.width() - 1, picture.height() - 1)}) {
            QVERIFY2(picture.pixelColor(corner) == background,
                     qPrintable(QStringLiteral("corner %1,%2 is %3, not the chart's %4")
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(picture.pixelColor(corner).name(), background.name())));
        }
    }

private:
    std::unique_ptr<test::TempSettings> settings_;
    std::unique_ptr<test::ScriptedPrompts> prompts_;
};

QTEST_MAIN(LayoutFitTest)
#include "tst_layout_fit.moc"
