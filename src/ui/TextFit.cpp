/*
 * Finds the texts of a window's controls that do not fit the room they are drawn in, and steps
 * each such control's font down until they fit or the smallest size is reached. Each kind of
 * control gives a TextRoom: its texts, the rectangle its style draws them in, and whether they
 * wrap. Grids are checked cell by cell, together with texts they were told, through a dynamic
 * property, that they may show. Layouts are brought up to date before each measurement, because a
 * font change alters sizes and so the room of every control.
 */
#include "ui/TextFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace kestiva::ui {

namespace {

// QLineEdit keeps 2 pixels left and right of its text, 1 above and below.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

// A control's texts and the room they are drawn in.
struct TextRoom {
    QStringList texts;
    QRect room;
    // Only labels set it; their text is then measured wrapped to the room's width.
    bool wraps = false;
};

// A caption as drawn: "&" marks the mnemonic, "&&" is one ampersand.
QString drawnCaption(const QString &caption) {
    // Each "&" is dropped and the character after it kept as it is. So "Sa&ve" gives "Save",
    // "A&&B" gives "A&B", and a lone "&" at the end stays.
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        text += caption[i];
    }
    return text;
}

QString controlName(const QWidget *control, const QString &text) {
    // The object name wins; otherwise the class name followed by the quoted text.
    if (!control->objectName().isEmpty()) {
        return control->objectName();
    }
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(control->metaObject()->className()), text);
}

bool layoutHolds(const QLayout *layout, const QWidget *widget) {
    // Searches nested item layouts depth first. A widget inside another widget's own layout is not
    // found here.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            return true;
        }
        if (item->layout() != nullptr && layoutHolds(item->layout(), widget)) {
            return true;
        }
    }
    return false;
}

// A control that a layout places but that is hidden has no place yet.
bool placed(const QWidget *control, const QWidget *window) {
    // A control visible within the window is placed. Otherwise the walk up to the window looks for
    // a hidden widget, the control itself or an ancestor, that its parent's layout holds: that one
    // has no geometry yet, and its room would be stale. A hidden control that no layout holds
    // still counts as placed.
    if (control->isVisibleTo(window)) {
        return true;
    }
    for (const QWidget *w = control; w != window && w != nullptr; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (w->isHidden() && parent != nullptr && parent->layout() != nullptr &&
            layoutHolds(parent->layout(), w)) {
            return false;
        }
    }
    return true;
}

void updateLayouts(QWidget *window) {
    // Every layout is invalidated and then activated, the window's first, so sizes reflect the
    // fonts set now rather than waiting for the event loop.
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (QLayout *layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

TextRoom labelRoom(const QLabel *label) {
    TextRoom t;
    // Rich text is measured as its plain text, so markup adds no width.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setHtml(label->text());
        t.texts << document.toPlainText();
    } else {
        t.texts << label->text();
    }
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    // A negative indent means the default: half the width of an "x", and only for a framed label.
    // A positive indent shortens the room's width.
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0) {
        indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
    }
    if (indent > 0) {
        room.setWidth(room.width() - indent);
    }
    t.room = room;
    t.wraps = label->wordWrap();
    return t;
}

TextRoom buttonRoom(const QAbstractButton *button) {
    TextRoom t;
    // Measured without mnemonic marks, while the style option gets the raw caption as the button
    // would draw it.
    t.texts << drawnCaption(button->text());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style is asked for the contents rectangle of the button's own kind; for push buttons,
    // the flat and default features change the frame and so the room.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button) != nullptr) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button) != nullptr) {
        element = QStyle::SE_RadioButtonContents;
    } else if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
        if (push->autoDefault() || push->isDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
    }
    t.room = button->style()->subElementRect(element, &option, button);
    return t;
}

