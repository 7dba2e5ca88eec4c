// The window kit: the push-button control, the window registry's life cycle
// (made once, adopted before a load, the two ways to plug a window in,
// released on unload, a dying window never returned, forgotten by the
// program's reset), the top-level window base (captions, twips, unload, close box),
// the cell grid (its numbering, clicks, fixed cells, sizes, picture, the
// design's row height, rows kept empty, clicks that never scroll sideways
// while their cell shows, a table as wide as the grid).

#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "shared/Captions.h"
#include "shared/SharedState.h"
#include "ui/CellGrid.h"
#include "ui/LoadedWindow.h"
#include "ui/PushCheckButton.h"
#include "ui/TopLevelWindow.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::ui;

namespace {

const QString kName = QStringLiteral("Form_test");

// A window whose close box only counts.
class CountingWindow : public TopLevelWindow {
public:
    explicit CountingWindow(const QString &name) : TopLevelWindow(name) {}
    int closeBoxes = 0;

protected:
    void closeBox(QCloseEvent *event) override {
        ++closeBoxes;
        event->ignore();
    }
};

// What a window that loads before it shows found of itself during its load.
struct LoadSeen {
    QWidget *found = nullptr;  // windows().window(kName) during the load
    int loads = 0;
};
LoadSeen &loadSeen() {
    static LoadSeen seen;
    return seen;
}

// A window of the kit's loaded kind; closeDuringLoad: its close box during
// its load.
class KitLoadedWindow : public LoadedWindow {
public:
    explicit KitLoadedWindow(bool closeDuringLoad)
        : LoadedWindow(kName), closeDuringLoad_(closeDuringLoad) {}

protected:
    void runLoad() override {
        ++loadSeen().loads;
        loadSeen().found = windows().window(kName);
        if (closeDuringLoad_) {
            close();
        }
    }

private:
    bool closeDuringLoad_;
};

}  // namespace

class WindowKitTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        windows().reset();
        platform::pumpPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One click runs the action once with the button up again; a disabled
    // button runs nothing; a click inside a running action's wait runs it once
    // more, nested.
    void pushButtonRunsOncePerClick() {
        PushCheckButton button(QStringLiteral("Go"));
        int runs = 0;
        int depth = 0;
        int maxDepth = 0;
        bool upDuringAction = true;
        connect(&button, &PushCheckButton::activated, this, [&] {
            ++runs;
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            upDuringAction = upDuringAction && !button.isChecked();
            if (runs == 3) {
                // The second click of the user arrives while the first action waits.
                QTimer::singleShot(5, &button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
                platform::pumpUntil([&] { return runs == 4; }, 1000);
            }
            --depth;
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(!button.isChecked());
        button.press();
        QCOMPARE(runs, 2);
        button.setEnabled(false);
        button.press();
        QCOMPARE(runs, 2);
        button.setEnabled(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 4);
        QCOMPARE(maxDepth, 2);
        QVERIFY(upDuringAction);
        QVERIFY(!button.isChecked());
    }

    // A factory runs once per load; a reference during a factory's own run
    // (a load that waits on the meter) makes no second window, and finds the
    // window once the factory adopted it.
    void madeOnceAndAdoptedBeforeTheLoad() {
        int made = 0;
        QWidget *foundDuringLoad = reinterpret_cast<QWidget *>(1);
        QWidget *foundAfterAdopt = nullptr;
        windows().registerFactory(kName, [&]() -> QWidget * {
            ++made;
            foundDuringLoad = windows().window(kName);  // before adopt: none, and no second
            auto *w = new TopLevelWindow(kName);
            windows().adopt(kName, w);
            foundAfterAdopt = windows().window(kName);
            return w;
        });
        QWidget *w = windows().window(kName);
        QVERIFY(w != nullptr);
        QCOMPARE(made, 1);
        QCOMPARE(foundDuringLoad, nullptr);
        QCOMPARE(foundAfterAdopt, w);
        QCOMPARE(windows().window(kName), w);
        QCOMPARE(made, 1);
        delete w;
        QCOMPARE(windows().loaded(kName), nullptr);  // a deleted window is gone
    }

    // A window plugged in by its class, made with the arguments given.
    void plainWindowByItsClass() {
        windows().registerWindow<CountingWindow>(kName, kName);
        auto *w = dynamic_cast<CountingWindow *>(windows().window(kName));
        QVERIFY(w != nullptr);
        QCOMPARE(w->windowName(), kName);
        QCOMPARE(windows().window(kName), w);  // made once
        delete w;
    }

    // A window that loads before it shows: adopted before its load (a route
    // during the load finds it, no second one is made), loaded once; one
    // closed during its load is neither returned nor kept.
    void loadedWindowByItsClass_data() {
        QTest::addColumn<bool>("closeDuringLoad");
        QTest::newRow("loaded window") << false;
        QTest::newRow("loaded window closed during its load") << true;
    }
    void loadedWindowByItsClass() {
        QFETCH(bool, closeDuringLoad);
        loadSeen() = LoadSeen();
        windows().registerLoadedWindow<KitLoadedWindow>(kName, closeDuringLoad);
        QPointer<QWidget> w = windows().window(kName);
        QCOMPARE(loadSeen().loads, 1);
        QVERIFY(loadSeen().found != nullptr);
        QCOMPARE(w.isNull(), closeDuringLoad);
        QCOMPARE(windows().loaded(kName), w.data());
        if (!closeDuringLoad) {
            QCOMPARE(loadSeen().found, w.data());
            QCOMPARE(windows().window(kName), w.data());
            QCOMPARE(loadSeen().loads, 1);
            delete w;
        }
    }

    // The program's reset forgets the registry's windows and factories
    // (without deleting a window), whether or not a window was made before.
    void programResetForgetsTheRegistry() {
        windows().registerWindow<TopLevelWindow>(kName, kName);
        shared::resetProgramState();
        QVERIFY(!windows().isRegistered(kName));
        QCOMPARE(windows().window(kName), nullptr);

        windows().registerWindow<TopLevelWindow>(kName, kName);
        QPointer<QWidget> w = windows().window(kName);
        QVERIFY(w != nullptr);
        shared::resetProgramState();
        QCOMPARE(windows().loaded(kName), nullptr);
        QVERIFY(!windows().isRegistered(kName));
        QVERIFY(!w.isNull());
        delete w;
    }

    // The unload: the window leaves the registry at once (a route meanwhile
    // makes a fresh one), is never returned while it waits for deletion, and
    // is deleted when the event loop runs. Releasing an old window keeps the
    // newer one.
    void unloadReleasesAtOnce() {
        windows().registerWindow<TopLevelWindow>(kName, kName);
        auto *first = qobject_cast<TopLevelWindow *>(windows().window(kName));
        QVERIFY(first != nullptr);
        QPointer<TopLevelWindow> firstAlive(first);
        first->show();
        first->unload();
        QVERIFY(firstAlive);  // still there until the event loop runs
        QVERIFY(!first->isVisible());
        QCOMPARE(windows().loaded(kName), nullptr);
        QWidget *second = windows().window(kName);
        QVERIFY(second != nullptr && second != first);
        windows().release(kName, first);  // late, for the old one: the new one stays
        QCOMPARE(windows().loaded(kName), second);
        first->unload();  // a second unload does nothing
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!firstAlive);
        QCOMPARE(windows().loaded(kName), second);
        delete second;
    }

    // Every close event counts as the close box: the default unloads, a
    // window of its own decides.
    void closeBoxRule() {
        windows().registerWindow<TopLevelWindow>(kName, kName);
        QPointer<QWidget> w = windows().window(kName);
        w->show();
        w->close();
        QCOMPARE(windows().loaded(kName), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());

        CountingWindow own{QString()};
        own.show();
        QVERIFY(!own.close());
        QCOMPARE(own.closeBoxes, 1);
        QVERIFY(own.isVisible());
    }

    // Captions, the fixed border and twips.
    void captionsBorderAndTwips() {
        platform::setApplicationTitle(QStringLiteral("Kestiva"));
        TopLevelWindow w(kName);
        w.setVersionCaption(QStringLiteral("Error Codes"));
        QCOMPARE(w.windowTitle(), shared::VersionCaption() + QStringLiteral(" Error Codes"));
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("Kestiva v")));
        w.setProductCaption(QStringLiteral("Simulation"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Kestiva ") + shared::versionNumbers() +
                                      QStringLiteral(" Simulation"));
        w.setFixedBorder(false);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        w.setFixedSizeTwips(3750, 3645);
        QCOMPARE(w.size(), QSize(250, 243));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        w.moveTwips(300, 450);
        QCOMPARE(w.pos(), QPoint(20, 30));
        QCOMPARE(pixelsFromTwips(kTwipsPerPixel * 7), 7);
    }

    // The grid in its own numbering: the fixed row is the header (a click on
    // it reports row 0), fixed columns are cells that cannot be selected, and
    // every click is reported once with the clicked cell.
    void cellGridNumberingAndClicks_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("heading") << 0 << 2 << false;
        QTest::newRow("first row") << 1 << 1 << true;
        QTest::newRow("last row, last column") << 5 << 2 << true;
        QTest::newRow("fixed column") << 3 << 0 << false;
    }
    void cellGridNumberingAndClicks() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, selectable);
        CellGrid grid(6, 3, 1, 1);
        grid.setGeometryTwips(0, 0, 4500, 2400);
        grid.setRowHeightTwips(240);
        for (int c = 0; c < 3; ++c) {
            grid.setColumnWidthTwips(c, 1200);
        }
        grid.setText(0, 1, QStringLiteral("  HEAD"));
        grid.setText(1, 1, QStringLiteral("first"));
        grid.setText(5, 2, QStringLiteral("last"));
        QCOMPARE(grid.table()->rowCount(), 5);
        QCOMPARE(grid.table()->horizontalHeaderItem(1)->text(), QStringLiteral("  HEAD"));
        QCOMPARE(grid.table()->item(0, 1)->text(), QStringLiteral("first"));
        QCOMPARE(grid.text(5, 2), QStringLiteral("last"));
        QCOMPARE(grid.text(6, 0), QString());  // outside: nothing, no crash
        grid.setText(-1, 0, QStringLiteral("x"));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        QList<QPair<int, int>> clicks;
        connect(&grid, &CellGrid::cellClicked, this, [&clicks](int r, int c) {
            clicks.append({r, c});
        });
        const QRect cell = grid.cellRect(row, column);
        QVERIFY(!cell.isEmpty());
        QWidget *target = grid.childAt(cell.center());
        QVERIFY(target != nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, cell.center()));
        QCOMPARE(clicks, (QList<QPair<int, int>>{{row, column}}));
        const QList<QTableWidgetItem *> selected = grid.table()->selectedItems();
        QCOMPARE(!selected.isEmpty(), selectable);
    }

    // Sizes in twips; the picture holds the whole grid as shown.
    void cellGridSizesAndPicture() {
        CellGrid grid(21, 2);
        grid.setGeometryTwips(120, 120, 5175, 5175);
        grid.setRowHeightTwips(240);
        grid.setColumnWidthTwips(0, 2500);
        grid.setColumnWidthTwips(1, 2500);
        QCOMPARE(grid.geometry(), QRect(8, 8, 345, 345));
        QCOMPARE(grid.columnWidthTwips(1), 2490);  // 166 pixels
        QCOMPARE(grid.table()->rowHeight(19), 16);
        QCOMPARE(grid.table()->horizontalHeader()->height(), 16);
        QCOMPARE(grid.cellRect(0, 1).size(), QSize(166, 16));
        QCOMPARE(grid.cellRect(1, 0).top(), grid.cellRect(0, 0).bottom() + 1);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Heading and all 20 rows fit unscrolled.
        QVERIFY(!grid.table()->verticalScrollBar()->isVisible());
        QVERIFY(!grid.table()->horizontalScrollBar()->isVisible());
        const QImage picture = grid.picture();
        QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(345, 345));
    }

    // A grid a window gives no row height has the design grid's (240 twips);
    // a row kept empty is not drawn and the numbering stays.
    void cellGridDesignRowsAndHiddenRow() {
        CellGrid grid(30, 2, 1, 1);
        grid.setGeometryTwips(0, 0, 3000, 3000);
        QCOMPARE(grid.table()->rowHeight(10), pixelsFromTwips(CellGrid::kDefaultRowTwips));
        QCOMPARE(grid.table()->horizontalHeader()->height(),
                 pixelsFromTwips(CellGrid::kDefaultRowTwips));
        grid.setText(2, 1, QStringLiteral("first entry"));
        grid.setRowShown(1, false);
        grid.setRowShown(0, false);  // the heading is no row to hide
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.cellRect(2, 1).top(), grid.cellRect(0, 1).bottom() + 1);
        QCOMPARE(grid.text(2, 1), QStringLiteral("first entry"));
        QVERIFY(grid.table()->horizontalHeader()->isVisible());
        QList<int> clicked;
        connect(&grid, &CellGrid::cellClicked, this, [&clicked](int r, int) { clicked << r; });
        const QRect cell = grid.cellRect(2, 1);
        QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {},
                          grid.table()->viewport()->mapFrom(&grid, cell.center()));
        QCOMPARE(clicked, QList<int>{2});
    }

    // A click on a cell that shows in part keeps the first columns in view; a
    // cell out of view is still brought into it; with the last column filling
    // the width, the whole table shows without a sideways scroll bar.
    void cellGridClicksDoNotScrollSideways() {
        CellGrid grid(40, 4, 1, 1);
        grid.setGeometryTwips(0, 0, 3000, 3000);
        for (int c = 0; c < 4; ++c) {
            grid.setColumnWidthTwips(c, 1200);
        }
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableWidget *t = grid.table();
        QScrollBar *sideways = t->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        const QRect partly = grid.cellRect(20, 2);
        QVERIFY(partly.right() > t->viewport()->width());
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->viewport()->mapFrom(&grid, partly.topLeft() + QPoint(4, 4)));
        QCOMPARE(t->currentColumn(), 2);
        QCOMPARE(sideways->value(), 0);
        t->scrollTo(t->model()->index(30, 3));
        QVERIFY(sideways->value() > 0);
        QVERIFY(t->verticalScrollBar()->value() > 0);

        CellGrid fitted(40, 3, 1, 1);
        fitted.setGeometryTwips(0, 0, 3735, 3000);
        fitted.setText(0, 0, QStringLiteral("Index"));
        fitted.setColumnWidthTwips(1, 1200);
        fitted.setColumnWidthTwips(2, 1600);
        fitted.fitColumnToHeading(0);
        fitted.fillWidthWithLastColumn();
        fitted.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fitted));
        QVERIFY(fitted.table()->columnWidth(0) <
                pixelsFromTwips(3735) - fitted.table()->columnWidth(1) - 106);
        QVERIFY(fitted.table()->columnWidth(2) >= 106);
        QCOMPARE(fitted.table()->horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(WindowKitTest)
#include "tst_window_kit.moc"
