/*
 * Builds the parameter table window: a label, a text field, a scan grid, a table grid and three
 * buttons, all placed in twips, with grid clicks and button activations passed on to
 * ParamTableCore. The core reads and writes the grids only through the four cell accessors below.
 * The constructor does not run the core's load; that comes later through runLoad. On the close
 * box, unless the window is unloading, it first resets a button's caption on the factory window
 * and then hands the event to LoadedWindow.
 */
#include "paramtable/ParamTableWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "ui/ButtonFace.h"
#include "ui/CellGrid.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/WindowRegistry.h"

namespace kestiva::paramtable {

using ui::setTwipsGeometry;

namespace {

// Object name looked up among the factory window's children at close; if no child has this name,
// the caption reset is skipped.
const QString kFactoryPrmButton = QStringLiteral("Check_prm");
constexpr int kScanFixedColumnTwips = 240;

// Every button gets the same font and dark blue face, and is parented to the window, so Qt deletes
// it with the window.
ui::PushCheckButton *button(const QString &caption, const QString &name, QWidget *parent) {
    auto *b = new ui::PushCheckButton(caption, parent);
    b->setObjectName(name);
    b->setFont(ui::designFont(QStringLiteral("Segoe UI Semibold"), 9, true));
    ui::setButtonFace(b, {ui::kDarkBlueFace});
    return b;
}

}  // namespace

// The core is made in the initializer list, before any widget exists, and is given this window as
// its view.
ParamTableWindow::ParamTableWindow()
    : ui::LoadedWindow(ui::WindowNames::ParamTable), core_(new ParamTableCore(*this, this)) {
    bindLife(core_->life());
    setProductCaption(QStringLiteral("Form Entry"));
    setFixedBorder();
    // At 96 dpi, where one pixel is 15 twips, this is 629 by 508 pixels.
    setFixedSizeTwips(9435, 7620);
    // The window's background takes the palette's Light colour, and autofill makes it paint that
    // colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Light));
    setPalette(p);
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("Flow Meter Parameters"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ui::designFont(QStringLiteral("Segoe UI"), 9.75, true));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    setTwipsGeometry(Label1, 240, 120, 2655, 255);

    MSFlexGrid1 = new ui::CellGrid(ParamTableCore::kScanGridRows, ParamTableCore::kScanGridColumns,
                                   1, 1, this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometryTwips(240, 480, 3975, 6375);
    // At 240 + 1200 + 2000 twips, the columns take 3440 of the grid's 3975 twips.
    MSFlexGrid1->setColumnWidthTwips(1, 1200);
    MSFlexGrid1->setColumnWidthTwips(2, 2000);
    // The fixed column holds nothing: narrow, so that labels and values show whole.
    MSFlexGrid1->setColumnWidthTwips(0, kScanFixedColumnTwips);

    MSFlexGrid2 =
        new ui::CellGrid(ParamTableCore::kTableRows, ParamTableCore::kTableColumns, 1, 1, this);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setGeometryTwips(5040, 480, 3735, 6375);
    MSFlexGrid2->setText(0, ParamTableCore::kIndexColumn, QStringLiteral("Index"));
    MSFlexGrid2->setText(0, ParamTableCore::kTitleColumn, QStringLiteral("Title"));
    MSFlexGrid2->setText(0, ParamTableCore::kValueColumn, QStringLiteral("Value"));
    MSFlexGrid2->setColumnWidthTwips(1, 1200);
    MSFlexGrid2->setColumnWidthTwips(2, 1600);
    // The index column is fitted to its heading first, so that the last column can then take
    // whatever width is left.
    MSFlexGrid2->fitColumnToHeading(ParamTableCore::kIndexColumn);
    MSFlexGrid2->fillWidthWithLastColumn();
    // Row 1 under the heading is kept empty: it is not drawn, so the scan's
    // rows and the table's first rows show from the top.
    MSFlexGrid1->setRowShown(1, false);
    MSFlexGrid2->setRowShown(1, false);
    // The grids fit the names and marks their load and reads write.
    for (int c = 0; c < ParamTableCore::kScanGridColumns; ++c) {
        // The two grids have different column counts, so each grid is filled by its own loop.
        MSFlexGrid1->addColumnTexts(c, ParamTableCore::scanColumnTexts(c));
    }
    for (int c = 0; c < ParamTableCore::kTableColumns; ++c) {
        MSFlexGrid2->addColumnTexts(c, ParamTableCore::tableColumnTexts(c));
    }

    Check_Scan_Enable_Disable = button(QStringLiteral("Scan enable/disable"),
                                       QStringLiteral("Check_Scan_Enable_Disable"), this);
    setTwipsGeometry(Check_Scan_Enable_Disable, 240, 6960, 2295, 525);
    // It only switches the scan's timer: at once, also during an exchange, so
    // a pass under way is the last.
    Check_Scan_Enable_Disable->setNeverHeld(true);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    setTwipsGeometry(Picture1, 2640, 6960, 1560, 465);
    Check_display =
        button(QStringLiteral("Display Parameters"), QStringLiteral("Check_display"), this);
    setTwipsGeometry(Check_display, 5040, 6960, 1815, 525);
    Check_print_log =
        button(QStringLiteral("Print Com Log"), QStringLiteral("Check_print_log"), this);
    setTwipsGeometry(Check_print_log, 6960, 6960, 1815, 525);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFrame(false);
    setTwipsGeometry(Text1, 5040, 120, 3735, 285);
    // Runs after every widget is created and placed, so all their texts are fitted, and before the
    // window is centred.
    ui::fitTexts(this);
    centreOnScreen();

    // Only the table grid reports clicks; clicks on the scan grid go nowhere.
    connect(MSFlexGrid2, &ui::CellGrid::cellClicked, this,
            [this](int row, int column) { core_->tableClicked(row, column); });
    connect(Check_Scan_Enable_Disable, &ui::PushCheckButton::activated, this,
            [this] { core_->scanToggleClicked(); });
    connect(Check_display, &ui::PushCheckButton::activated, this,
            [this] { core_->displayClicked(); });
    connect(Check_print_log, &ui::PushCheckButton::activated, this,
            [this] { core_->printLogClicked(); });
}

// Row 0 is the heading row set in the constructor, so the core's row numbers are the grid's own
// rows.
void ParamTableWindow::setTableCell(int row, int column, const QString &text) {
    MSFlexGrid2->setText(row, column, text);
}

QString ParamTableWindow::tableCell(int row, int column) const {
    return MSFlexGrid2->text(row, column);
}

// Same forwarding as the table accessors, but to the scan grid.
void ParamTableWindow::setScanCell(int row, int column, const QString &text) {
    MSFlexGrid1->setText(row, column, text);
}

QString ParamTableWindow::scanCell(int row, int column) const {
    return MSFlexGrid1->text(row, column);
}

void ParamTableWindow::closeBox(QCloseEvent *event) {
    // During an unload the factory window's button is left as it is.
    if (!unloading()) {
        // The factory window's button says so, while that window is open.
        if (QWidget *factory = ui::windows().loaded(ui::WindowNames::FactoryConfigure)) {
            if (auto *prm = factory->findChild<QAbstractButton *>(kFactoryPrmButton)) {
                prm->setText(QStringLiteral("Prm"));
            }
        }
    }
    // The base class's close handling always runs, and only after the caption reset.
    ui::LoadedWindow::closeBox(event);
}

}  // namespace kestiva::paramtable