TextRoom boxRoom(const QLineEdit *box) {
    TextRoom t;
    // Text shown in other echo modes is not measured. The placeholder is measured because it can
    // show in the same room.
    if (box->echoMode() == QLineEdit::Normal) {
        t.texts << box->text() << box->placeholderText();
    }
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // The style's contents rectangle, less the box's own text margins and the fixed inner margins
    // above.
    QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    room = room.marginsRemoved(box->textMargins());
    room.adjust(kLineEditHorizontalMargin, kLineEditVerticalMargin, -kLineEditHorizontalMargin,
                -kLineEditVerticalMargin);
    t.room = room;
    return t;
}

TextRoom listRoom(const QComboBox *list) {
    TextRoom t;
    for (int i = 0; i < list->count(); ++i) {
        t.texts << list->itemText(i);
    }
    // Any entry can become the shown text, so each one is measured, along with the placeholder and
    // the current text, which an editable list may hold outside its entries.
    t.texts << list->placeholderText() << list->currentText();
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                               QStyle::SC_ComboBoxEditField, list);
    // The entry is drawn, or edited, inside the field's own margins.
    room.adjust(kLineEditHorizontalMargin, 0, -kLineEditHorizontalMargin, 0);
    t.room = room;
    return t;
}

// What a control shows as text, and where; no texts for other controls.
TextRoom textRoom(const QWidget *control) {
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        return labelRoom(label);
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        return buttonRoom(button);
    }
    if (const auto *box = qobject_cast<const QLineEdit *>(control)) {
        // The edit line of a list or a number box belongs to that control.
        const QWidget *parent = box->parentWidget();
        if (qobject_cast<const QComboBox *>(parent) != nullptr ||
            qobject_cast<const QAbstractSpinBox *>(parent) != nullptr) {
            // No texts, so the edit line is not measured as a control of its own.
            return {};
        }
        return boxRoom(box);
    }
    if (const auto *list = qobject_cast<const QComboBox *>(control)) {
        return listRoom(list);
    }
    return {};
}

bool textFits(const QFontMetrics &metrics, const QString &text, const QRect &room, bool wraps,
              QSize *needed) {
    QSize size;
    // Wrapped text is measured at the room's width, at least 1, with a tall bound, so a long text
    // mostly grows in height. Unwrapped text takes the widest line times the line count: lines of
    // 80 and 120 px at a height of 15 px need 120 x 30.
    if (wraps) {
        size =
            metrics.boundingRect(QRect(0, 0, qMax(1, room.width()), 100000), Qt::TextWordWrap, text)
                .size();
    } else {
        const QStringList lines = text.split(u'\n');
        int width = 0;
        for (const QString &line : lines) {
            width = qMax(width, metrics.horizontalAdvance(line));
        }
        size = QSize(width, metrics.height() * int(lines.size()));
    }
    if (needed != nullptr) {
        *needed = size;
    }
    return size.width() <= room.width() && size.height() <= room.height();
}

// The texts of control that do not fit, with the font it has now.
QList<TextMisfit> controlMisfits(QWidget *control) {
    // Polishing first gives the font and style the control will be drawn with.
    control->ensurePolished();
    const TextRoom t = textRoom(control);
    QList<TextMisfit> misfits;
    const QFontMetrics metrics(control->font());
    for (const QString &text : t.texts) {
        QSize needed;
        // An empty text takes no room and is never a misfit.
        if (text.isEmpty() || textFits(metrics, text, t.room, t.wraps, &needed)) {
            continue;
        }
        misfits.append({controlName(control, text), text, needed.width(), needed.height(),
                        t.room.width(), t.room.height()});
    }
    return misfits;
}

QString gridName(const QTableWidget *grid) {
    // A grid of the kit (CellGrid) is named by the widget that holds its table.
    return grid->objectName().isEmpty() && grid->parentWidget() != nullptr
               ? grid->parentWidget()->objectName()
               : grid->objectName();
}

// The width a cell's text takes as the grid draws it: laid out on one line
// (the style elides a text whose laid-out width is wider than its room).
int cellTextWidth(const QFont &font, const QString &text) {
    // Takes the larger of the metrics' advance and the laid-out line's natural width, rounded up.
    // A text then counts as fitting only if both measures find room.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return qMax(QFontMetrics(font).horizontalAdvance(text), qCeil(line.naturalTextWidth()));
}

