/*
 * Builds the data logger window's widgets at fixed design places, connects each user-driven
 * control to the matching DataLoggerCore call, and implements DataLoggerView so the core can push
 * its state back into those widgets. Control runs one way from the widgets into the core, and
 * display runs the other way through the show methods; the core keeps all the state. The
 * constructor binds the core's close rule and connects its timers. runLoad then sets the caption
 * before the core's load fills the controls, and closeBox hands every close to the core.
 */
#include "logger/DataLoggerWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextOption>

#include "filewindow/FileSelectWindow.h"
#include "ui/ButtonFace.h"
#include "ui/CellGrid.h"
#include "ui/DesignFont.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

namespace kestiva::logger {

namespace {

using ui::pixelsFromTwips;

QFont designFont(const char *family, double points, bool bold) {
    return ui::designFont(QString::fromLatin1(family), points, bold);
}

QFont boxFont() {
    return designFont("Segoe UI", 8.25, false);
}

QLabel *heading(const QString &text, QWidget *parent, int x, int y) {
    auto *label = new QLabel(text, parent);
    label->setFont(designFont("Segoe UI", 9.75, true));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel *plainLabel(const QString &text, QWidget *parent, int x, int y) {
    auto *label = new QLabel(text, parent);
    label->setFont(boxFont());
    label->move(x, y);
    label->adjustSize();
    return label;
}

ui::PushCheckButton *blueButton(const QString &caption, QWidget *parent) {
    auto *button = new ui::PushCheckButton(caption, parent);
    button->setFont(designFont("Segoe UI Semibold", 9.75, true));
    ui::setButtonFace(button, {ui::kDarkBlueFace});
    return button;
}

// A frame without a border at a place and size in twips.
QFrame *designFrame(QWidget *parent, int left, int top, int width, int height) {
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setGeometry(pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
                       pixelsFromTwips(height));
    return frame;
}

// The core's lines end in CR LF; each pair becomes one newline, so "a\r\nb\r\n" is shown as
// "a\nb\n".
QString shownLines(const QString &text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

DataLoggerWindow::DataLoggerWindow(QWidget *parent)
    : ui::LoadedWindow(ui::WindowNames::DataLogger, parent) {
    // Binds the window to the core's close rule before any control exists.
    bindLife(core_.life());
    setWindowTitle(QStringLiteral("Data Logger"));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(background);
    setAutoFillBackground(true);

    // The upper frame: the file, the choice and the preview.
    Frame1 = designFrame(this, 120, 120, 9375, 3495);
    heading(QStringLiteral("Excel Filename"), Frame1, 0, 0);
    Check_excel_file_select = blueButton(QStringLiteral("Select"), Frame1);
    Check_excel_file_select->setGeometry(0, 22, 80, 30);
    // This text shows only until the core's load pushes its own file name through showFileName.
    txtDataLogFilename = new QPlainTextEdit(QStringLiteral("c:\\veltrum\\test1.xls"), Frame1);
    txtDataLogFilename->setFont(boxFont());
    // The box is disabled, so the name changes only through Select, which goes through chooseFile
    // and comes back through showFileName.
    txtDataLogFilename->setEnabled(false);
    txtDataLogFilename->setWordWrapMode(QTextOption::WrapAnywhere);  // a path has no blanks
    txtDataLogFilename->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDataLogFilename->setGeometry(88, 22, 530, 36);
    heading(QStringLiteral("Data Selection"), Frame1, 0, 66);
    for (int k = 0; k < kChoiceCount; ++k) {
        auto *box = new QCheckBox(choiceCaption(k), Frame1);
        box->setFont(boxFont());
        box->setGeometry(0, 88 + 22 * k, 230, 20);
        choiceBoxes[k] = box;
        // connectUserAction is tied to clicked, which QCheckBox does not emit for setChecked, so
        // showChoice does not call clickChoice again.
        ui::connectUserAction(box, &QCheckBox::clicked, this,
                              [this, k](bool checked) { core_.clickChoice(k, checked); });
    }
    heading(QStringLiteral("Data Preview"), Frame1, 250, 66);
    MSFlexGrid1 = new QTableWidget(kGridRows, kGridColumns, Frame1);
    MSFlexGrid1->setFont(boxFont());
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    // Widths in twips for Index, Name and Value; the last column then stretches to fill the grid's
    // 375 pixels.
    MSFlexGrid1->setColumnWidth(0, pixelsFromTwips(500));
    MSFlexGrid1->setColumnWidth(1, pixelsFromTwips(1500));
    MSFlexGrid1->setColumnWidth(2, pixelsFromTwips(2950));
    MSFlexGrid1->horizontalHeader()->setStretchLastSection(true);
    // The design grid's rows.
    for (int r = 0; r < kGridRows; ++r) {
        MSFlexGrid1->setRowHeight(r, pixelsFromTwips(ui::CellGrid::kDefaultRowTwips));
    }
    MSFlexGrid1->setGeometry(250, 88, 375, 144);
    // The grid fits what its rows can show: the bold headings, and the
    // readings' numbers and names, which come once the load has run.
    for (int c = 0; c < kGridColumns; ++c) {
        ui::addGridTexts(MSFlexGrid1, c, {gridHeading(c)}, true);
        ui::addGridTexts(MSFlexGrid1, c, gridTexts(c));
    }

    // The lower frame: the logged rows, the interval and the button.
    Frame4 = designFrame(this, 120, 3840, 9375, 2175);
    heading(QStringLiteral("Logged Values"), Frame4, 0, 0);
    Text_log = new QPlainTextEdit(QStringLiteral(" "), Frame4);
    Text_log->setFont(boxFont());
    Text_log->setReadOnly(true);
    Text_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_log->setGeometry(0, 22, 400, 120);
    heading(QStringLiteral("Sample Time"), Frame4, 420, 0);
    const char *const designTexts[] = {"---", "--", "---"};
    const char *const headings[] = {"Hrs", "Min", "Sec"};
    std::array<QComboBox *, 3> lists{};
    // Index i is both the combo's slot in lists and the IntervalList value, so the order must stay
    // hours, minutes, seconds. With a step of 65, the combos sit at x 420, 485 and 550, and the
    // two colons sit at 478 and 543 between them.
    for (int i = 0; i < 3; ++i) {
        auto *combo = new QComboBox(Frame4);
        combo->setFont(boxFont());
        combo->setEditable(false);  // a typed interval would not be one of the positions
        combo->setPlaceholderText(QLatin1String(designTexts[i]));
        combo->setGeometry(420 + 65 * i, 42, 55, 24);
        plainLabel(QLatin1String(headings[i]), Frame4, 422 + 65 * i, 24);
        if (i < 2) {
            plainLabel(QStringLiteral(":"), Frame4, 478 + 65 * i, 46);
        }
        const auto which = static_cast<IntervalList>(i);
        // A combo's index equals the position in intervalEntries, which clickIntervalList and
        // showInterval both use.
        combo->addItems(intervalEntries(which));
        // No entry is chosen yet, so the placeholder shows until the load pushes the saved
        // interval.
        combo->setCurrentIndex(-1);
        // activated fires only on a user's pick, not on setCurrentIndex, so showInterval does not
        // call clickIntervalList again.
        ui::connectUserAction(combo, &QComboBox::activated, this,
                              [this, which](int index) { core_.clickIntervalList(which, index); });
        lists[i] = combo;
    }
    Combo_hr = lists[0];
    Combo_min = lists[1];
    Combo_sec = lists[2];
    Check_DataLogEnable = blueButton(QStringLiteral("Start Data Logger"), Frame4);
    Check_DataLogEnable->setGeometry(420, 84, 190, 34);

    lstParms = new QListWidget(this);
    lstParms->setSelectionMode(QAbstractItemView::MultiSelection);
    lstParms->setEnabled(false);
    lstParms->setVisible(false);
    // Turns the list into one bool per item, in item order, which is the order clickHiddenList
    // reads as LoggableParams positions.
    connect(lstParms, &QListWidget::itemSelectionChanged, this, [this] {
        QList<bool> selected;
        for (int k = 0; k < lstParms->count(); ++k) {
            selected << lstParms->item(k)->isSelected();
        }
        core_.clickHiddenList(selected);
    });
    Command_exit = new QPushButton(QStringLiteral("E&xit"), this);
    Command_exit->setEnabled(false);
    Command_exit->setVisible(false);

    connect(Check_excel_file_select, &ui::PushCheckButton::activated, this,
            [this] { core_.chooseFile(&filewindow::SelectFilename); });
    connect(Check_DataLogEnable, &ui::PushCheckButton::activated, this,
            [this] { core_.ToggleDataLogging(); });
    // The window connects the timers here, so their ticks run the core's handlers.
    core_.connectTimers();

    // The size is fixed in twips, and the border cannot be resized.
    setFixedSizeTwips(9765, 6165);
    setFixedBorder();
    ui::fitTexts(this);
}

void DataLoggerWindow::runLoad() {
    setVersionCaption(QStringLiteral("Data Logger"));
    core_.load();
}

void DataLoggerWindow::closeBox(QCloseEvent *event) {
    event->accept();
    core_.close();
}

QComboBox *DataLoggerWindow::list(IntervalList which) const {
    // Seconds and any value outside the enum both leave the switch and get the seconds list.
    switch (which) {
        case IntervalList::Hours:
            return Combo_hr;
        case IntervalList::Minutes:
            return Combo_min;
        case IntervalList::Seconds:
            break;
    }
    return Combo_sec;
}

// ---- DataLoggerView ----

void DataLoggerWindow::showFileName(const QString &path) {
    // Several show methods compare before they set, so a repeated push leaves the widget and its
    // cursor or scroll alone.
    if (txtDataLogFilename->toPlainText() != path) {
        txtDataLogFilename->setPlainText(path);
    }
}

void DataLoggerWindow::showChoice(int choice, bool checked) {
    // choice must be 0 to kChoiceCount - 1; the index is not checked.
    choiceBoxes[size_t(choice)]->setChecked(checked);
}

void DataLoggerWindow::showGridCell(int row, int column, const QString &text) {
    QTableWidgetItem *item = MSFlexGrid1->item(row, column);
    // Cells are created on first use. A cell created in row 0 gets the bold, grey header look
    // once, at creation.
    if (item == nullptr) {
        item = new QTableWidgetItem;
        if (row == 0) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setBackground(QColor(220, 220, 220));
        }
        MSFlexGrid1->setItem(row, column, item);
    }
    if (item->text() != text) {
        item->setText(text);
    }
}

void DataLoggerWindow::showLoggedLines(const QString &text) {
    const QString logged = shownLines(text);
    if (Text_log->toPlainText() != logged) {
        Text_log->setPlainText(logged);
        // Scrolls to the end so that the newest line, which comes last, is in view.
        Text_log->verticalScrollBar()->setValue(Text_log->verticalScrollBar()->maximum());
    }
}

void DataLoggerWindow::showInterval(IntervalList which, int position) {
    QComboBox *combo = list(which);
    // Position -1 clears the choice and brings back the placeholder.
    if (combo->currentIndex() != position) {
        combo->setCurrentIndex(position);
    }
}

void DataLoggerWindow::showButtonCaption(const QString &caption) {
    Check_DataLogEnable->setText(caption);
}

void DataLoggerWindow::enableExit(bool enabled) {
    Command_exit->setEnabled(enabled);
}

void DataLoggerWindow::showHiddenList(const QStringList &names, const QList<bool> &selected) {
    // itemSelectionChanged fires for changes made from code too. Without the blocker, this update
    // would call clickHiddenList and rebuild the choice again.
    const QSignalBlocker quiet(lstParms);
    // The items are replaced only when the number of names differs from the list's count.
    if (lstParms->count() != names.size()) {
        lstParms->clear();
        lstParms->addItems(names);
    }
    // Only the first min(count, selected.size()) items are set; extra bools are ignored, and items
    // without a bool keep their state.
    for (int k = 0; k < lstParms->count() && k < selected.size(); ++k) {
        lstParms->item(k)->setSelected(selected[k]);
    }
}

}  // namespace kestiva::logger
