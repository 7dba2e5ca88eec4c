// Every grid cell's text whole in its column, as the windows fill their grids
// against the meter emulator: the data logger's preview with all six
// readings chosen and refreshed, and the parameter table once its load and
// first read have run, on each meter model whose names differ. A cell's text
// is laid out on one line in the font the cell draws with (its item's, on
// the grid's) and must take no more than its column's width less the grid
// line and the style's margin on either side of the text: the style cuts a
// wider text to "...". The rows keep the design's height.

#include <QCheckBox>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableWidget>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "config/ConfigTestSupport.h"
#include "logger/DataLoggerWindow.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableWindow.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "support/LaidOutText.h"
#include "ui/CellGrid.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;

Q_DECLARE_METATYPE(kestiva::emu::Preset)

namespace {

using test::laidOutWidth;

// The headings and cells of a grid that it cuts, described.
QStringList cutTexts(const QTableWidget *grid, const QString &name) {
    QStringList cut;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int line = grid->showGrid() ? 1 : 0;
    const QHeaderView *header = grid->horizontalHeader();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    auto check = [&](const QString &text, const QFont &font, int width, int height,
                     const QString &where) {
        const qreal needed = laidOutWidth(text, font);
        if (!text.isEmpty() && (needed > width || QFontMetrics(font).height() > height)) {
            cut << QStringLiteral("%1 %2: \"%3\" needs %4 px at %5 pt, has %6")
                       .arg(name, where, text)
                       .arg(needed, 0, 'f', 1)
                       .arg(font.pointSizeF())
                       .arg(width);
        }
    };
    auto fontOf = [](const QTableWidgetItem *item, const QFont &font) {
        return item->data(Qt::FontRole).isValid() ? item->font().resolve(font) : font;
    };
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) {
            continue;
        }
        const QTableWidgetItem *heading = grid->horizontalHeaderItem(c);
        if (!header->isHidden() && heading != nullptr) {
            check(heading->text(), fontOf(heading, header->font()),
                  header->sectionSize(c) - 2 * headerMargin, header->height(),
                  QStringLiteral("heading %1").arg(c));
        }
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem *item = grid->item(r, c);
            if (item != nullptr && !grid->isRowHidden(r)) {
                check(item->text(), fontOf(item, grid->font()),
                      grid->columnWidth(c) - line - 2 * margin, grid->rowHeight(r) - line,
                      QStringLiteral("cell %1,%2").arg(r).arg(c));
            }
        }
    }
    return cut;
}

// How many cells of a grid hold a text.
int filledCells(const QTableWidget *grid) {
    int filled = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            filled += grid->item(r, c) != nullptr && !grid->item(r, c)->text().isEmpty() ? 1 : 0;
        }
    }
    return filled;
}

// Every shown row at the design's height, the font not below 7 points.
void verifyRowsAndFont(const QTableWidget *grid, const char *name) {
    QVERIFY2(grid->font().pointSizeF() >= ui::kSmallestFitPoints, name);
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (!grid->isRowHidden(r)) {
            QVERIFY2(grid->rowHeight(r) == ui::pixelsFromTwips(ui::CellGrid::kDefaultRowTwips),
                     qPrintable(QStringLiteral("%1 row %2").arg(QLatin1String(name)).arg(r)));
        }
    }
}

}  // namespace

class GridFitTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ui::windows().unregisterWindow(ui::WindowNames::ParamTable);
        meter_.reset();
    }

    // The preview with all six readings: the bold headings, the readings'
    // numbers and names in their units, and the values.
    void loggerPreviewShowsEveryTextWhole_data() {
        QTest::addColumn<emu::Preset>("preset");
        QTest::addColumn<QString>("flowUnitCode");
        QTest::newRow("KX4B V2, SCFM") << emu::Preset::KX4B_V2 << QStringLiteral("0");
        QTest::newRow("KX5, MMSCFD") << emu::Preset::KX5 << QStringLiteral("15");
    }
    void loggerPreviewShowsEveryTextWhole() {
        QFETCH(emu::Preset, preset);
        QFETCH(QString, flowUnitCode);
        meter_ = test::startedMeter(preset);
        QVERIFY(meter_);
        meter_->model().setParam(22, flowUnitCode);
        shared::UpdateUnits();
        auto window = std::make_unique<logger::DataLoggerWindow>();
        window->load();
        window->show();
        platform::pumpPending();
        for (QCheckBox *box : window->choiceBoxes) {
            box->click();
        }
        window->core().UpdatePreviewGrid();
        QTableWidget *grid = window->MSFlexGrid1;
        // The headings, and every row's number, name and value.
        QCOMPARE(filledCells(grid), logger::kGridRows * logger::kGridColumns);
        const QStringList cut = cutTexts(grid, QStringLiteral("MSFlexGrid1"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        verifyRowsAndFont(grid, "MSFlexGrid1");
    }

    // Both grids of the parameter table once opened: the numbers and titles,
    // the scan's labels, and the values read.
    void paramTableShowsEveryTextWhole_data() {
        QTest::addColumn<emu::Preset>("preset");
        QTest::newRow("KX4B V2") << emu::Preset::KX4B_V2;
        QTest::newRow("KX4 V3.05 (its own label)") << emu::Preset::KX4_305;
        QTest::newRow("KX5 (more scan rows)") << emu::Preset::KX5;
    }
    void paramTableShowsEveryTextWhole() {
        QFETCH(emu::Preset, preset);
        meter_ = test::startedMeter(preset);
        QVERIFY(meter_);
        ui::windows().registerLoadedWindow<paramtable::ParamTableWindow>(
            ui::WindowNames::ParamTable);
        QVERIFY(ui::windows().show(ui::WindowNames::ParamTable));
        QPointer<paramtable::ParamTableWindow> w = qobject_cast<paramtable::ParamTableWindow *>(
            ui::windows().loaded(ui::WindowNames::ParamTable));
        QVERIFY(w);
        QVERIFY(platform::pumpUntil([&] { return w->core().scanPassCount() >= 1; }, 10000));
        QStringList cut;
        for (ui::CellGrid *grid : {w->MSFlexGrid1, w->MSFlexGrid2}) {
            QVERIFY(filledCells(grid->table()) > 40);
            cut += cutTexts(grid->table(), grid->objectName());
            verifyRowsAndFont(grid->table(), qPrintable(grid->objectName()));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        w->close();
        QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 5000));
    }

private:
    std::unique_ptr<test::MeterFixture> meter_;
};

QTEST_MAIN(GridFitTest)
#include "tst_grid_fit.moc"