// A text that a grid's column was told it may show.
struct GridText {
    int column = 0;
    bool bold = false;
    QString text;
};

QList<GridText> toldGridTexts(const QTableWidget *grid) {
    QList<GridText> told;
    // Reads back what addGridTexts stored, one GridText per text with its entry's column and bold
    // flag. A grid without the property gives an empty list.
    const QVariantList entries = grid->property(kGridTextsProperty).toList();
    for (const QVariant &entry : entries) {
        const QVariantMap e = entry.toMap();
        for (const QString &text : e.value(QStringLiteral("texts")).toStringList()) {
            told.append({e.value(QStringLiteral("column")).toInt(),
                         e.value(QStringLiteral("bold")).toBool(), text});
        }
    }
    return told;
}

// The texts of a grid that do not fit their cells with the fonts it has now:
// its headings, what its cells hold and what it was told it may show.
QList<TextMisfit> gridMisfits(QTableWidget *grid) {
    grid->ensurePolished();
    QList<TextMisfit> misfits;
    const QString name = gridName(grid);
    const QHeaderView *header = grid->horizontalHeader();
    // Headings keep this margin on both sides of their section.
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A cell is drawn inside the grid line at its right and foot, and its text
    // within the style's margin on either side.
    const int gridLine = grid->showGrid() ? 1 : 0;
    const int cellMargin =
        grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    auto check = [&](const QString &text, const QFont &font, int width, int height,
                     const QString &where) {
        if (text.isEmpty()) {
            return;
        }
        // The height needed is one line of the font, as cells draw a single line.
        const QSize needed(cellTextWidth(font, text), QFontMetrics(font).height());
        if (needed.width() > width || needed.height() > height) {
            misfits.append(
                {name + u' ' + where, text, needed.width(), needed.height(), width, height});
        }
    };
    // An item's own font is what it sets (bold) on the font of its grid.
    auto itemFont = [](const QTableWidgetItem *item, const QFont &font) {
        return item->data(Qt::FontRole).isValid() ? item->font().resolve(font) : font;
    };
    auto cellWidth = [&](int column) {
        // For example, a 100 px column with its grid line and a cellMargin of 3 leaves 100 - 1 - 6
        // = 93 px.
        return grid->columnWidth(column) - gridLine - 2 * cellMargin;
    };
    // A told text may come into any shown row: the lowest is its room.
    int lowestRow = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (!grid->isRowHidden(r)) {
            // The smallest height over the shown rows. With no shown rows, the header's default
            // section size is used.
            lowestRow = lowestRow < 0 ? grid->rowHeight(r) : qMin(lowestRow, grid->rowHeight(r));
        }
    }
    if (lowestRow < 0) {
        lowestRow = grid->verticalHeader()->defaultSectionSize();
    }
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) {
            continue;
        }
        // Headings are checked only while the header shows, in the header's font and against its
        // full height.
        if (!header->isHidden()) {
            if (const QTableWidgetItem *item = grid->horizontalHeaderItem(c)) {
                check(item->text(), itemFont(item, header->font()),
                      header->sectionSize(c) - 2 * headerMargin, header->height(),
                      QStringLiteral("heading %1").arg(c));
            }
        }
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem *item = grid->item(r, c);
            // Empty cells and hidden rows are skipped.
            if (item == nullptr || grid->isRowHidden(r)) {
                continue;
            }
            check(item->text(), itemFont(item, grid->font()), cellWidth(c),
                  grid->rowHeight(r) - gridLine, QStringLiteral("cell %1,%2").arg(r).arg(c));
        }
    }
    for (const GridText &told : toldGridTexts(grid)) {
        // Entries for a column outside the grid, or a hidden one, are ignored.
        if (told.column < 0 || told.column >= grid->columnCount() ||
            grid->isColumnHidden(told.column)) {
            continue;
        }
        QFont font = grid->font();
        if (told.bold) {
            font.setBold(true);
        }
        // Told texts are checked in the grid's font, made bold when asked, against the lowest
        // shown row less its grid line.
        check(told.text, font, cellWidth(told.column), lowestRow - gridLine,
              QStringLiteral("column %1").arg(told.column));
    }
    return misfits;
}

// The texts of a control, or of a grid, that do not fit as it stands.
QList<TextMisfit> misfitsOf(QWidget *control) {
    // Grids get the cell-by-cell check; every other widget gets the control check, which finds no
    // texts for kinds textRoom does not know.
    if (auto *grid = qobject_cast<QTableWidget *>(control)) {
        return gridMisfits(grid);
    }
    return controlMisfits(control);
}

// A grid's headings draw in its cells' font.
void setControlFont(QWidget *control, const QFont &font) {
    control->setFont(font);
    if (auto *grid = qobject_cast<QTableWidget *>(control)) {
        // Both headers take the font too, so one step shrinks headings together with the cells.
        grid->horizontalHeader()->setFont(font);
        grid->verticalHeader()->setFont(font);
    }
}

QString fittedName(QWidget *control) {
    if (const auto *grid = qobject_cast<const QTableWidget *>(control)) {
        return gridName(grid);
    }
    // A control is named as its misfits name it, by its first text.
    return controlName(control, textRoom(control).texts.value(0));
}

}  // namespace

QString TextMisfit::describe() const {
    // For example: a name, then "OK" needs 30 x 15 px, has 24 x 15.
    return QStringLiteral("%1: \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(control, text)
        .arg(neededWidth)
        .arg(neededHeight)
        .arg(roomWidth)
        .arg(roomHeight);
}

void addGridTexts(QTableWidget *grid, int column, const QStringList &texts, bool bold) {
    // Appends rather than replaces, so calls for several columns, or for one column with bold and
    // plain texts, all count. Entries already stored are kept, repeated ones included.
    QVariantList entries = grid->property(kGridTextsProperty).toList();
    entries.append(QVariantMap{{QStringLiteral("column"), column},
                               {QStringLiteral("bold"), bold},
                               {QStringLiteral("texts"), texts}});
    grid->setProperty(kGridTextsProperty, entries);
}

QList<SteppedFont> fitTexts(QWidget *window) {
    QList<SteppedFont> stepped;
    // Layouts first, so the first check sees current sizes.
    updateLayouts(window);
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A control that is not placed, or that already fits, keeps its font.
        if (!placed(control, window) || misfitsOf(control).isEmpty()) {
            continue;
        }
        QFont font = control->font();
        const double design = font.pointSizeF();
        bool fits = false;
        // Each pass lowers the size by one step, never below the smallest, lays out the whole
        // window again and checks again. The tolerance ends the loop once the size has reached the
        // smallest.
        while (!fits && font.pointSizeF() > kSmallestFitPoints + 1e-9) {
            font.setPointSizeF(qMax(kSmallestFitPoints, font.pointSizeF() - kFitStepPoints));
            setControlFont(control, font);
            updateLayouts(window);
            fits = misfitsOf(control).isEmpty();
        }
        if (!fits) {
            // A label that still does not fit at the smallest size is aligned left, keeping its
            // vertical alignment, so its text shows from its start.
            if (auto *label = qobject_cast<QLabel *>(control)) {
                label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) |
                                    Qt::AlignLeft);
            }
        }
        if (font.pointSizeF() < design) {
            // Stored only once, so a control fitted again keeps the size it had before its first
            // stepping as its design size.
            if (!control->property(kDesignPointsProperty).isValid()) {
                control->setProperty(kDesignPointsProperty, design);
            }
            // Reported with the size before this call and the size it ends at. A control whose
            // size did not go down is not reported.
            stepped.append({fittedName(control), design, font.pointSizeF()});
        }
    }
    return stepped;
}

QList<TextMisfit> textMisfits(QWidget *window) {
    // Measures every placed control without changing fonts, so it can check a window as it stands,
    // before or after fitTexts.
    updateLayouts(window);
    QList<TextMisfit> misfits;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!placed(control, window)) {
            continue;
        }
        misfits += misfitsOf(control);
    }
    return misfits;
}

}  // namespace kestiva::ui
